#include "services_controleur.h"

#include "application_velmora.h"
#include "articles_initiaux.h"
#include "chemins.h"
#include "chemins_surs.h"
#include "dossiers.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "fichier_utilisateurs.h"
#include "flux_fichier.h"
#include "format.h"
#include "gestionnaire_utilisateurs.h"
#include "interlocuteur.h"
#include "liste_bases.h"
#include "net_base_utilisateurs.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

QString NomFichierProfilsControleur() {
  return QString::fromLatin1(NomFichierBaseUtilisateurs) + QString::fromLatin1(ExtensionFichierUtilisateurs);
}

QString NomFichierParametresControleur() {
  return QFileInfo(CheminExecutable()).completeBaseName() + QStringLiteral(".xcfg");
}

namespace {

// The folder of a failed move: the program's folder stays the data folder for the process.
QString& RepliDossierDonnees() {
  static QString repli;
  return repli;
}

// The user's data folder ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share); empty
// without a usable home.
QString DossierDonneesUtilisateur() {
  const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
  const QString maison = qEnvironmentVariable("HOME");
  if (maison.isEmpty() || !QDir::isAbsolutePath(maison) || QDir::cleanPath(maison) == QLatin1String("/")) return QString();
  return QDir::cleanPath(maison + QStringLiteral("/.local/share"));
}

constexpr char SousDossierDonneesUtilisateur[] = "Velmora/ORBALIS/Controleur";
// The state folder the unit asks for, in the machine's data folder.
constexpr char SousDossierDonneesMachine[] = "orbalis";

}  // namespace

QString DossierDonneesMachineControleur() {
  return QDir::cleanPath(TDirectory::SpecialFolder(CSIDL_COMMON_APPDATA) + QLatin1Char('/') +
                         QLatin1String(SousDossierDonneesMachine));
}

QString DossierDonneesUtilisateurControleur() {
  const QString utilisateur = DossierDonneesUtilisateur();
  if (utilisateur.isEmpty()) return QString();
  return utilisateur + QLatin1Char('/') + QLatin1String(SousDossierDonneesUtilisateur);
}

QString DossierDonneesControleurParDefaut() {
  const QString force = qEnvironmentVariable("ORB_DOSSIER_DONNEES");
  if (!force.isEmpty()) return QDir::cleanPath(QDir(force).absolutePath());
  if (TApplicationVelmora::EstLanceCommeServiceNT()) {
    // The unit's StateDirectory=: systemd made it for the service, with the right owner and mode.
    const QString etat = qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    if (!etat.isEmpty() && QDir::isAbsolutePath(etat)) return QDir::cleanPath(etat);
  }
  // Root's window and root's service share one base: the window administers what the service serves.
  if (::geteuid() == 0) return DossierDonneesMachineControleur();
  const QString utilisateur = DossierDonneesUtilisateurControleur();
  return utilisateur.isEmpty() ? DossierDonneesMachineControleur() : utilisateur;
}

QString DossierDonneesControleur() {
  // $ORB_DOSSIER_DONNEES holds over everything, a failed move's fallback included.
  if (qEnvironmentVariableIsEmpty("ORB_DOSSIER_DONNEES") && !RepliDossierDonnees().isEmpty())
    return RepliDossierDonnees();
  return DossierDonneesControleurParDefaut();
}

QString AncienDossierDonneesControleur() {
  const QString programme = QFileInfo(CheminExecutable()).absolutePath();
  return programme.isEmpty() ? QString() : QDir::cleanPath(programme);
}

QStringList AnciensDossiersDonneesControleur() {
  if (!qEnvironmentVariableIsEmpty("ORB_DOSSIER_DONNEES")) return {};
  QStringList anciens;
  // Root's window kept its base in root's own data folder before it shared the service's.
  if (::geteuid() == 0)
    if (const QString utilisateur = DossierDonneesUtilisateurControleur(); !utilisateur.isEmpty()) anciens << utilisateur;
  if (const QString programme = AncienDossierDonneesControleur(); !programme.isEmpty()) anciens << programme;
  return anciens;
}

void OublierRepliDossierDonneesControleur() { RepliDossierDonnees().clear(); }

QString TypeDeplacementDonneesControleur::Texte() const {
  QString texte = TexteIssue();
  if (texte.isEmpty() || Attente <= 0) return texte;
  return Format(LireChaine(ApplicationControleur_RS_BaseAncienneAttendue_SD),
                Ancien + QLatin1Char('/') + NomFichierProfilsControleur(), Attente) +
         QLatin1Char(' ') + texte;
}

