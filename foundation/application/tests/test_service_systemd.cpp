/*
 * Tests the systemd side of the service commands inside the test process: argument quoting for
 * ExecStart, the unit text and the definitions it refuses, the install, removal and bulk-removal
 * commands run against the test systemctl, the manager's report lines and states, and the service
 * object's stop handling. Commande sets the process parameters, creates an application, runs its
 * service commands, frees it and answers its exit code. The CommandesService fixture zeroes the
 * wait after removal and restores it, together with the parameters and the service's extra
 * arguments. TPileEnregistree collects the messages the commands show.
 */
#include "aide_essais.h"
#include "application_commune.h"
#include "parametres_processus.h"
#include "service_nt.h"
#include "service_systemd.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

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
  for (const Cas& c : cas) EXPECT_EQ(plateforme::EchapperArgumentExec(c.Argument), c.Attendu) << qPrintable(c.Argument);
}

TEST(UniteSystemd, UnitTextAndRefusals) {
  plateforme::TypeDefinitionUnite d;
  d.Nom = QStringLiteral("CTRLOb100Service");
  d.Titre = QStringLiteral("Velmora - Ctrl Ob100 à 100%");
  d.Descriptif = QStringLiteral("Contrôleur ORBALIS.");
  d.Programme = QStringLiteral("/opt/orbalis/orbalis-controleur");
  d.Arguments = {QStringLiteral("-port"), QStringLiteral("a b"), QStringLiteral("-svc")};
  d.Groupe = QStringLiteral("ORBALIS");
  // TexteUnite answers an optional: the whole unit text, or nothing when any field is refused.
  const std::optional<QString> t = plateforme::TexteUnite(d);
  ASSERT_TRUE(t);
  // The % of the title is doubled in Description, a fixed service marker line is always written,
  // and Groupe yields both a PartOf target and a second WantedBy line.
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
                               "\n"
                               "[Install]\n"
                               "WantedBy=multi-user.target\n"
                               "WantedBy=ORBALIS.target\n"));

  // No field can end its line, continue it, or name another file.
  auto refuse = [&](auto modifier) {
    // Each refusal changes one field of a copy of the valid definition d, so that field alone
    // explains the refusal.
    plateforme::TypeDefinitionUnite x = d;
    modifier(x);
    return !plateforme::TexteUnite(x).has_value();
  };
  // A newline inside an argument would start a new directive in the unit.
  EXPECT_TRUE(refuse([](auto& x) { x.Arguments << QStringLiteral("a\nExecStartPre=/bin/rm -rf /"); }));
  EXPECT_TRUE(refuse([](auto& x) { x.Titre = QStringLiteral("titre\n[Service]"); }));
  // A trailing backslash would join the next line of the unit to this one.
  EXPECT_TRUE(refuse([](auto& x) { x.Descriptif = QStringLiteral("fin de ligne \\"); }));
  EXPECT_TRUE(refuse([](auto& x) { x.Descriptif = QStringLiteral("retour\rchariot"); }));
  // A name holding slashes could place the unit file outside its folder; a space is refused too.
  EXPECT_TRUE(refuse([](auto& x) { x.Nom = QStringLiteral("../../etc/x"); }));
  EXPECT_TRUE(refuse([](auto& x) { x.Nom = QStringLiteral("deux mots"); }));
  EXPECT_TRUE(refuse([](auto& x) { x.Groupe = QStringLiteral("a b"); }));
  // The program path must be absolute.
  EXPECT_TRUE(refuse([](auto& x) { x.Programme = QStringLiteral("relatif"); }));
}

namespace {

// The smallest application class able to run the inherited TraiterCommandesService; it adds only
// its class name.
class TApplicationServiceEssai : public TApplicationCommuneVelmora {
 public:
  QString NomClasse() const override { return QStringLiteral("TApplicationServiceEssai"); }

 protected:
  ~TApplicationServiceEssai() override = default;
};

// Runs the service commands of a command line; answers the exit code.
int Commande(const QStringList& AParametres) {
  // The commands read the process parameters, so they are set first, with the test binary as
  // program path; that path then appears in ExecStart.
  plateforme::DefinirParametres(QStringList{QCoreApplication::applicationFilePath()} + AParametres);
  // Created through Creer and released with Liberer, since the destructor is protected.
  TApplicationServiceEssai* a = Creer<TApplicationServiceEssai>();
  // EXPECT rather than ASSERT, so the code is still read and the object freed even when the call
  // answers false.
  EXPECT_TRUE(a->TraiterCommandesService());
  const int code = a->CodeSortie();
  a->Liberer();
  return code;
}

class CommandesService : public ::testing::Test {
 protected:
  // No wait after a removal keeps the tests fast. TearDown puts back 1000 and the parameters,
  // because both are process-wide.
  void SetUp() override { TServiceControlManager::DelaiApresSuppression = 0; }
  void TearDown() override {
    plateforme::DefinirParametres(QStringList{QCoreApplication::applicationFilePath()});
    TServiceControlManager::DelaiApresSuppression = 1000;
    // Arguments stored on the service by a command are cleared, so they do not reach later tests.
    ServiceNTVelmora()->SetArgumentsLigneDeCommande({});
  }
  TSystemctlEssai FSystemctl;
  TPileEnregistree FPile;
};

}  // namespace

