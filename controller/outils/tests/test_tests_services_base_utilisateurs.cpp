// The self-tests of the user-base services, run as they run in the program (through the suite and
// its runner logic) over real bases in temporary folders: each test passes and leaves only what it
// is meant to leave; on the controller's own kind of table the planning-state tests do nothing; a
// second run finds "PrTest" and "GrTest" already there; the single-profile rules; a clean-up
// failure; the menu command (supervisor only, scratch base only, the live base untouched); the
// runner window.

#include "aide_captures.h"
#include "autorisation_utilisateur_actif.h"
#include "controles_pack.h"
#include "random_mot.h"
#include "runner_tests_velmora.h"
#include "service_profils_serveur.h"
#include "services_groupes.h"
#include "services_utilisateurs.h"
#include "tables_utilisateurs.h"
#include "tests_services_base_utilisateurs.h"
#include "userbase/tests/aide_gestionnaire_utilisateurs.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

constexpr uint32_t AdresseLocaleTestsUTI = 0xC0A80114;  // 192.168.1.20
constexpr int32_t ConnexionDonneesTestsUTI = 5;

// The server component as the profile service sees it: one data server connected.
class TConnexionsTestsUTI : public TObjetInterfacable, public IConnexionsProfilsServeur {
  ORB_INTERFACES(TObjetInterfacable, IConnexionsProfilsServeur)
 public:
  TConnexionsTestsUTI() : TObjetInterfacable(true) {}
  bool GetAdresseConnexion(int32_t AIdentConnexion, TypeAdresseSocketIPv4& AAdresse) override {
    if (AIdentConnexion != ConnexionDonneesTestsUTI) return false;
    AAdresse = TypeAdresseSocketIPv4::Depuis(0x0A000005, 5000);
    return true;
  }
  void AttacherProfilServeur(int32_t, uint32_t) override {}
  bool GetGenreConnexion(int32_t AIdentConnexion, TypeGenreProcess& AGenre) override {
    if (AIdentConnexion != ConnexionDonneesTestsUTI) return false;
    AGenre = GP_Serveur;
    return true;
  }
  bool DetenteurRepond(uint32_t, int32_t) override { return false; }
  int32_t DetenteurPlanning(uint32_t) override { return 0; }
};

std::array<int, 4> CompterArticles(TBaseXiUtilisateurs* ABase) {
  return {ABase->GetTableProfilServeur()->NombreArticles(), ABase->GetTableGroupeUtilisateurs()->NombreArticles(),
          ABase->GetTableUtilisateur()->NombreArticles(), ABase->GetTableAffectationUtilisateur()->NombreArticles()};
}

// Runs the suite (only the tests named, when given) and answers it with its outcomes.
std::vector<TypeTestVelmora> LancerSuite(const TypeBaseTestsServicesUTI& ABase, const QStringList& ANoms = {}) {
  std::vector<TypeTestVelmora> issues;
  TesterServicesBaseUtilisateurs(ABase, [&](std::vector<TypeTestVelmora>& ASuite) {
    TExecuteurTestsVelmora e;
    e.Tests = ASuite;
    for (TypeTestVelmora& t : e.Tests) t.Coche = ANoms.isEmpty() || ANoms.contains(t.Nom);
    e.Executer();
    issues = e.Tests;
  });
  return issues;
}

const TypeTestVelmora& Issue(const std::vector<TypeTestVelmora>& ASuite, const QString& ANom) {
  for (const TypeTestVelmora& t : ASuite)
    if (t.Nom == ANom) return t;
  throw std::runtime_error("test inconnu");
}

// A scratch base of table kind 2 (every test runs), acted on by its super user, the machine's
// address fixed, the data drawn from a fixed seed.
class SuiteServicesBaseUtilisateurs : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    DefinirSourceAdressesIPLocales([] { return std::vector<uint32_t>{AdresseLocaleTestsUTI}; });
    Connexions = Creer<TConnexionsTestsUTI>();
    TSingletonDictionnaireExtensions::AjouterExtension(IConnexionsProfilsServeur::IID,
                                                       TRef<IInterface>(Connexions->CommeInterface()));
    Brouillon = std::make_unique<TBaseBrouillonServicesUTI>(2);
    ASSERT_TRUE(Brouillon->Ouverte()) << Brouillon->Erreur().toStdString();
    Base = Brouillon->Base();
    Base.Generateur = &Generateur;
    Base.IdentConnexion = [] { return ConnexionDonneesTestsUTI; };
    Acteur = std::make_unique<TPorteeUtilisateurActif>(
        TPorteeUtilisateurActif::SuperUtilisateur(Base.Base->GetTableUtilisateur()));
  }
  void TearDown() override {
    Acteur.reset();
    Brouillon.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IConnexionsProfilsServeur::IID);
    Connexions = nullptr;
    DefinirSourceAdressesIPLocales(nullptr);
  }
  TRef<TConnexionsTestsUTI> Connexions;
  std::mt19937 Generateur{20260613};
  std::unique_ptr<TBaseBrouillonServicesUTI> Brouillon;
  TypeBaseTestsServicesUTI Base;
  std::unique_ptr<TPorteeUtilisateurActif> Acteur;
};