QString TypeDeplacementDonneesControleur::TexteIssue() const {
  switch (Issue) {
    case Deplace: {
      QString texte = Format(LireChaine(ApplicationControleur_RS_DonneesDeplacees_SSS), Ancien, Nouveau,
                             Elements.join(QStringLiteral(", ")));
      if (!Laisses.isEmpty())
        texte += QLatin1Char(' ') + Format(LireChaine(ApplicationControleur_RS_ElementsLaisses_S),
                                           Laisses.join(QStringLiteral(" ; ")));
      return texte;
    }
    case Echec:
      return Format(LireChaine(ApplicationControleur_RS_DonneesNonDeplacees_SSS), Ancien, Nouveau, Erreur, Ancien);
    case Ignore:
      return Format(LireChaine(ApplicationControleur_RS_DonneesAnciennesIgnorees_SSS), Ancien, Nouveau, Erreur);
    case Aucun:
      break;
  }
  return QString();
}

namespace {
// The rights of a file as chmod writes them ("0777").
QString TexteDroits(mode_t AMode) { return QStringLiteral("%1").arg(uint(AMode & 07777), 4, 8, QLatin1Char('0')); }

// A folder or file of another user (AEtat, as stat found it) refused: the text says whose it is and
// the one command that makes it the program's user's, its rights taken from others when they may
// write there, typed as it stands (names quoted for the shell).
QString RefusAutreProprietaire(const QString& AChemin, const struct stat& AEtat) {
  const QString chemin = plateforme::ArgumentShell(AChemin);
  QString commande = QStringLiteral("chown -R %1 %2").arg(plateforme::ArgumentShell(plateforme::NomCompte(::geteuid())), chemin);
  if (AEtat.st_mode & (S_IWGRP | S_IWOTH)) commande += QStringLiteral(" && chmod go-w ") + chemin;
  return Format(LireChaine(ApplicationControleur_RS_AutreProprietaire_SSS), AChemin, plateforme::NomCompte(AEtat.st_uid),
                commande);
}

// Why the user base may not be trusted at that path (empty: it may be, or it does not exist): a
// folder or file of another local user, or one that anyone may write to, could be swapped by that
// user for a base of their own making, logins and passwords included.
QString RefusProprietaire(const QString& AChemin) {
  struct stat etat {};
  if (::stat(QFile::encodeName(AChemin).constData(), &etat) != 0) return QString();
  if (etat.st_uid != 0 && etat.st_uid != ::geteuid()) return RefusAutreProprietaire(AChemin, etat);
  // Whoever else may write into the folder may rename the base away (the start would make a new one)
  // or put files there named as its copies or a restore's steps; the sticky bit keeps nobody from
  // adding files. A group that may write is as many other users.
  if (etat.st_mode & (S_IWGRP | S_IWOTH))
    return Format(LireChaine((etat.st_mode & S_IWOTH) ? ApplicationControleur_RS_ModifiableParTous_S
                                                       : ApplicationControleur_RS_ModifiableParGroupe_S),
                  AChemin) +
           QStringLiteral(" (") +
           Format(LireChaine(ApplicationControleur_RS_ModeDossier_SS), TexteDroits(etat.st_mode),
                  plateforme::ArgumentShell(AChemin)) +
           QLatin1Char(')');
  return QString();
}

// Why the data folder may not be trusted for what leads to it (empty: it may be): along its path as
// given and along the path it resolves to, a level that is a link of another local user than root
// or the program's, a level of such a user (the data folder's own owner is RefusProprietaire's),
// or a level inside a folder that others may write into without the sticky bit. Such a user could
// put a folder or a link of their choosing in its place between two starts, or during one: an
// empty folder gives a base made anew with a super user without a password.
QString RefusCheminDossier(const QString& ADossier) {
  const plateforme::TypeRefusChemin refus = plateforme::RefusCheminRemplacable(ADossier);
  switch (refus.Raison) {
    case plateforme::RaisonCheminNonSur::LienAutreProprietaire:
      return Format(LireChaine(ApplicationControleur_RS_LienAutreProprietaire_SSS), refus.Niveau, refus.Chemin,
                    plateforme::NomCompte(refus.Proprietaire));
    case plateforme::RaisonCheminNonSur::NiveauAutreProprietaire:
      return Format(LireChaine(ApplicationControleur_RS_NiveauAutreProprietaire_SSS), refus.Niveau, refus.Chemin,
                    plateforme::NomCompte(refus.Proprietaire));
    case plateforme::RaisonCheminNonSur::DossierModifiable:
      return Format(LireChaine(ApplicationControleur_RS_ParentModifiable_SSSSS), refus.Niveau, refus.Dossier,
                    TexteDroits(mode_t(refus.Droits)), plateforme::ArgumentShell(refus.Dossier),
                    plateforme::ArgumentShell(refus.Dossier));
    case plateforme::RaisonCheminNonSur::Aucune:
      break;
  }
  return QString();
}

// Why the user-base file may not be used as it stands: a link (another user who can change where
// it points could put a base of their making there, and a rewrite would replace the link by a
// plain file), something else than a file (a folder), or RefusProprietaire's reasons.
QString RefusFichierBase(const QString& AChemin) {
  struct stat etat {};
  if (::lstat(QFile::encodeName(AChemin).constData(), &etat) != 0) return QString();
  if (S_ISLNK(etat.st_mode)) return Format(LireChaine(ApplicationControleur_RS_LienSymbolique_S), AChemin);
  if (S_ISDIR(etat.st_mode)) return Format(LireChaine(ApplicationControleur_RS_DossierAuLieuDeBase_S), AChemin);
  return RefusProprietaire(AChemin);
}
}  // namespace

