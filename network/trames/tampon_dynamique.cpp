/*
 * Implements the chunked byte queue and an adapter that lets it read from and write to a Qt
 * device. Bytes enter as whole chunks (Put, Reserver, LireSocket) that Ajouter links at the end.
 * They leave from the front through Get or Consommer, which move FPremier and FSrc without freeing
 * anything. Chunks between FSauvePremier and FPremier stay allocated so that Restaurer can rewind
 * to the mark. LibererLus frees them once Sauver, ReInitSauvegarde, Consommer without a mark, or
 * Clear ends the need to rewind; the send paths drain the front the same way and stop at the first
 * partial write.
 */
#include "tampon_dynamique.h"

#include <QIODevice>

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

// ---------------------------------------------------------------------------------------------------
// Qt sockets

qint64 TSocketFluxQt::OctetsEnAttente() { return FSocket ? FSocket->bytesAvailable() : -1; }

// Both this and Ecrire answer -1 with no device; LireSocket and EcrireSocket treat any answer at
// or below zero as nothing moved.
qint64 TSocketFluxQt::Lire(void* ADestination, qint64 ATaille) {
  return FSocket ? FSocket->read(static_cast<char*>(ADestination), ATaille) : -1;
}

qint64 TSocketFluxQt::Ecrire(const void* ASource, qint64 ATaille) {
  return FSocket ? FSocket->write(static_cast<const char*>(ASource), ATaille) : -1;
}

// ---------------------------------------------------------------------------------------------------
// Chunks: the link and the count, then the bytes, in one allocation.

TBufferDynamique::TMorceau* TBufferDynamique::NouveauMorceau(size_t ATaille) {
  // Rejects a size whose header plus bytes would wrap size_t, so the malloc below never gets a
  // length too small for the chunk.
  if (ATaille > SIZE_MAX - sizeof(TMorceau)) throw std::bad_alloc();
  // One block holds the TMorceau header and then the bytes, which Octets() finds right after it;
  // std::free on the header releases both.
  auto* m = static_cast<TMorceau*>(std::malloc(sizeof(TMorceau) + ATaille));
  if (!m) throw std::bad_alloc();
  m->Suivant = nullptr;
  m->Taille = ATaille;
  return m;
}

// An empty chain (no last chunk) takes the chunk as its head FSauvePremier, where LibererLus and
// Clear start freeing.
void TBufferDynamique::Ajouter(TMorceau* AMorceau) {
  if (FDernier)
    FDernier->Suivant = AMorceau;
  else
    FSauvePremier = AMorceau;
  FDernier = AMorceau;
  // FPremier null with a chain present means every byte was read while a mark kept the chunks;
  // reading resumes at the new chunk.
  if (!FPremier) {
    // Every earlier byte is read: the read position is the start of the new chunk.
    FPremier = AMorceau;
    FSrc = 0;
  }
  FNonLus += qint64(AMorceau->Taille);
  // With a mark set, bytes appended after it were also unread at the mark, so Restaurer must count
  // them: mark at 10 unread, a Put of 5, then Restaurer gives 15.
  if (FSauveSrc >= 0) FSauveNonLus += qint64(AMorceau->Taille);
}

// ---------------------------------------------------------------------------------------------------
// Life

TBufferDynamique::TBufferDynamique(qint64 /*ATailleIndicative*/) {}

TBufferDynamique::~TBufferDynamique() { Clear(); }

void TBufferDynamique::ReleaseRef() {
  // The destructor is private, so this is the way a buffer is freed; a count already at or below 0
  // also deletes.
  if (--FRefCount <= 0) delete this;
}

// ---------------------------------------------------------------------------------------------------
// Mark

void TBufferDynamique::LibererLus() {
  // Walks from the oldest kept chunk up to the one being read; when FPremier is null the walk
  // frees the whole chain.
  while (FSauvePremier && FSauvePremier != FPremier) {
    TMorceau* suivant = FSauvePremier->Suivant;
    std::free(FSauvePremier);
    FSauvePremier = suivant;
  }
  FSauvePremier = FPremier;
  // An emptied chain must also lose its last chunk, or Ajouter would link the next chunk to freed
  // memory.
  if (!FSauvePremier) FDernier = nullptr;
}

void TBufferDynamique::Sauver() {
  // Freeing first makes FSauvePremier equal FPremier, so the mark starts in the chunk being read
  // and FSauveSrc is an offset in it.
  LibererLus();
  FSauveSrc = FSrc;
  FSauveNonLus = FNonLus;
}

