#include "fichier_utilisateurs.h"

#include "comparaison_textes.h"
#include "lecteurs_versions_utilisateurs.h"
#include "net_base.h"
#include "net_base_utilisateurs.h"

#include "appels_fichier.h"
#include "exceptions.h"
#include "flux_fichier.h"
#include "format.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QRandomGenerator>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const TClasseNetFormatterBaseUtilisateurs ClasseNetFormatterBaseUtilisateurs;

// --- The current formatter ----------------------------------------------------------------------

bool ProduitAccepteParBase(INetBaseFormatter* ABase, const QString& ANomProduit) {
  if (auto* base = dynamic_cast<TNetBaseUtilisateurs*>(ABase)) return base->EstProduitAccepte(ANomProduit);
  return ANomProduit.compare(QString::fromLatin1(NomProduitBaseUtilisateurs), Qt::CaseInsensitive) == 0;
}

void TNetFormatterBaseUtilisateurs::LireEnteteFichier(TRef<IErreur>& AErreur) {
  TNetDatabaseFormatter::LireEnteteFichier(AErreur);
  const TypeVersion version(EnteteNetFichier().VersionBase);
  if (!ProduitAccepteParBase(NetBase(), version.NomApplication))
    throw EExceptionLectureStream(CreerErreur(LireChaine(SFichierProfilsMauvaisProduit)));
  // A file written by a later version would lose what this version does not know when written back.
  if (auto* base = dynamic_cast<TNetBaseUtilisateurs*>(NetBase()))
    if (TypeVersion::Create(version, 3) > TypeVersion::Create(base->VersionPropre(), 3))
      throw EExceptionLectureStream(CreerErreur(LireChaine(SNetBaseLectureUlterieure)));
}

int32_t TNetFormatterBaseUtilisateurs::LireVersionFichier(TypeVersion& AVersion, uint8_t& AGenre) {
  const int32_t r = TNetDatabaseFormatter::LireVersionFichier(AVersion, AGenre);
  return r < 0 ? r : NumeroFormatFichierUtilisateurs;
}

// --- The list of formatter classes --------------------------------------------------------------

void TListeNetFormatterClassBaseUtilisateurs::Initialiser() {
  FClasseParDefaut = &ClasseNetFormatterBaseUtilisateurs;
  FClasses = {&ClasseNetFormatterBaseUtilisateurs, &ClasseNetFormatterBaseUtilisateursAncienne};
}

// --- The file object ----------------------------------------------------------------------------

TNetFichierParametresUtilisateurs::TNetFichierParametresUtilisateurs(INetBaseFichier* ANetBase)
    : TFichierNetBase(ANetBase, &ClasseTBinaryFormatter, QString::fromLatin1(ExtensionFichierUtilisateurs)) {}

QString TNetFichierParametresUtilisateurs::NomCopiePrecedente(const QString& ANomFichier) {
  return ANomFichier + QString::fromLatin1(ExtensionCopiePrecedente);
}

QString TNetFichierParametresUtilisateurs::NomCopieAncienneVersion(const QString& ANomFichier) {
  return ANomFichier + QString::fromLatin1(ExtensionCopieAncienneVersion);
}

QString TNetFichierParametresUtilisateurs::NomCopieAncienneVersionDatee(const QString& ANomFichier,
                                                                       const QString& ADate) {
  return ANomFichier + QStringLiteral(".ancien.") + ADate + QStringLiteral(".bak");
}

namespace {
// Whether bytes start with the kind of a current user-base file (its header is this version's).
bool EstImageCourante(const QByteArray& ADebut) {
  return ADebut.size() >= 2 && uint8_t(ADebut[0]) == (SignatureFichierUtilisateurs & 0xFF) &&
         uint8_t(ADebut[1]) == (SignatureFichierUtilisateurs >> 8);
}

// Whether the file on disk starts with the kind of a current user-base file.
bool EstFichierCourant(const QString& ANomFichier) {
  QFile f(ANomFichier);
  if (!f.open(QIODevice::ReadOnly)) return false;
  return EstImageCourante(f.read(2));
}
}  // namespace

