/*
 * Writes, inspects and removes the systemd unit files of the program's services and group targets,
 * and talks to systemd through the systemctl program and the notify socket. Installing a service
 * runs TexteUnite to build and check the unit text, then EtatNomUnite to look the name up across
 * the systemd search folders, then CreerFichier to link the file in without ever replacing one.
 * Files of this program are told apart by their CleMarqueUnite=yes line, which every removal
 * requires first. The unit folder is the one given to DefinirDossierUnites, else
 * $ORB_DOSSIER_UNITES_SYSTEMD, else /etc/systemd/system, and it always heads the list of folders
 * searched.
 */
#include "service_systemd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace plateforme {

namespace {

// Set by DefinirDossierUnites; when not empty it takes precedence over the environment variable
// and the default in DossierUnites.
QString GDossierUnites;

QString SuffixeService() { return QStringLiteral(".service"); }

// Creates the file with its whole text, never replacing one: the text goes to a temporary file of
// the same folder, synced, then linked under its name (which fails when the name exists).
bool CreerFichier(const QString& AChemin, const QString& ATexte, QString* AErreur) {
  const QFileInfo info(AChemin);
  // The temporary file lives in the target's folder so that link() stays within one filesystem;
  // its dot name keeps it hidden, and QTemporaryFile removes it when f goes out of scope, leaving
  // only the linked name.
  QTemporaryFile f(info.absolutePath() + QStringLiteral("/.orb-") + info.fileName() + QStringLiteral("-XXXXXX"));
  if (!f.open()) {
    if (AErreur) *AErreur = f.errorString();
    return false;
  }
  const QByteArray octets = ATexte.toUtf8();
  // Syncing before the link means the name only ever appears on a file whose whole text is already
  // on disk.
  if (f.write(octets) != octets.size() || !f.flush() || ::fsync(f.handle()) != 0) {
    if (AErreur) *AErreur = f.errorString();
    return false;
  }
  // Gives rw-r--r-- (0644) in place of the temporary file's owner-only mode, so the unit is
  // readable by all.
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  // Unlike a rename, link() fails with EEXIST when the name is taken, so an existing unit is never
  // overwritten, even by a second creator racing this one.
  if (::link(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(AChemin).constData()) != 0) {
    if (AErreur)
      *AErreur = errno == EEXIST ? QStringLiteral("%1 existe déjà").arg(AChemin)
                                 : QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  return true;
}

bool Existe(const QString& AChemin) {
  struct stat st {};
  // lstat rather than stat, so a dangling symbolic link still counts as a name in use.
  return ::lstat(QFile::encodeName(AChemin).constData(), &st) == 0;
}

bool FichierMarque(const QString& AChemin) {
  const QString marque = QLatin1String(CleMarqueUnite) + QStringLiteral("=yes");
  QFile f(AChemin);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // Only the first MiB is read; a line matches after trimming, so "  K=yes " counts but "K = yes"
  // does not.
  for (const QString& l : QString::fromUtf8(f.read(1 << 20)).split(QLatin1Char('\n')))
    if (l.trimmed() == marque) return true;
  return false;
}

QString CheminCible(const QString& AGroupe) {
  return DossierUnites() + QLatin1Char('/') + AGroupe + QStringLiteral(".target");
}

// A text systemd reads as written: valid UTF-16 here, so valid UTF-8 in the file.
bool TexteUnicodeValide(const QString& ATexte) { return QStringView(ATexte).isValidUtf16(); }

// The lines of a unit file, or nothing when it cannot be read (a unit file is small: capped).
QStringList LignesUnite(const QString& AChemin) {
  QFile f(AChemin);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // Capped at 1 MiB like FichierMarque; bytes that are not valid UTF-8 become replacement
  // characters.
  const QByteArray contenu = f.read(1 << 20);
  return QString::fromUtf8(contenu).split(QLatin1Char('\n'));
}

}  // namespace

QString DossierUnites() {
  if (!GDossierUnites.isEmpty()) return GDossierUnites;
  const QString env = qEnvironmentVariable("ORB_DOSSIER_UNITES_SYSTEMD");
  if (!env.isEmpty()) return env;
  return QStringLiteral("/etc/systemd/system");
}

void DefinirDossierUnites(const QString& ADossier) { GDossierUnites = ADossier; }

QStringList DossiersSystemd() {
  // The unit folder comes first, so a file there is found before any other folder's; duplicates
  // are skipped, e.g. with the default unit folder, the later /etc/systemd/system of the list is
  // not added again.
  QStringList r{DossierUnites()};
  const QString env = qEnvironmentVariable("ORB_DOSSIERS_SYSTEMD");
  const QStringList liste =
      !env.isEmpty() ? env.split(QLatin1Char(':'), Qt::SkipEmptyParts)
                     : QStringList{QStringLiteral("/etc/systemd/system.control"), QStringLiteral("/run/systemd/system.control"),
                                   QStringLiteral("/run/systemd/transient"), QStringLiteral("/run/systemd/generator.early"),
                                   QStringLiteral("/etc/systemd/system"), QStringLiteral("/etc/systemd/system.attached"),
                                   QStringLiteral("/run/systemd/system"), QStringLiteral("/run/systemd/system.attached"),
                                   QStringLiteral("/run/systemd/generator"), QStringLiteral("/usr/local/lib/systemd/system"),
                                   QStringLiteral("/lib/systemd/system"), QStringLiteral("/usr/lib/systemd/system"),
                                   QStringLiteral("/run/systemd/generator.late")};
  for (const QString& d : liste)
    if (!r.contains(d)) r << d;
  return r;
}

QString ProgrammeSystemctl() {
  const QString env = qEnvironmentVariable("ORB_SYSTEMCTL");
  if (!env.isEmpty()) return env;
  // When systemctl is not found, the bare name lets QProcess search PATH itself when it starts.
  const QString trouve = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
  return trouve.isEmpty() ? QStringLiteral("systemctl") : trouve;
}

bool NomUniteValide(const QString& ANom) {
  if (ANom.isEmpty() || ANom.size() > 200) return false;
  // A leading '-' would make the unit name, passed to systemctl as an argument, read as an option.
  if (ANom.startsWith(QLatin1Char('-')) || ANom.startsWith(QLatin1Char('.'))) return false;
  for (QChar c : ANom) {
    const char16_t u = c.unicode();
    const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                    u == u':' || u == u'-' || u == u'_' || u == u'.' || u == u'\\' || u == u'@';
    if (!ok) return false;
  }
  return true;
}

// '@' marks a systemd template, which new units and groups must not be.
bool NomNouvelleUniteValide(const QString& ANom) { return NomUniteValide(ANom) && !ANom.contains(QLatin1Char('@')); }

// The first folder holding the name decides: Notre only for a plain, marked file in the unit
// folder; a link there, or a same-named file in any other folder such as /run/systemd/system,
// answers Systeme.
TypeNomUnite EtatNomUnite(const QString& AFichier, QString* ACheminTrouve) {
  const QString unites = DossierUnites();
  for (const QString& d : DossiersSystemd()) {
    const QString chemin = d + QLatin1Char('/') + AFichier;
    if (!Existe(chemin)) continue;
    if (ACheminTrouve) *ACheminTrouve = chemin;
    const bool notre = d == unites && !QFileInfo(chemin).isSymLink() && FichierMarque(chemin);
    return notre ? TypeNomUnite::Notre : TypeNomUnite::Systeme;
  }
  return TypeNomUnite::Libre;
}

bool CheminProtege(const QString& AChemin, QString* ARaison) {
  auto refuser = [ARaison](const QString& ARaisonTexte) {
    if (ARaison) *ARaison = ARaisonTexte;
    return false;
  };
  char reel[PATH_MAX];
  // Resolving links first means the chain checked below is the one the file really lives on.
  if (!::realpath(QFile::encodeName(AChemin).constData(), reel))
    return refuser(QStringLiteral("%1 est introuvable").arg(AChemin));
  const uid_t moi = ::geteuid();
  QByteArray courant(reel);
  // dernier is true only on the first pass, for the resolved file itself; every later pass checks
  // one folder above.
  for (bool dernier = true;; dernier = false) {
    struct stat st {};
    const QString nom = QFile::decodeName(courant);
    if (::lstat(courant.constData(), &st) != 0) return refuser(QStringLiteral("%1 est introuvable").arg(nom));
    // Each reason with the command that mends it, the name quoted for the shell.
    if (st.st_uid != 0 && st.st_uid != moi)
      return refuser(QStringLiteral("%1 appartient à l'utilisateur %2 (en root : chown root %3)")
                         .arg(nom, NomCompte(st.st_uid), ArgumentShell(nom)));
    // The sticky-bit exception only covers the folders above: e.g. a 1777 folder passes as a
    // parent, since others cannot rename or remove entries they do not own there, while a 0775
    // program is refused.
    const bool collant = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && !dernier;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !collant)
      return refuser(QStringLiteral("%1 peut être modifié par d'autres utilisateurs (droits %2 : chmod go-w %3)")
                         .arg(nom, QStringLiteral("%1").arg(uint(st.st_mode & 07777), 4, 8, QLatin1Char('0')),
                              ArgumentShell(nom)));
    if (courant == "/") break;
    const int barre = courant.lastIndexOf('/');
    // Climbs one level per pass: "/usr/bin/x" gives "/usr/bin", then "/usr", then (barre is 0)
    // "/", which is checked last before the break.
    courant = barre <= 0 ? QByteArray("/") : courant.left(barre);
  }
  return true;
}