TEST_P(SuiteServicesBaseUtilisateurs, ReussitEtNeLaisseQueCeQuIlDoit) {
  const QString nom = TTestServicesBaseUtilisateurs::Methodes()[size_t(GetParam())].first;
  SCOPED_TRACE(nom.toStdString());
  const auto avant = CompterArticles(Base.Base);
  const auto suite = LancerSuite(Base, {nom});
  const TypeTestVelmora& t = Issue(suite, nom);
  EXPECT_EQ(t.Issue, TypeIssueTestVelmora::Reussi) << t.Message.toStdString();
  auto attendu = avant;
  if (nom == QStringLiteral("TestCreerProfilServeur")) ++attendu[0];       // "PrTest" stays
  if (nom == QStringLiteral("TestCreerGroupeUtilisateurs")) ++attendu[1];  // "GrTest" stays
  EXPECT_EQ(CompterArticles(Base.Base), attendu);
  // Nobody without a password is left behind but the base's own super user and guest.
  TXiUtilisateur* utilisateurs = Base.Base->GetTableUtilisateur();
  for (uint32_t n : utilisateurs->GetNumerosArticles()) {
    TypeUtilisateur u;
    ASSERT_TRUE(utilisateurs->EssayerLire(n, u));
    if (u.GenreUtilisateur == GU_Standard) ADD_FAILURE() << "utilisateur restant : " << u.Nom.toStdString();
  }
  EXPECT_EQ(BaseTestsServicesUTI(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ChaqueTest, SuiteServicesBaseUtilisateurs,
                         ::testing::Range(0, int(TTestServicesBaseUtilisateurs::Methodes().size())),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return TTestServicesBaseUtilisateurs::Methodes()[size_t(AInfo.param)].first.toStdString();
                         });

TEST_F(SuiteServicesBaseUtilisateurs, SecondeExecutionTrouvePrTestEtGrTest) {
  const auto premiere = LancerSuite(Base);
  ASSERT_EQ(premiere.size(), TTestServicesBaseUtilisateurs::Methodes().size());
  for (const TypeTestVelmora& t : premiere) EXPECT_EQ(t.Issue, TypeIssueTestVelmora::Reussi) << t.Nom.toStdString();
  const auto seconde = LancerSuite(Base);
  for (const TypeTestVelmora& t : seconde) {
    const bool attenduEnEchec =
        t.Nom == QStringLiteral("TestCreerProfilServeur") || t.Nom == QStringLiteral("TestCreerGroupeUtilisateurs");
    EXPECT_EQ(t.Issue == TypeIssueTestVelmora::Reussi, !attenduEnEchec) << t.Nom.toStdString();
  }
}

TEST_F(SuiteServicesBaseUtilisateurs, MonoProfil) {
  TypeProfilServeur profil;
  uint32_t mono = 0;
  Supports<IServiceProfilServeur>(Base.Proxies->GetService(IServiceProfilServeur::IID))
      ->Creer(QStringLiteral("Unique"), QStringLiteral("49100"), mono);
  Base.NumeroMonoProfil = mono;
  const int profils = Base.Base->GetTableProfilServeur()->NombreArticles();
  const auto suite = LancerSuite(Base);
  // These services know no single-profile mode: the creation that must be refused is not.
  const TypeTestVelmora& creation = Issue(suite, QStringLiteral("TestCreerProfilServeur"));
  EXPECT_EQ(creation.Issue, TypeIssueTestVelmora::Echec);
  EXPECT_EQ(creation.Message, QStringLiteral("Création de profil serveur en mono profil impossible"));
  for (const char* nom : {"TestModificationNomProfilServeur", "TestModificationPortTcpProfilServeur",
                          "TestSupprimerProfilServeur", "TestModificationEtatChargeProfilServeur",
                          "TestCreerAffectationUtilisateur", "TestSupprimerGroupeUtilisateurs"})
    EXPECT_EQ(Issue(suite, QString::fromLatin1(nom)).Issue, TypeIssueTestVelmora::Reussi) << nom;
  // The failed creation aside ("PrTest"), no profile came or went; the single one was never renamed.
  EXPECT_EQ(Base.Base->GetTableProfilServeur()->NombreArticles(), profils + 1);
  ASSERT_TRUE(Base.Base->GetTableProfilServeur()->EssayerLire(mono, profil));
  EXPECT_EQ(profil.Nom, QStringLiteral("Unique"));
  EXPECT_FALSE(profil.Charge);
}

TEST_F(SuiteServicesBaseUtilisateurs, EchecDuNettoyage) {
  const TPorteeBaseTestsServicesUTI portee(Base);
  TTestServicesBaseUtilisateurs test;
  test.SetUp();
  const uint32_t utilisateur = test.CreerUtilisateurDeTest(true);
  Supports<IServiceUtilisateur>(Base.Proxies->GetService(IServiceUtilisateur::IID))->Supprimer(utilisateur);
  try {
    test.TearDown();
    ADD_FAILURE() << "le nettoyage aurait dû échouer";
  } catch (const EEchecTestVelmora& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Problème nettoyage au TearDown"));
  }
}

TEST_F(SuiteServicesBaseUtilisateurs, BaseDuLancementOublieeMemeSurException) {
  EXPECT_THROW(TesterServicesBaseUtilisateurs(Base,
                                              [](std::vector<TypeTestVelmora>&) {
                                                EXPECT_NE(BaseTestsServicesUTI(), nullptr);
                                                throw Exception(QStringLiteral("fenêtre impossible"));
                                              }),
               Exception);
  EXPECT_EQ(BaseTestsServicesUTI(), nullptr);
  // Outside a run, a test finds no base and says so.
  TTestServicesBaseUtilisateurs test;
  EXPECT_THROW(test.TestCreerAffectationUtilisateur(), EInvalidOperation);
}

// The creation routines draw their data at random: a draw that falls on a name, a login or a port
// an article of the base already holds is drawn again, instead of failing the test by chance.
// Here the base holds, before each routine runs, exactly what its generator is about to draw.
TEST_F(SuiteServicesBaseUtilisateurs, CreationsEvitentLesDonneesDejaPrises) {
  const TPorteeBaseTestsServicesUTI portee(Base);
  const auto profils = Supports<IServiceProfilServeur>(Base.Proxies->GetService(IServiceProfilServeur::IID));
  const auto groupes = Supports<IServiceGroupeUtilisateurs>(Base.Proxies->GetService(IServiceGroupeUtilisateurs::IID));
  const auto utilisateurs = Supports<IServiceUtilisateur>(Base.Proxies->GetService(IServiceUtilisateur::IID));
  const auto login = [](const QString& AClair) {
    TypeLoginCrypte l;
    l.SetValeur(AClair);
    return l;
  };
  TTestServicesBaseUtilisateurs test;
  test.SetUp();
  // A profile: its port, then its name.
  std::mt19937 prevision = Generateur;
  const int port = 49000 + std::uniform_int_distribution<int>(0, 999)(prevision);
  const QString nomProfil = TRandomMot::GetMot(10, 0, prevision);
  uint32_t n = 0;
  profils->Creer(QStringLiteral("PortPris"), QString::number(port), n);
  profils->Creer(nomProfil, QStringLiteral("48000"), n);
  const uint32_t profil = test.CreerProfilServeurDeTest(true);
  TypeProfilServeur p;
  ASSERT_TRUE(Base.Base->GetTableProfilServeur()->EssayerLire(profil, p));
  EXPECT_NE(p.PortTcpEcoute, QString::number(port));
  EXPECT_NE(p.Nom, nomProfil);
  // A group: its name.
  prevision = Generateur;
  const QString nomGroupe = TRandomMot::GetMot(10, 0, prevision);
  groupes->Creer(GA_Modif, nomGroupe, std::vector<uint8_t>(10, 0), std::vector<uint8_t>(10, 0), n);
  const uint32_t groupe = test.CreerGroupeDeTest(true);
  TypeGroupeUtilisateurs g;
  ASSERT_TRUE(Base.Base->GetTableGroupeUtilisateurs()->EssayerLire(groupe, g));
  EXPECT_NE(g.Nom, nomGroupe);
  // A user: name, first name, login; one user holds that name and first name, another the login.
  prevision = Generateur;
  const QString nom = TRandomMot::GetMot(10, 0, prevision);
  const QString prenom = TRandomMot::GetMot(10, 0, prevision);
  const QString loginTire = TRandomMot::GetMot(5, 0, prevision);
  utilisateurs->Creer(QString(), nom, prenom, login(QStringLiteral("NOMPRIS")), GU_Standard, n);
  utilisateurs->Creer(QString(), QStringLiteral("Login"), QStringLiteral("Pris"), login(loginTire), GU_Standard, n);
  const uint32_t utilisateur = test.CreerUtilisateurDeTest(true);
  TypeUtilisateur u;
  ASSERT_TRUE(Base.Base->GetTableUtilisateur()->EssayerLire(utilisateur, u));
  EXPECT_FALSE(u.Nom == nom && u.Prenom == prenom);
  EXPECT_FALSE(u.LoginUtilisateur.MemeValeurQue(login(loginTire)));
  EXPECT_NO_THROW(test.TearDown());
}

// On the controller's own base (table kind 1) the planning-state tests do nothing.
class SuiteSurBaseControleur : public EnvironnementBaseControleur {};

TEST_F(SuiteSurBaseControleur, EtatsDeProfilSansEffet) {
  const TPorteeUtilisateurActif acteur(TPorteeUtilisateurActif::SuperUtilisateur(B->GetTableUtilisateur()));
  TypeBaseTestsServicesUTI base;
  base.Base = B;
  base.Proxies = FGestion->GetNetBase()->GetListeProxiesLocale();
  ASSERT_NE(base.Proxies, nullptr);
  const auto avant = CompterArticles(B);
  const auto suite = LancerSuite(base, {QStringLiteral("TestSupprimerAssociationPosteHote"),
                                        QStringLiteral("TestModifierBaseAssociee"),
                                        QStringLiteral("TestModificationEtatChargeProfilServeur"),
                                        QStringLiteral("TestModificationEtatEnServiceProfilServeur")});
  for (const TypeTestVelmora& t : suite) {
    if (t.Coche) {
      EXPECT_EQ(t.Issue, TypeIssueTestVelmora::Reussi) << t.Nom.toStdString() << " : " << t.Message.toStdString();
    }
  }
  EXPECT_EQ(CompterArticles(B), avant);
}

// The menu command: the supervisor check first, then a scratch base; the live base is untouched.
TEST_F(SuiteSurBaseControleur, CommandeSuperviseurSurBaseBrouillon) {
  const QByteArray fichier = Lire(Chemin("ZevUdaOb2012.profils"));
  const auto avant = CompterArticles(B);
  int executions = 0;
  TBaseXiUtilisateurs* baseDuLancement = nullptr;
  const auto executer = [&](std::vector<TypeTestVelmora>& ASuite) {
    ++executions;
    baseDuLancement = BaseTestsServicesUTI() ? BaseTestsServicesUTI()->Base : nullptr;
    TExecuteurTestsVelmora e;
    e.Tests = ASuite;
    e.Executer();
    ASuite = e.Tests;
    for (const TypeTestVelmora& t : ASuite)
      EXPECT_EQ(t.Issue, TypeIssueTestVelmora::Reussi) << t.Nom.toStdString() << " : " << t.Message.toStdString();
  };
  EXPECT_FALSE(ExecuterTestsServicesBaseUtilisateurs([] { return false; }, executer));
  EXPECT_FALSE(ExecuterTestsServicesBaseUtilisateurs(nullptr, executer));
  EXPECT_EQ(executions, 0);
  QString erreur;
  EXPECT_TRUE(ExecuterTestsServicesBaseUtilisateurs([] { return true; }, executer, &erreur)) << erreur.toStdString();
  EXPECT_EQ(executions, 1);
  EXPECT_NE(baseDuLancement, nullptr);
  EXPECT_NE(baseDuLancement, B);
  EXPECT_EQ(BaseTestsServicesUTI(), nullptr);
  EXPECT_EQ(CompterArticles(B), avant);
  EXPECT_EQ(Lire(Chemin("ZevUdaOb2012.profils")), fichier);
}

// The command as the menu runs it: the runner window, modal, on the scratch base; the developer
// runs the suite from it and closes it.
TEST_F(SuiteSurBaseControleur, CommandeDansLaFenetre) {
  const auto avant = CompterArticles(B);
  int echecs = -1, lances = 0;
  QTimer developpeur;
  developpeur.setInterval(10);
  QObject::connect(&developpeur, &QTimer::timeout, [&] {
    auto* runner = dynamic_cast<TGUITestRunnerVelmora*>(QApplication::activeModalWidget());
    if (!runner) return;
    developpeur.stop();
    runner->Executer();
    echecs = runner->ListeEchecs->count();
    for (const TypeTestVelmora& t : runner->Suite()) lances += t.Issue != TypeIssueTestVelmora::NonLance;
    runner->accept();
  });
  developpeur.start();
  EXPECT_TRUE(ExecuterTestsServicesBaseUtilisateurs([] { return true; }));
  EXPECT_EQ(echecs, 0);
  EXPECT_EQ(lances, int(TTestServicesBaseUtilisateurs::Methodes().size()));
  EXPECT_EQ(CompterArticles(B), avant);
}

// ---- the runner window

TEST(RunnerTestsVelmora, MarqueurEchecsEtSelection) {
  std::vector<TypeTestVelmora> suite;
  const auto ajouter = [&](const char* ANom, std::function<void()> ACorps) {
    TypeTestVelmora t;
    t.Nom = QString::fromLatin1(ANom);
    t.Ancetres = {QStringLiteral("Tests"), QStringLiteral("TTestServicesBaseUtilisateurs")};
    t.Corps = std::move(ACorps);
    suite.push_back(std::move(t));
  };
  ajouter("TestBon", [] {});
  ajouter("TestFaux", [] { VerifierVelmora(false, QStringLiteral("non")); });
  ajouter("TestErreur", [] { throw Exception(QStringLiteral("panne")); });
  ajouter("TestAEcrire", [] { throw ETestNonImplemente(QStringLiteral("à écrire")); });
  std::unique_ptr<TGUITestRunnerVelmora> r(
      static_cast<TGUITestRunnerVelmora*>(ClasseFiche<TGUITestRunnerVelmora>()(nullptr)));
  QStringList erreurs;
  r->SurErreur = [&](const TypeTestVelmora& t) { erreurs << t.Nom; };
  r->SetSuite(suite);
  r->show();
  QApplication::processEvents();
  // The seventh image: purple inside the 4-pixel margin, see-through outside.
  const QImage marqueur = r->Image(TGUITestRunnerVelmora::ImgNonImplemente).pixmap(16, 16).toImage();
  EXPECT_EQ(marqueur.pixelColor(8, 8), QColor(128, 0, 128));
  EXPECT_EQ(marqueur.pixelColor(4, 4), QColor(128, 0, 128));
  EXPECT_EQ(marqueur.pixelColor(3, 3).alpha(), 0);
  EXPECT_EQ(marqueur.pixelColor(12, 12).alpha(), 0);

  QTest::mouseClick(r->BExecuter, Qt::LeftButton);
  EXPECT_EQ(erreurs, QStringList{QStringLiteral("TestErreur")});  // the unwritten test is not handed on
  ASSERT_EQ(r->ListeEchecs->count(), 3);
  EXPECT_EQ(r->ListeEchecs->item(0)->text(), QStringLiteral("Tests.TTestServicesBaseUtilisateurs.TestFaux"));
  EXPECT_EQ(r->ListeEchecs->item(2)->text(), QStringLiteral("Tests.TTestServicesBaseUtilisateurs.TestAEcrire"));
  EXPECT_EQ(r->ImageNoeud(3), TGUITestRunnerVelmora::ImgNonImplemente);
  EXPECT_EQ(r->ImageNoeud(0), TGUITestRunnerVelmora::ImgReussi);
  EXPECT_TRUE(r->Noeud(3)->parent()->isExpanded());
  EnregistrerCaptureOutils(r.get(), QStringLiteral("runner_tests"));

  QTest::mouseClick(r->BSelectionnerEchecs, Qt::LeftButton);
  std::vector<bool> coches;
  for (int i = 0; i < 4; ++i) coches.push_back(r->Noeud(i)->checkState(0) == Qt::Checked);
  EXPECT_EQ(coches, (std::vector<bool>{false, true, true, false}));
  // A second run runs only the checked ones.
  QTest::mouseClick(r->BExecuter, Qt::LeftButton);
  EXPECT_EQ(r->ListeEchecs->count(), 2);
}

}  // namespace
