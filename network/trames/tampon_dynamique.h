#pragma once
// The byte queue of a network connection: one for what was received and not yet decoded, one for
// what the socket would not take yet. It is a chain of chunks, each holding what one socket read or
// one Put brought, read from the front. A save mark lets the frame decoder read a header, find the
// frame incomplete and put the bytes back without copying: chunks read past while a mark is set
// stay allocated until the mark is dropped (ReInitSauvegarde) or replaced.
//
// The queue is counted by hand: created with a count of 1, AddRef / ReleaseRef, freed at 0. Whoever
// works on a connection's buffer takes a reference first (TReferenceBuffer) so that a disconnection
// during the work does not free it underneath. Main thread only, or one thread that owns it alone
// (the connection loops' send queues).

#include "objet.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

class QIODevice;

// What the queue needs of a non-blocking stream socket.
class ISocketFlux {
 public:
  virtual ~ISocketFlux() = default;
  // The number of bytes waiting to be read.
  virtual qint64 OctetsEnAttente() = 0;
  // Reads at most ATaille bytes; the number read, negative on failure.
  virtual qint64 Lire(void* ADestination, qint64 ATaille) = 0;
  // Offers ATaille bytes; the number the socket took, negative on failure.
  virtual qint64 Ecrire(const void* ASource, qint64 ATaille) = 0;
};

// A Qt socket (or any open device) seen as an ISocketFlux.
class TSocketFluxQt : public ISocketFlux {
 public:
  explicit TSocketFluxQt(QIODevice* ASocket) : FSocket(ASocket) {}
  qint64 OctetsEnAttente() override;
  qint64 Lire(void* ADestination, qint64 ATaille) override;
  qint64 Ecrire(const void* ASource, qint64 ATaille) override;

 private:
  QIODevice* FSocket;
};

class TBufferDynamique : public TObject {
 public:
  // What FreeSize always answers: the queue sets no limit of its own.
  static constexpr qint64 TailleLibre = 0x7FFFFFE;
  // The largest block EcrireSocket offers the socket at once.
  static constexpr qint64 TailleBlocEcriture = 1024;

  // ATailleIndicative is a size hint, not used. The count starts at 1.
  explicit TBufferDynamique(qint64 ATailleIndicative = 0);
  TBufferDynamique(const TBufferDynamique&) = delete;
  TBufferDynamique& operator=(const TBufferDynamique&) = delete;

  void AddRef() { ++FRefCount; }
  // Count -1; at 0 or below, frees the chunks and the buffer itself.
  void ReleaseRef();
  int RefCount() const { return FRefCount; }

  // Sets the mark at the read position. Chunks already read past are freed first: no older mark
  // can need them any more.
  void Sauver();
  // Goes back to the mark and clears it; without a mark, does nothing.
  void Restaurer();
  // Drops the mark, freeing the chunks read past.
  void ReInitSauvegarde();
  bool MarquePosee() const { return FSauveSrc >= 0; }
  // Frees every chunk and resets everything but the count.
  void Clear();

  // The number of unread bytes.
  qint64 Size() const { return FNonLus; }
  qint64 FreeSize() const { return TailleLibre; }
  bool EstVide() const { return FPremier == nullptr; }

  // Appends a copy of ANombre bytes as one chunk; 0 does nothing. False only for a negative count.
  bool Put(const void* AOctets, qint64 ANombre);
  // Copies ANombre unread bytes to ADestination and consumes them; false, with nothing consumed,
  // when fewer are there.
  bool Get(void* ADestination, qint64 ANombre);

  // Reads what the socket holds into one new chunk; false when nothing was waiting or read.
  bool LireSocket(ISocketFlux& ASocket);
  bool LireSocket(QIODevice* ASocket);
  // Sends the queue from its front in blocks of at most 1,024 bytes, until the socket takes a block
  // only in part (exactly what it took leaves the queue) or the queue is empty; always true.
  bool EcrireSocket(ISocketFlux& ASocket);
  bool EcrireSocket(QIODevice* ASocket);

  // Appends one chunk of ANombre bytes (ANombre > 0) left for the caller to fill at once, before any
  // other operation on the queue: a frame is written in place. The chunk's bytes.
  uint8_t* Reserver(qint64 ANombre);
  // Drops ANombre unread bytes from the front (at most what is unread), freeing the chunks they
  // empty; the queue must hold no mark.
  void Consommer(qint64 ANombre);
  // Hands a non-blocking descriptor the unread bytes from the front, up to 64 chunks a call
  // (writev), until it takes a call's bytes only in part or the queue is empty. The bytes taken
  // leave the queue. The number taken, or -1 with errno set when the descriptor fails (EAGAIN is
  // no failure: 0 or what was taken before it).
  qint64 EcrireDescripteur(int ADescripteur);

  // Consistency of the chain and the mark; a diagnostic.
  bool Check() const;

  // A send queue whose bytes wait for the one write of its turn's frames (the TCP transport's
  // gathering); cleared by that write, or by anything that writes the queue first.
  bool GetEnvoiDiffere() const { return FEnvoiDiffere; }
  void SetEnvoiDiffere(bool AValeur) { FEnvoiDiffere = AValeur; }

 private:
  struct TMorceau {
    TMorceau* Suivant;
    size_t Taille;
    uint8_t* Octets() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Octets() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  };

  ~TBufferDynamique() override;
  static TMorceau* NouveauMorceau(size_t ATaille);
  void Ajouter(TMorceau* AMorceau);
  // Frees the chunks from FSauvePremier up to FPremier (excluded).
  void LibererLus();

  TMorceau* FPremier = nullptr;
  TMorceau* FDernier = nullptr;
  TMorceau* FSauvePremier = nullptr;
  qint64 FSauveSrc = -1;
  qint64 FSrc = 0;
  // Unread bytes, now and at the mark.
  qint64 FNonLus = 0;
  qint64 FSauveNonLus = 0;
  int FRefCount = 1;
  bool FEnvoiDiffere = false;
};

// Holds one reference to a buffer for the time of a piece of work.
class TReferenceBuffer {
 public:
  explicit TReferenceBuffer(TBufferDynamique* ABuffer) : FBuffer(ABuffer) {
    if (FBuffer) FBuffer->AddRef();
  }
  ~TReferenceBuffer() {
    if (FBuffer) FBuffer->ReleaseRef();
  }
  TReferenceBuffer(const TReferenceBuffer&) = delete;
  TReferenceBuffer& operator=(const TReferenceBuffer&) = delete;
  TBufferDynamique* operator->() const { return FBuffer; }

 private:
  TBufferDynamique* FBuffer;
};
