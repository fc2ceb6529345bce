/*
 * Checks how service definitions become systemd units and how the service commands of a command
 * line install, refuse and remove them. Unit text is built by plateforme::TexteUnite from a
 * TypeDefinitionUnite, and where systemd-analyze is installed the same text is handed to it to
 * confirm systemd loads it. The CommandesService fixture runs each command through a test
 * application whose systemctl calls, units folder and user messages are recorded by FSystemctl and
 * FPile, so each test reads back the calls made, the files written and the messages shown. Later
 * tests cover the program check, bulk removal, state report lines and the stop protocol of the
 * service object.
 */
#include "aide_essais.h"
#include "application_commune.h"
#include "chemins_surs.h"
#include "parametres_processus.h"
#include "service_nt.h"
#include "service_systemd.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Each argument is wrapped in double quotes; inside them a backslash or a quote gets a backslash,
// and % and $ are doubled so systemd expands neither a specifier nor a variable. For example a"b
// -Titre x becomes "a\"b -Titre x", one argument where -Titre is not a switch, and a null string
// becomes a pair of empty quotes.
TEST(UniteSystemd, ArgumentsAreQuotedAndEscaped) {
  struct Cas {
    QString Argument;
    QString Attendu;
  };
  const Cas cas[] = {
      {QStringLiteral("simple"), QStringLiteral("\"simple\"")},
      {QStringLiteral("deux mots"), QStringLiteral("\"deux mots\"")},
      {QStringLiteral("a\"b -Titre x"), QStringLiteral("\"a\\\"b -Titre x\"")},
      {QStringLiteral("C:\\dossier\\"), QStringLiteral("\"C:\\\\dossier\\\\\"")},
      {QStringLiteral("100% $HOME ${X}"), QStringLiteral("\"100%% $$HOME $${X}\"")},
      {QStringLiteral(";"), QStringLiteral("\";\"")},
      {QString(), QStringLiteral("\"\"")},
  };
  // The argument is streamed after a failure so the failing case can be told apart.
  for (const Cas& c : cas) EXPECT_EQ(plateforme::EchapperArgumentExec(c.Argument), c.Attendu) << qPrintable(c.Argument);
}