void TBufferDynamique::Restaurer() {
  if (FSauveSrc < 0) return;
  // Chunks read past since Sauver are still chained, so rewinding only moves the read pointer
  // back; no byte is copied.
  FPremier = FSauvePremier;
  FSrc = FSauveSrc;
  FNonLus = FSauveNonLus;
  FSauveSrc = -1;
}

void TBufferDynamique::ReInitSauvegarde() {
  LibererLus();
  FSauveSrc = -1;
}

// Starts at FSauvePremier, the head of the chain, so chunks kept for a mark are freed along with
// unread ones.
void TBufferDynamique::Clear() {
  while (FSauvePremier) {
    TMorceau* suivant = FSauvePremier->Suivant;
    std::free(FSauvePremier);
    FSauvePremier = suivant;
  }
  FPremier = FDernier = nullptr;
  FSauveSrc = -1;
  FSrc = 0;
  FNonLus = FSauveNonLus = 0;
}

// ---------------------------------------------------------------------------------------------------
// Bytes

bool TBufferDynamique::Put(const void* AOctets, qint64 ANombre) {
  if (ANombre < 0) return false;
  // No empty chunk is created: Check treats a zero-sized chunk as corruption.
  if (ANombre == 0) return true;
  TMorceau* m = NouveauMorceau(size_t(ANombre));
  std::memcpy(m->Octets(), AOctets, size_t(ANombre));
  Ajouter(m);
  return true;
}

