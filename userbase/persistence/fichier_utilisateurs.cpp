#include "fichier_utilisateurs.h"

#include "comparaison_textes.h"
#include "lecteurs_versions_utilisateurs.h"
#include "net_base.h"
#include "net_base_utilisateurs.h"

#include "flux_fichier.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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
  const QString nom = GetNomFichier();
  if (!ADestination && !nom.isEmpty() && QFileInfo(nom).isFile() && QFileInfo(nom).size() > 0) {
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
    GarderGeneration(nom);
  }
  TFichierNetBase::Ecrire(ADestination, AProgression, AErreur);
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
  std::reverse(noms.begin(), noms.end());
  for (QString& nom : noms) nom = info.absolutePath() + QLatin1Char('/') + nom;
  return noms;
}

void TNetFichierParametresUtilisateurs::GarderGeneration(const QString& ANomFichier) {
  // A base made from nothing and never changed since holds nothing to keep: a copy of it would
  // only push out the copies of a base that held something.
  if (LireDrapeauxBaseFichier(ANomFichier) & DrapeauBaseCreeeDeRien) return;
  // The former file becomes a generation of its own, under a dated name nothing has yet; an
  // existing copy is never replaced (a name taken by a copy of the same millisecond: the next one,
  // so that the names keep the order of the copies).
  const QDateTime maintenant = QDateTime::currentDateTimeUtc();
  bool garde = false;
  for (int i = 0; !garde && i < 100; ++i) {
    const QString nom =
        NomGeneration(ANomFichier, maintenant.addMSecs(i).toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    if (QFileInfo::exists(nom) || QFileInfo(nom).isSymLink()) continue;
    garde = CopierFichier(ANomFichier, nom, false);
    if (!garde && !QFileInfo::exists(nom)) break;
  }
  if (!garde) return;
  // The newest few are kept.
  bool supprime = false;
  const QStringList generations = Generations(ANomFichier);
  for (qsizetype i = GenerationsGardees; i < generations.size(); ++i) supprime = QFile::remove(generations[i]) || supprime;
  if (supprime) (void)SynchroniserDossierChemin(QFileInfo(ANomFichier).absolutePath());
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