QString ProgrammeServiceAdmis(const QString& AProgramme, QString* ARaison) {
  auto refuser = [ARaison](const QString& ARaisonTexte) {
    if (ARaison) *ARaison = ARaisonTexte;
    return QString();
  };
  // A name that was not valid UTF-8 reaches us with replacement characters: systemd would not
  // read it, and the path written would not be the program's.
  if (AProgramme.contains(QChar::ReplacementCharacter) || !TexteUnicodeValide(AProgramme))
    return refuser(QStringLiteral("le chemin du programme %1 n'est pas un texte UTF-8 valide").arg(AProgramme));
  char reel[PATH_MAX];
  if (!::realpath(QFile::encodeName(AProgramme).constData(), reel))
    return refuser(QStringLiteral("le programme %1 est introuvable").arg(AProgramme));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // realpath can return bytes that are not UTF-8 even for a valid name (a link's target), so the
  // resolved path is decoded strictly.
  const QString chemin = utf8(QByteArray(reel));
  if (utf8.hasError())
    return refuser(QStringLiteral("le chemin du programme %1 n'est pas un texte UTF-8 valide").arg(AProgramme));
  const QFileInfo info(chemin);
  if (!info.isFile() || !info.isExecutable())
    return refuser(QStringLiteral("%1 n'est pas un programme exécutable").arg(chemin));
  // The service runs as root: whoever can replace its program or one of its folders would run
  // code as root.
  QString raison;
  if (!CheminProtege(chemin, &raison))
    return refuser(QStringLiteral("le service serait exécuté par root, mais %1").arg(raison));
  // The resolved path is answered, not the one given, so a unit built from it names exactly the
  // file CheminProtege checked.
  return chemin;
}

