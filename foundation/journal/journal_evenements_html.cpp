/*
 * Keeps an event journal as an HTML page that is its own viewer, and shows it on request. Each
 * AjouterEvenement filters by category level, then calls OuvrirFichier, which keeps one descriptor
 * open across calls and checks the folder and the file through descriptors. Above the size bound
 * it calls Rotation (CopierVers, emptying, a fresh header, SupprimerSauvegardeEnTrop), then calls
 * AjouterTexte with the escaped line from LigneEvenement. FProchaineRotation, FEchecSignale and
 * FNbEvenementsPerdus carry state between events, so that one failure is reported once and the
 * later recovery is reported once with its count. Afficher copies the log into a private temporary
 * folder and hands that copy to a replaceable opener.
 */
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

// Both copy loops read this much at a time: a 1,000,000-byte log takes 15 full blocks and then one
// of 16,960 bytes.
constexpr qint64 TailleBlocCopie = 64 * 1024;
// Key of the built-in category declared by the constructor and used by Rotation for its own line;
// the name written into the file is the resource text, not this key.
const QString IdentInterne = QStringLiteral("Interne");

void OuvertureParDefaut(const QString& AChemin) {
  // The desktop's viewer; a program without a display has nobody to show the page to.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return;
  // Detached, so the journal never waits for the viewer; whether the start succeeded is ignored.
  QProcess::startDetached(QStringLiteral("xdg-open"), {AChemin});
}

// A function-local static, shared by every journal and built on first use;
// DefinirOuvertureVisionneuse assigns through this reference.
TypeOuvertureVisionneuse& OuvertureVisionneuse() {
  static TypeOuvertureVisionneuse ouverture = &OuvertureParDefaut;
  return ouverture;
}

// Gives the C library's message for a code, decoded from the local 8-bit encoding.
QString TexteErreurSysteme(int ACode) { return QString::fromLocal8Bit(std::strerror(ACode)); }

// The journal's folder and files belong to the program's user or to root.
bool ProprietaireSur(uid_t AUid) { return AUid == 0 || AUid == ::geteuid(); }

// A descriptor closed with its owner.
struct TDescripteur {
  // -1 means there is nothing to close, so a failed open can be wrapped as it is.
  int Valeur = -1;
  ~TDescripteur() {
    if (Valeur >= 0) ::close(Valeur);
  }
};

// Opens the journal's folder, creating it (and its parents) when missing: never through a link,
// only a folder of the program's user or root that nobody else can write. Otherwise -1, with the
// reason.
int OuvrirDossierSur(const QString& ADossier, QString& AErreur) {
  // Without its trailing separator: a link followed by "/" would be followed.
  QString dossier = ADossier;
  while (dossier.size() > 1 && dossier.endsWith(u'/')) dossier.chop(1);
  // Creation is tried only when the path is neither a directory nor a link; a link in the folder's
  // place is left for the O_NOFOLLOW open below to refuse.
  if (!QFileInfo(dossier).isDir() && !QFileInfo(dossier).isSymLink()) {
    const QString parent = QFileInfo(dossier).absolutePath();
    if (!QFileInfo(parent).isDir() && !TDirectory::CreateDirectory(parent)) {
      AErreur = Format(LireChaine(SFCreateErrorEx), parent, TexteErreurSysteme(errno));
      return -1;
    }
    // EEXIST is accepted because another process may create the folder in between; the descriptor
    // checks below still apply to whatever is there.
    if (::mkdir(QFile::encodeName(dossier).constData(), 0700) != 0 && errno != EEXIST) {
      AErreur = Format(LireChaine(SFCreateErrorEx), dossier, TexteErreurSysteme(errno));
      return -1;
    }
  }
  // O_NOFOLLOW fails with ELOOP on a link and O_DIRECTORY fails with ENOTDIR on a non-folder; both
  // are reported as a refused location rather than as a plain open error.
  const int d = ::open(QFile::encodeName(dossier).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (d < 0) {
    const int code = errno;
    AErreur = (code == ELOOP || code == ENOTDIR) ? Format(LireChaine(JournalEvenements_RS_EmplacementRefuse), dossier)
                                                 : Format(LireChaine(SFOpenErrorEx), dossier, TexteErreurSysteme(code));
    return -1;
  }
  // The checks use the opened descriptor, not the path, so the folder checked is the one later
  // openat calls work in. For example, mode 0755 passes, while 0775 or 0757 is refused.
  struct stat etat {};
  if (::fstat(d, &etat) != 0 || !S_ISDIR(etat.st_mode) || !ProprietaireSur(etat.st_uid) ||
      (etat.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ::close(d);
    AErreur = Format(LireChaine(JournalEvenements_RS_EmplacementRefuse), dossier);
    return -1;
  }
  // The caller owns the descriptor; both callers wrap it in TDescripteur.
  return d;
}

// Checks a file just opened in that folder: a plain file of the program's user or root, with no
// other name.
bool FichierSur(int ADescripteur) {
  // st_nlink == 1 refuses a file that also has another name, such as a hard link placed under the
  // journal's name.
  struct stat etat {};
  return ::fstat(ADescripteur, &etat) == 0 && S_ISREG(etat.st_mode) && etat.st_nlink == 1 &&
         ProprietaireSur(etat.st_uid);
}

}  // namespace

void DefinirOuvertureVisionneuse(TypeOuvertureVisionneuse AOuverture) {
  // An empty function brings back the default opener, so passing {} resets the setting.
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
      // "x\r\ny" gives x\ny with a single \n, while "x\ry" gives x\ry.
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
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'<' || c == u'>' || c == 0x2028 || c == 0x2029)
          r += QLatin1String("\\u") + QString::number(int(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        else
          r += QChar(c);
    }
  }
  return r;
}