void TNetFichierParametresUtilisateurs::Ecrire(IBinaryFormatter* ADestination, IProgression* AProgression,
                                               TRef<IErreur>& AErreur) {
  try {
    TFichierNetBase::Ecrire(ADestination, AProgression, AErreur);
  } catch (...) {
    FCopieDeLImage = false;
    throw;
  }
  if (!ADestination) FImageInstallee = true;
  FCopieDeLImage = false;
}

void TNetFichierParametresUtilisateurs::EcrireCommandes(const std::vector<TCommandeModification*>& ACommandes,
                                                        TRef<IErreur>& AErreur) {
  auto* base = dynamic_cast<TNetBaseUtilisateurs*>(GetNetBase());
  if (base) {
    // A base that could not put its file back takes no commit: the state of its file is unknown.
    if (!base->RaisonArretEcritures().isEmpty())
      throw EExceptionArretServeurNecessaire(TRef<IResultat>(CreerErreur(base->RaisonArretEcritures())));
    // Nothing of a base at its name: the file went (deleted, moved away, emptied) under the running
    // base. The tables hold exactly the committed base and these commands: written whole at the
    // name, they are committed with it. A name that holds anything else is left to the append,
    // which refuses it.
    if (base->NomSansFichier()) {
      if (base->EcrireFichierDisparu()) {
        AErreur = nullptr;
        return;
      }
      throw EExceptionArretServeurNecessaire(TRef<IResultat>(CreerErreur(base->RaisonArretEcritures())));
    }
    // Something else put at the name: the base it replaced is kept before the append refuses.
    base->GarderBaseRemplacee();
  }
  TFichierNetBase::EcrireCommandes(ACommandes, AErreur);
}

namespace {
void JournaliserGeneration(const QString& AInfos, const QString& ADetail);
bool FichierMemeBase(const QString& ANom, const QByteArray& AOctets);
}  // namespace

QString NomOperationMassive(TypeOperationMassive AOperation) {
  switch (AOperation) {
    case TypeOperationMassive::Import: return QStringLiteral("import");
    case TypeOperationMassive::Restauration: return QStringLiteral("restauration");
    case TypeOperationMassive::Suppression: return QStringLiteral("suppression");
  }
  return QString();
}

void TNetFichierParametresUtilisateurs::AvantInstallationImage(const QByteArray& AImage) {
  // Only once this process put a whole image of its base in place is the file with its journal
  // the base as memory holds it (the open may change the base without a command: logins brought
  // to their form, the interventions' adjustments): until then the former file itself is kept.
  const bool copieDeLImage = std::exchange(FCopieDeLImage, false) && FImageInstallee;
  const QString nom = GetNomFichier();
  if (nom.isEmpty() || !QFileInfo(nom).isFile() || QFileInfo(nom).size() == 0) return;
  // The copies are complete before they take their names; a failed copy leaves the former one.
  // Each file of an older version put in place keeps its original: the first under the plain
  // name, the later ones under a dated name (a copy never takes an existing name).
  if (!EstFichierCourant(nom)) {
    bool garde = CopierFichier(nom, NomCopieAncienneVersion(nom), false);
    const QString date = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    for (int i = 0; !garde && i < 100; ++i)
      garde = CopierFichier(nom, NomCopieAncienneVersionDatee(nom, i ? date + QStringLiteral("-%1").arg(i) : date),
                            false);
  }
  QString echec;
  // A base put back from an older state, its image newer than every copy: kept as it is, with its
  // generation, unless the newest copy holds that base already.
  if (std::exchange(FCopieBaseRemise, false)) {
    const QStringList existantes = Generations(nom);
    QString garde;
    if ((!existantes.isEmpty() && FichierMemeBase(existantes.first(), AImage)) ||
        GarderCopieImage(nom, AImage, &garde, &echec) || echec.isEmpty()) {
      FEchecGenerationDit = false;
      return;
    }
  } else if (GarderGeneration(nom, AImage, &echec, copieDeLImage, std::exchange(FGenerationCopieAncien, 0)) ||
             echec.isEmpty()) {
    FEchecGenerationDit = false;
    return;
  }
  // The rewrite goes on (it never damages the file), but the way back it would have kept is not
  // there: the administrator is told, once while the copies keep failing (a full disk fails every
  // compaction the same way).
  if (FEchecGenerationDit) return;
  FEchecGenerationDit = true;
  JournaliserGeneration(Format(LireChaine(SGenerationImpossible_S), nom), echec);
}