TEST(UniteSystemd, UnitTextAndRefusals) {
  plateforme::TypeDefinitionUnite d;
  // A name with no path separator or space, which the refusals below change one field at a time.
  d.Nom = QStringLiteral("CTRLOb100Service");
  // The title holds a % that must come out doubled on the Description line.
  d.Titre = QStringLiteral("Velmora - Ctrl Ob100 à 100%");
  d.Descriptif = QStringLiteral("Contrôleur ORBALIS.");
  d.Programme = QStringLiteral("/opt/orbalis/orbalis-controleur");
  d.Arguments = {QStringLiteral("-port"), QStringLiteral("a b"), QStringLiteral("-svc")};
  d.Groupe = QStringLiteral("ORBALIS");
  // TexteUnite answers an empty optional when it refuses the definition.
  const std::optional<QString> t = plateforme::TexteUnite(d);
  ASSERT_TRUE(t);
  // Expected text in full: the title becomes Description, a marker line and the description
  // follow, the program and each argument go through the same quoting as above with -svc added
  // last, and the group gives both PartOf and a second WantedBy on its .target.
  EXPECT_EQ(*t, QStringLiteral("# Unité créée par le programme ; ne pas modifier.\n"
                               "[Unit]\n"
                               "Description=Velmora - Ctrl Ob100 à 100%%\n"
                               "X-Velmora-Service=yes\n"
                               "X-Velmora-Descriptif=Contrôleur ORBALIS.\n"
                               "StartLimitIntervalSec=1800\n"
                               "StartLimitBurst=3\n"
                               "PartOf=ORBALIS.target\n"
                               "\n"
                               "[Service]\n"
                               "Type=notify\n"
                               "NotifyAccess=main\n"
                               "ExecStart=\"/opt/orbalis/orbalis-controleur\" \"-port\" \"a b\" \"-svc\"\n"
                               "Restart=on-failure\n"
                               "RestartSec=60\n"
                               "LimitNOFILE=65536\n"
                               "RuntimeDirectory=orbalis\n"
                               "RuntimeDirectoryMode=0755\n"
                               "RuntimeDirectoryPreserve=yes\n"
                               "StateDirectory=orbalis\n"
                               "StateDirectoryMode=0700\n"
                               "ConfigurationDirectory=velmora\n"
                               "ConfigurationDirectoryMode=0755\n"
                               "Environment=ORB_REGISTRE_UTILISATEUR=/var/lib/orbalis/registre\n"
                               "ReadWritePaths=-/var/lib/Velmora\n"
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
                               "SystemCallArchitectures=native\n"
                               "\n"
                               "[Install]\n"
                               "WantedBy=multi-user.target\n"
                               "WantedBy=ORBALIS.target\n"));

  // No field can end its line, continue it, or name another file.
  auto refuse = [&](auto modifier) {
    // Each refusal starts from the accepted definition d, so only the one changed field can cause
    // it.
    plateforme::TypeDefinitionUnite x = d;
    modifier(x);
    return !plateforme::TexteUnite(x).has_value();
  };
  // A newline inside an argument would start a new directive in the unit.
  EXPECT_TRUE(refuse([](auto& x) { x.Arguments << QStringLiteral("a\nExecStartPre=/bin/rm -rf /"); }));
  EXPECT_TRUE(refuse([](auto& x) { x.Titre = QStringLiteral("titre\n[Service]"); }));
  // A trailing backslash would continue the line into the next directive.
  EXPECT_TRUE(refuse([](auto& x) { x.Descriptif = QStringLiteral("fin de ligne \\"); }));
  EXPECT_TRUE(refuse([](auto& x) { x.Descriptif = QStringLiteral("retour\rchariot"); }));
  // The name becomes the unit's file name, so a path or a space is refused.
  EXPECT_TRUE(refuse([](auto& x) { x.Nom = QStringLiteral("../../etc/x"); }));
  EXPECT_TRUE(refuse([](auto& x) { x.Nom = QStringLiteral("deux mots"); }));
  EXPECT_TRUE(refuse([](auto& x) { x.Groupe = QStringLiteral("a b"); }));
  // ExecStart needs an absolute program path.
  EXPECT_TRUE(refuse([](auto& x) { x.Programme = QStringLiteral("relatif"); }));
  // What systemd or the kernel would not take: text that is not valid Unicode (a name that was not
  // UTF-8), an argument of 128 KiB or more, a line of 1 MiB or more.
  EXPECT_TRUE(refuse([](auto& x) { x.Programme = QStringLiteral("/opt/nom\uFFFD/programme"); }));
  // A lone surrogate is not valid Unicode either.
  EXPECT_TRUE(refuse([](auto& x) { x.Titre = QString(QChar(0xD800)); }));
  // 128 KiB is 131072 characters, one more than the largest argument allowed.
  EXPECT_TRUE(refuse([](auto& x) { x.Arguments << QString(128 * 1024, QLatin1Char('a')); }));
  // Nine arguments of 120000 characters each pass the per-argument limit but make an ExecStart
  // line of more than 1080000 characters, above 1 MiB (1048576).
  EXPECT_TRUE(refuse([](auto& x) { x.Arguments = QStringList(9, QString(120000, QLatin1Char('a'))); }));
  // 131071 characters, one under the limit, is accepted.
  EXPECT_FALSE(refuse([](auto& x) { x.Arguments << QString(128 * 1024 - 1, QLatin1Char('a')); }));
  QString raison;
  // 200000 characters is over 131072; the optional second parameter receives the reason of the
  // refusal.
  d.Arguments << QString(200000, QLatin1Char('a'));
  EXPECT_FALSE(plateforme::TexteUnite(d, &raison));
  EXPECT_TRUE(raison.startsWith(QStringLiteral("argument trop long"))) << qPrintable(raison);
}