TEST_F(CommandesService, InstallThenRemove) {
  // The -port value carries quotes, a space, a switch name, $ and %; it must stay one escaped
  // argument and not be read as -Titre.
  ASSERT_EQ(Commande({"-InstallerServiceNT", "-Identifiant", "CTRLOb100Service", "-Titre", "Ctrl Ob100", "-Descriptif",
                      "Contrôleur ORBALIS.", "-Groupe", "ORBALIS", "-NomApplication", "Contrôleur ORBALIS", "-port",
                      "21 \"x\" -Titre $y%"}),
            0);
  const QString unite = FSystemctl.LireUnite(QStringLiteral("CTRLOb100Service.service"));
  const QString programme = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
  EXPECT_TRUE(unite.contains(QStringLiteral("Description=Velmora - Ctrl Ob100\n"))) << qPrintable(unite);
  EXPECT_TRUE(unite.contains(QStringLiteral("ExecStart=\"") + programme +
                             QStringLiteral("\" \"-port\" \"21 \\\"x\\\" -Titre $$y%%\" \"-svc\"\n")))
      << qPrintable(unite);
  // Installing with a Groupe also creates the target file named after it in the unit folder.
  EXPECT_TRUE(QFileInfo::exists(FSystemctl.Unites() + QStringLiteral("/ORBALIS.target")));
  EXPECT_EQ(FSystemctl.Appels(), (QStringList{"[daemon-reload]", "[enable][CTRLOb100Service.service]"}));
  ASSERT_EQ(FPile.Messages().size(), 1);
  EXPECT_EQ(FPile.Messages()[0], QStringLiteral("Au prochain démarrage de l'ordinateur Contrôleur ORBALIS sera exécuté "
                                                "comme un service Windows."));
  EXPECT_TRUE(TServiceControlManager::IlExisteUnServiceVelmora());

  // Removal and installation together: the removal runs; "uninstall" keeps the box closed.
  ASSERT_EQ(Commande({"-InstallerServiceNT", "-DesinstallerServiceNT", "-Identifiant", "CTRLOb100Service",
                      "-NomApplication", "Contrôleur ORBALIS", "-uninstall"}),
            0);
  // With both switches only the removal runs; with -uninstall no message is added, so the count
  // stays at 1.
  EXPECT_FALSE(QFileInfo::exists(FSystemctl.Unites() + QStringLiteral("/CTRLOb100Service.service")));
  // mid(2) skips the two calls made by the install.
  EXPECT_EQ(FSystemctl.Appels().mid(2),
            (QStringList{"[disable][CTRLOb100Service.service]", "[daemon-reload]"}));
  EXPECT_EQ(FPile.Messages().size(), 1);
  EXPECT_FALSE(TServiceControlManager::IlExisteUnServiceVelmora());
}

TEST_F(CommandesService, MissingParameterAndRefusedArgument) {
  // Without -Descriptif the install fails with code 1 and names the missing parameter.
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
  EXPECT_EQ(FPile.Messages().last(), QStringLiteral("Veuillez renouveler l'opération plus tard."));
  // A refused definition leaves no unit file and no systemctl call at all; the user is only told
  // to retry later.
  EXPECT_FALSE(QFileInfo::exists(FSystemctl.Unites() + QStringLiteral("/S.service")));
  EXPECT_TRUE(FSystemctl.Appels().isEmpty());
}

