#include "service_systemd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace plateforme {

namespace {

QString GDossierUnites;

QString SuffixeService() { return QStringLiteral(".service"); }

bool EcrireFichier(const QString& AChemin, const QString& ATexte, QString* AErreur) {
  QSaveFile f(AChemin);
  if (!f.open(QIODevice::WriteOnly)) {
    if (AErreur) *AErreur = f.errorString();
    return false;
  }
  f.write(ATexte.toUtf8());
  if (!f.commit()) {
    if (AErreur) *AErreur = f.errorString();
    return false;
  }
  QFile::setPermissions(AChemin, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  return true;
}

// The lines of a unit file, or nothing when it cannot be read (a unit file is small: capped).
QStringList LignesUnite(const QString& AChemin) {
  QFile f(AChemin);
  if (!f.open(QIODevice::ReadOnly)) return {};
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

QString ProgrammeSystemctl() {
  const QString env = qEnvironmentVariable("ORB_SYSTEMCTL");
  if (!env.isEmpty()) return env;
  const QString trouve = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
  return trouve.isEmpty() ? QStringLiteral("systemctl") : trouve;
}

bool NomUniteValide(const QString& ANom) {
  if (ANom.isEmpty() || ANom.size() > 200) return false;
  if (ANom.startsWith(QLatin1Char('-')) || ANom.startsWith(QLatin1Char('.'))) return false;
  for (QChar c : ANom) {
    const char16_t u = c.unicode();
    const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                    u == u':' || u == u'-' || u == u'_' || u == u'.' || u == u'\\' || u == u'@';
    if (!ok) return false;
  }
  return true;
}

bool TexteUniteValide(const QString& ATexte) {
  for (QChar c : ATexte) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029 || c.category() == QChar::Other_Control) return false;
  }
  // A backslash at the end of a line continues it on the next.
  return !ATexte.endsWith(QLatin1Char('\\'));
}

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
  r.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return r;
}

std::optional<QString> TexteUnite(const TypeDefinitionUnite& D) {
  if (!NomUniteValide(D.Nom)) return std::nullopt;
  if (!D.Groupe.isEmpty() && !NomUniteValide(D.Groupe)) return std::nullopt;
  if (!QFileInfo(D.Programme).isAbsolute()) return std::nullopt;
  for (const QString* t : {&D.Titre, &D.Descriptif, &D.Programme})
    if (!TexteUniteValide(*t)) return std::nullopt;
  for (const QString& a : D.Arguments)
    if (!TexteUniteValide(a)) return std::nullopt;

  QString exec = EchapperArgumentExec(D.Programme);
  for (const QString& a : D.Arguments) exec += QLatin1Char(' ') + EchapperArgumentExec(a);

  QString t;
  t += QStringLiteral("# Unité créée par le programme ; ne pas modifier.\n");
  t += QStringLiteral("[Unit]\n");
  t += QStringLiteral("Description=") + EchapperValeurUnite(D.Titre) + QLatin1Char('\n');
  t += QLatin1String(CleMarqueUnite) + QStringLiteral("=yes\n");
  if (!D.Descriptif.isEmpty()) t += QStringLiteral("X-Velmora-Descriptif=") + D.Descriptif + QLatin1Char('\n');
  // Restarted after a failure, at most three times in 1800 seconds.
  t += QStringLiteral("StartLimitIntervalSec=1800\nStartLimitBurst=3\n");
  if (!D.Groupe.isEmpty()) t += QStringLiteral("PartOf=") + D.Groupe + QStringLiteral(".target\n");
  t += QStringLiteral("\n[Service]\nType=notify\nNotifyAccess=main\n");
  t += QStringLiteral("ExecStart=") + exec + QLatin1Char('\n');
  t += QStringLiteral("Restart=on-failure\nRestartSec=60\n");
  t += QStringLiteral("\n[Install]\nWantedBy=multi-user.target\n");
  if (!D.Groupe.isEmpty()) t += QStringLiteral("WantedBy=") + D.Groupe + QStringLiteral(".target\n");
  return t;
}

QString CheminUnite(const QString& ANom) { return DossierUnites() + QLatin1Char('/') + ANom + SuffixeService(); }