uint64_t TNetFichierParametresUtilisateurs::GenerationNouvelleImage(const QByteArray& AImage, bool AVersFichier) {
  FGenerationCopieAncien = 0;
  FCopieBaseRemise = false;
  if (!AVersFichier) return Generation();
  const QString nom = GetNomFichier();
  // A rewrite that changes nothing (the start and the stop of an unchanged base) keeps the
  // generation of the file it replaces: it holds the same base. Unless a kept copy is above it:
  // the file was then put at the name from an older state (a copy or a backup copied there while
  // the program was stopped, as an administrator undoes a change by hand). The base at the name is
  // the newest state whatever its number: it gets the next generation, and a copy of it is kept
  // with that generation (AvantInstallationImage), so that the state it replaced, whose copies are
  // above its former number, is never taken back before it.
  if (!nom.isEmpty() && QFileInfo(nom).size() == AImage.size()) {
    QFile f(nom);
    if (f.open(QIODevice::ReadOnly)) {
      const QByteArray ancien = f.readAll();
      if (f.error() == QFileDevice::NoError && MemeBase(ancien, AImage)) {
        const uint64_t copies = PlusHauteGenerationCopies(nom);
        if (Generation() != 0 && Generation() >= copies) return Generation();
        if (copies > Generation() && !(DrapeauxBase() & DrapeauBaseCreeeDeRien)) {
          FCopieBaseRemise = true;
          return ProchaineGeneration(nom, Generation());
        }
      }
    }
  }
  // The copy of the former file (when one is kept) comes first, then the new image.
  FGenerationCopieAncien = ProchaineGeneration(nom, Generation());
  return FGenerationCopieAncien + 1;
}

QString TNetFichierParametresUtilisateurs::NomGeneration(const QString& ANomFichier, const QString& ADate,
                                                         const QString& AOperation) {
  return ANomFichier + QString::fromLatin1(DebutNomGeneration) + ADate +
         (AOperation.isEmpty() ? QString() : QString::fromLatin1(DebutNomOperation) + AOperation) +
         QString::fromLatin1(ExtensionCopiePrecedente);
}

bool TNetFichierParametresUtilisateurs::EstCopiePropre(const QString& AChemin) {
  struct stat etat {};
  if (::lstat(QFile::encodeName(AChemin).constData(), &etat) != 0) return false;
  return S_ISREG(etat.st_mode) && etat.st_uid == ::geteuid() && (etat.st_mode & 077) == 0;
}

