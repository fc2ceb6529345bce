/*
 * Tests loading of the declared option sets (common products, libraries, debug) from XML files in
 * a folder named by ORB_DOSSIER_OPTIONS. The fixture saves the development flag and the three
 * global option records in SetUp, puts them back in TearDown, and collects every report sent to
 * the options journal. Each test picks the configuration, writes files with Ecrire, then calls
 * ChargerOptionsDeclarees or a wrapper's FromFile/ToFile and checks the global records and the
 * reports. The release test registers a message stack whose handler answers Yes, so that
 * configuration can ask before reading.
 */
#include "dictionnaire_extensions.h"
#include "options_declarees.h"
#include "options_librairies.h"
#include "pile_gestion_message_simple.h"
#include "variable_environnement_essai.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Answers Yes to the question, as a user at the screen would.
class TOui : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  TOui() : TObjetInterfacable(true) {}
  int32_t AfficherMessage(bool, const QString&, const QString&, uint8_t, uint8_t, QObject*, bool, bool) override {
    return mrYes;
  }
  // The two other members do nothing and return false, so only the question path carries behaviour
  // here.
  void AfficherMessageAvecDelai(const QString&, const QString&, int32_t, uint8_t, uint8_t, bool) override {}
  bool GetValeur() override { return false; }
};

// The options folder in a temporary folder, a release configuration, reports collected, and
// every option set put back afterwards. Nobody can answer questions, so a release configuration
// reads nothing: the tests that read files use a development configuration.
class OptionsDeclarees : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    // Each global is copied before the test changes it, because the option records and the flag
    // outlive the fixture.
    FAncienneConfiguration = ConfigurationDeveloppement();
    DefinirJournalOptions([this](const QString& AMessage) { FRapports << AMessage; });
    FLibrairies = OptionsLibrairies();
    FDebug = OptionsObDebug();
    FCommun = OptionsCommunProduits();
  }
  void TearDown() override {
    DefinirConfigurationDeveloppement(FAncienneConfiguration);
    // Cleared first because the lambda set in SetUp captures this fixture, which is about to be
    // destroyed.
    DefinirJournalOptions(nullptr);
    OptionsLibrairies() = FLibrairies;
    OptionsObDebug() = FDebug;
    OptionsCommunProduits() = FCommun;
  }
  // A failed ASSERT_TRUE inside this void helper only leaves the helper, so the calling test
  // carries on with the file unwritten.
  void Ecrire(const QString& ANom, const QByteArray& AContenu) {
    QFile f(FDossier.filePath(ANom));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AContenu);
  }

  QTemporaryDir FDossier;
  // Declared after FDossier so member order builds the temporary folder first and its path exists
  // when the variable is set.
  TVariableEnvironnementEssai FVariableOptions{"ORB_DOSSIER_OPTIONS", FDossier.path().toUtf8()};
  bool FAncienneConfiguration = false;
  QStringList FRapports;
  TypeOptionsLibrairies FLibrairies;
  TypeOptionsObDebug FDebug;
  TypeOptionsCommunProduits FCommun;
};

}  // namespace

TEST_F(OptionsDeclarees, CommonProductsFileSettingTwoOptions) {
  DefinirConfigurationDeveloppement(true);
  Ecrire(QStringLiteral("Options CommunProduits.xml"),
         "<Options><Proprietes nom=\"SMS\"><Integer nom=\"PortServeurTest\" val=\"8080\"/></Proprietes>"
         "<Proprietes nom=\"NotifiantReseau\"><Integer nom=\"Seuil\" val=\"5\"/></Proprietes></Options>");
  ChargerOptionsDeclarees();
  const TypeOptionsCommunProduits& o = OptionsCommunProduits();
  const TypeOptionsCommunProduits defaut;
  EXPECT_EQ(o.SMS.PortServeurTest, 8080);
  EXPECT_EQ(o.NotifiantReseau.Seuil, 5);
  // Absent from the file, so it must keep the value it had before loading.
  EXPECT_EQ(o.NotifiantReseau.NbNotifications, 10);
  EXPECT_TRUE(o.majautoserviceweb.actif);
  EXPECT_EQ(o.SMS.NomServeurTest, defaut.SMS.NomServeurTest);
  EXPECT_TRUE(FRapports.isEmpty());

  // The written file holds all 26 options under their dotted names.
  TOptionsWrapperCommunProduits w;
  w.Initialiser();
  EXPECT_EQ(w.NbOptions(), 26);
  ASSERT_TRUE(w.ToFile());
  // The record is reset to its defaults, so the 8080 checked next can only come from the file
  // ToFile just wrote.
  OptionsCommunProduits() = TypeOptionsCommunProduits{};
  EXPECT_TRUE(TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperCommunProduits>());
  EXPECT_EQ(OptionsCommunProduits().SMS.PortServeurTest, 8080);
}