// systemd itself, where it is installed, is the judge of what it can load.
TEST(UniteSystemd, LineLimitAgreesWithSystemd) {
  // These tests run only where systemd-analyze can be found on the PATH.
  const QString analyse = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
  if (analyse.isEmpty()) GTEST_SKIP() << "systemd-analyze absent";
  QTemporaryDir dossier;
  struct Cas {
    int Arguments;
    int Longueur;
    bool Admis;
  };
  // A line of some kilobytes loads (the old 4096-byte LINE_MAX no longer holds); past 1 MiB, not.
  for (const Cas c : {Cas{1, 5000, true}, Cas{8, 120000, true}, Cas{9, 120000, false}}) {
    plateforme::TypeDefinitionUnite d;
    d.Nom = QStringLiteral("essai");
    d.Titre = QStringLiteral("Velmora - essai");
    d.Programme = QStringLiteral("/bin/true");
    d.Arguments = QStringList(c.Arguments, QString(c.Longueur, QLatin1Char('a')));
    std::optional<QString> texte = plateforme::TexteUnite(d);
    EXPECT_EQ(texte.has_value(), c.Admis) << c.Arguments << " x " << c.Longueur;
    if (!texte) {
      // The same unit written anyway: systemd refuses it too.
      d.Arguments = {};
      // Without arguments the definition is accepted, so the refused arguments can be spliced into
      // its ExecStart line by hand.
      texte = plateforme::TexteUnite(d);
      ASSERT_TRUE(texte);
      texte->replace(QStringLiteral("ExecStart=\"/bin/true\""),
                     QStringLiteral("ExecStart=\"/bin/true\" ") + QStringList(c.Arguments, QString(c.Longueur, QLatin1Char('a'))).join(QLatin1Char(' ')));
    }
    // The file is named after a service unit so systemd-analyze reads it as one.
    const QString chemin = dossier.filePath(QStringLiteral("essai.service"));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texte->toUtf8());
    f.close();
    QProcess p;
    // Standard error is merged into the output, so systemd's complaints appear in the failure
    // message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(analyse, {QStringLiteral("verify"), chemin});
    ASSERT_TRUE(p.waitForFinished(60000));
    // verify exits with 0 only when the unit loads, which must agree with TexteUnite's answer for
    // each case.
    EXPECT_EQ(p.exitCode() == 0, c.Admis) << p.readAll().constData();
  }
}

// Every directive of the unit, the service's confinement included, is one systemd knows and
// takes as written: a key it does not know or a value it cannot read would be ignored with a
// warning, and the service would run without that protection.
TEST(UniteSystemd, SystemdLitChaqueDirective) {
  const QString analyse = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
  if (analyse.isEmpty()) GTEST_SKIP() << "systemd-analyze absent";
  QTemporaryDir dossier;
  plateforme::TypeDefinitionUnite d;
  d.Nom = QStringLiteral("essai");
  d.Titre = QStringLiteral("Velmora - essai");
  d.Programme = QStringLiteral("/bin/true");
  d.Arguments = {QStringLiteral("-svc")};
  const std::optional<QString> texte = plateforme::TexteUnite(d);
  ASSERT_TRUE(texte);
  // Each directive is looked for with its newline, so a longer value that merely starts with the
  // expected one does not match.
  for (const char* directive : {"NoNewPrivileges=yes", "PrivateTmp=yes", "ProtectSystem=strict", "ProtectHome=yes",
                                "ProtectKernelTunables=yes", "ProtectControlGroups=yes", "RestrictSUIDSGID=yes",
                                "LockPersonality=yes", "StateDirectory=orbalis", "ConfigurationDirectory=velmora"})
    EXPECT_TRUE(texte->contains(QLatin1String(directive) + QLatin1Char('\n'))) << directive;
  const QString chemin = dossier.filePath(QStringLiteral("essai.service"));
  QFile f(chemin);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(texte->toUtf8());
  f.close();
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(analyse, {QStringLiteral("verify"), chemin});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString sortie = QString::fromUtf8(p.readAll());
  // A nonzero exit means the unit did not load at all; a warning alone can still exit with 0,
  // hence the check that follows.
  EXPECT_EQ(p.exitCode(), 0) << qPrintable(sortie);
  // Warnings about the unit name its file.
  EXPECT_FALSE(sortie.contains(chemin)) << qPrintable(sortie);
}

namespace {

// Minimal application on which TraiterCommandesService can run in the tests.
class TApplicationServiceEssai : public TApplicationCommuneVelmora {
 public:
  QString NomClasse() const override { return QStringLiteral("TApplicationServiceEssai"); }