QString RefusDossierDonneesControleur(const QString& ADossier) {
  // Both said at once when both hold (the folder another user's, and a folder above it others may
  // write into): the start is refused once, with every mend it needs.
  QStringList refus;
  for (const QString& r : {RefusProprietaire(ADossier), RefusCheminDossier(ADossier)})
    if (!r.isEmpty()) refus << r;
  return refus.join(QStringLiteral(" ; "));
}

QString DiagnosticDossierDonneesControleur(const QString& ADossier, const QString& AFichier) {
  const QByteArray dossier = QFile::encodeName(ADossier);
  struct stat etat {};
  if (::stat(dossier.constData(), &etat) != 0) {
    const int erreur = errno;
    // Missing, it could not be made: where the making stopped, and the command that makes it.
    QString existant = QDir::cleanPath(ADossier);
    struct stat haut {};
    while (erreur == ENOENT && existant != QLatin1String("/") &&
           ::stat(QFile::encodeName(existant).constData(), &haut) != 0)
      existant = QFileInfo(existant).absolutePath();
    if (erreur == ENOENT && S_ISDIR(haut.st_mode) &&
        ::access(QFile::encodeName(existant).constData(), W_OK | X_OK) != 0) {
      const int refus = errno;
      const QString chemin = plateforme::ArgumentShell(ADossier);
      const QString utilisateur = plateforme::ArgumentShell(plateforme::NomCompte(::geteuid()));
      return Format(LireChaine(ApplicationControleur_RS_DossierNonCree_SSSSSS), ADossier, existant,
                    QString::fromLocal8Bit(std::strerror(refus)), plateforme::NomCompte(haut.st_uid),
                    TexteDroits(haut.st_mode),
                    QStringLiteral("mkdir -p %1 && chown %2 %1 && chmod 0700 %1").arg(chemin, utilisateur));
    }
    return Format(LireChaine(ApplicationControleur_RS_DossierIntrouvable_SS), ADossier,
                  QString::fromLocal8Bit(std::strerror(erreur)));
  }
  if (!S_ISDIR(etat.st_mode))
    return Format(LireChaine(ApplicationControleur_RS_DossierIntrouvable_SS), ADossier, QStringLiteral("pas un dossier"));
  if (::access(dossier.constData(), W_OK | X_OK) != 0) {
    if (errno == EROFS) return Format(LireChaine(ApplicationControleur_RS_DossierLectureSeule_S), ADossier);
    if (errno == EACCES)
      return Format(LireChaine(ApplicationControleur_RS_DossierSansDroits_SSS), ADossier, plateforme::NomCompte(::geteuid()),
                    TexteDroits(etat.st_mode));
  }
  const QByteArray fichier = QFile::encodeName(AFichier);
  struct stat base {};
  const bool existe = !AFichier.isEmpty() && ::stat(fichier.constData(), &base) == 0;
  if (existe && ::access(fichier.constData(), R_OK | W_OK) != 0) {
    if (errno == EROFS) return Format(LireChaine(ApplicationControleur_RS_DossierLectureSeule_S), ADossier);
    if (errno == EACCES)
      return Format(LireChaine(ApplicationControleur_RS_FichierSansDroits_SSS), AFichier, plateforme::NomCompte(::geteuid()),
                    TexteDroits(base.st_mode));
  }
  // A whole rewrite of the base writes a new copy beside it before the former goes.
  struct statvfs systeme {};
  if (::statvfs(dossier.constData(), &systeme) == 0) {
    const int64_t libres = int64_t(systeme.f_bavail) * int64_t(systeme.f_frsize);
    const int64_t besoin = (existe ? int64_t(base.st_size) : 0) + 65536;
    if (libres < besoin)
      return Format(LireChaine(ApplicationControleur_RS_DossierPlein_SSD), ADossier,
                    FormatNombre(ApplicationControleur_RS_OctetsLibres_D, libres), besoin);
    if (systeme.f_files > 0 && systeme.f_favail == 0)
      return Format(LireChaine(ApplicationControleur_RS_DossierSansEntree_S), ADossier);
  }
  return QString();
}