QString DateJournal(const QDateTime& AMoment) { return AMoment.toString(QStringLiteral("dd/MM/yyyy")); }

QString HeureJournal(const QDateTime& AMoment) {
  // msec() is not padded: 5 ms after 10:04:07 gives "10:04:07:5".
  return AMoment.toString(QStringLiteral("hh:mm:ss:")) + QString::number(AMoment.time().msec());
}

QString HorodatageSauvegarde(const QDateTime& AMoment) {
  // zzz pads milliseconds to three digits. Two rotations in the same millisecond would produce the
  // same name, and CopierVers's O_EXCL open would then fail.
  return AMoment.toString(QStringLiteral("dd_MM_yy__hh_mm_ss_zzz"));
}

// --- TJournalEvenementsHTML ---

TJournalEvenementsHTML::TJournalEvenementsHTML(const QString& ADossier, const QString& ASousDossier,
                                               const QString& ANomFichier)
    : TObjetInterfacable(true),
      FNomFichier(ANomFichier),
      FCategories(Creer<TAssociationStringObject>(true, false)) {
  // Trailing "/" characters are removed, with "/" alone kept, so GetNomFichier and
  // OuvrirDossierSur see the same folder name.
  FDossierJournal = TPath::Make(ADossier, ASousDossier, true);
  while (FDossierJournal.size() > 1 && FDossierJournal.endsWith(QLatin1Char('/'))) FDossierJournal.chop(1);
  const QString interne = LireChaine(JournalEvenements_RS_Interne);
  // The built-in category is mandatory, with maximum level 1 and current level 1.
  DeclarerCategorie(IdentInterne, interne, interne, true, 1, 1);
}

TJournalEvenementsHTML::~TJournalEvenementsHTML() {
  // The log descriptor is closed first. The viewer copy is removed before its folder, because
  // rmdir only removes an empty folder and fails silently otherwise.
  FFichier.reset();
  FCategories->Liberer();
  if (!FDossierVisionneuse.isEmpty()) {
    if (!FCheminVisionneuse.isEmpty()) ::unlink(QFile::encodeName(FCheminVisionneuse).constData());
    ::rmdir(QFile::encodeName(FDossierVisionneuse).constData());
  }
}

// With the defaults this is "<folder>/Journal.log".
QString TJournalEvenementsHTML::GetNomFichier() { return TPath::Make(FDossierJournal, FNomFichier + FExtension); }