 protected:
  ~TApplicationServiceEssai() override = default;
};

// Runs the service commands of a command line; answers the exit code.
int Commande(const QStringList& AParametres) {
  // The command line starts with the test program's own path, as it would in a real process; the
  // parameters stay set until the fixture's TearDown resets them.
  plateforme::DefinirParametres(QStringList{QCoreApplication::applicationFilePath()} + AParametres);
  TApplicationServiceEssai* a = Creer<TApplicationServiceEssai>();
  // Each command tested here is a service command, so TraiterCommandesService must report that it
  // handled the command line; the outcome is read from CodeSortie, 0 for success and 1 for a
  // refusal.
  EXPECT_TRUE(a->TraiterCommandesService());
  const int code = a->CodeSortie();
  a->Liberer();
  return code;
}

class CommandesService : public ::testing::Test {
 protected:
  // Removals would otherwise wait after deleting; 0 keeps the tests quick, and TearDown puts back
  // 1000.
  void SetUp() override { TServiceControlManager::DelaiApresSuppression = 0; }
  void TearDown() override {
    // The process parameters and the service's command line arguments are shared process state, so
    // they are reset for the tests that follow.
    plateforme::DefinirParametres(QStringList{QCoreApplication::applicationFilePath()});
    TServiceControlManager::DelaiApresSuppression = 1000;
    ServiceNTVelmora()->SetArgumentsLigneDeCommande({});
  }
  // Holds the units folder, system units, unit states and the list of systemctl calls, each
  // recorded as its words in brackets.
  TSystemctlEssai FSystemctl;
  // Records each message shown to the user, in order.
  TPileEnregistree FPile;
};

}  // namespace

TEST_F(CommandesService, InstallThenRemove) {
  // Switches the service commands do not know, here -port and its value, become arguments of the
  // unit; the value holds quotes, a -Titre, a $ and a %, which must stay one argument.
  ASSERT_EQ(Commande({"-InstallerServiceNT", "-Identifiant", "CTRLOb100Service", "-Titre", "Ctrl Ob100", "-Descriptif",
                      "Contrôleur ORBALIS.", "-Groupe", "ORBALIS", "-NomApplication", "Contrôleur ORBALIS", "-port",
                      "21 \"x\" -Titre $y%"}),
            0);
  const QString unite = FSystemctl.LireUnite(QStringLiteral("CTRLOb100Service.service"));
  const QString programme = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
  // The title gets a fixed prefix, and the -Titre inside the -port value did not replace it.
  EXPECT_TRUE(unite.contains(QStringLiteral("Description=Velmora - Ctrl Ob100\n"))) << qPrintable(unite);
  EXPECT_TRUE(unite.contains(QStringLiteral("ExecStart=\"") + programme +
                             QStringLiteral("\" \"-port\" \"21 \\\"x\\\" -Titre $$y%%\" \"-svc\"\n")))
      << qPrintable(unite);
  // The -Groupe value creates a .target unit of that name in the units folder.
  EXPECT_TRUE(QFileInfo::exists(FSystemctl.Unites() + QStringLiteral("/ORBALIS.target")));
  // A unit is written first, then systemd is reloaded, then the unit is enabled.
  EXPECT_EQ(FSystemctl.Appels(), (QStringList{"[daemon-reload]", "[enable][CTRLOb100Service.service]"}));
  ASSERT_EQ(FPile.Messages().size(), 1);
  EXPECT_EQ(FPile.Messages()[0], QStringLiteral("Au prochain démarrage de l'ordinateur Contrôleur ORBALIS sera exécuté "
                                                "comme un service Windows."));
  EXPECT_TRUE(TServiceControlManager::IlExisteUnServiceVelmora());

  // Removal and installation together: the removal runs; "uninstall" keeps the box closed.
  ASSERT_EQ(Commande({"-InstallerServiceNT", "-DesinstallerServiceNT", "-Identifiant", "CTRLOb100Service",
                      "-NomApplication", "Contrôleur ORBALIS", "-uninstall"}),
            0);
  EXPECT_FALSE(QFileInfo::exists(FSystemctl.Unites() + QStringLiteral("/CTRLOb100Service.service")));
  // The first two calls come from the installation; the removal disables the unit before
  // reloading.
  EXPECT_EQ(FSystemctl.Appels().mid(2),
            (QStringList{"[disable][CTRLOb100Service.service]", "[daemon-reload]"}));
  // Still one message: -uninstall kept the removal from showing a second one.
  EXPECT_EQ(FPile.Messages().size(), 1);
  EXPECT_FALSE(TServiceControlManager::IlExisteUnServiceVelmora());
}