QStringList TNetFichierParametresUtilisateurs::Generations(const QString& ANomFichier, const QDateTime& AMaintenant) {
  const QFileInfo info(ANomFichier);
  const QString debut = info.fileName() + QString::fromLatin1(DebutNomGeneration);
  const QStringList noms = QDir(info.absolutePath())
                               .entryList({debut + QLatin1Char('*') + QString::fromLatin1(ExtensionCopiePrecedente)},
                                          QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
  // A name without a copy's date is not a copy (an administrator's own, another account's): it
  // would hide the dates the rule of the kept copies reads. Nor is a file of another account, or
  // one that others may change: it may have been put there to be taken back.
  QStringList resultat;
  for (const QString& nom : noms) {
    const QString chemin = info.absolutePath() + QLatin1Char('/') + nom;
    if (!DateGeneration(nom).isValid() || !EstCopiePropre(chemin)) continue;
    resultat.append(chemin);
  }
  TrierCopiesRecentesDAbord(resultat, AMaintenant);
  return resultat;
}

uint64_t TNetFichierParametresUtilisateurs::GenerationFichier(const QString& AChemin) {
  return LireGenerationFichier(AChemin);
}

void TNetFichierParametresUtilisateurs::TrierCopiesRecentesDAbord(QStringList& ACopies, const QDateTime& AMaintenant) {
  struct TCopie {
    QString Chemin;
    uint64_t Generation;
    int64_t Taille;
    QDateTime Date;
    bool EnAvance;
  };
  std::vector<TCopie> copies;
  copies.reserve(size_t(ACopies.size()));
  for (const QString& chemin : ACopies) {
    const QFileInfo info(chemin);
    QDateTime date = DateGeneration(chemin);
    if (!date.isValid()) date = info.lastModified().toUTC();
    copies.push_back({chemin, GenerationFichier(chemin), info.size(), date, AMaintenant.isValid() && date > AMaintenant});
  }
  // The generation the program counted decides. Copies without one (made by an earlier version)
  // are older than all that have one; among them the date, where a date ahead of the clock was
  // given while the clock was ahead: such a copy is older than every copy dated before the clock.
  std::stable_sort(copies.begin(), copies.end(), [](const TCopie& a, const TCopie& b) {
    if ((a.Generation != 0) != (b.Generation != 0)) return a.Generation != 0;
    if (a.Generation != 0) {
      if (a.Generation != b.Generation) return a.Generation > b.Generation;
      // The same image with more of its journal holds more.
      if (a.Taille != b.Taille) return a.Taille > b.Taille;
      return a.Chemin > b.Chemin;
    }
    if (a.EnAvance != b.EnAvance) return b.EnAvance;
    return a.Date != b.Date ? a.Date > b.Date : a.Chemin > b.Chemin;
  });
  ACopies.clear();
  for (const TCopie& c : copies) ACopies.append(c.Chemin);
}

uint64_t TNetFichierParametresUtilisateurs::PlusHauteGenerationCopies(const QString& ANomFichier) {
  uint64_t plus = 0;
  if (ANomFichier.isEmpty()) return plus;
  const QFileInfo info(ANomFichier);
  const QString debut = info.fileName() + QLatin1Char('.');
  for (const QString& nom : QDir(info.absolutePath())
                                .entryList({debut + QLatin1Char('*') + QString::fromLatin1(ExtensionCopiePrecedente)},
                                           QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
    const QString chemin = info.absolutePath() + QLatin1Char('/') + nom;
    if (EstCopiePropre(chemin)) plus = std::max(plus, GenerationFichier(chemin));
  }
  return plus;
}

uint64_t TNetFichierParametresUtilisateurs::ProchaineGeneration(const QString& ANomFichier, uint64_t AActuelle) {
  const uint64_t plus = std::max(AActuelle, PlusHauteGenerationCopies(ANomFichier));
  // A number this large was never counted: it stays where it is rather than starting again at 0.
  constexpr uint64_t Plafond = UINT64_MAX - 2;
  return plus >= Plafond ? Plafond : plus + 1;
}

bool TNetFichierParametresUtilisateurs::MemeBase(const QByteArray& AImage1, const QByteArray& AImage2) {
  if (AImage1.size() != AImage2.size()) return false;
  QByteArray a = AImage1, b = AImage2;
  EffacerRemplissageEntete(a);
  EffacerRemplissageEntete(b);
  return a == b;
}

namespace {
// The date and the operation of a generation's name ("<date>" or "<date>.avant-<operation>").
bool DecouperNomGeneration(const QString& AGeneration, QDateTime& ADate, QString& AOperation) {
  ADate = QDateTime();
  AOperation.clear();
  const QString nom = QFileInfo(AGeneration).fileName();
  const qsizetype debut = nom.lastIndexOf(QString::fromLatin1(DebutNomGeneration));
  if (debut < 0 || !nom.endsWith(QString::fromLatin1(ExtensionCopiePrecedente))) return false;
  const qsizetype position = debut + qsizetype(std::strlen(DebutNomGeneration));
  QString date = nom.mid(position, nom.size() - position - qsizetype(std::strlen(ExtensionCopiePrecedente)));
  const qsizetype operation = date.indexOf(QString::fromLatin1(DebutNomOperation));
  if (operation >= 0) {
    AOperation = date.mid(operation + qsizetype(std::strlen(DebutNomOperation)));
    date.truncate(operation);
    if (AOperation != NomOperationMassive(TypeOperationMassive::Import) &&
        AOperation != NomOperationMassive(TypeOperationMassive::Restauration) &&
        AOperation != NomOperationMassive(TypeOperationMassive::Suppression))
      return false;
  }
  QDateTime d = QDateTime::fromString(date, QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  if (!d.isValid()) return false;
  d.setTimeZone(QTimeZone::utc());
  ADate = d;
  return true;
}
}  // namespace

QDateTime TNetFichierParametresUtilisateurs::DateGeneration(const QString& AGeneration) {
  QDateTime date;
  QString operation;
  return DecouperNomGeneration(AGeneration, date, operation) ? date : QDateTime();
}

bool TNetFichierParametresUtilisateurs::EstCopieAvantOperation(const QString& AGeneration) {
  QDateTime date;
  QString operation;
  return DecouperNomGeneration(AGeneration, date, operation) && !operation.isEmpty();
}

QStringList TNetFichierParametresUtilisateurs::GenerationsEnTrop(const QStringList& AGenerations,
                                                                 const QString& AGardee,
                                                                 const QDateTime& AMaintenant) {
  const qsizetype n = AGenerations.size();
  std::vector<bool> gardee(size_t(n), false);
  // The newest few.
  for (qsizetype i = 0; i < std::min<qsizetype>(n, GenerationsGardees); ++i) gardee[size_t(i)] = true;
  // The copy just made, and the newest copy of the base before an operation of many users.
  bool operationVue = false;
  for (qsizetype i = 0; i < n; ++i) {
    if (!AGardee.isEmpty() && AGenerations[i] == AGardee) gardee[size_t(i)] = true;
    if (!operationVue && EstCopieAvantOperation(AGenerations[i])) {
      gardee[size_t(i)] = true;
      operationVue = true;
    }
  }
  // A date ahead of the clock, or later than that of a newer copy (the clock set back since),
  // says nothing of when the copy was made.
  std::vector<QDateTime> dates;
  QDateTime plafond = AMaintenant;
  for (const QString& g : AGenerations) {
    const QDateTime d = DateGeneration(g);
    const bool fiable = d.isValid() && (!plafond.isValid() || d <= plafond);
    dates.push_back(fiable ? d : QDateTime());
    if (fiable) plafond = d;
  }
  if (n > 0 && dates[0].isValid()) {
    // The newest burst: the copies made less than EcartRafaleGenerationsMs after the one before
    // them, back from the newest (the compactions of an import, of a restore, of a stop and a
    // start in a row). Its first copy holds the state before the burst's own changes went in, and
    // the copy before it the base as it was before the burst began.
    qsizetype premiere = 0;
    while (premiere + 1 < n && dates[size_t(premiere + 1)].isValid() &&
           dates[size_t(premiere + 1)].msecsTo(dates[size_t(premiere)]) < EcartRafaleGenerationsMs)
      ++premiere;
    gardee[size_t(premiere)] = true;
    if (premiere + 1 < n) gardee[size_t(premiere + 1)] = true;
    // The newest copy made a day or more before the newest: the base before its last day of changes.
    for (qsizetype i = 1; i < n; ++i)
      if (dates[size_t(i)].isValid() && dates[size_t(i)].msecsTo(dates[0]) >= EcartJourGenerationsMs) {
        gardee[size_t(i)] = true;
        break;
      }
  }
  QStringList enTrop;
  for (qsizetype i = 0; i < n; ++i)
    if (!gardee[size_t(i)]) enTrop.append(AGenerations[i]);
  return enTrop;
}

namespace {
// The whole content of a file; nothing when it cannot be read.
std::optional<QByteArray> ContenuFichier(const QString& ANom) {
  QFile f(ANom);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray octets = f.readAll();
  if (f.error() != QFileDevice::NoError) return std::nullopt;
  return octets;
}

// Whether the file ANom holds the same base as AOctets (its size first: most differ there).
bool FichierMemeBase(const QString& ANom, const QByteArray& AOctets) {
  if (QFileInfo(ANom).size() != AOctets.size()) return false;
  const std::optional<QByteArray> contenu = ContenuFichier(ANom);
  return contenu && TNetFichierParametresUtilisateurs::MemeBase(*contenu, AOctets);
}

void JournaliserGeneration(const QString& AInfos, const QString& ADetail) {
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) {
    journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteErreur), AInfos, ADetail, 0);
    return;
  }
  qWarning("%s %s", qUtf8Printable(AInfos), qUtf8Printable(ADetail));
}

int OuvrirSansInterruptionCopie(const char* AChemin, int ADrapeaux, mode_t AMode) {
  int r;
  do r = ::open(AChemin, ADrapeaux, AMode);
  while (r < 0 && errno == EINTR);
  return r;
}

// AOctets written as a new file ANom, owner only: whole and synced under a hidden temporary name
// of the folder (".<name>.<hex>.tmp", as every copy's), then given the name only when nothing has
// it, the folder synced. False with errno when it could not be (EEXIST: the name is taken).
bool EcrireFichierNeuf(const QString& ANom, const QByteArray& AOctets) {
  const QFileInfo cible(ANom);
  const QByteArray dossier = QFile::encodeName(cible.absolutePath());
  const QByteArray nom = QFile::encodeName(cible.absoluteFilePath());
  QByteArray temporaire;
  int d = -1;
  for (int i = 0; i < 16 && d < 0; ++i) {
    temporaire = dossier + "/." + QFile::encodeName(cible.fileName()) + "." +
                 QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".tmp";
    d = OuvrirSansInterruptionCopie(temporaire.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (d < 0 && errno != EEXIST) return false;
  }
  if (d < 0) return false;
  const auto abandonner = [&](int AErreur) {
    NoterErreurEcriture(AErreur);
    ::close(d);
    ::unlink(temporaire.constData());
    errno = AErreur;
    return false;
  };
  for (qsizetype ecrits = 0; ecrits < AOctets.size();) {
    const ssize_t r = AppelsSystemeFichier().Ecrire(d, AOctets.constData() + ecrits,
                                                    size_t(AOctets.size() - ecrits), off_t(ecrits));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return abandonner(r == 0 ? ENOSPC : errno);
    ecrits += r;
  }
  int r;
  do r = AppelsSystemeFichier().Synchroniser(d);
  while (r != 0 && errno == EINTR);
  if (r != 0) return abandonner(errno);
  ::close(d);
  // Without overwriting: the name is given only when nothing has it.
  const bool lie = ::link(temporaire.constData(), nom.constData()) == 0;
  const int erreur = errno;
  ::unlink(temporaire.constData());
  if (!lie) {
    errno = erreur;
    return false;
  }
  if (!SynchroniserDossierChemin(cible.absolutePath())) {
    // A name that may not outlive a power cut is no copy: it goes, so that the caller, seeing the
    // name free, does not write the whole base again under the next one.
    const int erreurDossier = errno;
    ::unlink(nom.constData());
    NoterErreurEcriture(erreurDossier);
    errno = erreurDossier;
    return false;
  }
  return true;
}

// A new generation of ANomFichier under a dated name nothing has yet (a name taken by a copy of the
// same millisecond: the next one, so that the names keep the order of the copies), written by
// AEcrire; its name, or empty with the system's reason in AErreur.
QString NouvelleGeneration(const QString& ANomFichier, const QString& AOperation,
                           const std::function<bool(const QString&)>& AEcrire, int& AErreur) {
  const QDateTime maintenant = QDateTime::currentDateTimeUtc();
  AErreur = 0;
  for (int i = 0; i < 100; ++i) {
    const QString nom = TNetFichierParametresUtilisateurs::NomGeneration(
        ANomFichier, maintenant.addMSecs(i).toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")), AOperation);
    if (QFileInfo::exists(nom) || QFileInfo(nom).isSymLink()) continue;
    OublierErreurEcriture();
    errno = 0;
    const bool garde = AEcrire(nom);
    AErreur = DerniereErreurEcriture() ? DerniereErreurEcriture() : errno;
    if (garde) return nom;
    if (!QFileInfo::exists(nom) && !QFileInfo(nom).isSymLink()) break;
  }
  return QString();
}

// Lets go of the generations of ANomFichier that the rule does not keep (never AGardee).
void ElaguerGenerations(const QString& ANomFichier, const QString& AGardee) {
  bool supprime = false;
  for (const QString& enTrop : TNetFichierParametresUtilisateurs::GenerationsEnTrop(
           TNetFichierParametresUtilisateurs::Generations(ANomFichier), AGardee))
    supprime = QFile::remove(enTrop) || supprime;
  if (supprime) (void)SynchroniserDossierChemin(QFileInfo(ANomFichier).absolutePath());
}

QString TexteErreurCopie(int AErreur) {
  return AErreur ? QString::fromLocal8Bit(std::strerror(AErreur)) : LireChaine(SFichierIllisible);
}
}  // namespace

bool TNetFichierParametresUtilisateurs::GarderGeneration(const QString& ANomFichier, const QByteArray& AImage,
                                                         QString* AEchec, bool ACopieImage, uint64_t AGenerationCopie) {
  if (AEchec) AEchec->clear();
  // A base made from nothing and never changed since holds nothing to keep: a copy of it would
  // only push out the copies of a base that held something.
  if (LireDrapeauxBaseFichier(ANomFichier) & DrapeauBaseCreeeDeRien) return false;
  const std::optional<QByteArray> ancien = ContenuFichier(ANomFichier);
  if (!ancien) {
    if (AEchec) *AEchec = LireChaine(SFichierIllisible);
    return false;
  }
  // A copy is kept only of a state that no kept copy holds yet: a rewrite that changes nothing (the
  // quiet starts and stops of an unchanged base), or a state already copied, keeps none.
  if (MemeBase(*ancien, AImage)) return false;
  const QStringList existantes = Generations(ANomFichier);
  if (!existantes.isEmpty() && (FichierMemeBase(existantes.first(), *ancien) ||
                                (ACopieImage && FichierMemeBase(existantes.first(), AImage))))
    return false;
  // The former file becomes a generation of its own, under a dated name nothing has yet; an
  // existing copy is never replaced. A compaction's image is the same base without its journal,
  // which may have grown far beyond it (an import's commands): that image is what is kept, with
  // its generation. The former file itself is kept with the generation after every copy's (its
  // base is newer than theirs, older than the image that replaces it), unless its header is an
  // earlier version's: such a copy is older than every copy with a generation.
  QByteArray copie = ACopieImage ? AImage : *ancien;
  if (!ACopieImage && EstImageCourante(copie))
    (void)PoserGenerationImage(
        copie, AGenerationCopie ? AGenerationCopie : ProchaineGeneration(ANomFichier, GenerationImage(*ancien)));
  const bool telle = !ACopieImage && copie == *ancien;
  int erreur = 0;
  const QString nom = NouvelleGeneration(
      ANomFichier, QString(),
      [&](const QString& ANom) { return telle ? CopierFichier(ANomFichier, ANom, false) : EcrireFichierNeuf(ANom, copie); },
      erreur);
  if (nom.isEmpty()) {
    if (AEchec) *AEchec = TexteErreurCopie(erreur);
    return false;
  }
  ElaguerGenerations(ANomFichier, nom);
  return true;
}

bool TNetFichierParametresUtilisateurs::GarderCopieOperation(const QString& ANomFichier, const QByteArray& AImage,
                                                             TypeOperationMassive AOperation, QString* ANom,
                                                             QString* AEchec, uint64_t* AGeneration) {
  if (ANom) ANom->clear();
  if (AEchec) AEchec->clear();
  if (AGeneration) *AGeneration = 0;
  // The base as it stands is newer than every copy kept so far.
  QByteArray image = AImage;
  const uint64_t generation = ProchaineGeneration(ANomFichier, GenerationImage(AImage));
  const bool numerotee = EstImageCourante(image) && PoserGenerationImage(image, generation);
  int erreur = 0;
  const QString nom = NouvelleGeneration(
      ANomFichier, NomOperationMassive(AOperation),
      [&image](const QString& ANomCopie) { return EcrireFichierNeuf(ANomCopie, image); }, erreur);
  if (nom.isEmpty()) {
    if (AEchec) *AEchec = TexteErreurCopie(erreur);
    return false;
  }
  if (ANom) *ANom = nom;
  if (AGeneration && numerotee) *AGeneration = generation;
  ElaguerGenerations(ANomFichier, nom);
  return true;
}

bool TNetFichierParametresUtilisateurs::GarderCopieImage(const QString& ANomFichier, const QByteArray& AImage,
                                                         QString* ANom, QString* AEchec) {
  if (ANom) ANom->clear();
  if (AEchec) AEchec->clear();
  int erreur = 0;
  const QString nom = NouvelleGeneration(
      ANomFichier, QString(), [&AImage](const QString& ANomCopie) { return EcrireFichierNeuf(ANomCopie, AImage); },
      erreur);
  if (nom.isEmpty()) {
    if (AEchec) *AEchec = TexteErreurCopie(erreur);
    return false;
  }
  if (ANom) *ANom = nom;
  ElaguerGenerations(ANomFichier, nom);
  return true;
}

// --- The mark of a base written ------------------------------------------------------------------

QString TNetFichierParametresUtilisateurs::NomMarqueBase(const QString& ANomFichier) {
  return ANomFichier + QString::fromLatin1(ExtensionMarqueBase);
}

namespace {
// Whether the mark of a base written stands as the program wrote it: a regular file of the
// program's user that nobody else may change, not a link.
bool MarquePropre(const QString& ANomMarque) {
  struct stat etat {};
  return ::lstat(QFile::encodeName(ANomMarque).constData(), &etat) == 0 && S_ISREG(etat.st_mode) &&
         etat.st_uid == ::geteuid() && (etat.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
}  // namespace

bool TNetFichierParametresUtilisateurs::MarqueBasePresente(const QString& ANomFichier) {
  if (ANomFichier.isEmpty()) return false;
  // Whatever stands at the mark's name counts: a mark only ever stops a start, and one that is
  // not as the program wrote it (a backup put back as another account, with other rights, or a
  // link) still says a base was there. Ignored, it would let a default base be made whose super
  // user has no password.
  struct stat etat {};
  return ::lstat(QFile::encodeName(NomMarqueBase(ANomFichier)).constData(), &etat) == 0;
}

bool TNetFichierParametresUtilisateurs::EcrireMarqueBase(const QString& ANomFichier, QString* AEchec) {
  if (AEchec) AEchec->clear();
  if (ANomFichier.isEmpty()) return true;
  const QString nom = NomMarqueBase(ANomFichier);
  if (MarquePropre(nom)) return true;
  struct stat etat {};
  if (::lstat(QFile::encodeName(nom).constData(), &etat) == 0) {
    if (AEchec) *AEchec = Format(LireChaine(SMarqueBasePrise_S), nom);
    return false;
  }
  const QByteArray texte = LireChaine(SMarqueBaseTexte).toUtf8() + '\n';
  if (EcrireFichierNeuf(nom, texte) || MarquePropre(nom)) return true;
  if (AEchec) *AEchec = TexteErreurCopie(errno);
  return false;
}

// --- The customisation --------------------------------------------------------------------------

TInstanciateurBaseUTI::TInstanciateurBaseUTI(bool APublierServices, bool AOptionSousClasse)
    : TCustomInstanciateurBase(APublierServices), FOptionSousClasse(AOptionSousClasse) {}

TFichierNetBase* TInstanciateurBaseUTI::CreerFichierNetBase(INetBaseFichier* ANetBase) {
  return Creer<TNetFichierParametresUtilisateurs>(ANetBase);
}

TRef<IListeNetFormatterClass> TInstanciateurBaseUTI::CreerListeNetFormatterClass() {
  return TRef<IListeNetFormatterClass>(Creer<TListeNetFormatterClassBaseUtilisateurs>());
}