// Null until the first successful OuvrirFichier.
QIODevice* TJournalEvenementsHTML::GetFlux() { return FFichier.get(); }

const TCategorie* TJournalEvenementsHTML::Categorie(const QString& AIdent) const {
  // dynamic_cast yields null when the stored object is not a TCategorie.
  return dynamic_cast<const TCategorie*>(FCategories->GetValeur(AIdent));
}

void TJournalEvenementsHTML::DeclarerCategorie(const QString& AIdent, const QString& ANom,
                                               const QString& ADescription, bool AObligatoire,
                                               uint32_t ANiveauActivationMax, uint32_t ANiveauActivation) {
  // The new object is handed to FCategories, which the destructor frees through Liberer.
  // ANiveauActivationMax is stored but checked nowhere in this file.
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
  // An unknown ident is ignored. The level is not capped by FNiveauActivationMax.
  if (auto* categorie = dynamic_cast<TCategorie*>(FCategories->GetValeur(AIdent)))
    categorie->FNiveauActivation = ANiveau;
}

// Returns true when the file is ready. Each failure goes through NoterEchec, which leaves its text
// in FDerniereErreur for Afficher's exception.
bool TJournalEvenementsHTML::OuvrirFichier() {
  const QString chemin = GetNomFichier();
  // A log moved or deleted behind the journal's back is started again rather than written into
  // a file nobody can reach any more.
  if (FFichier && !QFileInfo::exists(chemin)) FFichier.reset();
  // The descriptor stays open across events and is only replaced when the file is gone or was
  // never opened.
  if (!FFichier) {
    // Opened as the connection reports are: a link planted in the folder's or the file's place, or
    // a folder others can write, would send the journal of a root service into any file.
    QString erreur;
    // The file is opened with openat relative to the checked folder's descriptor, so renaming or
    // replacing the folder path after the checks cannot redirect the open.
    TDescripteur dossier{OuvrirDossierSur(FDossierJournal, erreur)};
    if (dossier.Valeur < 0) {
      NoterEchec(erreur);
      return false;
    }
    const QByteArray nom = QFile::encodeName(FNomFichier + FExtension);
    const int descripteur =
        ::openat(dossier.Valeur, nom.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (descripteur < 0) {
      const int code = errno;
      NoterEchec(code == ELOOP ? Format(LireChaine(JournalEvenements_RS_EmplacementRefuse), chemin)
                               : Format(LireChaine(SFOpenErrorEx), chemin, TexteErreurSysteme(code)));
      return false;
    }
    auto fichier = std::make_unique<QFile>();
    if (!FichierSur(descripteur)) {
      ::close(descripteur);
      NoterEchec(Format(LireChaine(JournalEvenements_RS_EmplacementRefuse), chemin));
      return false;
    }
    // Unbuffered means each write reaches the descriptor at once, so size() always reflects it.
    // AutoCloseHandle makes the QFile the owner of the descriptor.
    if (!fichier->open(descripteur, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
      ::close(descripteur);
      NoterEchec(Format(LireChaine(SFOpenErrorEx), chemin, fichier->errorString()));
      return false;
    }
    FFichier = std::move(fichier);
  }
  // A new or emptied file gets the header first. If the header cannot be written, false is
  // returned and the event is not written.
  if (FFichier->size() == 0) return AjouterTexte(EnteteJournalHTML());
  return true;
}

bool TJournalEvenementsHTML::AjouterTexte(const QString& ATexte) {
  // Each text ends with CR LF. The seek to the current size is needed because CopierVers and
  // Afficher move the shared position to read from offset 0.
  const QByteArray octets = (ATexte + QLatin1String("\r\n")).toUtf8();
  const qint64 avant = FFichier->size();
  if (FFichier->seek(avant) && FFichier->write(octets) == octets.size()) return true;
  const QString erreur = FFichier->errorString();
  // No partial line stays behind: it would swallow the lines written after it.
  FFichier->unsetError();
  // Cutting the file back to its size before the write removes any partial line. The error text
  // was taken before the resets clear the error state.
  FFichier->resize(avant);
  FFichier->unsetError();
  NoterEchec(LireChaine(SWriteError) + QStringLiteral(" \"") + GetNomFichier() + QStringLiteral("\" : ") + erreur);
  return false;
}

QString TJournalEvenementsHTML::LigneEvenement(const QString& AProcessus, const QString& ANomCategorie,
                                               const QString& APriorite, const QString& AInfos,
                                               const QString& ADetail, const QDateTime& AMoment) const {
  const QString separateur = QStringLiteral("\", \"");
  // Example: <SCRIPT>AjouterEvenement ("1234", "Interne", …, "10:04:07:5");</SCRIPT>, with every
  // field passed through EchapperChaineScript, the date and time included.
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
  // Every failure is caught here, so adding an event never raises; each caught failure counts as a
  // lost event.
  try {
    const TCategorie* categorie = Categorie(ACategorie);
    // An event above its category's level, or naming an undeclared category, is dropped without
    // being counted as lost; for example, level 2 in a category at level 1.
    if (!categorie || ANiveau > categorie->FNiveauActivation) return;
    const QString nomCategorie = categorie->FNom;
    bool ecrit = false;
    bool rotationReussie = true;
    if (OuvrirFichier()) {
      const QString processus = QString::number(QCoreApplication::applicationPid());
      // The set clock if there is one, otherwise the system time; one moment serves both the
      // backup name and the line.
      const QDateTime moment = FHorloge ? FHorloge() : QDateTime::currentDateTime();
      // After a failed copy at time T, no rotation is tried before T + 60 s. Events in between are
      // written to the oversized file.
      if (FFichier->size() > FTailleMax && (!FProchaineRotation.isValid() || moment >= FProchaineRotation))
        rotationReussie = Rotation(processus, moment);
      // The event is written even when rotation failed, so a rotation failure alone does not lose
      // it.
      ecrit = AjouterTexte(LigneEvenement(processus, nomCategorie, APriorite, AInfos, ADetail, moment));
    }
    // This count is what NoterReussite reports and then resets.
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
  // A new file of the program's user, readable by it alone like the live journal, made in the
  // checked folder and never through a link; a copy that fails is taken away.
  TDescripteur dossier{OuvrirDossierSur(FDossierJournal, AErreur)};
  // The copy is always made in the journal folder under the destination's file name; any folder
  // part of ADestination is ignored.
  if (dossier.Valeur < 0) return false;
  const QByteArray nom = QFile::encodeName(QFileInfo(ADestination).fileName());
  const int descripteur =
      ::openat(dossier.Valeur, nom.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descripteur < 0) {
    AErreur = TexteErreurSysteme(errno);
    return false;
  }
  QFile copie;
  if (!copie.open(descripteur, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(descripteur);
    ::unlinkat(dossier.Valeur, nom.constData(), 0);
    AErreur = copie.errorString();
    return false;
  }
  // Every failure after creation closes the copy and unlinks it in the same folder descriptor, so
  // no partial backup is left.
  auto echec = [&](const QString& ARaison) {
    AErreur = ARaison;
    copie.close();
    ::unlinkat(dossier.Valeur, nom.constData(), 0);
    return false;
  };
  const qint64 taille = FFichier->size();
  if (!FFichier->seek(0)) return echec(FFichier->errorString());
  qint64 copies = 0;
  while (copies < taille) {
    // An empty read before the recorded size is reached means a read error or a log that shrank,
    // and either ends the copy as a failure.
    const QByteArray bloc = FFichier->read(qMin(TailleBlocCopie, taille - copies));
    if (bloc.isEmpty()) return echec(FFichier->errorString());
    if (copie.write(bloc) != bloc.size()) return echec(copie.errorString());
    copies += bloc.size();
  }
  // fdatasync puts the copy on disk before Rotation empties the log.
  if (!copie.flush() || ::fdatasync(copie.handle()) != 0) return echec(TexteErreurSysteme(errno));
  copie.close();
  return true;
}

bool TJournalEvenementsHTML::Rotation(const QString& AProcessus, const QDateTime& AMoment) {
  // For example, "Backup_" + stamp + ".log" with the default prefix and extension.
  const QString nomSauvegarde = FPrefixeSauvegarde + QLatin1Char('_') + HorodatageSauvegarde(AMoment) + FExtension;
  QString erreur;
  // The log is emptied only once its copy is complete: a copy that fails loses nothing.
  QString detail = LireChaine(JournalEvenements_RS_SauvegardeDansFichier) + nomSauvegarde;
  if (!CopierVers(TPath::Make(FDossierJournal, nomSauvegarde), erreur)) {
    const QString echec = Format(LireChaine(JournalEvenements_RS_EchecSauvegarde), nomSauvegarde, erreur);
    NoterEchec(echec);
    FProchaineRotation = AMoment.addSecs(DelaiNouvelleRotationSecondes);
    // With the defaults the limit is 1,000,000 × 10 = 10,000,000 bytes: at or below it the log is
    // kept whole and false is returned; above it the log is emptied and the line says so.
    if (FFichier->size() <= FTailleMax * FacteurTailleSansSauvegarde) return false;
    // Past the bound the log is emptied without its copy, and says so.
    detail = Format(LireChaine(JournalEvenements_RS_VideSansSauvegarde), echec);
  } else {
    // A successful copy clears the pending retry, which also allows AjouterEvenement to call
    // NoterReussite.
    FProchaineRotation = QDateTime();
  }
  // If emptying fails, the content stays as it was and the caller still appends its event.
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
  // Pruning runs after every emptying, including one made without a copy.
  SupprimerSauvegardeEnTrop();
  return reussi;
}

void TJournalEvenementsHTML::SupprimerSauvegardeEnTrop() {
  // Hidden and system files are listed too, so every file whose name starts with the prefix
  // counts, whatever its extension.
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
  // At most one file is removed per call. With a maximum of 10 and 11 backups the oldest by
  // creation time goes; with 12, two remain over the limit until later rotations.
  if (nombre > FNbSauvegardesMax && !plusAncienne.isEmpty()) TFile::Delete(plusAncienne);
}

void TJournalEvenementsHTML::NoterEchec(const QString& ATexte) noexcept {
  // Every failure is counted and its text kept, but only the first is sent to the system log until
  // NoterReussite clears the flag. Everything is caught, so this can be called from catch blocks.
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
  // Runs only after a reported failure; the plural form of the message is chosen by
  // FNbEvenementsPerdus, which is then reset.
  if (!FEchecSignale) return;
  try {
    FEchecSignale = false;
    if (!FRapporteur) FRapporteur = std::make_unique<TEventLogger>(NomSourceEvenementsProgramme());
    FRapporteur->EcrireMessageInformation(
        Format(LireChaine(JournalEvenements_RS_RetourEcriture, FNbEvenementsPerdus), GetNomFichier(), FNbEvenementsPerdus), 0, 0);
    FNbEvenementsPerdus = 0;
  } catch (...) {
  }
}

QString TJournalEvenementsHTML::PreparerDossierVisionneuse() {
  if (!FDossierVisionneuse.isEmpty()) {
    struct stat etat {};
    const QByteArray nom = QFile::encodeName(FDossierVisionneuse);
    // The folder is reused only if lstat, which does not follow links, finds a folder of the
    // effective user with no group or other permission bits: 0700 passes, 0755 leads to a new
    // folder.
    if (::lstat(nom.constData(), &etat) == 0 && S_ISDIR(etat.st_mode) && etat.st_uid == ::geteuid() &&
        (etat.st_mode & 077) == 0)
      return FDossierVisionneuse;
    FDossierVisionneuse.clear();
  }
  QByteArray modele = QFile::encodeName(TPath::RepertoireTemporaire() + QStringLiteral("orb-journal-XXXXXX"));
  // mkdtemp replaces the XXXXXX in the buffer itself and creates the folder with mode 0700, which
  // is why the name is read back from modele.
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
  // The whole live log is copied in the same blocks as CopierVers; the copy's .html name makes the
  // viewer render it as a page.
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
  // Recorded only after a complete copy, so the destructor removes just a finished viewer file.
  FCheminVisionneuse = chemin;
  OuvertureVisionneuse()(chemin);
}