TEST_F(CommandesService, MissingParameterAndRefusedArgument) {
  // Installation needs -Descriptif; without it the command fails with code 1 and names the missing
  // parameter.
  EXPECT_EQ(Commande({"-InstallerServiceNT", "-Identifiant", "S", "-Titre", "T", "-NomApplication", "N"}), 1);
  ASSERT_EQ(FPile.Messages().size(), 1);
  EXPECT_EQ(FPile.Messages()[0], QStringLiteral("Paramètre \"Descriptif\" manquant"));
  // The switch must be written with its exact case.
  EXPECT_EQ(Commande({"-DesinstallerServiceNT", "-identifiant", "S", "-NomApplication", "N"}), 1);
  EXPECT_EQ(FPile.Messages().last(), QStringLiteral("Paramètre \"Identifiant\" manquant"));

  // An argument that would add a line to the unit: nothing is written.
  EXPECT_EQ(Commande({"-InstallerServiceNT", "-Identifiant", "S", "-Titre", "T", "-Descriptif", "D", "-NomApplication",
                      "N", "x\n[Service]\nExecStartPre=/bin/false"}),
            1);
  // The reason comes first, then the request to try again.
  EXPECT_TRUE(FPile.Messages().last().startsWith(QStringLiteral("argument refusé"))) << qPrintable(FPile.Messages().last());
  // A newline inside the argument would have added directives to the unit.
  EXPECT_TRUE(FPile.Messages().last().endsWith(QStringLiteral("\nVeuillez renouveler l'opération plus tard.")));
  EXPECT_FALSE(QFileInfo::exists(FSystemctl.Unites() + QStringLiteral("/S.service")));
  // The refusal comes before any systemctl call.
  EXPECT_TRUE(FSystemctl.Appels().isEmpty());
}

TEST_F(CommandesService, RefusedInstallationsSayWhyAndWriteNothing) {
  const QStringList base{"-InstallerServiceNT", "-Titre", "T", "-Descriptif", "D", "-NomApplication", "N"};
  // A first installation that the refused attempts below must leave untouched.
  ASSERT_EQ(Commande(base + QStringList{"-Identifiant", "Ob"}), 0);
  const QString installee = FSystemctl.LireUnite(QStringLiteral("Ob.service"));
  // Unit names that exist on the system outside the units folder of this program.
  FSystemctl.AjouterUniteSysteme(QStringLiteral("ssh.service"));
  FSystemctl.AjouterUniteSysteme(QStringLiteral("getty@.service"));
  struct Cas {
    QStringList Parametres;
    QString Raison;
  };
  const Cas cas[] = {
      // Installed already: answered as a failure, and the unit stays as it was.
      {{"-Identifiant", "Ob", "-autre"}, QStringLiteral("le service Ob est déjà installé")},
      {{"-Identifiant", "ssh"}, QStringLiteral("le nom ssh est déjà celui d'une unité du système")},
      {{"-Identifiant", "getty@"}, QStringLiteral("nom de service refusé")},
      {{"-Identifiant", "getty@tty1"}, QStringLiteral("nom de service refusé")},
  };
  for (const Cas& c : cas) {
    // Counted per case: a refusal must make no systemctl call.
    const int avant = FSystemctl.Appels().size();
    EXPECT_EQ(Commande(base + c.Parametres), 1) << qPrintable(c.Parametres.join(' '));
    const QString message = FPile.Messages().last();
    EXPECT_TRUE(message.startsWith(c.Raison)) << qPrintable(message);
    EXPECT_TRUE(message.endsWith(QStringLiteral("Veuillez renouveler l'opération plus tard."))) << qPrintable(message);
    EXPECT_EQ(FSystemctl.Appels().size(), avant);
  }
  EXPECT_EQ(FSystemctl.LireUnite(QStringLiteral("Ob.service")), installee);
  // The units folder holds only the first unit: no refused attempt wrote or removed a file there.
  EXPECT_EQ(QDir(FSystemctl.Unites()).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"Ob.service"});
}

