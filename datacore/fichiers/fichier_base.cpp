#include "fichier_base.h"

#include "commandes.h"
#include "donnee_reseau.h"
#include "flux_fichier.h"
#include "format.h"
#include "formatteur.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"
#include "meta_info.h"
#include "ordre_reseau.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Frees a network file (not counted) at the end of a scope, unless taken back.
class TFichierReseauTenu {
 public:
  explicit TFichierReseauTenu(TFichierReseau* AFichier = nullptr) : FFichier(AFichier) {}
  ~TFichierReseauTenu() {
    if (FFichier) FFichier->Liberer();
  }
  TFichierReseauTenu(const TFichierReseauTenu&) = delete;
  TFichierReseauTenu& operator=(const TFichierReseauTenu&) = delete;
  TFichierReseau* get() const { return FFichier; }
  TFichierReseau* operator->() const { return FFichier; }
  TFichierReseau* Rendre() {
    TFichierReseau* f = FFichier;
    FFichier = nullptr;
    return f;
  }

 private:
  TFichierReseau* FFichier;
};

void Rassembler(const TRef<IErreur>& AErreur, TRef<IErreur>& AErreurs, const QString& AEntete) {
  if (AErreur) AErreur->AjouterAErreurParent(AErreurs, AEntete);
}

// The stream's whole content, its position kept.
QByteArray ContenuFlux(TStream* AFlux) {
  if (auto* tampon = qobject_cast<QBuffer*>(AFlux)) return tampon->data();
  const qint64 position = AFlux->pos();
  AFlux->seek(0);
  QByteArray octets = AFlux->readAll();
  AFlux->seek(position);
  return octets;
}

QString ChangerExtension(const QString& ANom, const QString& AExtension) {
  const QFileInfo info(ANom);
  const QString suffixe = info.suffix();
  QString base = ANom;
  if (!suffixe.isEmpty()) base.chop(suffixe.size() + 1);
  return base + AExtension;
}

int OuvrirSansInterruption(const char* AChemin, int ADrapeaux, mode_t AMode = 0) {
  int r;
  do r = ::open(AChemin, ADrapeaux, AMode);
  while (r < 0 && errno == EINTR);
  return r;
}

// ---- The records of the command journal.
// A transaction's "CMD" sections are appended in one write, followed by a "VAL" section that closes
// them: where the transaction starts, its length and the CRC-32 of its sections, with a CRC of the
// section's own fields. The transaction counts as committed only when its closing section is there
// and both CRCs check, so that no subset of the sectors of an append that a power loss cut (dropped,
// torn, reached the disk in another order) is ever read as a committed transaction.
//
// The header keeps, in the zero fill that ends the application name of the file header (a reader
// of the layout never looks there), the record of the journal ("JVAL"): where the checked journal
// starts, how far it is known to be committed, the flags of the base, and a CRC of the record. Every
// whole image of the base carries the record of an empty journal. After each commit's sync the
// record is moved on to the new end, unsynced: it only ever tells a part of the journal that was on
// the disk before it was written, so a transaction it covers whose bytes no longer check was damaged
// after its commit, not cut by a crash. It is never trusted alone: only the closing sections make a
// transaction committed.
//
// Older files: a record "JCMD" (written before the append by an earlier version: start, length and
// CRC-32 of the last transaction) ends the journal where it says; a file without record replays
// every whole section. Such a file is given the record of its journal, synced, before this version
// appends to it.
constexpr int64_t PositionEnregistrementCommit = 232;
constexpr int TailleEnregistrementCommit = 28;
// The application name must end before the record (its length byte is at offset 4).
constexpr int LongueurNomMaxEnregistrement = int(PositionEnregistrementCommit) - 5;
constexpr char MarqueEnregistrementCommit[4] = {'J', 'C', 'M', 'D'};
constexpr char MarqueEnregistrementJournal[4] = {'J', 'V', 'A', 'L'};
// Before the journal's record, in the same zero fill, the generation of a whole image ("JGEN": the
// number, then the CRC-32 of the 12 bytes before it), when the kind of base numbers its images.
// Earlier versions neither read nor write these bytes: a file without the record has generation 0.
constexpr int64_t PositionEnregistrementGeneration = 216;
constexpr int TailleEnregistrementGeneration = 16;
constexpr int LongueurNomMaxGeneration = int(PositionEnregistrementGeneration) - 5;
constexpr char MarqueEnregistrementGeneration[4] = {'J', 'G', 'E', 'N'};
constexpr int64_t TailleEntetes = 276;
// The closing section: i32 3, "VAL", i32 24, then start (i64), length (i64), CRC of the
// transaction's sections (u32), CRC of the 20 bytes before (u32).
constexpr int TailleSectionCloture = 4 + 3 + 4 + 24;

struct TEnregistrementCommit {
  int64_t Debut = 0;
  int64_t Longueur = 0;
  uint32_t Crc = 0;
};

struct TEnregistrementJournal {
  int64_t Debut = 0;
  int64_t FinValidee = 0;
  uint32_t Drapeaux = 0;
};

uint32_t Crc32(uLong ACrc, const char* AOctets, int64_t ANombre) {
  while (ANombre > 0) {
    const uInt n = uInt(std::min<int64_t>(ANombre, 1 << 30));
    ACrc = crc32(ACrc, reinterpret_cast<const Bytef*>(AOctets), n);
    AOctets += n;
    ANombre -= n;
  }
  return uint32_t(ACrc);
}
uint32_t Crc32(const char* AOctets, int64_t ANombre) { return Crc32(crc32(0L, Z_NULL, 0), AOctets, ANombre); }

// The CRC-32 the committed bytes of a file are checked by before they leave: its header with the
// name fill zeroed (the records there move on in place), then every byte after it.
uint32_t CrcCommite(uLong ACrc, QByteArray AOctets, bool AEntete) {
  if (AEntete) EffacerRemplissageEntete(AOctets);
  return Crc32(ACrc, AOctets.constData(), AOctets.size());
}

// A record of either kind: its size, its mark and the CRC-32 of its first 24 bytes.
bool EnregistrementIntact(const QByteArray& AOctets, const char (&AMarque)[4]) {
  return AOctets.size() == TailleEnregistrementCommit && std::memcmp(AOctets.constData(), AMarque, 4) == 0 &&
         qFromLittleEndian<quint32>(AOctets.constData() + 24) == Crc32(AOctets.constData(), 24);
}

bool DecoderEnregistrementCommit(const QByteArray& AOctets, TEnregistrementCommit& AEnregistrement) {
  if (!EnregistrementIntact(AOctets, MarqueEnregistrementCommit)) return false;
  AEnregistrement.Debut = qFromLittleEndian<qint64>(AOctets.constData() + 4);
  AEnregistrement.Longueur = qFromLittleEndian<qint64>(AOctets.constData() + 12);
  AEnregistrement.Crc = qFromLittleEndian<quint32>(AOctets.constData() + 20);
  return AEnregistrement.Debut >= TailleEntetes && AEnregistrement.Longueur >= 0;
}

QByteArray EncoderEnregistrementJournal(const TEnregistrementJournal& AEnregistrement) {
  QByteArray o(TailleEnregistrementCommit, '\0');
  std::memcpy(o.data(), MarqueEnregistrementJournal, 4);
  qToLittleEndian<qint64>(AEnregistrement.Debut, o.data() + 4);
  qToLittleEndian<qint64>(AEnregistrement.FinValidee, o.data() + 12);
  qToLittleEndian<quint32>(AEnregistrement.Drapeaux, o.data() + 20);
  qToLittleEndian<quint32>(Crc32(o.constData(), 24), o.data() + 24);
  return o;
}

bool DecoderEnregistrementJournal(const QByteArray& AOctets, TEnregistrementJournal& AEnregistrement) {
  if (!EnregistrementIntact(AOctets, MarqueEnregistrementJournal)) return false;
  AEnregistrement.Debut = qFromLittleEndian<qint64>(AOctets.constData() + 4);
  AEnregistrement.FinValidee = qFromLittleEndian<qint64>(AOctets.constData() + 12);
  AEnregistrement.Drapeaux = qFromLittleEndian<quint32>(AOctets.constData() + 20);
  return AEnregistrement.Debut >= TailleEntetes && AEnregistrement.FinValidee >= AEnregistrement.Debut;
}

QByteArray EncoderSectionCloture(int64_t ADebut, int64_t ALongueur, uint32_t ACrc) {
  QByteArray o(TailleSectionCloture, '\0');
  qToLittleEndian<qint32>(3, o.data());
  std::memcpy(o.data() + 4, "VAL", 3);
  qToLittleEndian<qint32>(24, o.data() + 7);
  char* champs = o.data() + 11;
  qToLittleEndian<qint64>(ADebut, champs);
  qToLittleEndian<qint64>(ALongueur, champs + 8);
  qToLittleEndian<quint32>(ACrc, champs + 16);
  qToLittleEndian<quint32>(Crc32(champs, 20), champs + 20);
  return o;
}

QByteArray EncoderEnregistrementGeneration(uint64_t AGeneration) {
  QByteArray o(TailleEnregistrementGeneration, '\0');
  std::memcpy(o.data(), MarqueEnregistrementGeneration, 4);
  qToLittleEndian<quint64>(AGeneration, o.data() + 4);
  qToLittleEndian<quint32>(Crc32(o.constData(), 12), o.data() + 12);
  return o;
}