bool TexteUniteValide(const QString& ATexte) {
  for (QChar c : ATexte) {
    const char16_t u = c.unicode();
    // Refuses C0 controls (newline and tab among them), DEL, the Unicode line and paragraph
    // separators and the other Cc characters (0x80–0x9F); a newline would start a new key in the
    // unit file.
    if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029 || c.category() == QChar::Other_Control) return false;
  }
  // A backslash at the end of a line continues it on the next.
  return !ATexte.endsWith(QLatin1Char('\\'));
}

// Quotes one word of ExecStart: backslash and double quote are escaped, '%' is doubled against
// specifier expansion and '$' against variable substitution; e.g. a%b"c gives "a%%b\"c".
QString EchapperArgumentExec(const QString& AArgument) {
  QString r;
  r.reserve(AArgument.size() + 2);
  r += QLatin1Char('"');
  for (QChar c : AArgument) {
    switch (c.unicode()) {
      case u'\\':
        r += QStringLiteral("\\\\");
        break;
      case u'"':
        r += QStringLiteral("\\\"");
        break;
      case u'%':
        r += QStringLiteral("%%");
        break;
      case u'$':
        r += QStringLiteral("$$");
        break;
      default:
        r += c;
    }
  }
  r += QLatin1Char('"');
  return r;
}