TEST_F(CommandesService, GroupStepStandsApartAndItsTargetGoesWithItsLastUnit) {
  FSystemctl.AjouterUniteSysteme(QStringLiteral("default.target"));
  FSystemctl.AjouterUniteSysteme(QStringLiteral("multi-user.target"));
  const QStringList base{"-InstallerServiceNT", "-Titre", "T", "-Descriptif", "D", "-NomApplication", "N"};
  // A group named like a target of the system: the service is installed, without that group.
  for (const char* groupe : {"default", "multi-user"}) {
    // Each service gets its own name, so only the group is at fault.
    const QString nom = QStringLiteral("Ob-") + QString::fromLatin1(groupe);
    ASSERT_EQ(Commande(base + QStringList{"-Identifiant", nom, "-Groupe", QString::fromLatin1(groupe)}), 0);
    // The installation still succeeds with code 0; the message says why the group was left out.
    EXPECT_TRUE(FPile.Messages().last().contains(QStringLiteral("porte le nom d'une unité du système")))
        << qPrintable(FPile.Messages().last());
    EXPECT_FALSE(QFileInfo::exists(FSystemctl.Unites() + QLatin1Char('/') + QString::fromLatin1(groupe) + ".target"));
    // Without its target, the unit is not made part of any group.
    EXPECT_FALSE(FSystemctl.LireUnite(nom + ".service").contains(QStringLiteral("PartOf=")));
  }
  // Two services of one group: its target stays while one of them is installed.
  const QString cible = FSystemctl.Unites() + QStringLiteral("/ORBALIS.target");
  ASSERT_EQ(Commande(base + QStringList{"-Identifiant", "A", "-Groupe", "ORBALIS"}), 0);
  ASSERT_EQ(Commande(base + QStringList{"-Identifiant", "B", "-Groupe", "ORBALIS"}), 0);
  const QStringList retrait{"-DesinstallerServiceNT", "-NomApplication", "N", "-Identifiant"};
  // After A goes, B still uses the ORBALIS target, so the file must stay.
  ASSERT_EQ(Commande(retrait + QStringList{"A"}), 0);
  EXPECT_TRUE(QFileInfo::exists(cible));
  ASSERT_EQ(Commande(retrait + QStringList{"B"}), 0);
  EXPECT_FALSE(QFileInfo::exists(cible));
  // A target of that name that the program did not create is never removed.
  QFile etrangere(cible);
  ASSERT_TRUE(etrangere.open(QIODevice::WriteOnly));
  etrangere.write("[Unit]\nDescription=autre\n");
  etrangere.close();
  // The target file now has content this program did not write, so C is installed without PartOf.
  ASSERT_EQ(Commande(base + QStringList{"-Identifiant", "C", "-Groupe", "ORBALIS"}), 0);
  EXPECT_FALSE(FSystemctl.LireUnite(QStringLiteral("C.service")).contains(QStringLiteral("PartOf=")));
  ASSERT_EQ(Commande(retrait + QStringList{"C"}), 0);
  EXPECT_TRUE(QFileInfo::exists(cible));
  // Removing a service that is not installed says so.
  EXPECT_EQ(Commande(retrait + QStringList{"C"}), 1);
  EXPECT_TRUE(FPile.Messages().last().startsWith(QStringLiteral("aucun service C"))) << qPrintable(FPile.Messages().last());
}