bool EcrireUnite(const TypeDefinitionUnite& ADefinition, QString* AErreur) {
  const std::optional<QString> texte = TexteUnite(ADefinition);
  if (!texte) {
    if (AErreur) *AErreur = QStringLiteral("définition de service refusée");
    return false;
  }
  const QString chemin = CheminUnite(ADefinition.Nom);
  // A unit of the same name that this program did not create is never replaced.
  if (QFileInfo::exists(chemin) && !UniteMarquee(ADefinition.Nom)) {
    if (AErreur) *AErreur = QStringLiteral("une unité non créée par ce programme porte ce nom");
    return false;
  }
  return EcrireFichier(chemin, *texte, AErreur);
}

bool AssurerCibleGroupe(const QString& AGroupe, QString* AErreur) {
  if (!NomUniteValide(AGroupe)) {
    if (AErreur) *AErreur = QStringLiteral("nom de groupe refusé");
    return false;
  }
  const QString chemin = DossierUnites() + QLatin1Char('/') + AGroupe + QStringLiteral(".target");
  if (QFileInfo::exists(chemin)) return true;
  QString t = QStringLiteral("[Unit]\nDescription=") + EchapperValeurUnite(AGroupe) + QLatin1Char('\n') +
              QLatin1String(CleMarqueUnite) + QStringLiteral("=yes\n\n[Install]\nWantedBy=multi-user.target\n");
  return EcrireFichier(chemin, t, AErreur);
}

bool UniteMarquee(const QString& ANom) {
  if (!NomUniteValide(ANom)) return false;
  const QString marque = QLatin1String(CleMarqueUnite) + QStringLiteral("=yes");
  for (const QString& l : LignesUnite(CheminUnite(ANom)))
    if (l.trimmed() == marque) return true;
  return false;
}

bool SupprimerUnite(const QString& ANom) {
  if (!UniteMarquee(ANom)) return false;
  return QFile::remove(CheminUnite(ANom));
}

QStringList UnitesMarquees() {
  QStringList r;
  const QDir d(DossierUnites());
  for (const QString& f : d.entryList({QStringLiteral("*.service")}, QDir::Files, QDir::Name)) {
    const QString nom = f.chopped(SuffixeService().size());
    if (UniteMarquee(nom)) r << nom;
  }
  return r;
}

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
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(ProgrammeSystemctl(), AArguments);
  if (!p.waitForStarted(ADelaiMs)) return -1;
  if (!p.waitForFinished(ADelaiMs)) {
    p.kill();
    p.waitForFinished(1000);
    return -1;
  }
  if (ASortie) *ASortie = QString::fromUtf8(p.readAll());
  if (p.exitStatus() != QProcess::NormalExit) return -1;
  return p.exitCode();
}

int EtatService(const QString& ANom) {
  if (!NomUniteValide(ANom)) return 0;
  QString sortie;
  if (ExecuterSystemctl({QStringLiteral("show"), QStringLiteral("--property=LoadState"),
                         QStringLiteral("--property=ActiveState"), ANom + SuffixeService()},
                        &sortie) != 0)
    return 0;
  QString charge, actif;
  for (const QString& l : sortie.split(QLatin1Char('\n'))) {
    if (l.startsWith(QLatin1String("LoadState="))) charge = l.mid(10).trimmed();
    if (l.startsWith(QLatin1String("ActiveState="))) actif = l.mid(12).trimmed();
  }
  // A unit whose file is gone may still be running: it is absent only once it has stopped.
  const bool arrete = actif.isEmpty() || actif == QLatin1String("inactive") || actif == QLatin1String("failed");
  if (charge.isEmpty() || (charge == QLatin1String("not-found") && arrete)) return 0;
  if (arrete) return 1;
  if (actif == QLatin1String("activating")) return 2;
  if (actif == QLatin1String("deactivating")) return 3;
  if (actif == QLatin1String("active")) return 4;
  if (actif == QLatin1String("reloading")) return 5;
  return 0;
}

bool NotifierGestionnaireServices(const QByteArray& AEtat) {
  const QByteArray chemin = qgetenv("NOTIFY_SOCKET");
  if (chemin.isEmpty()) return false;
  sockaddr_un adresse{};
  adresse.sun_family = AF_UNIX;
  if (std::size_t(chemin.size()) >= sizeof adresse.sun_path) return false;
  std::memcpy(adresse.sun_path, chemin.constData(), std::size_t(chemin.size()));
  // "@" names an abstract socket.
  if (adresse.sun_path[0] == '@') adresse.sun_path[0] = '\0';
  const socklen_t longueur = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(chemin.size()));
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const ssize_t n = ::sendto(fd, AEtat.constData(), std::size_t(AEtat.size()), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&adresse), longueur);
  ::close(fd);
  return n == AEtat.size();
}

}  // namespace plateforme
