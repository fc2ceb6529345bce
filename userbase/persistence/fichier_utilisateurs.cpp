#include "fichier_utilisateurs.h"

#include "comparaison_textes.h"
#include "lecteurs_versions_utilisateurs.h"
#include "net_base.h"
#include "net_base_utilisateurs.h"

#include "flux_fichier.h"
#include "format.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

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
// Whether the file on disk starts with the kind of a current user-base file.
bool EstFichierCourant(const QString& ANomFichier) {
  QFile f(ANomFichier);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray debut = f.read(2);
  return debut.size() == 2 && uint8_t(debut[0]) == (SignatureFichierUtilisateurs & 0xFF) &&
         uint8_t(debut[1]) == (SignatureFichierUtilisateurs >> 8);
}
}  // namespace

void TNetFichierParametresUtilisateurs::Ecrire(IBinaryFormatter* ADestination, IProgression* AProgression,
                                               TRef<IErreur>& AErreur) {
  TFichierNetBase::Ecrire(ADestination, AProgression, AErreur);
}

namespace {
void JournaliserGeneration(const QString& AInfos, const QString& ADetail);
}  // namespace

void TNetFichierParametresUtilisateurs::AvantInstallationImage(const QByteArray& AImage) {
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
  if (GarderGeneration(nom, AImage, &echec) || echec.isEmpty()) {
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

QString TNetFichierParametresUtilisateurs::NomGeneration(const QString& ANomFichier, const QString& ADate) {
  return ANomFichier + QString::fromLatin1(DebutNomGeneration) + ADate + QString::fromLatin1(ExtensionCopiePrecedente);
}

QStringList TNetFichierParametresUtilisateurs::Generations(const QString& ANomFichier) {
  const QFileInfo info(ANomFichier);
  const QString debut = info.fileName() + QString::fromLatin1(DebutNomGeneration);
  QStringList noms = QDir(info.absolutePath())
                         .entryList({debut + QLatin1Char('*') + QString::fromLatin1(ExtensionCopiePrecedente)},
                                    QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
  // A name without a copy's date is not a copy (an administrator's own, another account's): it
  // would sort as the newest and hide the dates the rule of the kept copies reads.
  noms.removeIf([](const QString& ANom) { return !DateGeneration(ANom).isValid(); });
  std::reverse(noms.begin(), noms.end());
  for (QString& nom : noms) nom = info.absolutePath() + QLatin1Char('/') + nom;
  return noms;
}

QDateTime TNetFichierParametresUtilisateurs::DateGeneration(const QString& AGeneration) {
  const QString nom = QFileInfo(AGeneration).fileName();
  const qsizetype debut = nom.lastIndexOf(QString::fromLatin1(DebutNomGeneration));
  if (debut < 0 || !nom.endsWith(QString::fromLatin1(ExtensionCopiePrecedente))) return QDateTime();
  const qsizetype position = debut + qsizetype(std::strlen(DebutNomGeneration));
  const QString date = nom.mid(position, nom.size() - position - qsizetype(std::strlen(ExtensionCopiePrecedente)));
  QDateTime d = QDateTime::fromString(date, QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  d.setTimeZone(QTimeZone::utc());
  return d;
}

QStringList TNetFichierParametresUtilisateurs::GenerationsEnTrop(const QStringList& AGenerations) {
  const qsizetype n = AGenerations.size();
  std::vector<bool> gardee(size_t(n), false);
  // The newest few.
  for (qsizetype i = 0; i < std::min<qsizetype>(n, GenerationsGardees); ++i) gardee[size_t(i)] = true;
  std::vector<QDateTime> dates;
  for (const QString& g : AGenerations) dates.push_back(DateGeneration(g));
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

// Whether the file ANom holds exactly AOctets (its size first: most differ there).
bool FichierEgal(const QString& ANom, const QByteArray& AOctets) {
  if (QFileInfo(ANom).size() != AOctets.size()) return false;
  const std::optional<QByteArray> contenu = ContenuFichier(ANom);
  return contenu && *contenu == AOctets;
}

void JournaliserGeneration(const QString& AInfos, const QString& ADetail) {
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) {
    journaux->AjouterEvenement(LireChaine(IdBase), LireChaine(PrioriteErreur), AInfos, ADetail, 0);
    return;
  }
  qWarning("%s %s", qUtf8Printable(AInfos), qUtf8Printable(ADetail));
}
}  // namespace

bool TNetFichierParametresUtilisateurs::GarderGeneration(const QString& ANomFichier, const QByteArray& AImage,
                                                         QString* AEchec) {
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
  if (*ancien == AImage) return false;
  const QStringList existantes = Generations(ANomFichier);
  if (!existantes.isEmpty() && FichierEgal(existantes.first(), *ancien)) return false;
  // The former file becomes a generation of its own, under a dated name nothing has yet; an
  // existing copy is never replaced (a name taken by a copy of the same millisecond: the next one,
  // so that the names keep the order of the copies).
  const QDateTime maintenant = QDateTime::currentDateTimeUtc();
  bool garde = false;
  int erreur = 0;
  for (int i = 0; !garde && i < 100; ++i) {
    const QString nom =
        NomGeneration(ANomFichier, maintenant.addMSecs(i).toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    if (QFileInfo::exists(nom) || QFileInfo(nom).isSymLink()) continue;
    OublierErreurEcriture();
    errno = 0;
    garde = CopierFichier(ANomFichier, nom, false);
    erreur = DerniereErreurEcriture() ? DerniereErreurEcriture() : errno;
    if (!garde && !QFileInfo::exists(nom)) break;
  }
  if (!garde) {
    if (AEchec) *AEchec = erreur ? QString::fromLocal8Bit(std::strerror(erreur)) : LireChaine(SFichierIllisible);
    return false;
  }
  bool supprime = false;
  for (const QString& enTrop : GenerationsEnTrop(Generations(ANomFichier))) supprime = QFile::remove(enTrop) || supprime;
  if (supprime) (void)SynchroniserDossierChemin(QFileInfo(ANomFichier).absolutePath());
  return true;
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