void DeclarerChainesDossierDonneesControleur() {
  TCatalogueChaines::Declarer({&ApplicationControleur_RS_ModeDossier_SS, &ApplicationControleur_RS_DossierLectureSeule_S,
                               &ApplicationControleur_RS_DossierSansDroits_SSS,
                               &ApplicationControleur_RS_FichierSansDroits_SSS, &ApplicationControleur_RS_DossierPlein_SSD,
                               &ApplicationControleur_RS_DossierSansEntree_S,
                               &ApplicationControleur_RS_DossierNonCree_SSSSSS,
                               &ApplicationControleur_RS_DossierIntrouvable_SS});
  TCatalogueChaines::Declarer({&ApplicationControleur_RS_OctetsLibres_D});
}

// ---- the move of an earlier version's data out of the program's folder

namespace {

constexpr char DossierJournalDonnees[] = "JournalEvenements";
constexpr char DossierRapportsDonnees[] = "journaux";

QString ErreurSystemeDeplacement(const QString& AChemin, int ACode) {
  return AChemin + QStringLiteral(" : ") + QString::fromLocal8Bit(std::strerror(ACode));
}

// Why an entry of the earlier data may not be moved (empty: it may): a link, something that is
// neither a file nor a folder, or an entry another local user owns or anyone may write to (he could
// have planted it; a copy would make it ours). A folder's whole content is looked at.
QString RefusDeplacement(const QString& AChemin, int AProfondeur = 0) {
  struct stat etat {};
  if (::lstat(QFile::encodeName(AChemin).constData(), &etat) != 0) return ErreurSystemeDeplacement(AChemin, errno);
  if (S_ISLNK(etat.st_mode) || !(S_ISREG(etat.st_mode) || S_ISDIR(etat.st_mode)) || AProfondeur > 32)
    return AChemin + QStringLiteral(" : ni un fichier ni un dossier");
  if (etat.st_uid != 0 && etat.st_uid != ::geteuid()) return RefusAutreProprietaire(AChemin, etat);
  if (etat.st_mode & S_IWOTH) return Format(LireChaine(ApplicationControleur_RS_ModifiableParTous_S), AChemin);
  if (etat.st_mode & S_IWGRP) return Format(LireChaine(ApplicationControleur_RS_ModifiableParGroupe_S), AChemin);
  if (!S_ISDIR(etat.st_mode)) return QString();
  const QDir dossier(AChemin);
  for (const QString& nom : dossier.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    const QString refus = RefusDeplacement(dossier.filePath(nom), AProfondeur + 1);
    if (!refus.isEmpty()) return refus;
  }
  return QString();
}

void SynchroniserDossier(const QString& AChemin) {
  const int d = ::open(QFile::encodeName(AChemin).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  ::fsync(d);
  ::close(d);
}

// The levels of the data folder the start made, the deepest last.
QStringList& DossiersCreesAuDemarrage() {
  static QStringList dossiers;
  return dossiers;
}

// The missing levels of the folder made with rights for their owner only; those made are added to
// AFaits when given.
bool CreerDossierPrive(const QString& AChemin, QString& AErreur, QStringList* AFaits = nullptr) {
  QStringList manquants;
  QString chemin = QDir::cleanPath(AChemin);
  while (!chemin.isEmpty() && chemin != QLatin1String("/") && !QFileInfo::exists(chemin)) {
    manquants.prepend(chemin);
    chemin = QFileInfo(chemin).path();
  }
  // Each level made is synced into its parent (a power cut never takes back a folder the base is in).
  const bool cree = manquants.isEmpty() || CreerDossiersSynchronises(AChemin, 0700);
  const int erreur = errno;
  if (AFaits)
    for (const QString& d : manquants)
      if (QFileInfo(d).isDir() && !QFileInfo(d).isSymLink()) *AFaits << d;
  if (!cree) {
    AErreur = ErreurSystemeDeplacement(AChemin, erreur);
    return false;
  }
  if (!QFileInfo(AChemin).isDir()) {
    AErreur = AChemin + QStringLiteral(" : pas un dossier");
    return false;
  }
  return true;
}

// A copy of a file or a folder tree (the earlier data lying on another file system): each file
// written whole and synced, with its rights kept (never more than its owner's and group's).
// ACibleCreee, when given, tells whether this copy made ACible itself: only then may a failed copy
// remove it (an entry that was there already is somebody else's).
bool CopierArbre(const QString& ASource, const QString& ACible, QString& AErreur, bool* ACibleCreee = nullptr) {
  if (ACibleCreee) *ACibleCreee = false;
  struct stat etat {};
  const QByteArray source = QFile::encodeName(ASource);
  const QByteArray cible = QFile::encodeName(ACible);
  if (::lstat(source.constData(), &etat) != 0) {
    AErreur = ErreurSystemeDeplacement(ASource, errno);
    return false;
  }
  if (S_ISDIR(etat.st_mode)) {
    if (::mkdir(cible.constData(), 0700) != 0) {
      AErreur = ErreurSystemeDeplacement(ACible, errno);
      return false;
    }
    if (ACibleCreee) *ACibleCreee = true;
    const QDir dossier(ASource);
    for (const QString& nom : dossier.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
      if (!CopierArbre(dossier.filePath(nom), ACible + QLatin1Char('/') + nom, AErreur)) return false;
    ::chmod(cible.constData(), etat.st_mode & 0770);
    SynchroniserDossier(ACible);
    return true;
  }
  const int lecture = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (lecture < 0) {
    AErreur = ErreurSystemeDeplacement(ASource, errno);
    return false;
  }
  const int ecriture = ::open(cible.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, etat.st_mode & 0660);
  if (ecriture < 0) {
    AErreur = ErreurSystemeDeplacement(ACible, errno);
    ::close(lecture);
    return false;
  }
  if (ACibleCreee) *ACibleCreee = true;
  bool ok = true;
  char bloc[65536];
  for (;;) {
    const ssize_t lus = ::read(lecture, bloc, sizeof bloc);
    if (lus < 0 && errno == EINTR) continue;
    if (lus <= 0) {
      ok = lus == 0;
      break;
    }
    for (ssize_t ecrits = 0; ecrits < lus && ok;) {
      const ssize_t n = ::write(ecriture, bloc + ecrits, size_t(lus - ecrits));
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) ecrits += n;
    }
    if (!ok) break;
  }
  if (!ok) AErreur = ErreurSystemeDeplacement(ACible, errno);
  if (ok && ::fsync(ecriture) != 0) {
    ok = false;
    AErreur = ErreurSystemeDeplacement(ACible, errno);
  }
  ::close(ecriture);
  ::close(lecture);
  return ok;
}

bool RetirerArbre(const QString& AChemin) {
  if (QFileInfo(AChemin).isDir() && !QFileInfo(AChemin).isSymLink()) return QDir(AChemin).removeRecursively();
  return QFile::remove(AChemin);
}

// The entries of the earlier data in the program's folder: the base and its kept copies first,
// then the settings file and its set-aside copies, the journal folder and the connection reports.
QStringList ElementsAnciennesDonnees(const QString& AAncien) {
  const QString base = NomFichierProfilsControleur();
  const QString parametres = NomFichierParametresControleur();
  QStringList elements{base};
  const QStringList noms =
      QDir(AAncien).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& nom : noms)
    if (nom.startsWith(base + QLatin1Char('.'))) elements << nom;
  for (const QString& nom : noms)
    if (nom == parametres || nom.startsWith(parametres + QLatin1Char('.'))) elements << nom;
  for (const char* dossier : {DossierJournalDonnees, DossierRapportsDonnees})
    if (noms.contains(QLatin1String(dossier))) elements << QLatin1String(dossier);
  return elements;
}

bool Existe(const QString& AChemin) {
  struct stat etat {};
  return ::lstat(QFile::encodeName(AChemin).constData(), &etat) == 0;
}

// How long a start waits for the earlier base that another process holds.
constexpr auto AttenteBaseAncienne = std::chrono::seconds(60);

// The wait begins: nothing is on the screen yet and the program's journal is not open (it may be
// among the data to move), so whoever started the program learns why it does not come now from
// its error output, and the service's administrator from the system's log.
void SignalerAttenteBaseAncienne(const QString& AChemin) {
  const QString texte = Format(LireChaine(ApplicationControleur_RS_AttenteBaseAncienne_SD), AChemin,
                               int64_t(std::chrono::seconds(AttenteBaseAncienne).count()));
  qWarning("%s", qUtf8Printable(texte));
  const TRef<TJournalEvenementsWindows> systeme(Creer<TJournalEvenementsWindows>());
  systeme->AjouterEvenement(QStringLiteral("Application"), LireChaine(PrioriteWarning), texte, QString(), 0);
}

// The earlier base held alone for the time of the move, by the sharing bytes every opener of a
// user-base file respects: two starts that would move the same data (two copies started together,
// or the service and a desktop copy of one program) take turns, and the second one then finds the
// base gone; a base that a running program holds open is not moved from under it.
class TBaseAncienneTenue {
 public:
  enum TypeEtat : uint8_t {
    Tenue,     // held: the move may go on
    Partie,    // moved meanwhile by another start, or gone: nothing to move
    Occupee,   // another process kept it open all along: not moved (Erreur says so)
    NonOuverte // could not be opened (a link, no right to read it): the checks below decide
  };