QString EchapperValeurUnite(const QString& AValeur) {
  QString r = AValeur;
  // Only '%' is doubled: such a value runs to the end of its line unquoted; LireCleUnite undoes
  // this for Description only.
  r.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return r;
}

std::optional<QString> TexteUnite(const TypeDefinitionUnite& D, QString* AErreur) {
  auto refuser = [AErreur](const QString& ARaison) -> std::optional<QString> {
    if (AErreur) *AErreur = ARaison;
    return std::nullopt;
  };
  if (!NomUniteValide(D.Nom)) return refuser(QStringLiteral("nom de service refusé : %1").arg(D.Nom));
  // A group is checked with NomUniteValide here; '@' in a group name is refused only by
  // AssurerCibleGroupe.
  if (!D.Groupe.isEmpty() && !NomUniteValide(D.Groupe)) return refuser(QStringLiteral("nom de groupe refusé : %1").arg(D.Groupe));
  if (!QFileInfo(D.Programme).isAbsolute()) return refuser(QStringLiteral("chemin de programme non absolu : %1").arg(D.Programme));
  if (D.Programme.contains(QChar::ReplacementCharacter))
    return refuser(QStringLiteral("le chemin du programme %1 n'est pas un texte UTF-8 valide").arg(D.Programme));
  for (const QString* t : {&D.Titre, &D.Descriptif, &D.Programme})
    if (!TexteUniteValide(*t) || !TexteUnicodeValide(*t))
      return refuser(QStringLiteral("texte refusé (caractère de contrôle ou texte Unicode non valide) : %1").arg(t->left(80)));
  for (const QString& a : D.Arguments) {
    if (!TexteUniteValide(a) || !TexteUnicodeValide(a))
      return refuser(QStringLiteral("argument refusé (caractère de contrôle ou texte Unicode non valide) : %1").arg(a.left(80)));
    // The length counts UTF-8 bytes and must stay below LongueurMaxArgument, so the longest
    // accepted argument, which the message gives, is LongueurMaxArgument - 1 bytes.
    if (a.toUtf8().size() >= LongueurMaxArgument)
      return refuser(QStringLiteral("argument trop long (%1 octets, au plus %2)").arg(a.toUtf8().size()).arg(LongueurMaxArgument - 1));
  }

  QString exec = EchapperArgumentExec(D.Programme);
  // The program and each argument become one quoted word, separated by single spaces.
  for (const QString& a : D.Arguments) exec += QLatin1Char(' ') + EchapperArgumentExec(a);

  QString t;
  t += QStringLiteral("# Unité créée par le programme ; ne pas modifier.\n");
  t += QStringLiteral("[Unit]\n");
  t += QStringLiteral("Description=") + EchapperValeurUnite(D.Titre) + QLatin1Char('\n');
  // The marker line that FichierMarque, UniteMarquee and EtatNomUnite look for to call a unit this
  // program's.
  t += QLatin1String(CleMarqueUnite) + QStringLiteral("=yes\n");
  if (!D.Descriptif.isEmpty()) t += QStringLiteral("X-Velmora-Descriptif=") + D.Descriptif + QLatin1Char('\n');
  // Restarted after a failure, at most three times in 1800 seconds.
  t += QStringLiteral("StartLimitIntervalSec=1800\nStartLimitBurst=3\n");
  // With PartOf, stopping or restarting the group target stops or restarts this service;
  // GroupeUnite reads this line back to find the group.
  if (!D.Groupe.isEmpty()) t += QStringLiteral("PartOf=") + D.Groupe + QStringLiteral(".target\n");
  // With Type=notify systemd waits for the READY=1 that NotifierGestionnaireServices sends, and
  // NotifyAccess=main accepts it from the main process only.
  t += QStringLiteral("\n[Service]\nType=notify\nNotifyAccess=main\n");
  t += QStringLiteral("ExecStart=") + exec + QLatin1Char('\n');
  t += QStringLiteral("Restart=on-failure\nRestartSec=60\n");
  // Each peer holds a descriptor: room for many more than the default soft limit of 1024.
  t += QStringLiteral("LimitNOFILE=65536\n");
  // The machine folder of the single-instance locks: root's, readable by all; kept between runs
  // so that the stop of one service never takes it from another one still running.
  t += QStringLiteral("RuntimeDirectory=") + QLatin1String(NomDossierExecution) +
       QStringLiteral("\nRuntimeDirectoryMode=0755\nRuntimeDirectoryPreserve=yes\n");
  // The service's data (its user base, settings and journals) in the state folder systemd makes
  // for it, /var/lib/orbalis, private, given to the program as $STATE_DIRECTORY.
  t += QStringLiteral("StateDirectory=") + QLatin1String(NomDossierEtat) + QStringLiteral("\nStateDirectoryMode=0700\n");
  // The machine root of the registry stand-in (/etc/velmora): made by systemd when missing, and
  // writable under the read-only system below, for the connection settings the service saves at
  // its stop. Its user root, which would be root's home (hidden below), is in its state folder.
  t += QStringLiteral("ConfigurationDirectory=") + QLatin1String(NomDossierRegistreMachine) +
       QStringLiteral("\nConfigurationDirectoryMode=0755\n");
  t += QStringLiteral("Environment=ORB_REGISTRE_UTILISATEUR=/var/lib/") + QLatin1String(NomDossierEtat) +
       QStringLiteral("/registre\n");
  // The settings kept per version in the machine's data folder, when that folder exists.
  t += QStringLiteral("ReadWritePaths=-/var/lib/Velmora\n");
  // What the program never needs: new privileges, the system's files (read-only but for the
  // folders above), the users' homes, a shared /tmp, the kernel's settings, modules and log, the
  // control groups, set-user-ID files, real-time scheduling, namespaces, another personality or
  // address families other than local, IPv4, IPv6 and netlink (the interfaces' list).
  t += QStringLiteral(
      "NoNewPrivileges=yes\n"
      "PrivateTmp=yes\n"
      "ProtectSystem=strict\n"
      "ProtectHome=yes\n"
      "ProtectKernelTunables=yes\n"
      "ProtectKernelModules=yes\n"
      "ProtectKernelLogs=yes\n"
      "ProtectControlGroups=yes\n"
      "ProtectHostname=yes\n"
      "RestrictSUIDSGID=yes\n"
      "RestrictRealtime=yes\n"
      "RestrictNamespaces=yes\n"
      "LockPersonality=yes\n"
      "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK\n"
      "SystemCallArchitectures=native\n");
  // The service is always wanted by multi-user.target; a group adds a second WantedBy line for its
  // target.
  t += QStringLiteral("\n[Install]\nWantedBy=multi-user.target\n");
  if (!D.Groupe.isEmpty()) t += QStringLiteral("WantedBy=") + D.Groupe + QStringLiteral(".target\n");
  // The whole text is checked line by line, the +1 counting each newline; the empty piece after
  // the final newline counts 1 byte.
  for (const QString& ligne : t.split(QLatin1Char('\n')))
    if (ligne.toUtf8().size() + 1 >= LongueurMaxLigneUnite)
      return refuser(QStringLiteral("ligne de l'unité trop longue pour systemd (%1 octets, au plus %2)")
                         .arg(ligne.toUtf8().size() + 1)
                         .arg(LongueurMaxLigneUnite - 1));
  return t;
}