TEST_F(CommandesService, BulkRemovalTouchesOnlyMarkedUnitsAndNeedsACriterion) {
  // Two units of ours, and one of the same look that this program did not create.
  for (const char* nom : {"Ob1", "Ob2"}) {
    // EcrireUnite writes the two units with the marker line this code adds; Etranger.service below
    // is written by hand with a matching description but no marker.
    plateforme::TypeDefinitionUnite d;
    d.Nom = QString::fromLatin1(nom);
    d.Titre = QStringLiteral("Velmora - Ctrl ") + d.Nom;
    d.Programme = QStringLiteral("/opt/x");
    ASSERT_TRUE(plateforme::EcrireUnite(d));
  }
  {
    QFile f(FSystemctl.Unites() + QStringLiteral("/Etranger.service"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Unit]\nDescription=Velmora - Ctrl Etranger\n[Service]\nExecStart=/bin/true\n");
  }
  // Ob2 is reported active, so its report line says it is running, while Ob1's says it was
  // removed.
  FSystemctl.DefinirEtat(QStringLiteral("Ob2.service"), QStringLiteral("active"));

  // -Critere without a value fails with code 1 and removes nothing: both marked units remain.
  EXPECT_EQ(Commande({"-DesinstallerServicesNTVelmora", "-Critere"}), 1);
  EXPECT_EQ(FPile.Messages().last(), QStringLiteral("Paramètre \"Critere\" manquant"));
  EXPECT_EQ(plateforme::UnitesMarquees(), (QStringList{"Ob1", "Ob2"}));

  // With criterion "Ctrl" both marked units go and the unmarked one stays; the last message joins
  // one line per unit with CRLF.
  EXPECT_EQ(Commande({"-DesinstallerServicesNTVelmora", "-Critere", "Ctrl"}), 0);
  EXPECT_TRUE(plateforme::UnitesMarquees().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(FSystemctl.Unites() + QStringLiteral("/Etranger.service")));
  EXPECT_EQ(FPile.Messages().last(),
            QStringLiteral("Le service Velmora - Ctrl Ob1 a été supprimé, il n'est plus enregistré comme service "
                           "Windows ...\r\nLe service Velmora - Ctrl Ob2 est lancé ..."));
  // Even removal by name refuses the unit this program did not create.
  EXPECT_FALSE(TServiceControlManager::DesinstallerServiceNT(QStringLiteral("Etranger")));
}

TEST(ServiceControlManager, ReportLinesAndStates) {
  // Codes 3 and 7 give the stopping and paused lines; an unknown code such as 9 is reported with
  // its number.
  EXPECT_EQ(TServiceControlManager::LigneRapport(3, QStringLiteral("T")), QStringLiteral("Le service T est en cours d'arrêt ..."));
  EXPECT_EQ(TServiceControlManager::LigneRapport(7, QStringLiteral("T")), QStringLiteral("Le service T est suspendu ..."));
  EXPECT_EQ(TServiceControlManager::LigneRapport(9, QStringLiteral("T")),
            QStringLiteral("Le service T est dans un état inconnu (9)."));
  TSystemctlEssai systemctl;
  // An absent unit has state 0 and does not count as installed.
  EXPECT_EQ(TServiceControlManager::EtatDuServiceNT(QStringLiteral("Absent")), 0);
  EXPECT_FALSE(TServiceControlManager::ServiceNTEstInstalle(QStringLiteral("Absent")));
  // A failed unit reads as SERVICE_STOPPED; stopping it still sends a non-blocking stop and
  // answers true.
  systemctl.DefinirEtat(QStringLiteral("Arrete.service"), QStringLiteral("failed"));
  EXPECT_EQ(TServiceControlManager::EtatDuServiceNT(QStringLiteral("Arrete")), SERVICE_STOPPED);
  EXPECT_TRUE(TServiceControlManager::StopperServiceNT(QStringLiteral("Arrete")));
  EXPECT_EQ(systemctl.Appels().last(), QStringLiteral("[stop][--no-block][Arrete.service]"));
}

TEST(ServiceNT, StopRequestIsReportedOnce) {
  TServiceNTVelmora s;
  int demandes = 0;
  s.DefinirDemandeArret([&] { ++demandes; });
  s.Demarrer();
  QCoreApplication::processEvents();
  EXPECT_EQ(s.EtatRapporte(), SERVICE_RUNNING);
  // Two stop requests call the callback only once. The state stays SERVICE_STOP_PENDING until
  // ArreterThreadService reports SERVICE_STOPPED.
  s.Arreter();
  s.Arreter();
  QCoreApplication::processEvents();
  EXPECT_EQ(demandes, 1);
  EXPECT_EQ(s.EtatRapporte(), SERVICE_STOP_PENDING);
  s.ArreterThreadService();
  EXPECT_EQ(s.EtatRapporte(), SERVICE_STOPPED);

  // The extra parameters keep each argument whole.
  s.SetArgumentsLigneDeCommande({QStringLiteral("a b"), QStringLiteral("c")});
  // Each argument is quoted after a space; reading the text back splits on spaces outside quotes,
  // so "x y" stays one argument.
  EXPECT_EQ(s.GetParametresLigneDeCommande(), QStringLiteral(" \"a b\" \"c\""));
  s.SetParametresLigneDeCommande(QStringLiteral(" \"x y\" z"));
  EXPECT_EQ(s.ArgumentsLigneDeCommande(), (QStringList{"x y", "z"}));
}

TEST(ServiceNT, SvcSwitchInAnyCase) {
  // The switch in upper case with a slash counts, while the longer word -service does not.
  plateforme::DefinirParametres(QStringList{QStringLiteral("prog"), QStringLiteral("/SVC")});
  EXPECT_TRUE(TServiceNTVelmora().EstLance());
  plateforme::DefinirParametres(QStringList{QStringLiteral("prog"), QStringLiteral("-service")});
  EXPECT_FALSE(TServiceNTVelmora().EstLance());
  plateforme::DefinirParametres(QStringList{QCoreApplication::applicationFilePath()});
  // A process started as a service never installs one.
  TServiceNTVelmora s;
  // A process flagged as launched as a service is refused the install, even with an identifier
  // set.
  s.SetEstLance(true);
  s.FIdentifiant = QStringLiteral("X");
  EXPECT_FALSE(TServiceControlManager::InstallerServiceNT(s));
}
