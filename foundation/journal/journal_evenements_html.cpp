#include "journal_evenements_html.h"

#include "association.h"
#include "chemins.h"
#include "dossiers.h"
#include "fichiers.h"
#include "format.h"
#include "journal_evenements_systeme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 TailleBlocCopie = 64 * 1024;
const QString IdentInterne = QStringLiteral("Interne");

void OuvertureParDefaut(const QString& AChemin) {
  // The desktop's viewer; a program without a display has nobody to show the page to.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return;
  QProcess::startDetached(QStringLiteral("xdg-open"), {AChemin});
}

TypeOuvertureVisionneuse& OuvertureVisionneuse() {
  static TypeOuvertureVisionneuse ouverture = &OuvertureParDefaut;
  return ouverture;
}

QString TexteErreurSysteme(int ACode) { return QString::fromLocal8Bit(std::strerror(ACode)); }

}  // namespace

void DefinirOuvertureVisionneuse(TypeOuvertureVisionneuse AOuverture) {
  OuvertureVisionneuse() = AOuverture ? std::move(AOuverture) : TypeOuvertureVisionneuse(&OuvertureParDefaut);
}

QString EchapperChaineScript(const QString& ATexte) {
  QString r;
  r.reserve(ATexte.size() + ATexte.size() / 8 + 8);
  const qsizetype n = ATexte.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = ATexte.at(i).unicode();
    switch (c) {
      case u'\\': r += QLatin1String("\\\\"); break;
      case u'"': r += QLatin1String("\\\""); break;
      case u'\'': r += QLatin1String("\\'"); break;
      case u'\r':
        // CR LF is one line break, as a lone LF; a lone CR keeps its own escape.
        if (i + 1 < n && ATexte.at(i + 1) == QLatin1Char('\n')) {
          r += QLatin1String("\\n");
          ++i;
        } else {
          r += QLatin1String("\\r");
        }
        break;
      case u'\n': r += QLatin1String("\\n"); break;
      default:
        if (c < 0x20 || c == 0x7F || c == u'<' || c == u'>' || c == 0x2028 || c == 0x2029)
          r += QLatin1String("\\u") + QString::number(int(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        else
          r += QChar(c);
    }
  }
  return r;
}

QString DateJournal(const QDateTime& AMoment) { return AMoment.toString(QStringLiteral("dd/MM/yyyy")); }

QString HeureJournal(const QDateTime& AMoment) {
  return AMoment.toString(QStringLiteral("hh:mm:ss:")) + QString::number(AMoment.time().msec());
}

QString HorodatageSauvegarde(const QDateTime& AMoment) {
  return AMoment.toString(QStringLiteral("dd_MM_yy__hh_mm_ss_zzz"));
}

// --- TJournalEvenementsHTML ---

TJournalEvenementsHTML::TJournalEvenementsHTML(const QString& ADossier, const QString& ASousDossier,
                                               const QString& ANomFichier)
    : TObjetInterfacable(true),
      FNomFichier(ANomFichier),
      FCategories(Creer<TAssociationStringObject>(true, false)) {
  FDossierJournal = TPath::Make(ADossier, ASousDossier, true);
  while (FDossierJournal.size() > 1 && FDossierJournal.endsWith(QLatin1Char('/'))) FDossierJournal.chop(1);
  const QString interne = LireChaine(JournalEvenements_RS_Interne);
  DeclarerCategorie(IdentInterne, interne, interne, true, 1, 1);
}

TJournalEvenementsHTML::~TJournalEvenementsHTML() {
  FFichier.reset();
  FCategories->Liberer();
  if (!FDossierVisionneuse.isEmpty()) {
    if (!FCheminVisionneuse.isEmpty()) ::unlink(QFile::encodeName(FCheminVisionneuse).constData());
    ::rmdir(QFile::encodeName(FDossierVisionneuse).constData());
  }
}

QString TJournalEvenementsHTML::GetNomFichier() { return TPath::Make(FDossierJournal, FNomFichier + FExtension); }

QIODevice* TJournalEvenementsHTML::GetFlux() { return FFichier.get(); }

const TCategorie* TJournalEvenementsHTML::Categorie(const QString& AIdent) const {
  return dynamic_cast<const TCategorie*>(FCategories->GetValeur(AIdent));
}

void TJournalEvenementsHTML::DeclarerCategorie(const QString& AIdent, const QString& ANom,
                                               const QString& ADescription, bool AObligatoire,
                                               uint32_t ANiveauActivationMax, uint32_t ANiveauActivation) {
  auto* categorie = new TCategorie;
  categorie->FIdent = AIdent;
  categorie->FNom = ANom;
  categorie->FDescription = ADescription;
  categorie->FObligatoire = AObligatoire;
  categorie->FNiveauActivationMax = ANiveauActivationMax;
  categorie->FNiveauActivation = ANiveauActivation;
  FCategories->SetValeur(AIdent, categorie);
}

void TJournalEvenementsHTML::SetNiveauActivation(const QString& AIdent, uint32_t ANiveau) {
  if (auto* categorie = dynamic_cast<TCategorie*>(FCategories->GetValeur(AIdent)))
    categorie->FNiveauActivation = ANiveau;
}

bool TJournalEvenementsHTML::OuvrirFichier() {
  const QString chemin = GetNomFichier();
  // A log moved or deleted behind the journal's back is started again rather than written into
  // a file nobody can reach any more.
  if (FFichier && !QFileInfo::exists(chemin)) FFichier.reset();
  if (!FFichier) {
    if (!QFileInfo(FDossierJournal).isDir()) {
      if (!TDirectory::CreateDirectory(FDossierJournal)) {
        NoterEchec(Format(LireChaine(SFCreateErrorEx), FDossierJournal, TexteErreurSysteme(errno)));
        return false;
      }
      QFile::setPermissions(FDossierJournal, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    auto fichier = std::make_unique<QFile>(chemin);
    if (!fichier->open(QIODevice::ReadWrite | QIODevice::Unbuffered,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
      NoterEchec(Format(LireChaine(SFOpenErrorEx), chemin, fichier->errorString()));
      return false;
    }
    FFichier = std::move(fichier);
  }
  if (FFichier->size() == 0) return AjouterTexte(EnteteJournalHTML());
  return true;
}

bool TJournalEvenementsHTML::AjouterTexte(const QString& ATexte) {
  const QByteArray octets = (ATexte + QLatin1String("\r\n")).toUtf8();
  const qint64 avant = FFichier->size();
  if (FFichier->seek(avant) && FFichier->write(octets) == octets.size()) return true;
  const QString erreur = FFichier->errorString();
  // No partial line stays behind: it would swallow the lines written after it.
  FFichier->unsetError();
  FFichier->resize(avant);
  FFichier->unsetError();
  NoterEchec(LireChaine(SWriteError) + QStringLiteral(" \"") + GetNomFichier() + QStringLiteral("\" : ") + erreur);
  return false;
}

QString TJournalEvenementsHTML::LigneEvenement(const QString& AProcessus, const QString& ANomCategorie,
                                               const QString& APriorite, const QString& AInfos,
                                               const QString& ADetail, const QDateTime& AMoment) const {
  const QString separateur = QStringLiteral("\", \"");
  QString ligne = QStringLiteral("<SCRIPT>AjouterEvenement (\"");
  ligne += EchapperChaineScript(AProcessus) + separateur + EchapperChaineScript(ANomCategorie) + separateur +
           EchapperChaineScript(APriorite) + separateur + EchapperChaineScript(AInfos) + separateur +
           EchapperChaineScript(ADetail) + separateur + EchapperChaineScript(DateJournal(AMoment)) + separateur +
           EchapperChaineScript(HeureJournal(AMoment));
  ligne += QStringLiteral("\");</SCRIPT>");
  return ligne;
}

void TJournalEvenementsHTML::AjouterEvenement(const QString& ACategorie, const QString& APriorite,
                                              const QString& AInfos, const QString& ADetail, uint32_t ANiveau) {
  try {
    const TCategorie* categorie = Categorie(ACategorie);
    if (!categorie || ANiveau > categorie->FNiveauActivation) return;
    const QString nomCategorie = categorie->FNom;
    bool ecrit = false;
    bool rotationReussie = true;
    if (OuvrirFichier()) {
      const QString processus = QString::number(QCoreApplication::applicationPid());
      const QDateTime moment = FHorloge ? FHorloge() : QDateTime::currentDateTime();
      if (FFichier->size() > FTailleMax && (!FProchaineRotation.isValid() || moment >= FProchaineRotation))
        rotationReussie = Rotation(processus, moment);
      ecrit = AjouterTexte(LigneEvenement(processus, nomCategorie, APriorite, AInfos, ADetail, moment));
    }
    if (!ecrit) ++FNbEvenementsPerdus;
    // Writing works again only once no backup is still owed.
    if (ecrit && rotationReussie && !FProchaineRotation.isValid()) NoterReussite();
  } catch (const std::exception& e) {
    ++FNbEvenementsPerdus;
    NoterEchec(QString::fromUtf8(e.what()));
  } catch (...) {
    ++FNbEvenementsPerdus;
    NoterEchec(LireChaine(SWriteError));
  }
}

bool TJournalEvenementsHTML::CopierVers(const QString& ADestination, QString& AErreur) {
  QSaveFile copie(ADestination);
  if (!copie.open(QIODevice::WriteOnly)) {
    AErreur = copie.errorString();
    return false;
  }
  const qint64 taille = FFichier->size();
  if (!FFichier->seek(0)) {
    AErreur = FFichier->errorString();
    return false;
  }
  qint64 copies = 0;
  while (copies < taille) {
    const QByteArray bloc = FFichier->read(qMin(TailleBlocCopie, taille - copies));
    if (bloc.isEmpty()) {
      AErreur = FFichier->errorString();
      return false;
    }
    if (copie.write(bloc) != bloc.size()) {
      AErreur = copie.errorString();
      return false;
    }
    copies += bloc.size();
  }
  if (!copie.commit()) {
    AErreur = copie.errorString();
    return false;
  }
  return true;
}

bool TJournalEvenementsHTML::Rotation(const QString& AProcessus, const QDateTime& AMoment) {
  const QString nomSauvegarde = FPrefixeSauvegarde + QLatin1Char('_') + HorodatageSauvegarde(AMoment) + FExtension;
  QString erreur;
  // The log is emptied only once its copy is complete: a copy that fails loses nothing.
  QString detail = LireChaine(JournalEvenements_RS_SauvegardeDansFichier) + nomSauvegarde;
  if (!CopierVers(TPath::Make(FDossierJournal, nomSauvegarde), erreur)) {
    const QString echec = Format(LireChaine(JournalEvenements_RS_EchecSauvegarde), nomSauvegarde, erreur);
    NoterEchec(echec);
    FProchaineRotation = AMoment.addSecs(DelaiNouvelleRotationSecondes);
    if (FFichier->size() <= FTailleMax * FacteurTailleSansSauvegarde) return false;
    // Past the bound the log is emptied without its copy, and says so.
    detail = Format(LireChaine(JournalEvenements_RS_VideSansSauvegarde), echec);
  } else {
    FProchaineRotation = QDateTime();
  }
  if (!FFichier->resize(0)) {
    NoterEchec(Format(LireChaine(SFOpenErrorEx), GetNomFichier(), FFichier->errorString()));
    FFichier->unsetError();
    return false;
  }
  const TCategorie* interne = Categorie(IdentInterne);
  const bool reussi =
      AjouterTexte(EnteteJournalHTML()) &&
      AjouterTexte(LigneEvenement(AProcessus, interne ? interne->FNom : IdentInterne, LireChaine(PrioriteInfo),
                                  LireChaine(JournalEvenements_RS_TailleMaximaleAtteinte),
                                  detail, AMoment));
  SupprimerSauvegardeEnTrop();
  return reussi;
}

void TJournalEvenementsHTML::SupprimerSauvegardeEnTrop() {
  const QFileInfoList entrees =
      QDir(FDossierJournal)
          .entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
  int nombre = 0;
  QString plusAncienne;
  QDateTime datePlusAncienne;
  for (const QFileInfo& entree : entrees) {
    if (entree.isDir() || !entree.fileName().startsWith(FPrefixeSauvegarde, Qt::CaseSensitive)) continue;
    ++nombre;
    const QDateTime creation = TFile::CreationTime(entree.absoluteFilePath());
    if (plusAncienne.isEmpty() || creation < datePlusAncienne) {
      plusAncienne = entree.absoluteFilePath();
      datePlusAncienne = creation;
    }
  }
  if (nombre > FNbSauvegardesMax && !plusAncienne.isEmpty()) TFile::Delete(plusAncienne);
}

void TJournalEvenementsHTML::NoterEchec(const QString& ATexte) noexcept {
  try {
    ++FNbEchecs;
    FDerniereErreur = ATexte;
    if (FEchecSignale) return;
    FEchecSignale = true;
    if (!FRapporteur) FRapporteur = std::make_unique<TEventLogger>(NomSourceEvenementsProgramme());
    FRapporteur->EcrireMessageErreur(Format(LireChaine(JournalEvenements_RS_EchecEcriture), GetNomFichier(), ATexte),
                                     0, 0);
  } catch (...) {
  }
}

void TJournalEvenementsHTML::NoterReussite() noexcept {
  if (!FEchecSignale) return;
  try {
    FEchecSignale = false;
    if (!FRapporteur) FRapporteur = std::make_unique<TEventLogger>(NomSourceEvenementsProgramme());
    FRapporteur->EcrireMessageInformation(
        Format(LireChaine(JournalEvenements_RS_RetourEcriture), GetNomFichier(), FNbEvenementsPerdus), 0, 0);
    FNbEvenementsPerdus = 0;
  } catch (...) {
  }
}

QString TJournalEvenementsHTML::PreparerDossierVisionneuse() {
  if (!FDossierVisionneuse.isEmpty()) {
    struct stat etat {};
    const QByteArray nom = QFile::encodeName(FDossierVisionneuse);
    if (::lstat(nom.constData(), &etat) == 0 && S_ISDIR(etat.st_mode) && etat.st_uid == ::geteuid() &&
        (etat.st_mode & 077) == 0)
      return FDossierVisionneuse;
    FDossierVisionneuse.clear();
  }
  QByteArray modele = QFile::encodeName(TPath::RepertoireTemporaire() + QStringLiteral("orb-journal-XXXXXX"));
  if (!::mkdtemp(modele.data()))
    throw EFCreateError(Format(LireChaine(SFCreateErrorEx), QFile::decodeName(modele), TexteErreurSysteme(errno)));
  FDossierVisionneuse = QFile::decodeName(modele);
  return FDossierVisionneuse;
}

void TJournalEvenementsHTML::Afficher() {
  if (!OuvrirFichier()) throw EFOpenError(Format(LireChaine(SFOpenErrorEx), GetNomFichier(), FDerniereErreur));
  const QString dossier = PreparerDossierVisionneuse();
  const QString chemin = dossier + QLatin1Char('/') + FNomFichier + QStringLiteral(".html");
  const QByteArray nom = QFile::encodeName(chemin);
  ::unlink(nom.constData());
  const int descripteur = ::open(nom.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descripteur < 0) throw EFCreateError(Format(LireChaine(SFCreateErrorEx), chemin, TexteErreurSysteme(errno)));
  QFile copie;
  if (!copie.open(descripteur, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(descripteur);
    throw EFCreateError(Format(LireChaine(SFCreateErrorEx), chemin, copie.errorString()));
  }
  const qint64 taille = FFichier->size();
  if (!FFichier->seek(0)) throw EReadError(LireChaine(SReadError));
  qint64 copies = 0;
  while (copies < taille) {
    const QByteArray bloc = FFichier->read(qMin(TailleBlocCopie, taille - copies));
    if (bloc.isEmpty()) throw EReadError(LireChaine(SReadError));
    if (copie.write(bloc) != bloc.size()) throw EWriteError(LireChaine(SWriteError));
    copies += bloc.size();
  }
  copie.close();
  FCheminVisionneuse = chemin;
  OuvertureVisionneuse()(chemin);
}