QString CheminUnite(const QString& ANom) { return DossierUnites() + QLatin1Char('/') + ANom + SuffixeService(); }

bool EcrireUnite(const TypeDefinitionUnite& ADefinition, QString* AErreur) {
  // TexteUnite already refuses invalid names and texts, so the check that follows only adds the
  // refusal of '@'.
  const std::optional<QString> texte = TexteUnite(ADefinition, AErreur);
  if (!texte) return false;
  if (!NomNouvelleUniteValide(ADefinition.Nom)) {
    if (AErreur) *AErreur = QStringLiteral("nom de service refusé : %1 (modèle systemd)").arg(ADefinition.Nom);
    return false;
  }
  QString trouve;
  // Both an installation of ours and a system unit of the same name refuse; only a free name goes
  // on to CreerFichier.
  switch (EtatNomUnite(ADefinition.Nom + SuffixeService(), &trouve)) {
    case TypeNomUnite::Notre:
      if (AErreur) *AErreur = QStringLiteral("le service %1 est déjà installé (%2)").arg(ADefinition.Nom, trouve);
      return false;
    case TypeNomUnite::Systeme:
      if (AErreur) *AErreur = QStringLiteral("le nom %1 est déjà celui d'une unité du système (%2)").arg(ADefinition.Nom, trouve);
      return false;
    case TypeNomUnite::Libre:
      break;
  }
  return CreerFichier(CheminUnite(ADefinition.Nom), *texte, AErreur);
}