// A unit runs its program as root: a program that someone else could replace is refused.
TEST(ProgrammeService, OnlyAProgramNobodyElseCanReplace) {
  QTemporaryDir dossier;
  // Copies /bin/true into a subfolder and applies the given permissions to the program and then to
  // its folder; any copy left by an earlier case is removed first so QFile::copy can succeed.
  auto copier = [&](const QString& ASousDossier, mode_t ADroitsDossier, mode_t ADroitsProgramme) {
    const QString d = dossier.filePath(ASousDossier);
    QDir().mkpath(d);
    const QString p = d + QStringLiteral("/programme");
    QFile::remove(p);
    EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/true"), p));
    ::chmod(QFile::encodeName(p).constData(), ADroitsProgramme);
    ::chmod(QFile::encodeName(d).constData(), ADroitsDossier);
    return p;
  };
  QString raison;
  // Folder and program writable by their owner only.
  const QString sain = copier(QStringLiteral("sain"), 0755, 0755);
  // An accepted program is answered by its canonical path; a refused one by an empty string, with
  // the reason in the second parameter.
  EXPECT_EQ(plateforme::ProgrammeServiceAdmis(sain, &raison), QFileInfo(sain).canonicalFilePath()) << qPrintable(raison);
  struct Cas {
    QString Dossier;
    mode_t DroitsDossier, DroitsProgramme;
  };
  // In turn: a folder writable by all, a folder writable by its group, a program writable by all,
  // and a sound folder under a folder writable by all.
  for (const Cas& c : {Cas{QStringLiteral("ouvert"), 0777, 0755}, Cas{QStringLiteral("groupe"), 0775, 0755},
                       Cas{QStringLiteral("programme-ouvert"), 0755, 0757}, Cas{QStringLiteral("ouvert/dessous"), 0755, 0755}}) {
    // The parent folder is made writable by all before the subfolder is created inside it, so only
    // a folder higher up is at fault.
    if (c.Dossier == QLatin1String("ouvert/dessous")) ::chmod(QFile::encodeName(dossier.filePath("ouvert")).constData(), 0777);
    const QString p = copier(c.Dossier, c.DroitsDossier, c.DroitsProgramme);
    // Every case is refused with the same reason.
    EXPECT_TRUE(plateforme::ProgrammeServiceAdmis(p, &raison).isEmpty()) << qPrintable(c.Dossier);
    EXPECT_TRUE(raison.contains(QStringLiteral("peut être modifié par d'autres utilisateurs"))) << qPrintable(raison);
  }
  // A link to a sound program is followed: the program itself is checked and written.
  const QString lien = dossier.filePath(QStringLiteral("ouvert/lien"));
  // The link sits in the folder writable by all, yet the answer is the target's canonical path, so
  // that path is what gets checked.
  ASSERT_TRUE(QFile::link(sain, lien));
  EXPECT_EQ(plateforme::ProgrammeServiceAdmis(lien, &raison), QFileInfo(sain).canonicalFilePath());
  // A folder of another user (only root can make one).
  if (::geteuid() == 0) {
    const QString p = copier(QStringLiteral("autrui"), 0755, 0755);
    ASSERT_EQ(::chown(QFile::encodeName(dossier.filePath("autrui")).constData(), 65534, 65534), 0);
    EXPECT_TRUE(plateforme::ProgrammeServiceAdmis(p, &raison).isEmpty());
    // The reason names the owner's account and the folder, with the command that would give it
    // back to root.
    EXPECT_TRUE(raison.contains(QStringLiteral("appartient à l'utilisateur %1 (en root : chown root %2)")
                                    .arg(plateforme::NomCompte(65534), dossier.filePath("autrui"))))
        << qPrintable(raison);
  }
  // A name that was not UTF-8.
  const QByteArray brut = QFile::encodeName(dossier.path()) + "/nom\xff";
  // The byte 0xff makes a name that is not UTF-8, created directly with mkdir.
  ASSERT_EQ(::mkdir(brut.constData(), 0755), 0);
  // The refusal comes from the name of a folder on the path.
  EXPECT_TRUE(plateforme::ProgrammeServiceAdmis(QFile::decodeName(brut) + QStringLiteral("/x"), &raison).isEmpty());
  EXPECT_TRUE(raison.contains(QStringLiteral("n'est pas un texte UTF-8 valide"))) << qPrintable(raison);
  // The temporary folder cannot remove a name that is not UTF-8.
  ::rmdir(brut.constData());
}