// The generation in the first bytes of a file (its header); 0 when it has none that checks.
uint64_t DecoderGenerationEntete(const char* AEntete, qsizetype ATaille) {
  if (ATaille < TailleEntetes || uint8_t(AEntete[4]) > LongueurNomMaxGeneration) return 0;
  const char* o = AEntete + PositionEnregistrementGeneration;
  if (std::memcmp(o, MarqueEnregistrementGeneration, 4) != 0 ||
      qFromLittleEndian<quint32>(o + 12) != Crc32(o, 12))
    return 0;
  return qFromLittleEndian<quint64>(o + 4);
}

// Reads exactly ANombre bytes at APosition (false when the stream is shorter).
bool LireA(TStream* AFlux, int64_t APosition, char* AOctets, int64_t ANombre) {
  if (!AFlux->seek(APosition)) return false;
  while (ANombre > 0) {
    const qint64 lus = AFlux->read(AOctets, ANombre);
    if (lus <= 0) return false;
    AOctets += lus;
    ANombre -= lus;
  }
  return true;
}

// The CRC ACrc continued over the ALongueur bytes at ADebut, read by pieces of at most 1 MiB;
// false when the stream is shorter.
bool Crc32Plage(TStream* AFlux, int64_t ADebut, int64_t ALongueur, uLong& ACrc) {
  constexpr int64_t TailleMorceau = 1 << 20;
  QByteArray morceau;
  for (int64_t p = ADebut, fin = ADebut + ALongueur; p < fin;) {
    morceau.resize(qsizetype(std::min(TailleMorceau, fin - p)));
    if (!LireA(AFlux, p, morceau.data(), morceau.size())) return false;
    ACrc = Crc32(ACrc, morceau.constData(), morceau.size());
    p += morceau.size();
  }
  return true;
}

// The 28 bytes of the header where the records live; empty when the application name leaves no
// room for them or the stream is too short.
QByteArray LireZoneEnregistrement(TStream* AFlux) {
  if (AFlux->size() < TailleEntetes) return QByteArray();
  const TPositionGardee retour(AFlux);
  char longueurNom = 0;
  if (!LireA(AFlux, 4, &longueurNom, 1) || uint8_t(longueurNom) > LongueurNomMaxEnregistrement) return QByteArray();
  QByteArray octets(TailleEnregistrementCommit, '\0');
  if (!LireA(AFlux, PositionEnregistrementCommit, octets.data(), octets.size())) return QByteArray();
  return octets;
}

// Where the committed journal of the file ends by its older record; -1 when it has none. The
// stream's position is kept.
int64_t FinJournalValidee(TStream* AFlux) {
  const TPositionGardee retour(AFlux);
  const int64_t taille = AFlux->size();
  const QByteArray octets = LireZoneEnregistrement(AFlux);
  TEnregistrementCommit enregistrement;
  if (octets.isEmpty() || !DecoderEnregistrementCommit(octets, enregistrement)) return -1;
  // A file shorter than its committed journal was cut by something other than a crash.
  if (enregistrement.Debut > taille) return -1;
  if (enregistrement.Longueur <= taille - enregistrement.Debut) {
    if (!AFlux->seek(enregistrement.Debut)) return -1;
    uLong crc = crc32(0L, Z_NULL, 0);
    if (Crc32Plage(AFlux, enregistrement.Debut, enregistrement.Longueur, crc) && uint32_t(crc) == enregistrement.Crc)
      return enregistrement.Debut + enregistrement.Longueur;
  }
  return enregistrement.Debut;
}

// The checked journal from ADebut: whole transactions, each its "CMD" sections closed by a "VAL"
// section that checks. Answers where the last of them ends; ACloture receives the positions of
// their closing sections, ATransactions their number.
int64_t FinTransactionsVerifiees(TStream* AFlux, int64_t ADebut, std::vector<int64_t>& ACloture, int32_t& ATransactions) {
  const qint64 position = AFlux->pos();
  const int64_t taille = AFlux->size();
  int64_t validee = ADebut;
  ATransactions = 0;
  QByteArray morceau;
  for (int64_t p = ADebut; p < taille;) {
    const int64_t debutTransaction = p;
    bool close = false;
    for (;;) {
      char entete[11];
      if (taille - p < 11 || !LireA(AFlux, p, entete, 11) || qFromLittleEndian<qint32>(entete) != 3) break;
      const int32_t t = qFromLittleEndian<qint32>(entete + 7);
      if (t < 0 || t > taille - p - 11) break;
      if (std::memcmp(entete + 4, "CMD", 3) == 0) {
        p += 11 + t;
        continue;
      }
      if (std::memcmp(entete + 4, "VAL", 3) != 0 || t != 24) break;
      char champs[24];
      if (!LireA(AFlux, p + 11, champs, 24) || qFromLittleEndian<quint32>(champs + 20) != Crc32(champs, 20)) break;
      const int64_t debut = qFromLittleEndian<qint64>(champs);
      const int64_t longueur = qFromLittleEndian<qint64>(champs + 8);
      if (debut != debutTransaction || longueur != p - debutTransaction) break;
      morceau.resize(qsizetype(longueur));
      if (!LireA(AFlux, debut, morceau.data(), longueur) && longueur > 0) break;
      if (Crc32(morceau.constData(), longueur) != qFromLittleEndian<quint32>(champs + 16)) break;
      close = true;
      break;
    }
    if (!close) break;
    ACloture.push_back(p);
    p += TailleSectionCloture;
    validee = p;
    ++ATransactions;
  }
  AFlux->seek(position);
  return validee;
}

// Where the last of this version's closing sections (a "VAL" section: its tag and its size, whether
// its fields check or were torn) ends, among the sections from ADebut up to the first that cannot
// be walked over; -1 when there is none. A file that holds one is this version's, whose
// transactions count only when they check. One read of each section's header, whatever the
// journal's length; the stream's position is kept.
int64_t FinDerniereCloture(TStream* AFlux, int64_t ADebut) {
  const qint64 position = AFlux->pos();
  const int64_t taille = AFlux->size();
  int64_t fin = -1;
  for (int64_t p = ADebut; p < taille;) {
    char entete[11];
    if (taille - p < 11 || !LireA(AFlux, p, entete, 11) || qFromLittleEndian<qint32>(entete) != 3) break;
    const int32_t t = qFromLittleEndian<qint32>(entete + 7);
    if (t < 0 || t > taille - p - 11) break;
    if (std::memcmp(entete + 4, "VAL", 3) == 0 && t == 24) {
      fin = p + 11 + t;
    } else if (std::memcmp(entete + 4, "CMD", 3) != 0) {
      break;
    }
    p += 11 + t;
  }
  AFlux->seek(position);
  return fin;
}

// Whether the bytes from ADebut to AFin hold a hole: a whole sector (512 bytes at a multiple of 512)
// of zeros, as a crash leaves a sector that was never written. The stream's position is kept.
bool ContientTrou(TStream* AFlux, int64_t ADebut, int64_t AFin) {
  constexpr int64_t Secteur = 512;
  const qint64 position = AFlux->pos();
  bool trou = false;
  QByteArray secteur(Secteur, Qt::Uninitialized);
  for (int64_t p = (ADebut + Secteur - 1) / Secteur * Secteur; p + Secteur <= AFin && !trou; p += Secteur)
    trou = LireA(AFlux, p, secteur.data(), Secteur) &&
           std::all_of(secteur.cbegin(), secteur.cend(), [](char c) { return c == '\0'; });
  AFlux->seek(position);
  return trou;
}

// The whole "CMD" sections that start at APosition, and the bytes of a section cut after them.
void CompterSections(TStream* AFlux, int64_t APosition, int32_t& ASections, int64_t& AOctetsCoupes) {
  ASections = 0;
  AOctetsCoupes = 0;
  const int64_t taille = AFlux->size();
  const qint64 position = AFlux->pos();
  for (int64_t p = APosition; p < taille;) {
    char entete[11];
    int64_t fin = -1;
    bool commande = false;
    if (taille - p >= 11 && LireA(AFlux, p, entete, 11) && qFromLittleEndian<qint32>(entete) == 3 &&
        (std::memcmp(entete + 4, "CMD", 3) == 0 || std::memcmp(entete + 4, "VAL", 3) == 0)) {
      commande = entete[4] == 'C';
      const int32_t t = qFromLittleEndian<qint32>(entete + 7);
      if (t >= 0 && t <= taille - p - 11) fin = p + 11 + t;
    }
    if (fin < 0) {
      AOctetsCoupes = taille - p;
      break;
    }
    if (commande) ++ASections;
    p = fin;
  }
  AFlux->seek(position);
}

// One fstat and one stat: the descriptor is a file that still has a name, and that name is the
// base's.
bool EstToujoursSousSonNom(int ADescripteur, const QString& ANom) {
  struct stat ouvert {}, nomme {};
  if (::fstat(ADescripteur, &ouvert) != 0 || ouvert.st_nlink == 0) return false;
  if (::stat(QFile::encodeName(ANom).constData(), &nomme) != 0) return false;
  return ouvert.st_dev == nomme.st_dev && ouvert.st_ino == nomme.st_ino;
}

// When the library was loaded: the running process's temporary files are all younger.
const std::time_t DebutProcessus = std::time(nullptr);