bool AssurerCibleGroupe(const QString& AGroupe, QString* AErreur) {
  // Group names may not contain '@', matching SupprimerCibleGroupeInutilisee.
  if (!NomNouvelleUniteValide(AGroupe) || !TexteUniteValide(AGroupe)) {
    if (AErreur) *AErreur = QStringLiteral("nom de groupe refusé : %1").arg(AGroupe);
    return false;
  }
  QString trouve;
  switch (EtatNomUnite(AGroupe + QStringLiteral(".target"), &trouve)) {
    case TypeNomUnite::Notre:
      // A target of ours already in place counts as success, so several services can share a group
      // and the call can be repeated.
      return true;
    case TypeNomUnite::Systeme:
      if (AErreur) *AErreur = QStringLiteral("le groupe %1 porte le nom d'une unité du système (%2)").arg(AGroupe, trouve);
      return false;
    case TypeNomUnite::Libre:
      break;
  }
  const QString t = QStringLiteral("[Unit]\nDescription=") + EchapperValeurUnite(AGroupe) + QLatin1Char('\n') +
                    QLatin1String(CleMarqueUnite) + QStringLiteral("=yes\n\n[Install]\nWantedBy=multi-user.target\n");
  return CreerFichier(CheminCible(AGroupe), t, AErreur);
}

QString GroupeUnite(const QString& ANom) {
  const QString partie = LireCleUnite(ANom, QStringLiteral("PartOf"));
  // Strips the 7 characters of ".target": "PartOf=web.target" gives "web"; a missing or other
  // value gives an empty name.
  return partie.endsWith(QLatin1String(".target")) ? partie.chopped(7) : QString();
}

bool SupprimerCibleGroupeInutilisee(const QString& AGroupe) {
  if (!NomNouvelleUniteValide(AGroupe)) return false;
  // Removes only a target of ours that no marked unit names in its PartOf line; every marked unit
  // file is read again for this.
  if (EtatNomUnite(AGroupe + QStringLiteral(".target")) != TypeNomUnite::Notre) return false;
  for (const QString& nom : UnitesMarquees())
    if (GroupeUnite(nom) == AGroupe) return false;
  return QFile::remove(CheminCible(AGroupe));
}

bool UniteMarquee(const QString& ANom) {
  if (!NomUniteValide(ANom)) return false;
  const QString chemin = CheminUnite(ANom);
  return !QFileInfo(chemin).isSymLink() && FichierMarque(chemin);
}

bool SupprimerUnite(const QString& ANom) {
  // Removes the file only; no systemctl command is run here.
  if (!UniteMarquee(ANom)) return false;
  return QFile::remove(CheminUnite(ANom));
}

QStringList UnitesMarquees() {
  QStringList r;
  const QDir d(DossierUnites());
  // QDir::Files also lists links to files; UniteMarquee drops them. The names come back sorted.
  for (const QString& f : d.entryList({QStringLiteral("*.service")}, QDir::Files, QDir::Name)) {
    const QString nom = f.chopped(SuffixeService().size());
    if (UniteMarquee(nom)) r << nom;
  }
  return r;
}

// The first line whose trimmed text starts with "Key=" wins, whatever its section; e.g.
// "Description=50%% load" gives "50% load", while "Key =" with a space is never matched.
QString LireCleUnite(const QString& ANom, const QString& ACle) {
  if (!NomUniteValide(ANom)) return {};
  const QString prefixe = ACle + QLatin1Char('=');
  for (const QString& l : LignesUnite(CheminUnite(ANom))) {
    const QString t = l.trimmed();
    if (!t.startsWith(prefixe)) continue;
    QString v = t.mid(prefixe.size());
    if (ACle == QLatin1String("Description")) v.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return v;
  }
  return {};
}