// Names the program does not declare are left out of what is read and reported: every row of the
// options list then has its description, type and value.
TEST_F(OptionsDeclarees, UnknownNamesAreLeftOutAndEveryRowIsListed) {
  DefinirConfigurationDeveloppement(true);
  Ecrire(QStringLiteral("Options CommunProduits.xml"),
         "<Options><Integer nom=\"Inconnue\" val=\"1\"/><Proprietes nom=\"SMS\">"
         "<Integer nom=\"PortServeurTest\" val=\"8080\"/><Boolean nom=\"Fantome\" val=\"0\"/></Proprietes>"
         "<Proprietes nom=\"Vide\"><Proprietes nom=\"Encore\"><String nom=\"x\">y</String></Proprietes></Proprietes>"
         "<Proprietes><Integer nom=\"SMS.PortServeurTest\" val=\"1\"/></Proprietes>"
         "</Options>");
  TOptionsWrapperCommunProduits w;
  ASSERT_TRUE(w.FromFile());
  EXPECT_EQ(OptionsCommunProduits().SMS.PortServeurTest, 8080);
  // Of all the entries, only SMS.PortServeurTest is declared; the root Inconnue, SMS.Fantome,
  // Vide.Encore.x and the entry under the nameless Proprietes are dropped.
  ASSERT_EQ(w.NbOptions(), 1);
  for (int i = 0; i < w.NbOptions(); ++i) {
    EXPECT_EQ(w.StrIdentifiant(i), QStringLiteral("SMS.PortServeurTest"));
    EXPECT_FALSE(w.StrDescription(i).isEmpty());
    EXPECT_EQ(w.StrType(i), QStringLiteral("Integer"));
    EXPECT_EQ(w.StrValeur(i), QStringLiteral("8080"));
    // 8080 differs from the record's default, so this row is not flagged as default.
    EXPECT_FALSE(w.EstValeurParDefaut(i));
  }
  ASSERT_EQ(FRapports.size(), 1);
  // All ignored names go into a single report, not one report per name.
  EXPECT_TRUE(FRapports[0].startsWith(QStringLiteral("Options inconnues ignorées dans \""))) << FRapports[0].toStdString();
  // An option inside a sub-tree without a name has no name that leads to it: refused.
  EXPECT_TRUE(FRapports[0].endsWith(QStringLiteral("\" : .SMS.PortServeurTest, Inconnue, SMS.Fantome, Vide.Encore.x")))
      << FRapports[0].toStdString();
  // Written back, the file holds the declared option only.
  ASSERT_TRUE(w.ToFile());
  QFile f(w.FichierSauvegarde());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray ecrit = f.readAll();
  EXPECT_TRUE(ecrit.contains("PortServeurTest"));
  EXPECT_FALSE(ecrit.contains("Inconnue"));
  EXPECT_FALSE(ecrit.contains("Fantome"));
}