// Bulk removal matches marked units by a criterion and must find units written by EcrireUnite; a
// unit with the same look but without the marker line is left alone.
TEST_F(CommandesService, BulkRemovalTouchesOnlyMarkedUnitsAndNeedsACriterion) {
  // Two units of ours, and one of the same look that this program did not create.
  for (const char* nom : {"Ob1", "Ob2"}) {
    plateforme::TypeDefinitionUnite d;
    d.Nom = QString::fromLatin1(nom);
    d.Titre = QStringLiteral("Velmora - Ctrl ") + d.Nom;
    d.Programme = QStringLiteral("/opt/x");
    // EcrireUnite writes the unit file into the units folder the fixture provides.
    ASSERT_TRUE(plateforme::EcrireUnite(d));
  }
  {
    QFile f(FSystemctl.Unites() + QStringLiteral("/Etranger.service"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Same description pattern as the marked units, but without the marker line the program
    // writes.
    f.write("[Unit]\nDescription=Velmora - Ctrl Etranger\n[Service]\nExecStart=/bin/true\n");
  }
  // Ob2 is reported as active, so the report gives a different line for it.
  FSystemctl.DefinirEtat(QStringLiteral("Ob2.service"), QStringLiteral("active"));

  // -Critere without a value counts as missing; nothing is removed.
  EXPECT_EQ(Commande({"-DesinstallerServicesNTVelmora", "-Critere"}), 1);
  EXPECT_EQ(FPile.Messages().last(), QStringLiteral("Paramètre \"Critere\" manquant"));
  EXPECT_EQ(plateforme::UnitesMarquees(), (QStringList{"Ob1", "Ob2"}));

  EXPECT_EQ(Commande({"-DesinstallerServicesNTVelmora", "-Critere", "Ctrl"}), 0);
  // Both marked units are gone, the active one included.
  EXPECT_TRUE(plateforme::UnitesMarquees().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(FSystemctl.Unites() + QStringLiteral("/Etranger.service")));
  // One report line per removed unit, joined with \r\n; the active unit's line reports it as
  // running.
  EXPECT_EQ(FPile.Messages().last(),
            QStringLiteral("Le service Velmora - Ctrl Ob1 a été supprimé, il n'est plus enregistré comme service "
                           "Windows ...\r\nLe service Velmora - Ctrl Ob2 est lancé ..."));
  // Removal by name refuses a unit without the marker too.
  EXPECT_FALSE(TServiceControlManager::DesinstallerServiceNT(QStringLiteral("Etranger")));
}

TEST(ServiceControlManager, ReportLinesAndStates) {
  // LigneRapport turns a state code into the report sentence: 3 gives stopping, 7 suspended, and a
  // code it has no sentence for is shown in the sentence.
  EXPECT_EQ(TServiceControlManager::LigneRapport(3, QStringLiteral("T")), QStringLiteral("Le service T est en cours d'arrêt ..."));
  EXPECT_EQ(TServiceControlManager::LigneRapport(7, QStringLiteral("T")), QStringLiteral("Le service T est suspendu ..."));
  EXPECT_EQ(TServiceControlManager::LigneRapport(9, QStringLiteral("T")),
            QStringLiteral("Le service T est dans un état inconnu (9)."));
  TSystemctlEssai systemctl;
  // A unit systemctl does not know has state 0 and is not installed.
  EXPECT_EQ(TServiceControlManager::EtatDuServiceNT(QStringLiteral("Absent")), 0);
  EXPECT_FALSE(TServiceControlManager::ServiceNTEstInstalle(QStringLiteral("Absent")));
  systemctl.DefinirEtat(QStringLiteral("Arrete.service"), QStringLiteral("failed"));
  // A failed unit counts as stopped.
  EXPECT_EQ(TServiceControlManager::EtatDuServiceNT(QStringLiteral("Arrete")), SERVICE_STOPPED);
  EXPECT_TRUE(TServiceControlManager::StopperServiceNT(QStringLiteral("Arrete")));
  // The stop is asked without waiting for the unit to finish stopping.
  EXPECT_EQ(systemctl.Appels().last(), QStringLiteral("[stop][--no-block][Arrete.service]"));
}

TEST(ServiceNT, StopRequestIsReportedOnce) {
  TServiceNTVelmora s;
  int demandes = 0;
  s.DefinirDemandeArret([&] { ++demandes; });
  // The state change is delivered through the event loop, hence the processEvents before reading
  // it.
  s.Demarrer();
  QCoreApplication::processEvents();
  EXPECT_EQ(s.EtatRapporte(), SERVICE_RUNNING);
  s.Arreter();
  // A second stop request while the first is pending must not call the callback again.
  s.Arreter();
  QCoreApplication::processEvents();
  EXPECT_EQ(demandes, 1);
  // The stop stays pending until the service thread is stopped.
  EXPECT_EQ(s.EtatRapporte(), SERVICE_STOP_PENDING);
  s.ArreterThreadService();
  EXPECT_EQ(s.EtatRapporte(), SERVICE_STOPPED);

  // The extra parameters keep each argument whole.
  s.SetArgumentsLigneDeCommande({QStringLiteral("a b"), QStringLiteral("c")});
  // Each argument is quoted and each is preceded by a space, so "a b" stays one argument.
  EXPECT_EQ(s.GetParametresLigneDeCommande(), QStringLiteral(" \"a b\" \"c\""));
  s.SetParametresLigneDeCommande(QStringLiteral(" \"x y\" z"));
  // The reverse split honours quotes: "x y" is one argument and z another.
  EXPECT_EQ(s.ArgumentsLigneDeCommande(), (QStringList{"x y", "z"}));
}

TEST(ServiceNT, SvcSwitchInAnyCase) {
  // The switch is recognised as /SVC whatever the case, but -service is another word and is not.
  plateforme::DefinirParametres(QStringList{QStringLiteral("prog"), QStringLiteral("/SVC")});
  EXPECT_TRUE(TServiceNTVelmora().EstLance());
  plateforme::DefinirParametres(QStringList{QStringLiteral("prog"), QStringLiteral("-service")});
  EXPECT_FALSE(TServiceNTVelmora().EstLance());
  // Later tests must not see the process as started as a service.
  plateforme::DefinirParametres(QStringList{QCoreApplication::applicationFilePath()});
  // A process started as a service never installs one.
  TServiceNTVelmora s;
  s.SetEstLance(true);
  s.FIdentifiant = QStringLiteral("X");
  // The installation is refused before anything is written.
  EXPECT_FALSE(TServiceControlManager::InstallerServiceNT(s));
}
