#include "connexions_tcp.h"

#include "boucle_epoll.h"
#include "distributeur_evenements.h"
#include "tampon_dynamique.h"
#include "traces_reseau.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <unordered_set>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

namespace {

// What one socket read may bring beyond a connection's frame cap (the reads of one event).
constexpr qint64 TailleLectureSocket = 256 * 1024;
// The loop's read area, and the room kept at the end of a connection's own bytes for a read.
constexpr qint64 TailleZoneLecture = 64 * 1024;
constexpr qint64 PlaceLectureMin = 16 * 1024;
// A connection keeps at most this much storage once its unread bytes are gone.
constexpr qsizetype CapaciteGardeeFlux = 4096;

void FermerDescripteur(int ADescripteur) {
  if (ADescripteur >= 0) ::close(ADescripteur);
}

// A close that lets the peer read what it was sent: no more sends, what it still sends read and
// dropped (a close with unread bytes would reset the connection), then the descriptor.
void FermerProprement(int ADescripteur) {
  ::shutdown(ADescripteur, SHUT_WR);
  char rebut[4096];
  for (int i = 0; i < 64; ++i) {
    const ssize_t n = ::recv(ADescripteur, rebut, sizeof rebut, MSG_DONTWAIT);
    if (n <= 0 && !(n < 0 && errno == EINTR)) break;
  }
  ::close(ADescripteur);
}

TUniteConnexion UniteDeFin(int32_t AIdent, int AErrno, bool AErreurEcriture) {
  TUniteConnexion u;
  u.Genre = TUniteConnexion::TypeGenre::Fin;
  u.Ident = AIdent;
  u.Errno = AErrno;
  u.ErreurEcriture = AErreurEcriture;
  return u;
}

TUniteConnexion UniteSimple(TUniteConnexion::TypeGenre AGenre, int32_t AIdent, qint64 AOctets = 0) {
  TUniteConnexion u;
  u.Genre = AGenre;
  u.Ident = AIdent;
  u.Octets = AOctets;
  return u;
}

// The cipher of a key text, shared with the other direction when it has the same key.
std::shared_ptr<TChiffreurClientServeur> ChiffreurPour(const TypeFormatFlux& AFormat, const TypeFormatFlux& AAutre,
                                                       const std::shared_ptr<TChiffreurClientServeur>& AChiffreurAutre) {
  if (AFormat.Genre != FormatFluxChiffre) return nullptr;
  if (AChiffreurAutre && AAutre.Genre == FormatFluxChiffre && AAutre.Cle == AFormat.Cle) return AChiffreurAutre;
  QString texte = AFormat.Cle.TexteBorne().toString();
  std::shared_ptr<TChiffreurClientServeur> chiffreur;
  try {
    chiffreur = std::make_shared<TChiffreurClientServeur>(texte);
  } catch (...) {
    EffacerSecret(texte);
    throw;
  }
  EffacerSecret(texte);
  return chiffreur;
}

void EffacerFormat(TypeFormatFlux& AFormat) {
  EffacerSecret(&AFormat.Cle, sizeof AFormat.Cle);
  AFormat = TypeFormatFlux();
}

// While a close lets the queue leave: what the peer still sends is read and dropped. Its end of
// stream only stops the reading (a peer that shut its sending side still reads its answers); a
// connection that failed or hung up (the system says so whatever the mask) ends the close at once.
// True when the close is to end now.
bool LireEnFermeture(TFluxConnexion& AFlux, bool ARaccroche) {
  if (!AFlux.FinLue) {
    char rebut[4096];
    ssize_t n;
    while ((n = ::recv(AFlux.Descripteur(), rebut, sizeof rebut, MSG_DONTWAIT)) > 0) {
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return true;
    if (n == 0) AFlux.FinLue = true;
  }
  return ARaccroche;
}

// Whether the loop watches a connection's reads: not past its end of stream, nor while reading
// pauses (closes aside: what the peer sends then is dropped as it comes).
bool LectureVoulue(const TFluxConnexion& AFlux, bool AReportee = false) {
  if (AFlux.FinLue) return false;
  return AFlux.Fermeture || !(AFlux.LectureSuspendue || AReportee);
}

// Cuts the connection's next unit; a decoder that throws gives an error unit carrying its text.
bool DecoderUnite(TFluxConnexion& AFlux, TDecodeurTrames& ADecodeur, TUniteConnexion& AUnite) {
  try {
    return AFlux.Decoder(ADecodeur, AUnite);
  } catch (const std::exception& e) {
    AUnite = TUniteConnexion();
    AUnite.Genre = TUniteConnexion::TypeGenre::Erreur;
    AUnite.Ident = AFlux.Ident();
    AUnite.Erreur = {TypeErreurDecodage::Exception, 0, 0, QString::fromUtf8(e.what())};
    return true;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TConnexionTcp

TConnexionTcp::TConnexionTcp(int32_t AIdent, int ADescripteur, const sockaddr_in& AAdresse)
    : FIdent(AIdent), FDescripteur(ADescripteur), FAdresse(AAdresse) {
  char texte[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &AAdresse.sin_addr, texte, sizeof texte)) FTexteAdresse = QString::fromLatin1(texte);
}

// ---------------------------------------------------------------------------------------------
// TFluxConnexion

TFluxConnexion::TFluxConnexion(int32_t AIdent, int ADescripteur, std::shared_ptr<TPartageConnexion> APartage,
                               std::atomic<int64_t>* AReceptionTotale)
    : FIdent(AIdent),
      FDescripteur(ADescripteur),
      FPartage(std::move(APartage)),
      FReceptionTotale(AReceptionTotale),
      FEmission(new TBufferDynamique()) {}

TFluxConnexion::~TFluxConnexion() {
  if (EnAttente() > 0 && FReceptionTotale) FReceptionTotale->fetch_sub(EnAttente());
  EffacerFormat(FFormatReception);
  EffacerFormat(FFormatEmission);
  for (TypeReponseCachee& r : FCache) {
    EffacerSecret(r.Record);
    EffacerSecret(r.Trame);
  }
  FEmission->ReleaseRef();
  // What waited to be sent is dropped with the queue.
  FPartage->OublierEmission();
}

void TFluxConnexion::NoterLus(qint64 ANombre) {
  if (FReceptionTotale) FReceptionTotale->fetch_add(ANombre);
}

void TFluxConnexion::NoterMarqueLecture(int64_t AInstant) {
  if (FNombreMarques == NombreMarquesMaxLecture) {
    TypeMarqueLecture& derniere = FMarquesLecture[(FPremiereMarque + FNombreMarques - 1) % NombreMarquesMaxLecture];
    derniere.Fin = FOctetsLus;
    derniere.Instant = AInstant;
    return;
  }
  FMarquesLecture[(FPremiereMarque + FNombreMarques) % NombreMarquesMaxLecture] = {FOctetsLus, AInstant};
  ++FNombreMarques;
}

void TFluxConnexion::OublierMarquesLues() {
  const int64_t consommes = FOctetsLus - EnAttente();
  while (FNombreMarques > 0 && FMarquesLecture[FPremiereMarque].Fin <= consommes) {
    FPremiereMarque = (FPremiereMarque + 1) % NombreMarquesMaxLecture;
    --FNombreMarques;
  }
}

void TFluxConnexion::Consommer(qint64 ANombre) {
  ANombre = std::min(ANombre, EnAttente());
  if (ANombre <= 0) return;
  FDebut += ANombre;
  if (FReceptionTotale) FReceptionTotale->fetch_sub(ANombre);
  if (FNombreMarques > 0) OublierMarquesLues();
  if (FDebut < FFin) return;
  FDebut = FFin = 0;
  if (FDansZone) {
    FDansZone = false;
    FZone = nullptr;
  } else if (FRecu.size() > CapaciteGardeeFlux) {
    FRecu = QByteArray();
  }
}

void TFluxConnexion::AncrerZone() {
  if (!FDansZone) return;
  const qint64 reste = EnAttente();
  if (reste > 0) {
    if (FRecu.size() < reste) FRecu.resize(std::max<qint64>(reste, CapaciteGardeeFlux));
    std::memcpy(FRecu.data(), FZone->constData() + FDebut, size_t(reste));
  }
  FDebut = 0;
  FFin = reste;
  FDansZone = false;
  FZone = nullptr;
}

TFluxConnexion::TypeLecture TFluxConnexion::Lire(QByteArray& AZone, qint64 ALimiteTotale, int& AErrno,
                                                 qint64& AOctets, qint64 AMaxLecture) {
  const qint64 limite =
      qint64(FTailleMaxReception ? FTailleMaxReception : TailleMaxTrame) + TailleEnteteTrame + TailleLectureSocket;
  const qint64 maximum = std::clamp<qint64>(AMaxLecture, 1, TailleLectureSocket);
  qint64 lus = 0;
  TypeLecture resultat = TypeLecture::Rien;
  while (lus < maximum) {
    char* destination;
    qint64 place;
    if (EnAttente() == 0 && !FDansZone) {
      // Nothing waits: the read goes to the loop's area, and stays there unless a unit leaves
      // bytes behind.
      if (AZone.size() < TailleZoneLecture) AZone.resize(TailleZoneLecture);
      FZone = &AZone;
      FDansZone = true;
      FDebut = FFin = 0;
      destination = AZone.data();
      place = AZone.size();
    } else {
      if (FDansZone) AncrerZone();
      if (FDebut > 0 && FRecu.size() - FFin < PlaceLectureMin) {
        std::memmove(FRecu.data(), FRecu.constData() + FDebut, size_t(FFin - FDebut));
        FFin -= FDebut;
        FDebut = 0;
      }
      if (FRecu.size() - FFin < PlaceLectureMin)
        FRecu.resize(std::max<qint64>(qint64(FRecu.size()) * 2, FFin + TailleZoneLecture));
      destination = FRecu.data() + FFin;
      place = FRecu.size() - FFin;
    }
    place = std::min(place, maximum - lus);
    const ssize_t n = ::recv(FDescripteur, destination, size_t(place), MSG_DONTWAIT);
    if (n > 0) {
      FFin += n;
      FOctetsLus += n;
      lus += n;
      NoterLus(n);
      resultat = TypeLecture::Octets;
      const qint64 total = FReceptionTotale ? FReceptionTotale->load() : 0;
      if (EnAttente() > limite || (total > ALimiteTotale && EnAttente() > TailleLectureSocket)) {
        AOctets = EnAttente();
        Consommer(EnAttente());
        return TypeLecture::Pleine;
      }
      if (n < place) break;
      continue;
    }
    if (n == 0) {
      resultat = TypeLecture::Fin;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    AErrno = errno;
    resultat = TypeLecture::Erreur;
    break;
  }
  if (lus > 0) {
    const int64_t maintenant = plateforme::TBoucleEpoll::MaintenantMs();
    FPartage->DerniereLecture.store(maintenant, std::memory_order_relaxed);
    if (trace_reseau::MesureTempsTransfert.load(std::memory_order_relaxed)) NoterMarqueLecture(maintenant);
  }
  // A read area holding nothing is given back.
  if (FDansZone && EnAttente() == 0) {
    FDansZone = false;
    FZone = nullptr;
  }
  return resultat;
}

bool TFluxConnexion::Decoder(TDecodeurTrames& ADecodeur, TUniteConnexion& AUnite) {
  if (EnAttente() <= 0) return false;
  const QByteArray& octets = FDansZone ? *FZone : FRecu;
  ADecodeur.SetTailleMaxGlobale(FTailleMaxReception);
  qint64 consommes = 0;
  TypeResultatDecodage r;
  try {
    r = ADecodeur.DecoderContigu(reinterpret_cast<const uint8_t*>(octets.constData()) + FDebut, EnAttente(), consommes,
                                 FFormatReception, FChiffreurReception.get());
  } catch (...) {
    Consommer(EnAttente());
    throw;
  }
  if (FNombreMarques > 0 && r.Etat == TypeEtatDecodage::Ordre) {
    // The reads that brought the frame's first byte and its last one.
    const int64_t debut = FOctetsLus - EnAttente();
    const int64_t fin = debut + consommes;
    AUnite.DebutLecture = FMarquesLecture[FPremiereMarque].Instant;
    for (int i = 0; i < FNombreMarques; ++i) {
      const TypeMarqueLecture& m = FMarquesLecture[(FPremiereMarque + i) % NombreMarquesMaxLecture];
      AUnite.FinLecture = m.Instant;
      if (m.Fin >= fin) break;
    }
  }
  Consommer(consommes);
  switch (r.Etat) {
    case TypeEtatDecodage::Attente:
      return false;
    case TypeEtatDecodage::Erreur:
      AUnite.Genre = TUniteConnexion::TypeGenre::Erreur;
      AUnite.Ident = FIdent;
      AUnite.Erreur = std::move(r.Detail);
      AUnite.TailleImpossible = r.TailleImpossible;
      return true;
    case TypeEtatDecodage::Ordre:
      AUnite.Genre = TUniteConnexion::TypeGenre::Ordre;
      AUnite.Ident = FIdent;
      AUnite.Ordre = std::move(r.Ordre);
      AUnite.VersionReception = FVersionReception;
      return true;
  }
  return false;
}

void TFluxConnexion::ChangerReception(const TypeFormatFlux& AFormat, uint32_t ATailleMax, uint64_t AVersion) {
  FTailleMaxReception = ATailleMax;
  FVersionReception = AVersion;
  if (AFormat.Genre == FFormatReception.Genre && AFormat.Cle == FFormatReception.Cle) return;
  std::shared_ptr<TChiffreurClientServeur> chiffreur = ChiffreurPour(AFormat, FFormatEmission, FChiffreurEmission);
  EffacerFormat(FFormatReception);
  FFormatReception = AFormat;
  FChiffreurReception = std::move(chiffreur);
}

void TFluxConnexion::ChangerEmission(const TypeFormatFlux& AFormat) {
  if (AFormat.Genre == FFormatEmission.Genre && AFormat.Cle == FFormatEmission.Cle) return;
  std::shared_ptr<TChiffreurClientServeur> chiffreur = ChiffreurPour(AFormat, FFormatReception, FChiffreurReception);
  EffacerFormat(FFormatEmission);
  FFormatEmission = AFormat;
  FChiffreurEmission = std::move(chiffreur);
}

void TFluxConnexion::AjusterCompte(int64_t AComptePoste, int64_t AReel) {
  if (AReel != AComptePoste) FPartage->AjouterEmission(AReel - AComptePoste);
}

void TFluxConnexion::FileTrame(const QByteArray& ATrame, QByteArray& AZone) {
  if (FFormatEmission.Genre != FormatFluxChiffre || !FChiffreurEmission) {
    FEmission->Put(ATrame.constData(), ATrame.size());
    return;
  }
  const qint64 taille = TChiffreurClientServeur::TailleApresChiffrement(ATrame.size());
  if (taille > qint64(TailleMaxTrame)) throw std::length_error("trame chiffrée trop grande");
  // Made apart and queued whole: a cipher that fails leaves nothing of the frame in the queue.
  AZone.resize(TailleEnteteTrame + taille);
  auto* sortie = reinterpret_cast<uint8_t*>(AZone.data());
  sortie[0] = VersionTrame;
  sortie[1] = FormatFluxChiffre;
  qToLittleEndian<uint32_t>(uint32_t(taille), sortie + 2);
  FChiffreurEmission->Chiffrer(ATrame.constData(), ATrame.size(), sortie + TailleEnteteTrame, taille);
  FEmission->Put(AZone.constData(), AZone.size());
  // A large frame does not keep its room in the loop.
  if (AZone.capacity() > 256 * 1024) AZone = QByteArray();
}

bool TFluxConnexion::AjouterOrdre(const QByteArray& ARecord, TCompresseurTrames& ACompresseur, TZonesEmission& AZones,
                                  int64_t AComptePoste) {
  const qint64 avant = FEmission->Size();
  const bool cachable = ARecord.size() <= TailleMaxRecordCache;
  const QByteArray* trame = nullptr;
  if (cachable) {
    for (TypeReponseCachee& r : FCache)
      if (r.Record == ARecord) {
        r.Usage = ++FUsage;
        trame = &r.Trame;
        break;
      }
  }
  QByteArray& claire = AZones.Claire;
  if (!trame) {
    if (!ACompresseur.CompresserTrame(ARecord.constData(), ARecord.size(), claire)) {
      AjusterCompte(AComptePoste, 0);
      return false;
    }
    if (cachable) {
      TypeReponseCachee* place = nullptr;
      if (FCache.size() < NombreReponsesCachees) {
        FCache.emplace_back();
        place = &FCache.back();
      } else {
        place = &*std::min_element(FCache.begin(), FCache.end(), [](const TypeReponseCachee& A, const TypeReponseCachee& B) {
          return A.Usage < B.Usage;
        });
        EffacerSecret(place->Record);
        EffacerSecret(place->Trame);
      }
      place->Record = QByteArray(ARecord.constData(), ARecord.size());
      place->Trame = QByteArray(claire.constData(), claire.size());
      place->Usage = ++FUsage;
    }
    trame = &claire;
  }
  try {
    FileTrame(*trame, AZones.Chiffree);
  } catch (...) {
    AjusterCompte(AComptePoste, FEmission->Size() - avant);
    throw;
  }
  AjusterCompte(AComptePoste, FEmission->Size() - avant);
  if (claire.capacity() > 256 * 1024) claire = QByteArray();
  return true;
}

void TFluxConnexion::AjouterTrame(const QByteArray& ATrameClaire, TZonesEmission& AZones, int64_t AComptePoste) {
  const qint64 avant = FEmission->Size();
  try {
    FileTrame(ATrameClaire, AZones.Chiffree);
  } catch (...) {
    AjusterCompte(AComptePoste, FEmission->Size() - avant);
    throw;
  }
  AjusterCompte(AComptePoste, FEmission->Size() - avant);
}

qint64 TFluxConnexion::Ecrire(int& AErrno) {
  if (FEmission->EstVide()) return 0;
  const qint64 n = FEmission->EcrireDescripteur(FDescripteur);
  if (n < 0) {
    AErrno = errno;
    return -1;
  }
  const int64_t maintenant = plateforme::TBoucleEpoll::MaintenantMs();
  if (n > 0) {
    FPartage->AjouterEmission(-n);
    FPartage->OctetsPris.fetch_add(n, std::memory_order_relaxed);
    FPartage->DernierePrise.store(maintenant, std::memory_order_relaxed);
  }
  FEcrits += n;
  NoterRefus(maintenant);
  return n;
}

void TFluxConnexion::NoterRefus(int64_t AMaintenant) {
  while (!FRefus.empty() && FRefus.front().Fin <= FEcrits) FRefus.pop_front();
  // What is left was offered now and refused: a mark for the bytes no earlier one covers.
  const int64_t fin = FEcrits + FEmission->Size();
  if (fin > FEcrits && (FRefus.empty() || FRefus.back().Fin < fin)) {
    if (!FRefus.empty() && (FRefus.back().Instant == AMaintenant || FRefus.size() >= NombreMarquesMax))
      FRefus.back().Fin = fin;
    else
      FRefus.push_back({fin, AMaintenant});
  }
  FPartage->AttenteDepuis.store(FRefus.empty() ? 0 : FRefus.front().Instant, std::memory_order_relaxed);
}

bool TFluxConnexion::EmissionVide() const { return FEmission->EstVide(); }
qint64 TFluxConnexion::TailleEmission() const { return FEmission->Size(); }

// ---------------------------------------------------------------------------------------------
// Commands and the workers

struct TBouclesConnexions::TCommande {
  enum class TypeGenre : uint8_t {
    Ajouter, Fermer, Reception, Emission, Ordre, Trame, Vider, Reprendre, Table, Pretraiteur, Indice
  };
  TypeGenre Genre = TypeGenre::Vider;
  int32_t Ident = 0;
  int Descripteur = -1;
  std::shared_ptr<TPartageConnexion> Partage;
  QByteArray Record;
  std::shared_ptr<const QByteArray> Trame;
  std::shared_ptr<const TypeTableTailles> Table;
  std::shared_ptr<IPretraiteurOrdres> Pretraiteur;
  int64_t Compte = 0;
  TypeFormatFlux Format;          // Reception, Emission; Ajouter: the receiving one
  TypeFormatFlux FormatEmission;  // Ajouter
  uint32_t TailleMax = 0;
  uint32_t Indice = 0;  // Indice, Ajouter: the connection's hint for the pre-treater
  uint64_t Version = 0;
  bool Valeur = false;  // Reprendre: go on; Fermer: let the queue leave first
  int Delai = 0;        // Fermer

  ~TCommande() {
    // The key texts the state changes carry.
    if (Format.Genre == FormatFluxChiffre) EffacerSecret(&Format.Cle, sizeof Format.Cle);
    if (FormatEmission.Genre == FormatFluxChiffre) EffacerSecret(&FormatEmission.Cle, sizeof FormatEmission.Cle);
  }
  TCommande() = default;
  TCommande(TCommande&&) = default;
  TCommande& operator=(TCommande&&) = default;
};

class TBouclesConnexions::TFil final : public plateforme::IObservateurDescripteur {
 public:
  explicit TFil(TBouclesConnexions& ABoucles) : FBoucles(ABoucles) {
    FDecodeur.SetRechercheTailleMax([this](uint32_t AOrdreID) -> uint32_t {
      if (!FTable) return 0;
      const auto trouve = FTable->find(AOrdreID);
      return trouve == FTable->end() ? 0 : trouve->second;
    });
    FFil = std::thread([this] { Executer(); });
  }

  ~TFil() {
    {
      std::lock_guard<std::mutex> verrou(FVerrou);
      FArret = true;
    }
    FBoucle.Reveiller();
    FFil.join();
  }

  void Recevoir(std::vector<TCommande>& ACommandes) {
    {
      std::lock_guard<std::mutex> verrou(FVerrou);
      if (FEntrantes.empty()) {
        FEntrantes.swap(ACommandes);
      } else {
        for (TCommande& c : ACommandes) FEntrantes.push_back(std::move(c));
      }
      FEntrantesPostees.store(true, std::memory_order_release);
    }
    ACommandes.clear();
    FBoucle.Reveiller();
  }

  void SurDescripteurPret(int ADescripteur, uint32_t AEvenements) override {
    // What the main thread handed over before these bytes came is applied before they are read:
    // a state change (a cap, a key) made before the peer could answer it is in force for its frame.
    if (FEntrantesPostees.load(std::memory_order_acquire)) AppliquerEntrantes();
    const auto ident = FParDescripteur.find(ADescripteur);
    if (ident == FParDescripteur.end()) return;
    const auto trouve = FFlux.find(ident->second);
    if (trouve == FFlux.end()) return;
    TFluxConnexion& flux = *trouve->second;
    if ((AEvenements & (EPOLLOUT | EPOLLERR | EPOLLHUP)) && flux.EcritureArmee) {
      EcrireFlux(flux);
      if (flux.Fermee) return;
    }
    if (AEvenements & (EPOLLIN | EPOLLERR | EPOLLHUP)) LireFlux(flux, (AEvenements & (EPOLLERR | EPOLLHUP)) != 0);
  }

 private:
  void Executer() {
    for (;;) {
      FBoucle.Passe(-1);
      // The units the pass cut go to the main thread in one hand-over, before the answers handed
      // over meanwhile are compressed and sent: it handles them while this loop works.
      Publier();
      const bool arret = AppliquerEntrantes();
      for (const int32_t ident : std::exchange(FAEcrire, {})) {
        const auto trouve = FFlux.find(ident);
        if (trouve != FFlux.end() && !trouve->second->Fermee) EcrireFlux(*trouve->second);
      }
      Publier();
      FFluxFermes.clear();
      if (arret) break;
    }
    for (auto& [ident, flux] : FFlux) {
      FBoucle.Retirer(flux->Descripteur());
      FermerDescripteur(flux->Descripteur());
    }
    FFlux.clear();
    FFluxFermes.clear();
  }

  // Applies the commands handed over; whether the loop is to stop.
  bool AppliquerEntrantes() {
    std::vector<TCommande> commandes;
    bool arret;
    {
      std::lock_guard<std::mutex> verrou(FVerrou);
      commandes.swap(FEntrantes);
      FEntrantesPostees.store(false, std::memory_order_relaxed);
      arret = FArret;
    }
    for (TCommande& c : commandes) Appliquer(c);
    return arret;
  }

  TFluxConnexion* Flux(int32_t AIdent) {
    const auto trouve = FFlux.find(AIdent);
    return trouve == FFlux.end() || trouve->second->Fermee ? nullptr : trouve->second.get();
  }

  void Appliquer(TCommande& ACommande) {
    using G = TCommande::TypeGenre;
    if (ACommande.Genre == G::Table) {
      FTable = ACommande.Table;
      return;
    }
    if (ACommande.Genre == G::Pretraiteur) {
      FPretraiteur = std::move(ACommande.Pretraiteur);
      return;
    }
    if (ACommande.Genre == G::Ajouter) {
      auto flux = std::make_unique<TFluxConnexion>(ACommande.Ident, ACommande.Descripteur, ACommande.Partage,
                                                   &FBoucles.FReceptionTotale);
      int erreur = 0;
      try {
        flux->ChangerReception(ACommande.Format, ACommande.TailleMax, ACommande.Version);
        flux->ChangerEmission(ACommande.FormatEmission);
      } catch (...) {
        // A cipher that cannot be set up: the connection cannot be served.
        erreur = EIO;
      }
      flux->MasqueCourant = EPOLLIN;
      flux->IndicePretraitement = ACommande.Indice;
      if (!erreur && FBoucle.Surveiller(ACommande.Descripteur, EPOLLIN, this))
        FParDescripteur[ACommande.Descripteur] = ACommande.Ident;
      else if (!erreur)
        erreur = errno ? errno : EIO;
      if (erreur) {
        flux->FinLue = true;
        flux->FinSignalee = true;
        flux->UniteEnCours = true;
        Signaler(UniteDeFin(ACommande.Ident, erreur, false));
      }
      FFlux[ACommande.Ident] = std::move(flux);
      return;
    }
    TFluxConnexion* flux = Flux(ACommande.Ident);
    if (!flux) return;
    try {
      switch (ACommande.Genre) {
        case G::Fermer:
          if (!ACommande.Valeur) {
            Detruire(*flux);
            return;
          }
          if (flux->Fermeture) return;
          flux->Fermeture = true;
          flux->EcheanceFermeture =
              FBoucle.Programmer(plateforme::TBoucleEpoll::MaintenantMs() + ACommande.Delai,
                                 [this, ident = ACommande.Ident] {
                                   if (TFluxConnexion* f = Flux(ident)) Terminer(*f, false);
                                 });
          EcrireFlux(*flux);
          return;
        case G::Reception:
          flux->ChangerReception(ACommande.Format, ACommande.TailleMax, ACommande.Version);
          return;
        case G::Emission:
          flux->ChangerEmission(ACommande.Format);
          return;
        case G::Indice:
          flux->IndicePretraitement = ACommande.Indice;
          return;
        case G::Ordre:
          flux->AjouterOrdre(ACommande.Record, FCompresseur, FZonesEmission, ACommande.Compte);
          APlanifierEcriture(*flux);
          return;
        case G::Trame:
          flux->AjouterTrame(*ACommande.Trame, FZonesEmission, ACommande.Compte);
          APlanifierEcriture(*flux);
          return;
        case G::Vider:
          EcrireFlux(*flux);
          return;
        case G::Reprendre:
          flux->UniteEnCours = false;
          // Bytes read while the unit was away are a read of their own, as a later read event.
          flux->AttendreLecture = !ACommande.Valeur && FLusPendantUnite.erase(flux->Ident()) == 0;
          FLusPendantUnite.erase(flux->Ident());
          Avancer(*flux);
          // The next unit may already be away with bytes enough behind it: the pause is decided
          // now, not after one more read.
          Suspendre(*flux);
          return;
        default:
          return;
      }
    } catch (const std::bad_alloc&) {
      Echouer(*flux, ENOMEM);
    } catch (const std::exception&) {
      Echouer(*flux, EIO);
    }
  }

  void APlanifierEcriture(TFluxConnexion& AFlux) {
    if (AFlux.EcritureArmee || AFlux.EnvoiDiffere) return;
    AFlux.EnvoiDiffere = true;
    FAEcrire.push_back(AFlux.Ident());
  }

  // A connection that can no longer be served: no more reading or sending; the main thread is told.
  void Echouer(TFluxConnexion& AFlux, int AErrno) {
    if (AFlux.Fermeture) {
      Terminer(AFlux, false);
      return;
    }
    AFlux.FinLue = true;
    if (!AFlux.ErrnoFin) AFlux.ErrnoFin = AErrno;
    Masque(AFlux);
    Avancer(AFlux);
  }

  // ARaccroche: the socket failed or hung up (the system reports it whatever the mask: what it
  // holds is read now, or the loop would turn on it).
  void LireFlux(TFluxConnexion& AFlux, bool ARaccroche) {
    if (AFlux.Fermeture) {
      if (LireEnFermeture(AFlux, ARaccroche)) Terminer(AFlux, false);
      else Masque(AFlux);
      return;
    }
    if (AFlux.FinLue) return;
    // While a unit is with the main thread, the connection reads ahead at most one socket read's
    // worth of bytes (as the main loop holds at most that beyond a frame it is handling); the rest
    // waits in the system until the main thread is done.
    qint64 maximum = TailleLectureSocket;
    if (AFlux.UniteEnCours && !ARaccroche) {
      maximum = TailleLectureSocket - AFlux.EnAttente();
      if (maximum <= 0) {
        Suspendre(AFlux);
        return;
      }
    }
    int erreur = 0;
    qint64 octets = 0;
    switch (AFlux.Lire(FZone, FBoucles.FTailleMaxReceptionTotale.load(), erreur, octets, maximum)) {
      case TFluxConnexion::TypeLecture::Rien:
        break;
      case TFluxConnexion::TypeLecture::Octets:
        if (AFlux.UniteEnCours) FLusPendantUnite.insert(AFlux.Ident());
        AFlux.AttendreLecture = false;
        break;
      case TFluxConnexion::TypeLecture::Pleine:
        // Nothing more is read or decoded: the main thread closes it.
        AFlux.FinLue = true;
        AFlux.FinSignalee = true;
        Masque(AFlux);
        Signaler(UniteSimple(TUniteConnexion::TypeGenre::FileReceptionPleine, AFlux.Ident(), octets));
        return;
      case TFluxConnexion::TypeLecture::Fin:
        if (AFlux.UniteEnCours) FLusPendantUnite.insert(AFlux.Ident());
        AFlux.AttendreLecture = false;
        AFlux.FinLue = true;
        break;
      case TFluxConnexion::TypeLecture::Erreur:
        AFlux.FinLue = true;
        AFlux.ErrnoFin = erreur;
        break;
    }
    Avancer(AFlux);
    Suspendre(AFlux);
  }

  // Reading pauses while the main thread has a unit and a socket read's worth of bytes waits
  // behind it; it resumes once the unit is back and fewer wait. Decided after every read and every
  // resumption alike.
  void Suspendre(TFluxConnexion& AFlux) {
    if (AFlux.Fermee) return;
    AFlux.LectureSuspendue = AFlux.UniteEnCours && AFlux.EnAttente() >= TailleLectureSocket;
    Masque(AFlux);
  }

  void Avancer(TFluxConnexion& AFlux) {
    if (AFlux.Fermee || AFlux.Fermeture || AFlux.UniteEnCours || AFlux.FinSignalee) {
      AFlux.AncrerZone();
      return;
    }
    if (!AFlux.AttendreLecture) {
      TUniteConnexion unite;
      const bool decode = DecoderUnite(AFlux, FDecodeur, unite);
      AFlux.AncrerZone();
      if (decode) {
        Pretraiter(AFlux, unite);
        AFlux.UniteEnCours = true;
        Signaler(std::move(unite));
        return;
      }
    }
    AFlux.AncrerZone();
    if (AFlux.FinLue) {
      // Nothing is decoded after the end: the half frame left goes back to the total now, before
      // the end is told, not when the record is freed later.
      AFlux.AbandonnerReste();
      AFlux.FinSignalee = true;
      AFlux.UniteEnCours = true;
      Signaler(UniteDeFin(AFlux.Ident(), AFlux.ErrnoFin, AFlux.ErreurEcriture));
    }
  }

  // What the pre-treater works out for a decoded order, before the main thread has it.
  void Pretraiter(const TFluxConnexion& AFlux, TUniteConnexion& AUnite) {
    if (!FPretraiteur || AFlux.IndicePretraitement == 0 || AUnite.Genre != TUniteConnexion::TypeGenre::Ordre ||
        AUnite.Ordre.DonneesIgnorees)
      return;
    if (!FPretraiteur->Concerne(AUnite.Ordre.OrdreID, AFlux.IndicePretraitement)) return;
    // The units already cut go to the main thread before the work, when it can take them without
    // being woken: it handles them meanwhile. Waking it here would cost more than they wait.
    Publier(false);
    try {
      AUnite.Pretraitement = FPretraiteur->Pretraiter(AUnite.Ordre.OrdreID, AUnite.Ordre.Donnees, AFlux.IndicePretraitement);
    } catch (...) {
      // The main thread does the work itself.
      AUnite.Pretraitement.reset();
    }
  }

  void EcrireFlux(TFluxConnexion& AFlux) {
    AFlux.EnvoiDiffere = false;
    if (!AFlux.EmissionVide()) {
      int erreur = 0;
      const qint64 n = AFlux.Ecrire(erreur);
      if (n < 0) {
        AFlux.ErreurEcriture = true;
        Echouer(AFlux, erreur);
        return;
      }
      if (n > 0) FBoucles.FEcrituresGroupees.fetch_add(1, std::memory_order_relaxed);
    }
    const bool reste = !AFlux.EmissionVide();
    if (reste != AFlux.EcritureArmee) {
      AFlux.EcritureArmee = reste;
      Masque(AFlux);
    }
    if (!reste && AFlux.Fermeture) Terminer(AFlux, true);
  }

  void Masque(TFluxConnexion& AFlux) {
    if (AFlux.Fermee) return;
    uint32_t masque = 0;
    if (LectureVoulue(AFlux)) masque |= EPOLLIN;
    if (AFlux.EcritureArmee) masque |= EPOLLOUT;
    if (masque == AFlux.MasqueCourant) return;
    AFlux.MasqueCourant = masque;
    FBoucle.ChangerMasque(AFlux.Descripteur(), masque);
  }

  // The end of a close asked by the main thread: properly once the queue has left, else at once.
  void Terminer(TFluxConnexion& AFlux, bool AProprement) {
    const int32_t ident = AFlux.Ident();
    AFlux.AbandonnerReste();  // back to the total before the peer can see the close
    const int descripteur = AFlux.Descripteur();
    if (AFlux.EcheanceFermeture) FBoucle.Annuler(AFlux.EcheanceFermeture);
    FBoucle.Retirer(descripteur);
    FParDescripteur.erase(descripteur);
    if (AProprement) FermerProprement(descripteur);
    else FermerDescripteur(descripteur);
    AFlux.Fermee = true;
    Ecarter(ident);
    Signaler(UniteSimple(TUniteConnexion::TypeGenre::FermetureTerminee, ident));
  }

  // An abrupt close: no unit (the main thread has forgotten the connection already).
  void Detruire(TFluxConnexion& AFlux) {
    const int32_t ident = AFlux.Ident();
    AFlux.AbandonnerReste();  // back to the total before the peer can see the close
    const int descripteur = AFlux.Descripteur();
    if (AFlux.EcheanceFermeture) FBoucle.Annuler(AFlux.EcheanceFermeture);
    FBoucle.Retirer(descripteur);
    FParDescripteur.erase(descripteur);
    FermerDescripteur(descripteur);
    AFlux.Fermee = true;
    Ecarter(ident);
  }

  // A closed connection leaves the loop's tables at once, but its state is freed only once the
  // pass is over: the handler that closed it (a write that drained the queue of a close, a send
  // that failed) may still hold it.
  void Ecarter(int32_t AIdent) {
    const auto trouve = FFlux.find(AIdent);
    if (trouve == FFlux.end()) return;
    FFluxFermes.push_back(std::move(trouve->second));
    FFlux.erase(trouve);
    FLusPendantUnite.erase(AIdent);
  }

  void Signaler(TUniteConnexion&& AUnite) { FSortantes.push_back(std::move(AUnite)); }

  // AReveil false: only to a main thread that needs no signal for them (it is taking units, or has
  // one it has not taken yet); else they stay for the next hand-over.
  void Publier(bool AReveil = true) {
    if (FSortantes.empty()) return;
    bool signaler;
    {
      std::lock_guard<std::mutex> verrou(FBoucles.FVerrouUnites);
      if (!AReveil && !FBoucles.FUnitesSignalees && !FBoucles.FPrincipalAttentif.load()) return;
      if (FBoucles.FUnitesRecues.empty()) {
        FBoucles.FUnitesRecues.swap(FSortantes);
      } else {
        for (TUniteConnexion& u : FSortantes) FBoucles.FUnitesRecues.push_back(std::move(u));
      }
      signaler = !FBoucles.FUnitesSignalees;
      FBoucles.FUnitesSignalees = true;
    }
    FSortantes.clear();
    // A main thread that is taking units looks again before it waits: it needs no signal.
    if (signaler && !FBoucles.FPrincipalAttentif.load()) FBoucles.SignalerUnites();
  }

  TBouclesConnexions& FBoucles;
  plateforme::TBoucleEpoll FBoucle;
  std::mutex FVerrou;
  std::vector<TCommande> FEntrantes;
  std::atomic<bool> FEntrantesPostees{false};
  bool FArret = false;
  std::unordered_map<int32_t, std::unique_ptr<TFluxConnexion>> FFlux;
  // Closed during the pass: freed at its end.
  std::vector<std::unique_ptr<TFluxConnexion>> FFluxFermes;
  std::unordered_map<int, int32_t> FParDescripteur;
  std::unordered_set<int32_t> FLusPendantUnite;
  std::vector<int32_t> FAEcrire;
  std::vector<TUniteConnexion> FSortantes;
  TDecodeurTrames FDecodeur;
  TCompresseurTrames FCompresseur;
  TZonesEmission FZonesEmission;
  QByteArray FZone;
  std::shared_ptr<const TypeTableTailles> FTable;
  std::shared_ptr<IPretraiteurOrdres> FPretraiteur;
  std::thread FFil;
};

// ---------------------------------------------------------------------------------------------
// The main loop's connections

struct TBouclesConnexions::TEtatPrincipal {
  std::unique_ptr<TFluxConnexion> Flux;
  // Under Qt's own loop: the notifiers (owned by the context, freed later).
  QSocketNotifier* Lecture = nullptr;
  QSocketNotifier* Ecriture = nullptr;
  // Its units are being handled (a handler may run a nested loop): a read event that comes
  // meanwhile is put off until they are done.
  bool EnTraitement = false;
  bool LectureReportee = false;
  // Frames left for the next turn (its budget spent): reading waits until they are handled.
  bool EnReprise = false;
};

class TBouclesConnexions::TObservateurPrincipal final : public plateforme::IObservateurDescripteur {
 public:
  explicit TObservateurPrincipal(TBouclesConnexions& ABoucles) : FBoucles(ABoucles) {}
  void SurDescripteurPret(int ADescripteur, uint32_t AEvenements) override {
    if (ADescripteur == FBoucles.FSignalUnites) {
      FBoucles.SurUnitesFils();
      return;
    }
    const auto trouve = Idents.find(ADescripteur);
    if (trouve != Idents.end()) FBoucles.SurPretPrincipal(trouve->second, AEvenements);
  }
  std::unordered_map<int, int32_t> Idents;

 private:
  TBouclesConnexions& FBoucles;
};

TBouclesConnexions::TBouclesConnexions(int ANombreFils, TypeGestionnaireUnite AGestionnaire,
                                       TypeRechercheTaille ARecherche)
    : FGestionnaire(std::move(AGestionnaire)), FRecherche(std::move(ARecherche)), FContexte(std::make_unique<QObject>()) {
  FDecodeurPrincipal.SetRechercheTailleMax(FRecherche);
  FDistributeur = plateforme::TDistributeurEvenementsEpoll::DuFilCourant();
  FDebutTour = plateforme::TBoucleEpoll::MaintenantMs();
  QAbstractEventDispatcher* distributeur = QAbstractEventDispatcher::instance();
  if (distributeur)
    QObject::connect(
        distributeur, &QAbstractEventDispatcher::awake, FContexte.get(),
        [this] {
          FDebutTour = plateforme::TBoucleEpoll::MaintenantMs();
          EntreePasse();
        },
        Qt::DirectConnection);
  FObservateurUnites = std::make_unique<TObservateurPrincipal>(*this);
  if (ANombreFils <= 0) return;
  // On the program's own dispatcher, whose every pass begins with awake and every wait with
  // aboutToBlock, the workers' commands are handed over at the next pass (not through a posted
  // event), and the workers signal their units only to a main thread that is not taking units.
  FPasseSignalee = FDistributeur && distributeur == FDistributeur;
  if (FPasseSignalee)
    QObject::connect(
        distributeur, &QAbstractEventDispatcher::aboutToBlock, FContexte.get(), [this] { EntreePasse(); },
        Qt::DirectConnection);
  FSignalUnites = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FSignalUnites < 0) throw std::bad_alloc();
  // Watched level-triggered and read at every signal: a wait that returns the signal together with
  // a descriptor whose handler runs a nested loop (a dialog, a wait for a reply) leaves it ready for
  // that loop's own waits, which take the units then; an edge would be spent on the outer wait, and
  // the workers, seeing their signal not yet taken, would give no other.
  FSignalDirect = FDistributeur && FDistributeur->SurveillerDirect(FSignalUnites, EPOLLIN, FObservateurUnites.get());
  if (!FSignalDirect) {
    auto* notificateur = new QSocketNotifier(FSignalUnites, QSocketNotifier::Read, FContexte.get());
    QObject::connect(notificateur, &QSocketNotifier::activated, FContexte.get(), [this] { SurUnitesFils(); });
    FNotificateurUnites = notificateur;
  }
  FCommandes.resize(size_t(ANombreFils));
  for (int i = 0; i < ANombreFils; ++i) FFils.push_back(std::make_unique<TFil>(*this));
}

TBouclesConnexions::~TBouclesConnexions() {
  // What was asked of the workers is carried out before they stop (closes above all).
  for (size_t i = 0; i < FFils.size(); ++i)
    if (!FCommandes[i].empty()) FFils[i]->Recevoir(FCommandes[i]);
  FFils.clear();
  for (auto& [ident, etat] : FPrincipales) {
    const int descripteur = etat->Flux->Descripteur();
    if (etat->Lecture || etat->Ecriture) {
      delete etat->Lecture;
      delete etat->Ecriture;
    } else if (FDistributeur) {
      FDistributeur->RetirerDirect(descripteur);
    }
    FermerDescripteur(descripteur);
  }
  FPrincipales.clear();
  FPrincipalesFermees.clear();
  if (FSignalUnites >= 0) {
    if (FNotificateurUnites) delete FNotificateurUnites;
    else if (FDistributeur) FDistributeur->RetirerDirect(FSignalUnites);
    ::close(FSignalUnites);
  }
}

void TBouclesConnexions::ChangerTableTailles(std::shared_ptr<const TypeTableTailles> ATable) {
  for (int i = 0; i < NombreFils(); ++i) {
    TCommande c;
    c.Genre = TCommande::TypeGenre::Table;
    c.Table = ATable;
    Poster(i, std::move(c));
  }
}

void TBouclesConnexions::ChangerPretraiteur(std::shared_ptr<IPretraiteurOrdres> APretraiteur) {
  for (int i = 0; i < NombreFils(); ++i) {
    TCommande c;
    c.Genre = TCommande::TypeGenre::Pretraiteur;
    c.Pretraiteur = APretraiteur;
    Poster(i, std::move(c));
  }
}

void TBouclesConnexions::Ajouter(TConnexionTcp* AConnexion, const TypeFormatFlux& AReception,
                                 uint32_t ATailleMaxReception, const TypeFormatFlux& AEmission) {
  const int32_t ident = AConnexion->Ident();
  const int descripteur = AConnexion->FDescripteur;
  AConnexion->Partage().Totale = FEmissionTotale;
  AConnexion->FormatReception = AReception;
  AConnexion->TailleMaxReception = ATailleMaxReception;
  AConnexion->FormatEmission = AEmission;
  if (!FFils.empty()) {
    const int fil = FProchainFil;
    FProchainFil = (FProchainFil + 1) % NombreFils();
    AConnexion->FBoucle = fil;
    FConnexions[ident] = fil;
    TCommande c;
    c.Genre = TCommande::TypeGenre::Ajouter;
    c.Ident = ident;
    c.Descripteur = descripteur;
    c.Partage = AConnexion->PartagePointeur();
    c.Format = AReception;
    c.FormatEmission = AEmission;
    c.TailleMax = ATailleMaxReception;
    c.Version = AConnexion->VersionReception;
    c.Indice = AConnexion->IndicePretraitement;
    Poster(fil, std::move(c));
    return;
  }
  AConnexion->FBoucle = -1;
  auto etat = std::make_unique<TEtatPrincipal>();
  etat->Flux = std::make_unique<TFluxConnexion>(ident, descripteur, AConnexion->PartagePointeur(), &FReceptionTotale);
  etat->Flux->ChangerReception(AReception, ATailleMaxReception, AConnexion->VersionReception);
  etat->Flux->ChangerEmission(AEmission);
  etat->Flux->MasqueCourant = EPOLLIN;
  if (FDistributeur && FDistributeur->SurveillerDirect(descripteur, EPOLLIN, FObservateurUnites.get())) {
    FObservateurUnites->Idents[descripteur] = ident;
  } else {
    etat->Lecture = new QSocketNotifier(descripteur, QSocketNotifier::Read, FContexte.get());
    QObject::connect(etat->Lecture, &QSocketNotifier::activated, FContexte.get(),
                     [this, ident] { SurPretPrincipal(ident, EPOLLIN); });
    etat->Ecriture = new QSocketNotifier(descripteur, QSocketNotifier::Write, FContexte.get());
    etat->Ecriture->setEnabled(false);
    QObject::connect(etat->Ecriture, &QSocketNotifier::activated, FContexte.get(),
                     [this, ident] { SurPretPrincipal(ident, EPOLLOUT); });
  }
  FConnexions[ident] = -1;
  FPrincipales[ident] = std::move(etat);
}

void TBouclesConnexions::Fermer(TConnexionTcp* AConnexion, bool AGracieux, int ADelaiMs) {
  if (AConnexion->FEtat == TConnexionTcp::TypeEtat::Fermee) return;
  if (AGracieux && AConnexion->FEtat == TConnexionTcp::TypeEtat::Fermeture) return;
  const int32_t ident = AConnexion->Ident();
  if (!AGracieux) {
    // Its queue is dropped (a close under way included): it no longer counts among what the served
    // connections hold, though its loop frees it a little later (until then, nothing else frees it).
    TPartageConnexion& partage = AConnexion->Partage();
    if (partage.Totale) {
      const int64_t sortie = partage.OctetsEmission.load();
      partage.EnSortie.fetch_add(sortie);
      partage.Totale->EnSortie.fetch_add(sortie);
    }
  }
  AConnexion->FEtat = AGracieux ? TConnexionTcp::TypeEtat::Fermeture : TConnexionTcp::TypeEtat::Fermee;
  // An abrupt close is done for the main thread at once: nothing more comes of the connection.
  if (!AGracieux) FConnexions.erase(ident);
  if (AConnexion->FBoucle >= 0) {
    TCommande c;
    c.Genre = TCommande::TypeGenre::Fermer;
    c.Ident = ident;
    c.Valeur = AGracieux;
    c.Delai = ADelaiMs;
    Poster(AConnexion->FBoucle, std::move(c));
    return;
  }
  const auto trouve = FPrincipales.find(ident);
  if (trouve == FPrincipales.end()) return;
  if (!AGracieux) {
    FermerPrincipal(ident, false);
    return;
  }
  TEtatPrincipal& etat = *trouve->second;
  etat.Flux->Fermeture = true;
  QTimer::singleShot(ADelaiMs, FContexte.get(), [this, ident] {
    const auto encore = FPrincipales.find(ident);
    if (encore != FPrincipales.end() && encore->second->Flux->Fermeture) FinirFermeturePrincipal(ident, false);
  });
  MasquePrincipal(etat);
  EcrirePrincipal(etat, false);
}

void TBouclesConnexions::ChangerReception(TConnexionTcp* AConnexion, const TypeFormatFlux& AFormat,
                                          uint32_t ATailleMax, bool AAvecReprise) {
  AConnexion->FormatReception = AFormat;
  AConnexion->TailleMaxReception = ATailleMax;
  const uint64_t version = ++AConnexion->VersionReception;
  if (AConnexion->FBoucle >= 0) {
    TCommande c;
    c.Genre = TCommande::TypeGenre::Reception;
    c.Ident = AConnexion->Ident();
    c.Format = AFormat;
    c.TailleMax = ATailleMax;
    c.Version = version;
    Poster(AConnexion->FBoucle, std::move(c));
    // Handed over at once: bytes the peer sends from now on are read under it. The state a unit's
    // handling leaves goes with that unit's go-ahead, handed over right after the handling
    // (TraiterUnites): the worker decodes nothing of the connection before it, and reads no more
    // than a socket read ahead, within any cap.
    if (!AAvecReprise) Pousser();
    return;
  }
  const auto trouve = FPrincipales.find(AConnexion->Ident());
  if (trouve != FPrincipales.end()) trouve->second->Flux->ChangerReception(AFormat, ATailleMax, version);
}

void TBouclesConnexions::ChangerEmission(TConnexionTcp* AConnexion, const TypeFormatFlux& AFormat) {
  AConnexion->FormatEmission = AFormat;
  if (AConnexion->FBoucle >= 0) {
    TCommande c;
    c.Genre = TCommande::TypeGenre::Emission;
    c.Ident = AConnexion->Ident();
    c.Format = AFormat;
    Poster(AConnexion->FBoucle, std::move(c));
    return;
  }
  const auto trouve = FPrincipales.find(AConnexion->Ident());
  if (trouve != FPrincipales.end()) trouve->second->Flux->ChangerEmission(AFormat);
}

void TBouclesConnexions::ChangerIndicePretraitement(TConnexionTcp* AConnexion, uint32_t AIndice) {
  AConnexion->IndicePretraitement = AIndice;
  // The main thread's own loop works nothing out ahead: it handles the orders itself.
  if (AConnexion->FBoucle < 0) return;
  TCommande c;
  c.Genre = TCommande::TypeGenre::Indice;
  c.Ident = AConnexion->Ident();
  c.Indice = AIndice;
  Poster(AConnexion->FBoucle, std::move(c));
}

template <typename TAjout>
bool TBouclesConnexions::AjouterPrincipal(int32_t AIdent, TAjout&& AAjout) {
  const auto trouve = FPrincipales.find(AIdent);
  if (trouve == FPrincipales.end() || trouve->second->Flux->Fermee) return false;
  TEtatPrincipal& etat = *trouve->second;
  const qint64 avant = etat.Flux->TailleEmission();
  try {
    if (!AAjout(*etat.Flux)) return true;
  } catch (const std::exception&) {
    etat.Flux->ErreurEcriture = true;
    etat.Flux->FinLue = true;
    etat.Flux->ErrnoFin = EIO;
    if (!etat.EnTraitement && !etat.Flux->FinSignalee) {
      etat.Flux->FinSignalee = true;
      SignalerPrincipal(UniteDeFin(AIdent, EIO, true));
    }
    return true;
  }
  const qint64 ajoute = etat.Flux->TailleEmission() - avant;
  if (etat.Flux->EcritureArmee) return true;
  if (FRegroupement && ajoute <= TFluxConnexion::TailleEnvoiDirectMax &&
      etat.Flux->TailleEmission() <= TFluxConnexion::TailleEcritureGroupeeMax) {
    if (!etat.Flux->EnvoiDiffere) {
      etat.Flux->EnvoiDiffere = true;
      FDifferes.push_back(AIdent);
      PlanifierTour();
    }
    return true;
  }
  EcrirePrincipal(etat, false);
  return true;
}

void TBouclesConnexions::EnvoyerOrdre(TConnexionTcp* AConnexion, QByteArray ARecord) {
  if (!AConnexion->EstOuverte()) return;
  const int64_t compte = ARecord.size();
  AConnexion->Partage().AjouterEmission(compte);
  if (AConnexion->FBoucle >= 0) {
    TCommande c;
    c.Genre = TCommande::TypeGenre::Ordre;
    c.Ident = AConnexion->Ident();
    c.Record = std::move(ARecord);
    c.Compte = compte;
    Poster(AConnexion->FBoucle, std::move(c));
    return;
  }
  if (!AjouterPrincipal(AConnexion->Ident(), [&](TFluxConnexion& AFlux) {
        return AFlux.AjouterOrdre(ARecord, FCompresseurPrincipal, FZonesPrincipales, compte);
      }))
    AConnexion->Partage().AjouterEmission(-compte);
}

void TBouclesConnexions::EnvoyerTrame(TConnexionTcp* AConnexion, const std::shared_ptr<const QByteArray>& ATrame) {
  if (!AConnexion->EstOuverte() || !ATrame) return;
  const int64_t compte = ATrame->size();
  AConnexion->Partage().AjouterEmission(compte);
  if (AConnexion->FBoucle >= 0) {
    TCommande c;
    c.Genre = TCommande::TypeGenre::Trame;
    c.Ident = AConnexion->Ident();
    c.Trame = ATrame;
    c.Compte = compte;
    Poster(AConnexion->FBoucle, std::move(c));
    return;
  }
  if (!AjouterPrincipal(AConnexion->Ident(), [&](TFluxConnexion& AFlux) {
        AFlux.AjouterTrame(*ATrame, FZonesPrincipales, compte);
        return true;
      }))
    AConnexion->Partage().AjouterEmission(-compte);
}

void TBouclesConnexions::Vider(TConnexionTcp* AConnexion) {
  if (AConnexion->FEtat == TConnexionTcp::TypeEtat::Fermee) return;
  if (AConnexion->FBoucle >= 0) {
    TCommande c;
    c.Genre = TCommande::TypeGenre::Vider;
    c.Ident = AConnexion->Ident();
    Poster(AConnexion->FBoucle, std::move(c));
    Pousser();
    return;
  }
  const auto trouve = FPrincipales.find(AConnexion->Ident());
  if (trouve != FPrincipales.end() && !trouve->second->Flux->Fermee) EcrirePrincipal(*trouve->second, false);
}

TBufferDynamique* TBouclesConnexions::FileEmissionPrincipale(const TConnexionTcp* AConnexion) const {
  if (!AConnexion || AConnexion->FBoucle >= 0) return nullptr;
  const auto trouve = FPrincipales.find(AConnexion->Ident());
  return trouve == FPrincipales.end() ? nullptr : trouve->second->Flux->FileEmission();
}

void TBouclesConnexions::MasquePrincipal(TEtatPrincipal& AEtat) {
  TFluxConnexion& flux = *AEtat.Flux;
  if (flux.Fermee) return;
  const bool lecture = LectureVoulue(flux, AEtat.LectureReportee || AEtat.EnReprise);
  const bool ecriture = flux.EcritureArmee;
  const uint32_t masque = (lecture ? uint32_t(EPOLLIN) : 0u) | (ecriture ? uint32_t(EPOLLOUT) : 0u);
  if (masque == flux.MasqueCourant) return;
  flux.MasqueCourant = masque;
  if (AEtat.Lecture || AEtat.Ecriture) {
    if (AEtat.Lecture) AEtat.Lecture->setEnabled(lecture);
    if (AEtat.Ecriture) AEtat.Ecriture->setEnabled(ecriture);
  } else if (FDistributeur) {
    FDistributeur->ChangerMasqueDirect(flux.Descripteur(), masque);
  }
}

void TBouclesConnexions::SurPretPrincipal(int32_t AIdent, uint32_t AEvenements) {
  const auto trouve = FPrincipales.find(AIdent);
  if (trouve == FPrincipales.end()) return;
  TEtatPrincipal& etat = *trouve->second;
  TFluxConnexion& flux = *etat.Flux;
  if (flux.Fermee) return;
  if ((AEvenements & (EPOLLOUT | EPOLLERR | EPOLLHUP)) && flux.EcritureArmee) {
    EcrirePrincipal(etat, false);
    if (flux.Fermee) return;
  }
  if (!(AEvenements & (EPOLLIN | EPOLLERR | EPOLLHUP))) return;
  if (flux.Fermeture) {
    if (LireEnFermeture(flux, (AEvenements & (EPOLLERR | EPOLLHUP)) != 0)) FinirFermeturePrincipal(AIdent, false);
    else MasquePrincipal(etat);
    return;
  }
  if (etat.EnTraitement) {
    // A nested loop inside this connection's own handler: its next bytes wait until it is done.
    etat.LectureReportee = true;
    MasquePrincipal(etat);
    return;
  }
  if (flux.FinLue) {
    MasquePrincipal(etat);
    return;
  }
  int erreur = 0;
  qint64 octets = 0;
  switch (flux.Lire(FZonePrincipale, FTailleMaxReceptionTotale.load(), erreur, octets, TailleLectureSocket)) {
    case TFluxConnexion::TypeLecture::Rien:
      break;
    case TFluxConnexion::TypeLecture::Octets:
      flux.AttendreLecture = false;
      break;
    case TFluxConnexion::TypeLecture::Pleine: {
      flux.FinLue = true;
      flux.FinSignalee = true;
      MasquePrincipal(etat);
      TUniteConnexion unite = UniteSimple(TUniteConnexion::TypeGenre::FileReceptionPleine, AIdent, octets);
      etat.EnTraitement = true;
      FGestionnaire(unite);
      etat.EnTraitement = false;
      return;
    }
    case TFluxConnexion::TypeLecture::Fin:
      flux.AttendreLecture = false;
      flux.FinLue = true;
      break;
    case TFluxConnexion::TypeLecture::Erreur:
      flux.FinLue = true;
      flux.ErrnoFin = erreur;
      break;
  }
  AvancerPrincipal(etat);
}

void TBouclesConnexions::AvancerPrincipal(TEtatPrincipal& AEtat) {
  TFluxConnexion& flux = *AEtat.Flux;
  AEtat.EnTraitement = true;
  AEtat.EnReprise = false;
  // At most TFluxConnexion::TramesParTour frames of a connection a turn: the rest waits for the
  // next turn, after the other connections' events, and the reading waits with it.
  int budget = TFluxConnexion::TramesParTour;
  while (!flux.Fermee && !flux.Fermeture && !flux.AttendreLecture) {
    if (budget == 0) {
      AEtat.EnReprise = flux.EnAttente() > 0;
      break;
    }
    TUniteConnexion unite;
    const bool decode = DecoderUnite(flux, FDecodeurPrincipal, unite);
    // The read area is free for the reads a handler's nested loop may make.
    flux.AncrerZone();
    if (!decode) break;
    --budget;
    const bool erreur = unite.Genre == TUniteConnexion::TypeGenre::Erreur;
    const bool continuer = FGestionnaire(unite);
    if (!continuer || erreur) flux.AttendreLecture = true;
  }
  flux.AncrerZone();
  if (AEtat.EnReprise && !flux.Fermee) {
    FReprises.push_back(flux.Ident());
    PlanifierTour();
  } else if (flux.FinLue && !flux.FinSignalee && !flux.Fermee && !flux.Fermeture) {
    flux.AbandonnerReste();
    flux.FinSignalee = true;
    TUniteConnexion fin = UniteDeFin(flux.Ident(), flux.ErrnoFin, flux.ErreurEcriture);
    FGestionnaire(fin);
  }
  AEtat.EnTraitement = false;
  AEtat.LectureReportee = false;
  MasquePrincipal(AEtat);
}

void TBouclesConnexions::EcrirePrincipal(TEtatPrincipal& AEtat, bool AGroupee) {
  TFluxConnexion& flux = *AEtat.Flux;
  flux.EnvoiDiffere = false;
  if (flux.Fermee) return;
  const int32_t ident = flux.Ident();
  if (!flux.EmissionVide()) {
    int erreur = 0;
    const qint64 n = flux.Ecrire(erreur);
    if (n < 0) {
      flux.ErreurEcriture = true;
      if (flux.Fermeture) {
        FinirFermeturePrincipal(ident, false);
        return;
      }
      flux.FinLue = true;
      if (!flux.ErrnoFin) flux.ErrnoFin = erreur;
      flux.EcritureArmee = false;
      MasquePrincipal(AEtat);
      // Told at the end of the turn, unless a read of this connection is being handled (it says so
      // once its units are done).
      if (!AEtat.EnTraitement && !flux.FinSignalee) {
        flux.FinSignalee = true;
        SignalerPrincipal(UniteDeFin(ident, flux.ErrnoFin, true));
      }
      return;
    }
    if (AGroupee && n > 0) FEcrituresGroupees.fetch_add(1, std::memory_order_relaxed);
  }
  flux.EcritureArmee = !flux.EmissionVide();
  MasquePrincipal(AEtat);
  if (!flux.EcritureArmee && flux.Fermeture) FinirFermeturePrincipal(ident, true);
}

void TBouclesConnexions::FermerPrincipal(int32_t AIdent, bool AProprement) {
  const auto trouve = FPrincipales.find(AIdent);
  if (trouve == FPrincipales.end()) return;
  std::unique_ptr<TEtatPrincipal> etat = std::move(trouve->second);
  FPrincipales.erase(trouve);
  TFluxConnexion& flux = *etat->Flux;
  const int descripteur = flux.Descripteur();
  if (etat->Lecture || etat->Ecriture) {
    // A notifier may be the one whose signal runs now.
    for (QSocketNotifier* n : {etat->Lecture, etat->Ecriture}) {
      if (!n) continue;
      n->setEnabled(false);
      n->deleteLater();
    }
    etat->Lecture = etat->Ecriture = nullptr;
  } else if (FDistributeur) {
    FDistributeur->RetirerDirect(descripteur);
    FObservateurUnites->Idents.erase(descripteur);
  }
  if (AProprement) FermerProprement(descripteur);
  else FermerDescripteur(descripteur);
  flux.Fermee = true;
  // Its handling may still be on the stack: freed at the end of the turn.
  FPrincipalesFermees.push_back(std::move(etat));
  PlanifierTour();
}

void TBouclesConnexions::FinirFermeturePrincipal(int32_t AIdent, bool AProprement) {
  if (!FPrincipales.count(AIdent)) return;
  FermerPrincipal(AIdent, AProprement);
  SignalerPrincipal(UniteSimple(TUniteConnexion::TypeGenre::FermetureTerminee, AIdent));
}

void TBouclesConnexions::SignalerPrincipal(TUniteConnexion AUnite) {
  FUnitesATraiter.push_back(std::move(AUnite));
  PlanifierTour();
}

// ---------------------------------------------------------------------------------------------
// The turn, the units, the hand-over to the workers

void TBouclesConnexions::PlanifierTour() {
  if (FTourPlanifie) return;
  FTourPlanifie = true;
  QMetaObject::invokeMethod(FContexte.get(), [this] { Tour(); }, Qt::QueuedConnection);
}

void TBouclesConnexions::Tour() {
  FTourPlanifie = false;
  if (!FUnitesATraiter.empty()) TraiterUnites();
  // The main loop's connections whose frames waited for this turn, one budget each.
  for (const int32_t ident : std::exchange(FReprises, {})) {
    const auto trouve = FPrincipales.find(ident);
    if (trouve == FPrincipales.end()) continue;
    TEtatPrincipal& etat = *trouve->second;
    if (!etat.EnReprise || etat.EnTraitement || etat.Flux->Fermee) continue;
    AvancerPrincipal(etat);
  }
  for (const int32_t ident : std::exchange(FDifferes, {})) {
    const auto trouve = FPrincipales.find(ident);
    if (trouve != FPrincipales.end() && trouve->second->Flux->EnvoiDiffere) EcrirePrincipal(*trouve->second, true);
  }
  Pousser();
  // Freed unless their handling is still on the stack (a nested loop runs this turn).
  FPrincipalesFermees.erase(std::remove_if(FPrincipalesFermees.begin(), FPrincipalesFermees.end(),
                                           [](const std::unique_ptr<TEtatPrincipal>& AEtat) { return !AEtat->EnTraitement; }),
                            FPrincipalesFermees.end());
  if (!FPrincipalesFermees.empty()) PlanifierTour();
}

void TBouclesConnexions::Poster(int AFil, TCommande&& ACommande) {
  FCommandes[size_t(AFil)].push_back(std::move(ACommande));
  // Handed over at the latest when the main thread's loop begins its next pass (or waits).
  if (FPasseSignalee) FPousseeAttendue = true;
  else PlanifierTour();
}

void TBouclesConnexions::Pousser() {
  FPousseeAttendue = false;
  for (size_t i = 0; i < FFils.size(); ++i)
    if (!FCommandes[i].empty()) FFils[i]->Recevoir(FCommandes[i]);
}

void TBouclesConnexions::EntreePasse() {
  if (FPousseeAttendue) Pousser();
  CesserAttention();
}

void TBouclesConnexions::SignalerUnites() {
  const uint64_t un = 1;
  while (::write(FSignalUnites, &un, sizeof un) < 0 && errno == EINTR) {
  }
}

void TBouclesConnexions::CesserAttention() {
  if (!FPrincipalAttentif.exchange(false)) return;
  // Units published while the main thread was taking them were not signalled: they are now.
  bool reste;
  {
    std::lock_guard<std::mutex> verrou(FVerrouUnites);
    reste = !FUnitesRecues.empty();
    if (reste) FUnitesSignalees = true;
  }
  if (reste) SignalerUnites();
}

void TBouclesConnexions::SurUnitesFils() {
  uint64_t valeur;
  while (::read(FSignalUnites, &valeur, sizeof valeur) < 0 && errno == EINTR) {
  }
  // While it takes units the main thread needs no signal for more: it looks again before it
  // leaves (CesserAttention), and a few times over before it lets the other events pass.
  if (FPasseSignalee) FPrincipalAttentif.store(true);
  for (int tour = 0; tour < ToursUnitesParSignal; ++tour) {
    std::vector<TUniteConnexion> recues;
    {
      std::lock_guard<std::mutex> verrou(FVerrouUnites);
      recues.swap(FUnitesRecues);
      FUnitesSignalees = false;
    }
    if (recues.empty()) break;
    for (TUniteConnexion& u : recues) FUnitesATraiter.push_back(std::move(u));
    TraiterUnites();
  }
  CesserAttention();
}

void TBouclesConnexions::TraiterUnites() {
  while (!FUnitesATraiter.empty()) {
    TUniteConnexion unite = std::move(FUnitesATraiter.front());
    FUnitesATraiter.pop_front();
    const auto trouve = FConnexions.find(unite.Ident);
    // Closed meanwhile: nothing more of it is wanted.
    if (trouve == FConnexions.end()) continue;
    const int fil = trouve->second;
    const bool continuer = FGestionnaire(unite);
    if (unite.Genre == TUniteConnexion::TypeGenre::FermetureTerminee) {
      FConnexions.erase(unite.Ident);
      continue;
    }
    if (fil < 0 || (unite.Genre != TUniteConnexion::TypeGenre::Ordre && unite.Genre != TUniteConnexion::TypeGenre::Erreur))
      continue;
    if (!FConnexions.count(unite.Ident)) continue;
    TCommande c;
    c.Genre = TCommande::TypeGenre::Reprendre;
    c.Ident = unite.Ident;
    c.Valeur = continuer && unite.Genre == TUniteConnexion::TypeGenre::Ordre;
    Poster(fil, std::move(c));
    // What this unit's handling sent leaves now: its worker need not wait for the other units.
    Pousser();
  }
  Pousser();
}