TEST_F(OptionsDeclarees, ReleaseIgnoresPasswordAndTestServerOptionsFromAnOpenFile) {
  // The stack's handler answers Yes to any question; registering it as an extension is what lets
  // the release loader ask.
  TRef<IPileGestionMessageSimple> pile = Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(Creer<TOui>()));
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile));
  DefinirConfigurationDeveloppement(false);
  const QString chemin = FDossier.filePath(QStringLiteral("Options CommunProduits.xml"));
  Ecrire(QStringLiteral("Options CommunProduits.xml"),
         "<Options><Boolean nom=\"autoriser_mdpSPR_vide\" val=\"-1\"/>"
         "<Boolean nom=\"autoriser_motdepasseadminvide\" val=\"-1\"/>"
         "<Proprietes nom=\"majautoserviceweb\"><Boolean nom=\"urltestactive\" val=\"-1\"/>"
         "<String nom=\"urltest\">http://ailleurs.example/</String></Proprietes>"
         "<Boolean nom=\"tracetachecompactage\" val=\"-1\"/></Options>");
  // WriteOther makes the file writable by any user, which is the case that release treats as open.
  ASSERT_TRUE(QFile::setPermissions(chemin, QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther));
  ChargerOptionsDeclarees();
  // Removed straight after loading so no later test finds this stack registered.
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  const TypeOptionsCommunProduits& o = OptionsCommunProduits();
  EXPECT_FALSE(o.autoriser_mdpSPR_vide);
  EXPECT_FALSE(o.autoriser_motdepasseadminvide);
  EXPECT_FALSE(o.majautoserviceweb.urltestactive);
  EXPECT_EQ(o.majautoserviceweb.urltest, TypeOptionsCommunProduits{}.majautoserviceweb.urltest);
  // Not one of the guarded options, so it is honoured from the same open file.
  EXPECT_TRUE(o.tracetachecompactage);
  ASSERT_EQ(FRapports.size(), 1);
  for (const char* nom : {"autoriser_mdpSPR_vide", "autoriser_motdepasseadminvide", "majautoserviceweb.urltestactive",
                          "majautoserviceweb.urltest"})
    EXPECT_TRUE(FRapports.first().contains(QLatin1String(nom))) << nom;

  // The same file owned by the user and closed to others is the administrator's: honoured.
  ASSERT_TRUE(QFile::setPermissions(chemin, QFile::ReadOwner | QFile::WriteOwner));
  // Registered again because it was removed at the first load.
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile));
  ChargerOptionsDeclarees();
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  EXPECT_TRUE(OptionsCommunProduits().autoriser_mdpSPR_vide);
  EXPECT_EQ(OptionsCommunProduits().majautoserviceweb.urltest, QStringLiteral("http://ailleurs.example/"));
}

TEST_F(OptionsDeclarees, StartUpOrder) {
  DefinirConfigurationDeveloppement(true);
  // The libraries' file sets debug, but it is read after the debug options were set: they stay off.
  Ecrire(QStringLiteral("Options Librairies.xml"),
         "<Options><Boolean nom=\"debug\" val=\"-1\"/><Proprietes nom=\"assertions\">"
         "<Integer nom=\"asm_int_3\" val=\"2\"/></Proprietes></Options>");
  Ecrire(QStringLiteral("Options Ob Debug.xml"),
         "<Options><Boolean nom=\"Espace mobile appariteur\" val=\"-1\"/>"
         "<Integer nom=\"LimiteNbMessagesNouveauCalculateur\" val=\"4\"/></Options>");
  // Set by hand before loading; the check below shows loading replaces it with the file's or the
  // default value.
  OptionsObDebug().NumeroCoursDansBloc = true;
  ChargerOptionsDeclarees();
  EXPECT_TRUE(OptionsLibrairies().debug);
  // The file's integer 2 for asm_int_3 reads as cAssertDialogue.
  EXPECT_EQ(OptionsLibrairies().assertions.asm_int_3, cAssertDialogue);
  EXPECT_FALSE(OptionsObDebug().NumeroCoursDansBloc);
  EXPECT_FALSE(OptionsObDebug().AvecDemandeReservation);
  EXPECT_TRUE(OptionsObDebug().EspaceMobileAppariteur);
  EXPECT_EQ(OptionsObDebug().LimiteNbMessagesNouveauCalculateur, 4);

  // GestionDemandeReservation reads AvecDemandeReservation when called, as the flip at the end
  // shows, not a copy taken at construction.
  TFonctionnaliteOb f(BELGIQUE);
  EXPECT_FALSE(f.GestionDemandeReservation());
  EXPECT_TRUE(f.FObligationSuiviPublicationHTML);
  OptionsObDebug().AvecDemandeReservation = true;
  EXPECT_TRUE(f.GestionDemandeReservation());
}