  explicit TBaseAncienneTenue(const QString& AChemin) {
    const QByteArray chemin = QFile::encodeName(AChemin);
    FDescripteur = ::open(chemin.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (FDescripteur < 0) {
      FEtat = errno == ENOENT ? Partie : NonOuverte;
      return;
    }
    const TAccesFichier seul{true, false, false, false};
    const auto debut = std::chrono::steady_clock::now();
    const auto limite = debut + AttenteBaseAncienne;
    const auto attendu = [&] {
      // Whole seconds, a started one counted.
      FAttente = std::chrono::ceil<std::chrono::seconds>(std::chrono::steady_clock::now() - debut).count();
    };
    for (;;) {
      const TResultatVerrou verrou = PoserVerrousPartage(FDescripteur, seul, true);
      if (verrou == TResultatVerrou::Pose) break;
      if (verrou == TResultatVerrou::Echec || std::chrono::steady_clock::now() >= limite) {
        FErreur = ErreurSystemeDeplacement(AChemin, verrou == TResultatVerrou::Echec ? errno : EBUSY);
        FEtat = Occupee;
        if (FAttenteDite) attendu();
        return;
      }
      if (!FAttenteDite) {
        SignalerAttenteBaseAncienne(AChemin);
        FAttenteDite = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (FAttenteDite) attendu();
    // Held: still the base under that name, or another start moved it while this one waited.
    struct stat tenue {}, nommee {};
    if (::fstat(FDescripteur, &tenue) != 0 || ::lstat(chemin.constData(), &nommee) != 0 ||
        tenue.st_dev != nommee.st_dev || tenue.st_ino != nommee.st_ino)
      FEtat = Partie;
  }
  ~TBaseAncienneTenue() {
    if (FDescripteur >= 0) ::close(FDescripteur);
  }
  TBaseAncienneTenue(const TBaseAncienneTenue&) = delete;
  TBaseAncienneTenue& operator=(const TBaseAncienneTenue&) = delete;

  TypeEtat Etat() const { return FEtat; }
  const QString& Erreur() const { return FErreur; }
  // The seconds waited for another process to let the base go (0: it was free at once).
  int64_t Attente() const { return FAttente; }

 private:
  int FDescripteur = -1;
  TypeEtat FEtat = Tenue;
  QString FErreur;
  bool FAttenteDite = false;
  int64_t FAttente = 0;
};

}  // namespace

namespace {
// The move from one earlier folder into the data folder (ACree: it is there, else AErreurCreation
// says why); AGarderRepli: a failure makes the earlier folder the data folder of the process.
TypeDeplacementDonneesControleur DeplacerDepuis(const QString& AAncien, const QString& ANouveau, bool ACree,
                                                const QString& AErreurCreation, bool AGarderRepli) {
  const QString& ancien = AAncien;
  const QString& nouveau = ANouveau;
  const bool cree = ACree;
  QString erreur = AErreurCreation;
  TypeDeplacementDonneesControleur r;
  if (ancien.isEmpty() || nouveau.isEmpty() || ancien == nouveau || ancien == QLatin1String("/")) return r;
  const QString base = NomFichierProfilsControleur();
  if (!Existe(ancien + QLatin1Char('/') + base)) return r;
  if (cree && QFileInfo(nouveau).canonicalFilePath() == QFileInfo(ancien).canonicalFilePath()) return r;
  const TBaseAncienneTenue tenue(ancien + QLatin1Char('/') + base);
  if (tenue.Etat() == TBaseAncienneTenue::Partie) return r;
  r.Ancien = ancien;
  r.Nouveau = nouveau;
  r.Attente = tenue.Attente();
  // A base already in the data folder is the one in use: the earlier one stays where it is.
  if (Existe(nouveau + QLatin1Char('/') + base)) {
    r.Issue = TypeDeplacementDonneesControleur::Ignore;
    r.Erreur = LireChaine(ApplicationControleur_RS_DossierDonneesOccupe);
    return r;
  }
  QStringList elements;
  for (const QString& nom : ElementsAnciennesDonnees(ancien)) {
    // What the data folder already holds stays where it is (a journal made there first).
    if (nom != base && Existe(nouveau + QLatin1Char('/') + nom)) continue;
    const QString refus = RefusDeplacement(ancien + QLatin1Char('/') + nom);
    if (!refus.isEmpty() && nom == base) {
      r.Issue = TypeDeplacementDonneesControleur::Ignore;
      r.Erreur = refus;
      return r;
    }
    // Any other entry that may have been planted stays where it is, unused, and the journal names
    // it: one entry beside the base never keeps the base from moving (the program would start on a
    // new base, its super user without a password, and leave the real one behind).
    if (!refus.isEmpty()) {
      r.Laisses << refus;
      continue;
    }
    elements << nom;
  }
  r.Elements = elements;
  const auto echec = [&](const QString& AErreur) {
    r.Issue = TypeDeplacementDonneesControleur::Echec;
    r.Erreur = AErreur;
    if (AGarderRepli) RepliDossierDonnees() = ancien;
    return r;
  };
  if (!cree) return echec(erreur);
  if (tenue.Etat() == TBaseAncienneTenue::Occupee) return echec(tenue.Erreur());
  // Each entry renamed, or copied across file systems; the first failure puts back what moved.
  struct TypeEntreeDeplacee {
    QString Source, Cible;
    bool Copiee;
  };
  std::vector<TypeEntreeDeplacee> faites;
  for (const QString& nom : elements) {
    const QString source = ancien + QLatin1Char('/') + nom;
    const QString cible = nouveau + QLatin1Char('/') + nom;
    bool copiee = false;
    bool ok = ::rename(QFile::encodeName(source).constData(), QFile::encodeName(cible).constData()) == 0;
    if (!ok && errno == EXDEV) {
      copiee = true;
      bool creee = false;
      ok = CopierArbre(source, cible, erreur, &creee);
      if (!ok && creee) RetirerArbre(cible);
    } else if (!ok) {
      erreur = ErreurSystemeDeplacement(source, errno);
    }
    if (!ok) {
      for (auto f = faites.rbegin(); f != faites.rend(); ++f) {
        if (f->Copiee)
          RetirerArbre(f->Cible);
        else
          ::rename(QFile::encodeName(f->Cible).constData(), QFile::encodeName(f->Source).constData());
      }
      SynchroniserDossier(ancien);
      SynchroniserDossier(nouveau);
      return echec(erreur);
    }
    faites.push_back({source, cible, copiee});
  }
  SynchroniserDossier(nouveau);
  // Every entry is in the data folder: the copied ones leave the program's folder.
  for (const TypeEntreeDeplacee& f : faites)
    if (f.Copiee) RetirerArbre(f.Source);
  SynchroniserDossier(ancien);
  r.Issue = TypeDeplacementDonneesControleur::Deplace;
  return r;
}

TypeDeplacementDonneesControleur DeplacerVers(const QStringList& AAnciens, const QString& ANouveau, bool AGarderRepli) {
  // Outside a start, the data folder is made only for a base to move there.
  if (!AGarderRepli && std::none_of(AAnciens.begin(), AAnciens.end(), [](const QString& AAncien) {
        return Existe(AAncien + QLatin1Char('/') + NomFichierProfilsControleur());
      }))
    return {};
  // A data folder the start refuses is neither made nor filled: that start stops.
  if (AGarderRepli && !RefusDossierDonneesControleur(ANouveau).isEmpty()) return {};
  // The data folder is there, private, before the journal writes into it.
  QString erreur;
  const bool cree = CreerDossierPrive(ANouveau, erreur, AGarderRepli ? &DossiersCreesAuDemarrage() : nullptr);
  for (const QString& ancien : AAnciens) {
    TypeDeplacementDonneesControleur r = DeplacerDepuis(QDir::cleanPath(ancien), ANouveau, cree, erreur, AGarderRepli);
    if (r.Issue != TypeDeplacementDonneesControleur::Aucun) return r;
  }
  return {};
}
}  // namespace

TypeDeplacementDonneesControleur PreparerDossierDonneesControleur() {
  RepliDossierDonnees().clear();
  DossiersCreesAuDemarrage().clear();
  return DeplacerVers(AnciensDossiersDonneesControleur(), DossierDonneesControleurParDefaut(), true);
}

void RetirerDossierDonneesCreeVide() {
  QStringList& dossiers = DossiersCreesAuDemarrage();
  // Deepest first; a level that holds anything (the journal's file, a file of somebody else) stays,
  // and so do those above it.
  for (auto d = dossiers.crbegin(); d != dossiers.crend(); ++d) {
    if (::rmdir(QFile::encodeName(*d).constData()) != 0) break;
    SynchroniserDossier(QFileInfo(*d).absolutePath());
  }
  dossiers.clear();
}

TypeDeplacementDonneesControleur DeplacerDonneesControleur(const QStringList& AAnciens, const QString& ANouveau) {
  return DeplacerVers(AAnciens, QDir::cleanPath(ANouveau), false);
}

namespace {
// The default proxy list of the interlocutor through which the controller publishes its services;
// nil when there is no such interlocutor or it has no list.
TListeProxiesServicesInvocables* ListeServicesPublies() {
  const TRef<IGestionnaireInterlocuteurs> gestionnaire = GetGestionnaireInterlocuteurs();
  const TRef<IInterlocuteur> interlocuteur =
      gestionnaire ? gestionnaire->GetInterlocuteur(NumeroInterlocuteurDiffusionUtilisateurs) : TRef<IInterlocuteur>();
  return interlocuteur ? interlocuteur->GetListeProxiesParDefaut() : nullptr;
}

// What the published-base service asks of the manager: the network base it holds now (nil once
// closed).
class TFournisseurNetBaseGestionnaire : public TObjetInterfacable, public IFournisseurNetBaseUtilisateurs {
  ORB_INTERFACES(TObjetInterfacable, IFournisseurNetBaseUtilisateurs)
 public:
  explicit TFournisseurNetBaseGestionnaire(IGestionNetBaseUtilisateurs* AGestion)
      : TObjetInterfacable(true), FGestion(AGestion) {}
  TNetBase* GetNetBaseUtilisateurs() override { return FGestion ? FGestion->GetNetBase() : nullptr; }

 protected:
  ~TFournisseurNetBaseGestionnaire() override = default;

 private:
  TRef<IGestionNetBaseUtilisateurs> FGestion;
};

// The published-base service over the manager; it lives in the list, through its proxy.
void PublierServiceBasePubliee(IGestionNetBaseUtilisateurs* AGestion) {
  TListeProxiesServicesInvocables* liste = ListeServicesPublies();
  if (!liste) return;
  TRef<IFournisseurNetBaseUtilisateurs> fournisseur(Creer<TFournisseurNetBaseGestionnaire>(AGestion));
  TRef<TServiceBasePublieeBaseUtilisateurs> service(
      Creer<TServiceBasePublieeBaseUtilisateurs>(liste, fournisseur.get()));
}

// Withdrawn before the manager goes, which the service holds.
void RetirerServiceBasePubliee() {
  if (TListeProxiesServicesInvocables* liste = ListeServicesPublies()) liste->SetProxy(IServiceBasePubliee::IID, nullptr);
}
}  // namespace

bool DemarrerBaseUtilisateurs(IInstanciateurBase* AInstanciateur, TMulticastEventsManager* AGestionnaireEvenements,
                              QString* ARaison) {
  if (ARaison) ARaison->clear();
  TRef<IGestionNetBaseUtilisateurs> gestion(
      Creer<TGestionBaseUtilisateurs>(AInstanciateur, NomFichierProfilsControleur(), AGestionnaireEvenements));
  TSingletonDictionnaireExtensions::AjouterExtension({IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID},
                                                     TRef<IInterface>(gestion.get()));
  bool ouvert = false;
  QString detail = RefusDossierDonneesControleur(DossierDonneesControleur());
  if (detail.isEmpty()) detail = RefusFichierBase(gestion->GetNomFichier());
  // A data folder the start could not make (its user may not write where it goes): said once, with
  // what makes it, and no base is tried there.
  if (detail.isEmpty() && !QFileInfo(DossierDonneesControleur()).isDir())
    detail = DiagnosticDossierDonneesControleur(DossierDonneesControleur(), gestion->GetNomFichier());
  const bool refusDossier = !detail.isEmpty();
  if (detail.isEmpty()) {
    try {
      gestion->Instancier();
      ouvert = gestion->Ouvrir(true);
    } catch (const std::exception& e) {
      detail = QString::fromUtf8(e.what());
    }
  }
  if (ouvert) {
    PublierServiceBasePubliee(gestion.get());
    return true;
  }
  // What the folder tells of the failure: the whoever started the program is told what is wrong
  // there, not only that the base failed.
  if (detail.isEmpty() || !refusDossier)
    if (const QString diagnostic = DiagnosticDossierDonneesControleur(DossierDonneesControleur(), gestion->GetNomFichier());
        !diagnostic.isEmpty())
      detail = diagnostic;
  if (ARaison && (refusDossier || !detail.isEmpty())) *ARaison = detail;
  // Nobody may be watching: the reason goes to the journal, and the caller stops with a failure.
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteErreur),
                               LireChaine(ApplicationControleur_RS_ProblemeFichierProfils),
                               detail.isEmpty() ? gestion->GetNomFichier() : detail, 0);
  else
    qWarning("%s %s", qUtf8Printable(LireChaine(ApplicationControleur_RS_ProblemeFichierProfils)),
             qUtf8Printable(detail.isEmpty() ? gestion->GetNomFichier() : detail));
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
  return false;
}

void ArreterBaseUtilisateurs() {
  if (!TSingletonDictionnaireExtensions::GetExtension(IGestionNetBaseUtilisateurs::IID)) return;
  RetirerServiceBasePubliee();
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
}