int ExecuterSystemctl(const QStringList& AArguments, QString* ASortie, int ADelaiMs) {
  QProcess p;
  // Merged channels give ASortie both systemctl's output and its error messages.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(ProgrammeSystemctl(), AArguments);
  // ADelaiMs bounds the start and the run separately, so a call may take up to twice it; -1 means
  // not started, timed out or crashed, never one of systemctl's exit codes.
  if (!p.waitForStarted(ADelaiMs)) return -1;
  if (!p.waitForFinished(ADelaiMs)) {
    p.kill();
    // The killed process is reaped for up to one second; its output is dropped.
    p.waitForFinished(1000);
    return -1;
  }
  if (ASortie) *ASortie = QString::fromUtf8(p.readAll());
  if (p.exitStatus() != QProcess::NormalExit) return -1;
  return p.exitCode();
}

// Answers 0 for absent, unknown or when systemctl fails, 1 stopped, 2 starting, 3 stopping, 4
// running, 5 reloading.
int EtatService(const QString& ANom) {
  if (!NomUniteValide(ANom)) return 0;
  QString sortie;
  if (ExecuterSystemctl({QStringLiteral("show"), QStringLiteral("--property=LoadState"),
                         QStringLiteral("--property=ActiveState"), ANom + SuffixeService()},
                        &sortie) != 0)
    return 0;
  QString charge, actif;
  for (const QString& l : sortie.split(QLatin1Char('\n'))) {
    // 10 and 12 are the lengths of "LoadState=" and "ActiveState=".
    if (l.startsWith(QLatin1String("LoadState="))) charge = l.mid(10).trimmed();
    if (l.startsWith(QLatin1String("ActiveState="))) actif = l.mid(12).trimmed();
  }
  // A unit whose file is gone may still be running: it is absent only once it has stopped.
  const bool arrete = actif.isEmpty() || actif == QLatin1String("inactive") || actif == QLatin1String("failed");
  // E.g. LoadState=not-found with ActiveState=active is not absent and answers 4 below; not-found
  // with inactive answers 0.
  if (charge.isEmpty() || (charge == QLatin1String("not-found") && arrete)) return 0;
  if (arrete) return 1;
  if (actif == QLatin1String("activating")) return 2;
  if (actif == QLatin1String("deactivating")) return 3;
  if (actif == QLatin1String("active")) return 4;
  if (actif == QLatin1String("reloading")) return 5;
  // Any other ActiveState answers 0.
  return 0;
}

// Sends AEtat (such as READY=1) as one datagram to $NOTIFY_SOCKET; false when the variable is
// unset, the path is too long or the send falls short.
bool NotifierGestionnaireServices(const QByteArray& AEtat) {
  const QByteArray chemin = qgetenv("NOTIFY_SOCKET");
  if (chemin.isEmpty()) return false;
  sockaddr_un adresse{};
  adresse.sun_family = AF_UNIX;
  // Requiring the path to be shorter than sun_path keeps at least one zeroed byte after a path
  // name.
  if (std::size_t(chemin.size()) >= sizeof adresse.sun_path) return false;
  std::memcpy(adresse.sun_path, chemin.constData(), std::size_t(chemin.size()));
  // "@" names an abstract socket.
  if (adresse.sun_path[0] == '@') adresse.sun_path[0] = '\0';
  // The length covers the name's bytes exactly and no terminating NUL: for an abstract name every
  // byte inside the length is part of the name.
  const socklen_t longueur = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(chemin.size()));
  // SOCK_CLOEXEC keeps the descriptor from children started meanwhile; MSG_NOSIGNAL below keeps a
  // failed send from raising SIGPIPE.
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const ssize_t n = ::sendto(fd, AEtat.constData(), std::size_t(AEtat.size()), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&adresse), longueur);
  ::close(fd);
  // A datagram goes whole or not at all, so a matching count means the state was delivered to the
  // socket.
  return n == AEtat.size();
}

}  // namespace plateforme