bool TBufferDynamique::Get(void* ADestination, qint64 ANombre) {
  if (ANombre < 0) return false;
  if (ANombre == 0) return true;
  // The count check up front guarantees FPremier is non-null on every pass of the loop below.
  if (FNonLus < ANombre) return false;
  FNonLus -= ANombre;

  auto* destination = static_cast<uint8_t*>(ADestination);
  qint64 reste = ANombre;
  // Copies across chunk boundaries: chunks of 3 and 5 bytes with FSrc 1, a Get of 4 takes 2 from
  // the first, moves on, takes 2 from the second and leaves FSrc at 2.
  while (reste > 0) {
    const qint64 dansMorceau = qint64(FPremier->Taille) - FSrc;
    const qint64 pris = std::min(reste, dansMorceau);
    std::memcpy(destination, FPremier->Octets() + FSrc, size_t(pris));
    destination += pris;
    reste -= pris;
    FSrc += pris;
    // A chunk read to its end stays on the chain, still reachable by Restaurer, until LibererLus
    // runs.
    if (FSrc == qint64(FPremier->Taille)) {
      FPremier = FPremier->Suivant;
      FSrc = 0;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Sockets

bool TBufferDynamique::LireSocket(ISocketFlux& ASocket) {
  const qint64 attente = ASocket.OctetsEnAttente();
  if (attente <= 0) return false;
  // The chunk is sized to what the socket announces, so one call moves every waiting byte in one
  // allocation.
  TMorceau* m = NouveauMorceau(size_t(attente));
  const qint64 lus = ASocket.Lire(m->Octets(), attente);
  if (lus <= 0) {
    // A failed or empty read leaves the queue as it was.
    std::free(m);
    return false;
  }
  if (lus < attente) {
    // The socket gave less than it announced: the chunk is cut to what came.
    auto* reduit = static_cast<TMorceau*>(std::realloc(m, sizeof(TMorceau) + size_t(lus)));
    // If the shrink fails the larger block stays valid and is used as is; only Taille is cut.
    if (reduit) m = reduit;
    m->Taille = size_t(lus);
  }
  Ajouter(m);
  return true;
}

bool TBufferDynamique::LireSocket(QIODevice* ASocket) {
  TSocketFluxQt s(ASocket);
  return LireSocket(s);
}

bool TBufferDynamique::EcrireSocket(ISocketFlux& ASocket) {
  uint8_t bloc[TailleBlocEcriture];
  for (;;) {
    const qint64 taille = std::min(Size(), TailleBlocEcriture);
    if (taille <= 0) break;
    // The mark lets a partly sent block go back: Get takes the whole block, then Restaurer rewinds
    // and Get retakes only what was sent, e.g. 476 offered and 300 taken leave 176 queued.
    Sauver();
    Get(bloc, taille);
    // A negative answer counts as 0 sent, an answer above the offer as the offer.
    const qint64 envoyes = std::max<qint64>(0, std::min(ASocket.Ecrire(bloc, taille), taille));
    if (envoyes < taille) {
      Restaurer();
      if (envoyes > 0) Get(bloc, envoyes);
    }
    // Dropping the mark each pass frees the chunks already sent.
    ReInitSauvegarde();
    if (envoyes < taille) break;
  }
  return true;
}

bool TBufferDynamique::EcrireSocket(QIODevice* ASocket) {
  TSocketFluxQt s(ASocket);
  return EcrireSocket(s);
}

uint8_t* TBufferDynamique::Reserver(qint64 ANombre) {
  if (ANombre <= 0) return nullptr;
  TMorceau* m = NouveauMorceau(size_t(ANombre));
  Ajouter(m);
  return m->Octets();
}

void TBufferDynamique::Consommer(qint64 ANombre) {
  // A request beyond the unread count is cut to it, so the loop never runs past the chain.
  qint64 reste = std::min(ANombre, FNonLus);
  FNonLus -= reste;
  while (reste > 0 && FPremier) {
    const qint64 dansMorceau = qint64(FPremier->Taille) - FSrc;
    if (reste < dansMorceau) {
      FSrc += reste;
      break;
    }
    reste -= dansMorceau;
    FPremier = FPremier->Suivant;
    FSrc = 0;
  }
  // With a mark set the consumed chunks are kept for Restaurer; without one they are freed at
  // once.
  if (FSauveSrc < 0) LibererLus();
}

qint64 TBufferDynamique::EcrireDescripteur(int ADescripteur) {
  constexpr int MorceauxParAppel = 64;
  qint64 total = 0;
  while (FNonLus > 0) {
    iovec vecteurs[MorceauxParAppel];
    int n = 0;
    qint64 offert = 0;
    // Only the first chunk starts at FSrc; every later one is offered whole.
    qint64 debut = FSrc;
    for (TMorceau* m = FPremier; m && n < MorceauxParAppel; m = m->Suivant) {
      vecteurs[n].iov_base = m->Octets() + debut;
      vecteurs[n].iov_len = size_t(qint64(m->Taille) - debut);
      offert += qint64(vecteurs[n].iov_len);
      debut = 0;
      ++n;
    }
    msghdr message{};
    message.msg_iov = vecteurs;
    message.msg_iovlen = size_t(n);
    ssize_t pris;
    do {
      // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE and MSG_DONTWAIT makes a full socket
      // answer EAGAIN instead of blocking; EINTR is retried.
      pris = ::sendmsg(ADescripteur, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (pris < 0 && errno == EINTR);
    if (pris < 0) {
      // A full socket is no failure: the bytes sent so far are reported, possibly 0.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return total;
      return total > 0 ? total : -1;
    }
    // Consommer drops exactly the bytes taken, part of a chunk included.
    Consommer(pris);
    total += pris;
    // A short send ends the call; a send that took all offered chunks loops for the next 64.
    if (pris < offert) break;
  }
  return total;
}

// ---------------------------------------------------------------------------------------------------
// Diagnostic

bool TBufferDynamique::Check() const {
  // An empty chain must also have no read position, no last chunk, no unread bytes and no mark
  // past offset 0.
  if (!FSauvePremier) return !FPremier && !FDernier && FSauveSrc <= 0 && FSrc == 0 && FNonLus == 0;
  bool premierVu = false;
  const TMorceau* dernier = nullptr;
  for (const TMorceau* m = FSauvePremier; m; m = m->Suivant) {
    if (m->Taille == 0) return false;
    if (m == FPremier) premierVu = true;
    dernier = m;
  }
  if (dernier != FDernier) return false;
  // FPremier lies on the chain, or every byte is read.
  if (FPremier && !premierVu) return false;
  if (FPremier && (FSrc < 0 || FSrc >= qint64(FPremier->Taille))) return false;
  if (!FPremier && FSrc != 0) return false;
  // The mark's offset must lie inside the chunk the mark starts in.
  if (FSauveSrc >= 0 && FSauveSrc >= qint64(FSauvePremier->Taille)) return false;
  // The unread count matches the chunks.
  qint64 n = -FSrc;
  for (const TMorceau* m = FPremier; m; m = m->Suivant) n += qint64(m->Taille);
  return n == FNonLus;
}