bool EstNomTemporaireDe(const QByteArray& ANom, const QByteArray& ACible) {
  // ".<name>.<hex>.tmp", as the replacement and the copies name them.
  const QByteArray debut = "." + ACible + ".";
  if (!ANom.startsWith(debut) || !ANom.endsWith(".tmp")) return false;
  const QByteArray milieu = ANom.mid(debut.size(), ANom.size() - debut.size() - 4);
  if (milieu.isEmpty() || milieu.size() > 16) return false;
  return std::all_of(milieu.begin(), milieu.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

void Journaliser(const QString& APriorite, const QString& AInfos, const QString& ADetail) {
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) {
    journaux->AjouterEvenement(CategorieJournal::Base(), APriorite, AInfos, ADetail, 1);
    return;
  }
  qWarning("%s %s", qUtf8Printable(AInfos), qUtf8Printable(ADetail));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Serialisation contexts

TObject* TContexteSerialisation::GetObjet(const QString& ANom) {
  const auto i = FObjets.constFind(ANom);
  if (i == FObjets.constEnd()) throw EListError(LireChaine(SElementIntrouvable));
  return i.value();
}

void TContexteSerialisation::SetObjet(const QString& ANom, TObject* AObjet) {
  if (AObjet)
    FObjets.insert(ANom, AObjet);
  else
    FObjets.remove(ANom);
}

TRef<IInterface> TContexteSerialisation::GetInterface(const QString& ANom) {
  const auto i = FInterfaces.constFind(ANom);
  if (i == FInterfaces.constEnd()) throw EListError(LireChaine(SElementIntrouvable));
  return i.value();
}

void TContexteSerialisation::SetInterface(const QString& ANom, IInterface* AInterface) {
  if (AInterface)
    FInterfaces.insert(ANom, TRef<IInterface>(AInterface));
  else
    FInterfaces.remove(ANom);
}

TContexteSerialisationNetBase::TContexteSerialisationNetBase(INetBaseFichier* ANetBase) : FNetBase(ANetBase) {
  if (FNetBase) {
    SetObjet(QStringLiteral("NetBase"), FNetBase->GetObjetNetBase());
    SetObjet(QStringLiteral("BaseXi"), FNetBase->GetObjetBaseXi());
  }
}

TObject* TContexteSerialisationNetBase::GetObjet(const QString& ANom) {
  if (FNetBase)
    if (TCustomNetDonnee* donnee = FNetBase->GetNetDonneeParNom(ANom)) return donnee;
  return TContexteSerialisation::GetObjet(ANom);
}

// ---------------------------------------------------------------------------------------------
// Base file

TFichierNetBase::TFichierNetBase(INetBaseFichier* ANetBase, TypeClasseFormatter AClasseFichier,
                                 const QString& AExtension)
    : TObjetInterfacable(false),
      FNetBase(ANetBase),
      FClasseFichier(AClasseFichier ? AClasseFichier : &ClasseTBinaryFormatter),
      FExtension(AExtension) {
  FContexte = TRef<IContexteSerialisation>(::Creer<TContexteSerialisationNetBase>(ANetBase));
}

TFichierNetBase::~TFichierNetBase() {
  LibererFormatter();
  if (FFichierReseau) FFichierReseau->Liberer();
  FFichierReseau = nullptr;
  for (TCustomNetDonnee* donnee : FNetDonnees) donnee->_Release();
  FNetDonnees.clear();
}

void TFichierNetBase::LibererFormatter() noexcept {
  if (FFormatter) {
    TNetFormatter* formatter = FFormatter;
    FFormatter = nullptr;
    formatter->Liberer();
  }
}

// --- Partial sending ----------------------------------------------------------------------------

void TFichierNetBase::ActiverEnvoiPartiel() {
  FEnvoiPartiel = true;
  for (TCustomNetDonnee* donnee : NetDonnees())
    if (TRef<INetEnvoiPartiel> envoi = Supports<INetEnvoiPartiel>(donnee->CommeInterface())) envoi->SetEnvoiPartiel(true);
}

void TFichierNetBase::DesactiverEnvoiPartiel() {
  FEnvoiPartiel = false;
  for (TCustomNetDonnee* donnee : NetDonnees())
    if (TRef<INetEnvoiPartiel> envoi = Supports<INetEnvoiPartiel>(donnee->CommeInterface())) envoi->SetEnvoiPartiel(false);
}

void TFichierNetBase::SetEnvoiPartiel(bool AValeur) {
  if (AValeur == FEnvoiPartiel) return;
  if (AValeur)
    ActiverEnvoiPartiel();
  else
    DesactiverEnvoiPartiel();
}

// --- Data objects -------------------------------------------------------------------------------

const std::vector<TCustomNetDonnee*>& TFichierNetBase::NetDonnees() {
  // A data object freed by its owner while the file still counts a reference to it is being
  // destroyed: it leaves the list, and the last reference completes its destruction.
  for (std::size_t i = 0; i < FNetDonnees.size();) {
    TCustomNetDonnee* donnee = FNetDonnees[i];
    if (donnee->EnDestruction()) {
      FNetDonnees.erase(FNetDonnees.begin() + std::ptrdiff_t(i));
      donnee->_Release();
    } else {
      ++i;
    }
  }
  return FNetDonnees;
}

void TFichierNetBase::AjouterNetDonnee(TCustomNetDonnee* ANetDonnee) {
  if (!ANetDonnee) return;
  for (TCustomNetDonnee* donnee : NetDonnees())
    if (donnee == ANetDonnee) return;
  ANetDonnee->_AddRef();
  FNetDonnees.push_back(ANetDonnee);
}

void TFichierNetBase::RetirerNetDonnee(TCustomNetDonnee* ANetDonnee) {
  for (auto i = FNetDonnees.begin(); i != FNetDonnees.end(); ++i)
    if (*i == ANetDonnee) {
      FNetDonnees.erase(i);
      ANetDonnee->_Release();
      return;
    }
}

// --- Names ----------------------------------------------------------------------------------------

void TFichierNetBase::SetExtension(const QString& AExtension) {
  FExtension = AExtension;
  if (!FNomFichier.isEmpty()) FNomFichier = ChangerExtension(FNomFichier, FExtension);
}

void TFichierNetBase::SetNomFichier(const QString& ANom, bool APrendreExtension, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  if (ANom.isEmpty()) return;
  if (APrendreExtension) {
    const QString suffixe = QFileInfo(ANom).suffix();
    if (!suffixe.isEmpty()) FExtension = QStringLiteral(".") + suffixe;
  }
  FNomFichier = ChangerExtension(ANom, FExtension);
}

bool TFichierNetBase::Existe() { return !FNomFichier.isEmpty() && QFileInfo(FNomFichier).isFile(); }

bool TFichierNetBase::Supprimer() {
  if (!Existe()) return true;
  return QFile::remove(FNomFichier);
}

bool TFichierNetBase::EstOuvertValide() {
  if (!FFichierReseau || !FFichierReseau->EstFichierPhysique()) return false;
  TFluxFichier* flux = FFichierReseau->FluxFichier();
  // A replacement not yet in place has no name of its own: it is this file's next content.
  if (!flux || FFichierReseau->RemplacementEnAttente()) return true;
  // The open file must still be the one under the name (not deleted, nor replaced by another).
  struct stat ouvert {}, nomme {};
  if (::fstat(flux->Descripteur(), &ouvert) != 0 || ouvert.st_nlink == 0) return false;
  if (::stat(QFile::encodeName(FNomFichier).constData(), &nomme) != 0) return false;
  return ouvert.st_dev == nomme.st_dev && ouvert.st_ino == nomme.st_ino;
}

// --- Opening --------------------------------------------------------------------------------------

void TFichierNetBase::Ouvrir(TypeModeOuvertureFichier AMode, bool AReessayer, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  if (FFichierReseau) return;
  if (!Existe()) {
    AErreur = CreerErreur(Format(LireChaine(SNetFichierInexistant), FNomFichier));
    return;
  }
  try {
    FFichierReseau = TFichierReseau::OuvrirFichierReseau(FNomFichier, AMode, FClasseFichier, false, false, AReessayer);
    FModeOuverture = AMode;
  } catch (const std::exception&) {
    AErreur = CreerErreur(Format(LireChaine(SNetFichierOuvertureImpossible), FNomFichier));
    return;
  }
  if (ModeOuvertureFichierReseau(AMode).Ecriture) SupprimerTemporairesAbandonnes();
}

void TFichierNetBase::SupprimerTemporairesAbandonnes() {
  if (FNomFichier.isEmpty()) return;
  const QFileInfo info(FNomFichier);
  const QByteArray dossier = QFile::encodeName(info.absolutePath());
  const QByteArray cible = QFile::encodeName(info.fileName());
  const int d = OuvrirSansInterruption(dossier.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  DIR* liste = ::fdopendir(d);
  if (!liste) {
    ::close(d);
    return;
  }
  bool supprime = false;
  while (const dirent* entree = ::readdir(liste)) {
    const QByteArray nom(entree->d_name);
    if (!EstNomTemporaireDe(nom, cible)) continue;
    struct stat etat {};
    if (::fstatat(d, entree->d_name, &etat, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(etat.st_mode)) continue;
    // Another account's file is not this process's to remove, whatever its name.
    if (etat.st_uid != ::geteuid()) continue;
    // A copy younger than this process may be another writer's work in progress (one dated ahead of
    // the clock was left while the clock was ahead).
    if (etat.st_mtime >= DebutProcessus && etat.st_mtime <= std::time(nullptr)) continue;
    if (::unlinkat(d, entree->d_name, 0) != 0) continue;
    supprime = true;
    Journaliser(LireChaine(PrioriteWarning),
                Format(LireChaine(SNetFichierTemporaireSupprime), QFile::decodeName(dossier + "/" + nom)),
                FNomFichier);
  }
  if (supprime) (void)AppelsSystemeFichier().Synchroniser(d);
  ::closedir(liste);
}

void TFichierNetBase::Creer(TypeModeOuvertureFichier AMode, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  Fermer();
  try {
    TFichierReseauTenu fichier(
        TFichierReseau::OuvrirFichierReseau(FNomFichier, AMode, FClasseFichier, true, true, false));
    // The name appears only with a whole image (Ecrire puts it in place in one rename): a creation
    // that goes no further leaves no file, and an existing file keeps its content.
    FFichierReseau = fichier.Rendre();
    FModeOuverture = AMode;
  } catch (const std::exception&) {
    AErreur = CreerErreur(Format(LireChaine(SFichierReseauCreationImpossible), FNomFichier));
  }
}

void TFichierNetBase::Fermer() {
  if (FFichierReseau) {
    TFichierReseau* fichier = FFichierReseau;
    FFichierReseau = nullptr;
    fichier->Liberer();
  }
}

void TFichierNetBase::Reouvrir(bool AAutorise) {
  if (EstOuvertValide()) return;
  if (!AAutorise) throw EExceptionEcritureFichier(CreerErreur(LireChaine(SNetFichierOuvertInvalide)));
  Fermer();
  TRef<IErreur> erreur;
  Ouvrir(FNetBase ? FNetBase->GetModeOuverture() : FModeOuverture, false, erreur);
  if (erreur) {
    TRef<IErreur> erreurs;
    Rassembler(erreur, erreurs, LireChaine(SNetFichierReouvertureImpossible));
    throw EExceptionEcritureFichier(erreurs);
  }
}

// --- Sizes and flush ------------------------------------------------------------------------------

void TFichierNetBase::FlushFichier() {
  FCommandesEcrites = false;
  if (!FFichierReseau) return;
  TFluxFichier* flux = FFichierReseau->FluxFichier();
  if (flux && !flux->Synchroniser())
    throw EExceptionEcritureFichierPhysique(
        CreerErreur(Format(LireChaine(SNetFichierErreurEcriture), FNomFichier)));
}

int64_t TFichierNetBase::Taille() {
  // The formatter classes of this system add nothing per file to the size.
  if (FFichierReseau)
    if (TStream* flux = FFichierReseau->GetStream()) return flux->size();
  return QFileInfo(FNomFichier).size();
}

int32_t TFichierNetBase::InfoFormatParDefaut() {
  TRef<IListeNetFormatterClass> liste = FNetBase ? FNetBase->GetListeNetFormatterClass() : nullptr;
  TypeClasseNetFormatter classe = liste ? liste->GetClasseParDefaut() : nullptr;
  return classe ? classe->InfoFormat() : 0;
}

// --- Copies ---------------------------------------------------------------------------------------

void TFichierNetBase::ViderFichierDestination(const QString& ANom, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  if (!QFileInfo(ANom).exists()) return;
  try {
    TFichierReseauTenu fichier(
        TFichierReseau::OuvrirFichierReseau(ANom, GOF_LectureEcriture, FClasseFichier, false, true, false));
    fichier->Valider();
  } catch (const std::exception&) {
    AErreur = CreerErreur(Format(LireChaine(SNetFichierCopieImpossible), FNomFichier, ANom));
  }
}

void TFichierNetBase::Copier(const QString& ADestination, int32_t AMode, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  bool reussi = false;
  try {
    if (AMode == 1 && Existe()) {
      reussi = CopierFichier(FNomFichier, ADestination, true);
    } else if (AMode == 0 && FFichierReseau && FFichierReseau->GetStream()) {
      // The copy takes the destination's place only once whole (CreateCopie puts it in place).
      TFichierReseauTenu copie(TFichierReseau::CreateCopie(FFichierReseau, ADestination, GOF_LectureEcriture,
                                                           nullptr, true, true, false));
      reussi = true;
    }
  } catch (const std::exception&) {
    reussi = false;
  }
  if (!reussi) AErreur = CreerErreur(Format(LireChaine(SNetFichierCopieImpossible), FNomFichier, ADestination));
}

void TFichierNetBase::EcrireContenuDans(IBinaryFormatter* AFormatter) {
  // What leaves is the base as committed, in the format's bytes (ImageCommitee): the open file's
  // journal tells which of its bytes that is, so a closed file cannot be sent.
  QBuffer image;
  image.setData(ImageCommitee());
  image.open(QIODevice::ReadOnly);
  AFormatter->EcrireFlux(&image);
}

bool TFichierNetBase::TraiterFichierOuvert(ITraitementFichierOuvert* ATraitement) {
  if (!ATraitement || !FFichierReseau || !Existe()) return false;
  ATraitement->TraiterFichierOuvert(FNomFichier, FFichierReseau->GetStream(), true);
  return true;
}

// --- Parameters: nothing in this system ---------------------------------------------------------

void TFichierNetBase::LireParametres(IFormatter*, TRef<IErreur>& AErreur) { AErreur = nullptr; }
void TFichierNetBase::EcrireParametres(IFormatter*, TRef<IErreur>& AErreur) { AErreur = nullptr; }

// --- Reading --------------------------------------------------------------------------------------

void TFichierNetBase::LireEntete(TRef<IErreur>& AErreur) { FFormatter->LireEnteteFichier(AErreur); }

void TFichierNetBase::LireDonnees(QStringList& ANoms, IProgression* AProgression, TRef<IErreur>& AErreur) {
  while (FFormatter->EstNetDonneeSuivante()) {
    TCustomNetDonnee* donnee = nullptr;
    TRef<IErreur> erreur;
    FFormatter->LireNetDonnee(donnee, erreur);
    if (donnee && FNetBase) {
      const QString nom = FNetBase->NomClasseTableXi(donnee);
      if (!nom.isEmpty()) ANoms.append(nom);
    }
    Rassembler(erreur, AErreur, LireChaine(SNetFichierErreurLectureDonnees));
    if (AProgression) AProgression->Incrementer(1);
  }
}

void TFichierNetBase::LireCommandes(TRef<IErreur>& AErreur) {
  bool premiere = true;
  TStream* flux = FFormatter->GetStream();
  const int64_t taille = flux->size();
  FDebutJournal = flux->pos();
  FCommandesJournal = 0;
  FFinJournal = -1;
  FEnregistrementJournal = false;
  FDrapeaux = 0;
  FGeneration = 0;
  FFinEndommagee = false;
  FFinValideeEnregistree = -1;
  FFinVersionAnterieure = false;
  // Only whole committed transactions are replayed. A file of this version: the transactions its
  // closing sections check; an older one: where its record says, or every whole section.
  std::vector<int64_t> clotures;
  int64_t limite = taille;
  {
    const qint64 position = flux->pos();
    {
      char entete[TailleEntetes];
      if (LireA(flux, 0, entete, TailleEntetes)) FGeneration = DecoderGenerationEntete(entete, TailleEntetes);
      flux->seek(position);
    }
    const QByteArray zone = LireZoneEnregistrement(flux);
    TEnregistrementJournal journal;
    if (!zone.isEmpty() && DecoderEnregistrementJournal(zone, journal)) {
      FEnregistrementJournal = true;
      FDrapeaux = journal.Drapeaux;
      FFinValideeEnregistree = journal.FinValidee;
      // Before the checked journal, the whole sections an older version committed (a file given
      // its record by this version); a start before the data's end is not this file's.
      const int64_t debut = std::clamp<int64_t>(journal.Debut, FDebutJournal, taille);
      int32_t transactions = 0;
      limite = FinTransactionsVerifiees(flux, debut, clotures, transactions);
      FFinEndommagee = journal.FinValidee > limite;
    } else if (!zone.isEmpty() && std::memcmp(zone.constData(), MarqueEnregistrementJournal, 4) == 0) {
      // This version's record, unreadable: only what closing sections check is committed.
      FEnregistrementJournal = true;
      int32_t transactions = 0;
      limite = FinTransactionsVerifiees(flux, FDebutJournal, clotures, transactions);
    } else if (const int64_t finCloture = FinDerniereCloture(flux, FDebutJournal); finCloture >= 0) {
      // The record is gone (its sector lost), but the journal holds this version's closing
      // sections, whole or torn: the file is this version's, and only the transactions they check
      // are committed. A closed transaction past them that does not check (its closing section
      // torn too) is damage; the rest, a transaction that was never finished.
      FEnregistrementJournal = true;
      FFinValideeEnregistree = finCloture;
      int32_t transactions = 0;
      limite = FinTransactionsVerifiees(flux, FDebutJournal, clotures, transactions);
      FFinEndommagee = finCloture > limite;
    } else {
      const int64_t validee = FinJournalValidee(flux);
      limite = validee >= 0 ? std::min(validee, taille) : taille;
      FFinVersionAnterieure = true;
    }
    flux->seek(position);
  }
  std::size_t cloture = 0;
  int64_t arret = flux->pos();
  for (;;) {
    arret = flux->pos();
    if (arret >= limite) break;
    if (cloture < clotures.size() && arret == clotures[cloture]) {
      flux->seek(arret + TailleSectionCloture);
      ++cloture;
      continue;
    }
    if (!FFormatter->EstCommandeSuivante()) {
      // A closing section in a file without record (the record's sector lost): it is not a
      // command, and what it closes was replayed whole.
      char entete[11];
      if (LireA(flux, arret, entete, 11) && qFromLittleEndian<qint32>(entete) == 3 &&
          std::memcmp(entete + 4, "VAL", 3) == 0 && qFromLittleEndian<qint32>(entete + 7) == 24 &&
          arret + TailleSectionCloture <= limite) {
        flux->seek(arret + TailleSectionCloture);
        continue;
      }
      flux->seek(arret);
      break;
    }
    int64_t finSection = -1;
    {
      char octets[4];
      const qint64 apresTag = flux->pos();
      const bool lue = LireA(flux, apresTag, octets, 4);
      flux->seek(apresTag);
      const int64_t t = lue ? qFromLittleEndian<qint32>(octets) : -1;
      if (t < 0 || t > limite - apresTag - 4) {
        flux->seek(arret);
        break;
      }
      finSection = apresTag + 4 + t;
    }
    if (premiere) {
      premiere = false;
      // Commands written by an older version cannot be replayed over a converted base.
      TypeVersion programme;
      FNetBase->GetVersionApplication(programme);
      if (FNetBase->GetVersion() < TypeVersion::Create(programme, 3))
        throw EExceptionLectureCommandesSurConversion(
            CreerErreur(Format(LireChaine(SNetFichierCommandesSurConversion), FNomFichier)));
    }
    TCommandeModification* commande = nullptr;
    TRef<IErreur> erreur;
    // In a file without the checks of this version, the last transaction may have been torn by a
    // crash inside its bytes (a sector never written): its last section, or a section holding such
    // a hole, is a cut tail when it does not decode, and is set aside with what follows it.
    const bool sansVerification = FFinVersionAnterieure && clotures.empty();
    if (sansVerification && ContientTrou(flux, arret, finSection)) {
      // Even when its bytes decode, a sector that was never written is no command of the file.
      flux->seek(arret);
      break;
    }
    const bool derniereNonVerifiee = sansVerification && finSection >= limite;
    if (derniereNonVerifiee) {
      bool decodee = true;
      try {
        FFormatter->LireCommande(commande, erreur);
        decodee = commande != nullptr && !erreur;
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception&) {
        decodee = false;
      }
      if (!decodee) {
        if (commande) LibererInstance(commande);
        flux->seek(arret);
        break;
      }
    } else {
      FFormatter->LireCommande(commande, erreur);
    }
    ++FCommandesJournal;
    QString nom = FNomFichier;
    if (commande) {
      if (commande->GetDonnee()) nom = commande->GetDonnee()->GetNom();
      try {
        TRef<IResultat> resultat;
        commande->Executer(TComportementLocal::Classe(), 0, resultat);
        if (resultat && resultat->EstErreur()) {
          TRef<IErreur> echec = Supports<IErreur>(resultat);
          if (!echec) echec = CreerErreur(resultat->GetMessage());
          if (!erreur) erreur = echec;
          else erreur->AjouterResultat(echec.get());
        }
      } catch (...) {
        LibererInstance(commande);
        throw;
      }
      LibererInstance(commande);
    }
    Rassembler(erreur, AErreur, Format(LireChaine(SNetFichierErreurLectureCommande), nom));
  }
  FFinJournal = arret;
  // The CRC of the committed bytes is taken at the first whole read of them (ImageCommitee) while
  // the file is as read here, or from the next whole rewrite: an open is not read twice for it.
  FCrcCommiteConnu = false;
  NoterEtatFichier();
  if (arret < taille) {
    // Kept until the open file is back (EcarterFinNonValidee).
    FFinCoupee = arret;
    CompterSections(flux, arret, FSectionsCoupees, FOctetsSectionCoupee);
    const qint64 position = flux->pos();
    FOctetsCoupes.resize(qsizetype(taille - arret));
    if (!LireA(flux, arret, FOctetsCoupes.data(), FOctetsCoupes.size())) FOctetsCoupes.clear();
    flux->seek(position);
  }
  // Bytes the record tells committed that do not check any more: damage, whatever the tail holds.
  if (FFinValideeEnregistree > arret) FFinEndommagee = true;
}

QString TFichierNetBase::EcarterFinNonValidee() {
  FDerniereFinEndommagee = false;
  FTexteDerniereFinEcartee.clear();
  if (FFinCoupee < 0) {
    if (FFinEndommagee) {
      // Committed bytes gone from the end of the file: nothing to keep, but said all the same.
      FFinEndommagee = false;
      FDerniereFinEndommagee = true;
      FTexteDerniereFinEcartee = FormatNombre(SNetFichierJournalEndommage, 0, QString::number(FFinJournal),
                                              FNomFichier, QString::number(FFinValideeEnregistree), QStringLiteral("-"));
      Journaliser(LireChaine(PrioriteErreur), FTexteDerniereFinEcartee, FNomFichier);
      RamenerEnregistrementJournal(FFinJournal);
    }
    return QString();
  }
  const int64_t fin = FFinCoupee;
  const QByteArray octets = std::exchange(FOctetsCoupes, QByteArray());
  FFinCoupee = -1;
  // Beside the base, dated, readable by the owner only (the journal holds scrambled passwords).
  QString nom;
  int d = -1;
  for (int i = 0; i < 16 && d < 0; ++i) {
    nom = FNomFichier + QStringLiteral(".fin-ecartee-") +
          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
          (i ? QStringLiteral("-%1").arg(i) : QString());
    d = OuvrirSansInterruption(QFile::encodeName(nom).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (d < 0 && errno != EEXIST) break;
  }
  bool garde = d >= 0;
  if (garde) {
    for (int64_t ecrits = 0; ecrits < octets.size();) {
      const ssize_t n = ::write(d, octets.constData() + ecrits, size_t(octets.size() - ecrits));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        garde = false;
        break;
      }
      ecrits += n;
    }
    garde = garde && ::fsync(d) == 0;
    ::close(d);
    if (!garde) ::unlink(QFile::encodeName(nom).constData());
  }
  const bool endommagee = std::exchange(FFinEndommagee, false);
  const QString detail =
      endommagee ? FormatNombre(SNetFichierJournalEndommage, octets.size(), QString::number(fin), FNomFichier,
                                QString::number(FFinValideeEnregistree), garde ? nom : QStringLiteral("-"))
                 : FormatNombre(SNetFichierFinEcartee, octets.size(), QString::number(fin), FNomFichier,
                                FormatNombre(SNetFichierSectionsEntieres_D, FSectionsCoupees),
                                FormatNombre(SNetFichierOctetsSectionCoupee_D, FOctetsSectionCoupee),
                                garde ? nom : QStringLiteral("-"));
  Journaliser(LireChaine(endommagee ? PrioriteErreur : PrioriteWarning), detail, FNomFichier);
  FDerniereFinEndommagee = endommagee;
  FTexteDerniereFinEcartee = detail;
  if (!garde) return QString();
  FDerniereFinEcartee = nom;
  // The base file loses the tail only once it is kept elsewhere, and only when it is open for
  // writing and still the file under the base's name.
  const QByteArray dossier = QFile::encodeName(QFileInfo(nom).absolutePath());
  if (const int r = OuvrirSansInterruption(dossier.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); r >= 0) {
    (void)AppelsSystemeFichier().Synchroniser(r);
    ::close(r);
  }
  TFluxFichier* fichier = FFichierReseau ? FFichierReseau->FluxFichier() : nullptr;
  if (fichier && ModeOuvertureFichierReseau(FModeOuverture).Ecriture && EstOuvertValide() && fichier->size() > fin) {
    if (fichier->Redimensionner(fin) && fichier->Synchroniser()) RamenerEnregistrementJournal(fin);
    NoterEtatFichier();
  }
  return nom;
}

void TFichierNetBase::RamenerEnregistrementJournal(int64_t AFin) {
  // The record told more than the file now holds: it ends where the checked journal does, so that
  // the next read does not report the same damage again.
  TFluxFichier* fichier = FFichierReseau ? FFichierReseau->FluxFichier() : nullptr;
  if (!fichier || !ModeOuvertureFichierReseau(FModeOuverture).Ecriture || !EstOuvertValide()) return;
  const QByteArray zone = LireZoneEnregistrement(fichier);
  TEnregistrementJournal journal;
  if (zone.isEmpty() || !DecoderEnregistrementJournal(zone, journal) || journal.FinValidee <= AFin) return;
  journal.FinValidee = std::max(AFin, journal.Debut);
  const QByteArray octets = EncoderEnregistrementJournal(journal);
  if (AppelsSystemeFichier().Ecrire(fichier->Descripteur(), octets.constData(), size_t(octets.size()),
                                    off_t(PositionEnregistrementCommit)) == octets.size())
    (void)fichier->Synchroniser();
}

void TFichierNetBase::Lire(QStringList& ANoms, IProgression* AProgression, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  FFinCoupee = -1;
  FOctetsCoupes.clear();
  const QString entete = Format(LireChaine(SNetFichierErreurLecture), FNomFichier);
  TRef<IErreur> erreurs;
  const uint32_t options = FNetBase ? FNetBase->GetOptions() : 0;
  // The formatter and the translator go whatever happens.
  struct TFin {
    TFichierNetBase* F;
    ~TFin() {
      if (F->FNetBase) F->FNetBase->SetTranslateurNomNetDonnee(nullptr);
      F->LibererFormatter();
    }
  } fin{this};
  try {
    TRef<IListeNetFormatterClass> liste = FNetBase ? FNetBase->GetListeNetFormatterClass() : nullptr;
    TypeClasseNetFormatter classe =
        (liste && FFichierReseau) ? liste->ClasseFormatterFichier(FFichierReseau, FExtension) : nullptr;
    if (!classe) throw EExceptionFormatFichierInconnu(CreerErreur(LireChaine(SNetFichierFormatInconnu)));
    if (options & OptionNetBaseLectureSansArticlesParDefaut) FNetBase->SetGenre(classe->GenreFichier());

    LibererFormatter();
    FFormatter = classe->CreatePourFichier(static_cast<IFichierNetBase*>(this), FFichierReseau);
    FFormatter->SetContexte(FContexte.get());
    const bool sansArticlesParDefaut = (options & OptionNetBaseLectureSansArticlesParDefaut) &&
                                       !(options & OptionNetBaseArticlesParDefautMalgreLecture);
    if (!sansArticlesParDefaut) FNetBase->SetTranslateurNomNetDonnee(FFormatter);

    FFichierReseau->GetStream()->seek(0);
    TRef<IErreur> erreur;
    LireEntete(erreur);
    Rassembler(erreur, erreurs, entete);
    if ((options & OptionNetBaseLectureSansArticlesParDefaut) && AProgression)
      AProgression->SetValeurMax(uint32_t(FNetBase->NombreNetTables() + 1));

    erreur = nullptr;
    LireDonnees(ANoms, AProgression, erreur);
    Rassembler(erreur, erreurs, entete);

    erreur = nullptr;
    LireCommandes(erreur);
    Rassembler(erreur, erreurs, entete);
  } catch (const EExceptionLectureCommandesSurConversion&) {
    throw;
  } catch (const EExceptionAbandonLecture&) {
    throw;
  } catch (const EExceptionFichierManquant&) {
    throw;
  } catch (const EExceptionFormatFichierInconnu& e) {
    Rassembler(ErreurDeException(e), erreurs, entete);
    AErreur = erreurs;
    EExceptionFormatFichierInconnu exception{TRef<IResultat>(erreurs)};
    exception.SetMessage(e.Message());
    throw exception;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    Rassembler(ErreurDeException(e), erreurs, entete);
    AErreur = erreurs;
    throw EExceptionLectureFichier(TRef<IResultat>(erreurs));
  }
  AErreur = erreurs;
}

// --- Writing --------------------------------------------------------------------------------------

void TFichierNetBase::EcrireEntete(TRef<IErreur>& AErreur) { FFormatter->EcrireEnteteFichier(AErreur); }

void TFichierNetBase::EcrireDonnees(IProgression* AProgression, TRef<IErreur>& AErreur) {
  for (TCustomNetDonnee* donnee : NetDonnees()) {
    TRef<IErreur> erreur;
    FFormatter->EcrireNetDonnee(donnee, erreur);
    Rassembler(erreur, AErreur, Format(LireChaine(SNetFichierErreurEcritureDonnee), donnee->GetNom()));
    if (AProgression) AProgression->Incrementer(1);
  }
}

QByteArray TFichierNetBase::ConstruireImage(IProgression* AProgression, TRef<IErreur>& AErreur) {
  const QString entete = Format(LireChaine(SNetFichierErreurEcriture), FNomFichier);
  TRef<IListeNetFormatterClass> liste = FNetBase ? FNetBase->GetListeNetFormatterClass() : nullptr;
  TypeClasseNetFormatter classe = liste ? liste->GetClasseParDefaut() : nullptr;
  if (!classe) {
    Rassembler(CreerErreur(LireChaine(SNetFichierAucuneClasseEcriture)), AErreur, entete);
    return QByteArray();
  }

  // The open file is set aside; a network file over memory takes its place for the time of the
  // write, so that the formatter and the data objects see it as the base's file.
  auto* memoire = new QBuffer();
  memoire->open(QIODevice::ReadWrite);
  TFichierReseauTenu image(TFichierReseau::Create(FClasseFichier, memoire, true));
  TFichierReseau* miseDeCote = FFichierReseau;
  FFichierReseau = image.get();
  struct TRetour {
    TFichierNetBase* F;
    TFichierReseau* Fichier;
    ~TRetour() {
      F->LibererFormatter();
      F->FFichierReseau = Fichier;
    }
  } retour{this, miseDeCote};

  try {
    FFormatter = classe->CreatePourFichier(static_cast<IFichierNetBase*>(this), FFichierReseau);
    FFormatter->SetContexte(FContexte.get());
    FFormatter->GetStream()->seek(0);
    TRef<IErreur> erreur;
    EcrireEntete(erreur);
    Rassembler(erreur, AErreur, entete);
    erreur = nullptr;
    EcrireDonnees(AProgression, erreur);
    Rassembler(erreur, AErreur, entete);

    // A header that announces another count of sections than were written gives an unreadable file.
    const int32_t ecrites = int32_t(FNetDonnees.size());
    const int32_t annoncees = FNetBase->NombreNetDonnees();
    if (annoncees != ecrites)
      Rassembler(CreerErreur(FormatNombre(SNetFichierNombreDonneesDifferent, annoncees, ecrites)), AErreur, entete);
    if (auto* database = dynamic_cast<TNetDatabaseFormatter*>(FFormatter))
      if (annoncees == ecrites && !database->NombreNetDonneesCoherent())
        Rassembler(CreerErreur(FormatNombre(SNetFichierNombreDonneesDifferent, database->EnteteNetBase().NombreNetDonnees,
                                            database->NombreNetDonneesEcrites())),
                   AErreur, entete);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    Rassembler(ErreurDeException(e), AErreur, entete);
  }
  LibererFormatter();
  return ContenuFlux(memoire);
}

void TFichierNetBase::InstallerImage(const QByteArray& AImage) {
  const TypeModeOuvertureFichier mode = FModeOuverture;
  // The replacement must be the only opener of the file: the open file lets it go first, and is
  // opened again on the former content when the replacement fails.
  Fermer();
  try {
    TFichierReseauTenu nouveau(
        TFichierReseau::OuvrirFichierReseau(FNomFichier, mode, FClasseFichier, true, true, true));
    TStream* flux = nouveau->GetStream();
    if (!flux || flux->write(AImage.constData(), AImage.size()) != AImage.size()) LeverErreurEcriture();
    // Once renamed, the new file is the base's even when its folder's sync fails: it then takes no
    // commit until its name is known to stay (EcrireCommandes syncs the folder again first).
    nouveau->Valider(false);
    FNomDurable = nouveau->NomDurable();
    FFichierReseau = nouveau.Rendre();
    FModeOuverture = mode;
    if (!FNomDurable)
      Journaliser(LireChaine(PrioriteErreur), Format(LireChaine(SNetFichierNomNonDurable), FNomFichier), FNomFichier);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    TRef<IErreur> erreurs;
    Rassembler(ErreurDeException(e), erreurs, Format(LireChaine(SNetFichierErreurEcriture), FNomFichier));
    TRef<IErreur> reouverture;
    if (Existe()) Ouvrir(mode, true, reouverture);
    Rassembler(reouverture, erreurs, LireChaine(SNetFichierReouvertureImpossible));
    throw EExceptionEcritureFichierPhysique(TRef<IResultat>(erreurs));
  }
}

void TFichierNetBase::Ecrire(IBinaryFormatter* ADestination, IProgression* AProgression, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  // A file deleted or moved away under the base (the retry of a commit closed it then) leaves
  // nothing to reopen: the whole image is put in place at the name. A name that stands for
  // anything (another file, a link) is reopened as before, never written through.
  struct stat nomme {};
  if (!ADestination && !FFichierReseau &&
      !(::lstat(QFile::encodeName(FNomFichier).constData(), &nomme) != 0 && errno == ENOENT))
    Reouvrir(true);

  TRef<IErreur> erreurs;
  const QByteArray imageSansEnregistrement = ConstruireImage(AProgression, erreurs);
  if (erreurs) {
    // An image with an error in it would lose data and empty the journal: the file stays as it was.
    AErreur = erreurs;
    throw EExceptionEcritureFichier(TRef<IResultat>(erreurs));
  }

  // A whole image carries the record of an empty journal at its end.
  QByteArray image = imageSansEnregistrement;
  if (image.size() >= TailleEntetes && uint8_t(image.at(4)) <= LongueurNomMaxEnregistrement) {
    const QByteArray octets = EncoderEnregistrementJournal({image.size(), image.size(), FDrapeaux});
    image.replace(PositionEnregistrementCommit, octets.size(), octets);
  }
  // And its generation, when the kind of base numbers its images.
  const uint64_t generation = GenerationNouvelleImage(image, !ADestination);
  if (generation != 0) PoserGenerationImage(image, generation);

  if (ADestination) {
    QBuffer flux;
    flux.setData(image);
    flux.open(QIODevice::ReadOnly);
    ADestination->EcrireFlux(&flux);
    return;
  }
  AvantInstallationImage(image);
  InstallerImage(image);
  if (generation != 0) FGeneration = generation;
  FCrcCommite = CrcCommite(crc32(0L, Z_NULL, 0), image, true);
  FCrcCommiteConnu = true;
  FlushFichier();
  NoterEtatFichier();
  // The new file holds the base whole: its journal starts empty at its end.
  FDebutJournal = image.size();
  FFinJournal = image.size();
  FCommandesJournal = 0;
  FEnregistrementJournal = true;
  FFinEndommagee = false;
}

int64_t TFichierNetBase::OctetsJournal() {
  if (FDebutJournal < 0 || !FFichierReseau) return 0;
  return std::max<int64_t>(0, Taille() - FDebutJournal);
}

void TFichierNetBase::NoterEtatFichier() {
  TFluxFichier* fichier = FFichierReseau ? FFichierReseau->FluxFichier() : nullptr;
  struct stat etat {};
  FEtatFichierConnu = fichier && ::fstat(fichier->Descripteur(), &etat) == 0;
  if (FEtatFichierConnu) {
    FChangementFichier[0] = int64_t(etat.st_ctim.tv_sec);
    FChangementFichier[1] = int64_t(etat.st_ctim.tv_nsec);
  }
}

bool TFichierNetBase::FichierInchange() {
  TFluxFichier* fichier = FFichierReseau ? FFichierReseau->FluxFichier() : nullptr;
  struct stat etat {};
  // The file's change time is set by the system at each write or change of its attributes, never
  // by a user: unmoved since this program last wrote or read it, nobody else wrote it.
  return fichier && FEtatFichierConnu && ::fstat(fichier->Descripteur(), &etat) == 0 &&
         FChangementFichier[0] == int64_t(etat.st_ctim.tv_sec) && FChangementFichier[1] == int64_t(etat.st_ctim.tv_nsec);
}

bool TFichierNetBase::EcritAilleurs() {
  TFluxFichier* fichier = FFichierReseau ? FFichierReseau->FluxFichier() : nullptr;
  if (!fichier || FFinJournal < 0 || FFichierReseau->RemplacementEnAttente() || FichierInchange()) return false;
  // Something changed it (its rights, a write, a copy over it): its committed bytes decide, when
  // their CRC is known.
  if (!FCrcCommiteConnu) return false;
  struct stat etat {};
  uint32_t crc = 0;
  const bool memes = ::fstat(fichier->Descripteur(), &etat) == 0 && etat.st_size >= FFinJournal &&
                     CalculerCrcCommite(fichier, FFinJournal, crc) && crc == FCrcCommite;
  if (memes) NoterEtatFichier();
  return !memes;
}

bool TFichierNetBase::CalculerCrcCommite(TStream* AFlux, int64_t AFin, uint32_t& ACrc) {
  if (AFin < TailleEntetes || AFin > AFlux->size()) return false;
  const TPositionGardee retour(AFlux);
  QByteArray morceau(TailleEntetes, Qt::Uninitialized);
  if (!LireA(AFlux, 0, morceau.data(), morceau.size())) return false;
  uLong crc = CrcCommite(crc32(0L, Z_NULL, 0), morceau, true);
  if (!Crc32Plage(AFlux, TailleEntetes, AFin - TailleEntetes, crc)) return false;
  ACrc = uint32_t(crc);
  return true;
}

QByteArray TFichierNetBase::ImageMemoire() {
  TRef<IErreur> erreurs;
  QByteArray image = ConstruireImage(nullptr, erreurs);
  if (erreurs) throw EExceptionEcritureFichier(TRef<IResultat>(erreurs));
  if (image.size() >= TailleEntetes && uint8_t(image.at(4)) <= LongueurNomMaxEnregistrement) {
    const QByteArray octets = EncoderEnregistrementJournal({image.size(), image.size(), FDrapeaux});
    image.replace(PositionEnregistrementCommit, octets.size(), octets);
  }
  return image;
}

QByteArray TFichierNetBase::ImageCompacte() {
  TRef<IErreur> erreurs;
  QByteArray image = ConstruireImage(nullptr, erreurs);
  if (erreurs) throw EExceptionEcritureFichier(TRef<IResultat>(erreurs));
  EffacerRemplissageEntete(image);
  return image;
}

QByteArray TFichierNetBase::ImageCommitee() {
  TStream* flux = FFichierReseau ? FFichierReseau->GetStream() : nullptr;
  const auto illisible = [this] {
    return EExceptionLectureFichier(CreerErreur(Format(LireChaine(SNetFichierErreurLecture), FNomFichier)));
  };
  // The committed journal is known once the file was read or written whole: [FDebutJournal,
  // FFinJournal) holds exactly the transactions the base replayed or committed since.
  if (!flux || FDebutJournal < TailleEntetes || FFinJournal < FDebutJournal || FFinJournal > flux->size())
    throw illisible();
  const TPositionGardee retour(flux);
  // The file up to the end of its committed journal in one read (a journal of thousands of
  // sections, while a large import runs, is not read section by section); the journal's "VAL"
  // sections are then taken out in place, its "CMD" sections moved up over them.
  QByteArray image(qsizetype(FFinJournal), Qt::Uninitialized);
  if (!LireA(flux, 0, image.data(), image.size())) throw illisible();
  EffacerRemplissageEntete(image);
  // The bytes read must be those committed: a file written over in place under the running base
  // (a copy copied over it) would hand a peer a base that was never committed, or a cut one.
  char* const octets = image.data();
  uLong crc = Crc32(crc32(0L, Z_NULL, 0), octets, qsizetype(FDebutJournal));
  int64_t fin = FDebutJournal;
  for (int64_t p = FDebutJournal; p < FFinJournal;) {
    const char* const entete = octets + p;
    if (FFinJournal - p < 11 || qFromLittleEndian<qint32>(entete) != 3) throw illisible();
    const int32_t t = qFromLittleEndian<qint32>(entete + 7);
    if (t < 0 || t > FFinJournal - p - 11) throw illisible();
    if (std::memcmp(entete + 4, "CMD", 3) == 0) {
      crc = Crc32(crc, entete, 11 + t);
      if (fin != p) std::memmove(octets + fin, entete, std::size_t(11 + t));
      fin += 11 + t;
    } else if (std::memcmp(entete + 4, "VAL", 3) == 0 && t == 24 && 11 + t == TailleSectionCloture) {
      crc = Crc32(crc, entete, TailleSectionCloture);
    } else {
      throw illisible();
    }
    p += 11 + t;
  }
  image.truncate(qsizetype(fin));
  if (FCrcCommiteConnu) {
    if (uint32_t(crc) != FCrcCommite) throw illisible();
  } else if (FichierInchange()) {
    FCrcCommite = uint32_t(crc);
    FCrcCommiteConnu = true;
  }
  return image;
}

// --- Commands -------------------------------------------------------------------------------------

void TFichierNetBase::EcrireCommandes(const std::vector<TCommandeModification*>& ACommandes, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  const QString texteErreur = Format(LireChaine(SNetFichierErreurEcritureCommandes), FNomFichier);
  if (!FFichierReseau) throw EExceptionEcritureFichier(CreerErreur(texteErreur));
  // A file being replaced exists only as its new content until it is installed: commands appended
  // there would be lost with it.
  if (FFichierReseau->RemplacementEnAttente()) throw EExceptionEcritureFichier(CreerErreur(texteErreur));
  FCommandesEcrites = true;

  TRef<IListeNetFormatterClass> liste = FNetBase ? FNetBase->GetListeNetFormatterClass() : nullptr;
  TypeClasseNetFormatter classe = liste ? liste->GetClasseParDefaut() : nullptr;
  if (!classe) {
    AErreur = CreerErreur(LireChaine(SNetFichierFormatInconnu));
    return;
  }

  // The sections are built in memory first, then appended in one write.
  QByteArray image;
  {
    auto* memoire = new QBuffer();
    memoire->open(QIODevice::ReadWrite);
    TFichierReseauTenu tampon(TFichierReseau::Create(FClasseFichier, memoire, true));
    TNetFormatter* formatter = classe->CreatePourFichier(static_cast<IFichierNetBase*>(this), tampon.get());
    struct TLiberation {
      TNetFormatter* F;
      ~TLiberation() { F->Liberer(); }
    } liberation{formatter};
    formatter->SetContexte(FContexte.get());
    try {
      for (TCommandeModification* commande : ACommandes) {
        TRef<IErreur> erreur;
        formatter->EcrireCommande(commande, erreur);
        if (erreur) throw EExceptionEcritureFichier(TRef<IResultat>(erreur));
      }
    } catch (const EExceptionEcritureFichier&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      TRef<IErreur> erreurs;
      Rassembler(ErreurDeException(e), erreurs, texteErreur);
      throw EExceptionEcritureFichier(TRef<IResultat>(erreurs));
    }
    image = ContenuFlux(memoire);
  }

  TStream* flux = FFichierReseau->GetStream();
  TFluxFichier* fichier = FFichierReseau->FluxFichier();
  OublierErreurEcriture();
  // The descriptor must still be the file under the base's name: a file renamed over it or deleted
  // would take the commit with it. The caller's retry reopens the file under the name.
  if (fichier && !EstToujoursSousSonNom(fichier->Descripteur(), FNomFichier))
    throw EExceptionEcritureFichier(CreerErreur(Format(LireChaine(SNetFichierRemplaceSousBase), FNomFichier)));
  // Nor may its committed bytes have been written over in place (a copy copied over it): the
  // commit would go after a base that was never this one's.
  if (fichier && EcritAilleurs())
    throw EExceptionEcritureFichier(CreerErreur(Format(LireChaine(SNetFichierRemplaceSousBase), FNomFichier)));
  // A name that a power cut may still take back (its folder's sync failed) takes no commit.
  if (!FNomDurable) {
    FNomDurable = SynchroniserDossier() || SynchroniserDossier();
    // A folder that cannot be synced twice running is a failing disk: the server stops.
    if (!FNomDurable)
      throw EExceptionArretServeurNecessaire(
          TRef<IResultat>(CreerErreur(Format(LireChaine(SNetFichierNomNonDurable), FNomFichier))));
  }
  const qint64 fin = flux->size();
  // Bytes after the committed journal that are still there (a tail that could not be kept aside)
  // would sit between the journal and this transaction, which a read would then never reach.
  if (FFinJournal >= 0 && fin != FFinJournal) throw EExceptionEcritureFichier(CreerErreur(texteErreur));
  // A file without the record of its journal gets it, synced, before anything is appended the way
  // this version checks it: read without the record, the sections of a cut transaction would count.
  const QByteArray zone = LireZoneEnregistrement(flux);
  TEnregistrementJournal journal;
  const bool avecEnregistrement = !zone.isEmpty() && DecoderEnregistrementJournal(zone, journal);
  if (!avecEnregistrement && !zone.isEmpty()) {
    journal = {fin, fin, FDrapeaux};
    const QByteArray octets = EncoderEnregistrementJournal(journal);
    const bool ecrit = flux->seek(PositionEnregistrementCommit) && flux->write(octets) == octets.size() &&
                       (!fichier || fichier->Synchroniser());
    if (!ecrit) {
      // The former record and this one both end the journal here; the file itself is whole.
      flux->seek(fin);
      throw EExceptionEcritureFichier(CreerErreur(texteErreur));
    }
    FEnregistrementJournal = true;
  }
  image.append(EncoderSectionCloture(fin, image.size(), Crc32(image.constData(), image.size())));
  bool reussi = flux->seek(fin) && flux->write(image.constData(), image.size()) == image.size();
  // A committed command must be on the disk before it is reported done.
  if (reussi && fichier) reussi = fichier->Synchroniser();
  if (reussi) {
    FCommandesJournal += int32_t(ACommandes.size());
    FFinJournal = fin + image.size();
    if (FCrcCommiteConnu)
      FCrcCommite = uint32_t(crc32_combine(FCrcCommite, Crc32(image.constData(), image.size()), z_off_t(image.size())));
    // A base that takes a change no longer comes from nothing.
    FDrapeaux &= ~DrapeauBaseCreeeDeRien;
    journal.Drapeaux = FDrapeaux;
    // The record moves on to the new end, unsynced (the next sync takes it): it then tells a
    // transaction that was on the disk before it. A failure here loses only that hint.
    if (!zone.isEmpty()) {
      journal.FinValidee = FFinJournal;
      const QByteArray octets = EncoderEnregistrementJournal(journal);
      if (fichier)
        (void)(AppelsSystemeFichier().Ecrire(fichier->Descripteur(), octets.constData(), size_t(octets.size()),
                                             off_t(PositionEnregistrementCommit)) == octets.size());
      else if (flux->seek(PositionEnregistrementCommit))
        (void)flux->write(octets);
    }
    NoterEtatFichier();
    flux->seek(FFinJournal);
    return;
  }

  // A torn section would make the whole file unreadable: the file is cut back to its former end.
  bool coupe = false;
  if (fichier) {
    coupe = fichier->Redimensionner(fin) && fichier->Synchroniser();
  } else if (auto* tampon = qobject_cast<QBuffer*>(flux)) {
    tampon->buffer().truncate(fin);
    coupe = true;
  }
  flux->seek(fin);
  // A full disk is said as such, with the room it lacks: the peer that asked is told why.
  const QString disquePlein = TexteDisquePlein(FNomFichier, image.size() + 4096);
  TRef<IErreur> erreurs = CreerErreur(disquePlein.isEmpty() ? texteErreur : disquePlein);
  if (!disquePlein.isEmpty()) erreurs->AjouterResultat(TRef<IResultat>(CreerErreur(texteErreur)).get());
  // Memory is now ahead of a file that cannot be put back as it was: the server must stop.
  if (!coupe) throw EExceptionArretServeurNecessaire(TRef<IResultat>(erreurs));
  throw EExceptionEcritureFichier(TRef<IResultat>(erreurs));
}

bool TFichierNetBase::SynchroniserDossier() {
  const QByteArray dossier = QFile::encodeName(QFileInfo(FNomFichier).absolutePath());
  const int d = OuvrirSansInterruption(dossier.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return false;
  int r;
  do r = AppelsSystemeFichier().Synchroniser(d);
  while (r != 0 && errno == EINTR);
  const bool fait = r == 0 || errno == EINVAL;
  ::close(d);
  return fait;
}

// ---------------------------------------------------------------------------------------------

uint32_t LireDrapeauxBaseFichier(const QString& AFichier) {
  QFile f(AFichier);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray zone = LireZoneEnregistrement(&f);
  TEnregistrementJournal journal;
  return !zone.isEmpty() && DecoderEnregistrementJournal(zone, journal) ? journal.Drapeaux : 0;
}

uint64_t GenerationImage(const QByteArray& AImage) { return DecoderGenerationEntete(AImage.constData(), AImage.size()); }

bool PoserGenerationImage(QByteArray& AImage, uint64_t AGeneration) {
  if (AImage.size() < TailleEntetes || uint8_t(AImage.at(4)) > LongueurNomMaxGeneration) return false;
  const QByteArray octets = EncoderEnregistrementGeneration(AGeneration);
  AImage.replace(PositionEnregistrementGeneration, octets.size(), octets);
  return true;
}

uint64_t LireGenerationFichier(const QString& AFichier) {
  QFile f(AFichier);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return GenerationImage(f.read(TailleEntetes));
}

void EffacerRemplissageEntete(QByteArray& AImage) {
  if (AImage.size() < TailleEntetes) return;
  // The application name: a length byte at 4, then its characters, then zeros up to offset 260.
  const qsizetype debut = 5 + uint8_t(AImage.at(4));
  constexpr qsizetype Fin = 260;
  if (debut < Fin) std::memset(AImage.data() + debut, 0, size_t(Fin - debut));
}

QString TexteDisquePlein(const QString& AFichier, int64_t ABesoin) {
  const QString dossier = QFileInfo(AFichier).absolutePath();
  struct statvfs systeme {};
  if (::statvfs(QFile::encodeName(dossier).constData(), &systeme) != 0) return QString();
  const int64_t libres = int64_t(systeme.f_bavail) * int64_t(systeme.f_frsize);
  if (DerniereErreurEcriture() != ENOSPC && libres >= ABesoin) return QString();
  return Format(LireChaine(SNetFichierDisquePlein_SSSS), dossier, FormatNombre(SNetFichierOctetsLibres_D, libres),
                QString::number(std::max(ABesoin, libres + 1)), QFileInfo(AFichier).fileName());
}

bool CopierFichier(const QString& ASource, const QString& ADestination, bool AEcraser) {
  const QFileInfo source(ASource), destination(ADestination);
  if (!source.isFile()) return false;
  if (destination.exists() && (!AEcraser || !destination.isFile())) return false;
  if (destination.exists() && source.canonicalFilePath() == destination.canonicalFilePath()) return false;

  QFile entree(ASource);
  if (!entree.open(QIODevice::ReadOnly)) return false;
  const QByteArray dossier = QFile::encodeName(destination.absolutePath());
  const QByteArray cible = QFile::encodeName(destination.absoluteFilePath());
  QByteArray temporaire;
  int descripteur = -1;
  for (int i = 0; i < 16 && descripteur < 0; ++i) {
    temporaire = dossier + "/." + QFile::encodeName(destination.fileName()) + "." +
                 QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".tmp";
    descripteur = OuvrirSansInterruption(temporaire.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (descripteur < 0 && errno != EEXIST) return false;
  }
  if (descripteur < 0) return false;

  bool reussi = true;
  bool renomme = false;
  {
    TFluxFichier copie(descripteur, QIODevice::ReadWrite, QString());
    QByteArray morceau(64 * 1024, Qt::Uninitialized);
    for (;;) {
      const qint64 lus = entree.read(morceau.data(), morceau.size());
      if (lus < 0) reussi = false;
      if (lus <= 0) break;
      if (copie.write(morceau.constData(), lus) != lus) {
        reussi = false;
        break;
      }
    }
    reussi = reussi && copie.Synchroniser();
  }
  if (reussi) {
    if (AEcraser) {
      reussi = renomme = AppelsSystemeFichier().Renommer(temporaire.constData(), cible.constData()) == 0;
    } else {
      // Without overwriting, the name is given only when nothing has it.
      reussi = ::link(temporaire.constData(), cible.constData()) == 0;
    }
  }
  if (!renomme) ::unlink(temporaire.constData());
  if (reussi) {
    const int d = OuvrirSansInterruption(dossier.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
      AppelsSystemeFichier().Synchroniser(d);
      ::close(d);
    }
  }
  return reussi;
}
