/*
 * Tests TApplicationOb, the product application object, and the inactivity controller. Spy
 * services record in their destructors which services are still registered in the extension
 * dictionary, so a test can check the order in which Terminer removes them. The fixture installs
 * tool factories for the image cache and the fiche service, points data, temporary, settings and
 * registry folders at a temporary directory through environment variables, and frees its
 * application through a custom deleter. Further tests cover reading option files at start, the
 * wait window, and the controller's delay, its persistence, its timer and its input rules.
 */
#include "journaux_essai.h"
#include "application_ob.h"
#include "appels_fichier.h"
#include "controleur_activite_utilisateur.h"
#include "journal_evenements.h"
#include "persistance_parametres.h"
#include "services_partages.h"
#include "variable_environnement_essai.h"
#include "controleur_essai.h"
#include "dictionnaire_extensions.h"
#include "pile_gestion_message_simple.h"
#include "application_graphique.h"
#include "options_wrapper.h"
#include "options_librairies.h"
#include "options_declarees.h"

#include <QCoreApplication>
#include <cerrno>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Only the low seven bits count: 128 gives the same code as 0 and 135 the same as 7, while 8 to
// 127 have no code.
TEST(VersionPays, CodeFromTheLowSevenBits) {
  const struct {
    uint8_t Valeur;
    const char* Code;
  } cas[] = {{0, "fr"},   {1, "it"},   {2, "be"},  {3, "ch"},   {4, "ne"},   {5, "al"}, {6, "en"},
             {7, "ar"},   {8, ""},     {127, ""},  {128, "fr"}, {129, "it"}, {135, "ar"}, {136, ""}, {255, ""}};
  for (const auto& c : cas) EXPECT_EQ(CodeVersionPays(c.Valeur), QString::fromLatin1(c.Code)) << int(c.Valeur);
  // The module's registration sets the byte.
  EXPECT_EQ(VersionPays(), 1);
  EXPECT_EQ(CodeVersionPays(), QStringLiteral("it"));
}

// What is still registered when a service leaves the locator.
QStringList GDeparts;
// Lists the services still found in the dictionary, in the table's fixed order, joined with
// commas; with only info and journaux left it gives info,journaux.
QString Presents() {
  QStringList presents;
  const struct {
    const char* Nom;
    TGUID IID;
  } services[] = {{"cache", IDeclarationImagesCache::IID},
                  {"info", IInformationApplication::IID},
                  {"connecte", IGestionUtilisateurConnecte::IID},
                  {"fiche", IMonsieurFiche::IID},
                  {"journaux", IJournauxEvenements::IID}};
  for (const auto& s : services)
    if (TSingletonDictionnaireExtensions::GetExtension(s.IID)) presents << QString::fromLatin1(s.Nom);
  return presents.join(QLatin1Char(','));
}

class TCacheEspion : public TGestionCacheImagesSansInterface {
 protected:
  // Each spy appends its tag and what was still registered at its destruction, so GDeparts gives
  // both the order of removal and the state at each step.
  ~TCacheEspion() override { GDeparts << QStringLiteral("cache:") + Presents(); }
};

class TFicheEspion : public TObjetInterfacable, public IMonsieurFiche {
  ORB_INTERFACES(TObjetInterfacable, IMonsieurFiche)
 public:
  TFicheEspion() : TObjetInterfacable(true) {}
  int32_t AfficherFiche(const QString&) override { return 0; }
  void GetTitreFiche(const QString&, QString&) override {}
  int32_t AfficherFiche2(const QString&) override { return 0; }
  void GetTitreFiche2(const QString&, QString&) override {}

 protected:
  ~TFicheEspion() override { GDeparts << QStringLiteral("fiche:") + Presents(); }
};

class TConnecteEspion : public TObjetInterfacable, public IGestionUtilisateurConnecte {
  ORB_INTERFACES(TObjetInterfacable, IGestionUtilisateurConnecte)
 public:
  TConnecteEspion() : TObjetInterfacable(true) {}

 protected:
  ~TConnecteEspion() override { GDeparts << QStringLiteral("connecte:") + Presents(); }
};

class TInformationEspion : public TInformationApplication {
 public:
  TInformationEspion()
      : TInformationApplication(TypeVersion{10, 0, 3}, QStringLiteral("Contrôleur essai"), QStringLiteral("ORBALIS"),
                                QStringLiteral("CONTROLEUR")) {}

 protected:
  ~TInformationEspion() override { GDeparts << QStringLiteral("info:") + Presents(); }
};

// The journals service as the application object uses it.
class TJournauxEspion : public TJournauxEssaiVides {
 public:
  QStringList Appels;
  // Records calls instead of creating journals; DeclarerCategorie flattens its arguments into one
  // pipe-separated line, where a true flag prints as 1.
  void CreerJournaux() override { Appels << QStringLiteral("CreerJournaux"); }
  void DeclarerCategorie(const QString& AIdent, const QString& ANom, const QString& ADescription, bool AObligatoire,
                         uint32_t AMax, uint32_t AActivation) override {
    Appels << QStringLiteral("%1|%2|%3|%4|%5|%6")
                  .arg(AIdent, ANom, ADescription)
                  .arg(AObligatoire)
                  .arg(AMax)
                  .arg(AActivation);
  }

 protected:
  ~TJournauxEspion() override = default;
};

// Records whether the message stack exists when the platform check is called, then runs the normal
// check; its information object is a spy so its removal can be seen.
class TApplicationObEssai : public TApplicationOb {
 public:
  bool PileAvantVerification = false;
  QString NomClasse() const override { return QStringLiteral("TApplicationObEssai"); }
  TRef<IInformationApplication> CreerInformationApplication() override {
    return TRef<IInformationApplication>(Creer<TInformationEspion>());
  }
  void VerifierVersionWindows() override {
    PileAvantVerification = bool(GetPileGestionMessageSimple());
    TApplicationOb::VerifierVersionWindows();
  }

 protected:
  ~TApplicationObEssai() override = default;
};

class ApplicationOb_ : public ::testing::Test {
 protected:
  // Installs the tool factories before each test; the cache factory keeps the created spy in
  // FCache so tests can inspect it.
  void SetUp() override {
    GDeparts.clear();
    TOutilsInterfaceOb outils;
    outils.CreerCacheImages = [this] {
      FCache = Creer<TCacheEspion>();
      return TRef<IDeclarationImagesCache>(FCache);
    };
    outils.CreerMonsieurFiche = [] { return TRef<IMonsieurFiche>(Creer<TFicheEspion>()); };
    DefinirOutilsInterfaceOb(outils);
  }
  void TearDown() override {
    // Clears both factories so the next test starts without them.
    DefinirOutilsInterfaceOb({});
    DefinirFabriqueFichePatience({});
  }
  // Declared before the variables below, which use its path while they are initialised;
  // FApplication, declared last, is created after they are set and destroyed before them.
  QTemporaryDir FDossier;
  TVariableEnvironnementEssai FAppData{"APPDATA", FDossier.filePath(QStringLiteral("appdata")).toUtf8()};
  TVariableEnvironnementEssai FTemp{"TEMP", FDossier.filePath(QStringLiteral("temp")).toUtf8()};
  TVariableEnvironnementEssai FConfig{"XDG_CONFIG_HOME", FDossier.filePath(QStringLiteral("config")).toUtf8()};
  // ORB_REGISTRE_UTILISATEUR shares the config folder with XDG_CONFIG_HOME.
  TVariableEnvironnementEssai FRegistre{"ORB_REGISTRE_UTILISATEUR", FDossier.filePath(QStringLiteral("config")).toUtf8()};
  TVariableEnvironnementEssai FMachine{"ORB_REGISTRE_MACHINE", FDossier.filePath(QStringLiteral("machine")).toUtf8()};
  TCacheEspion* FCache = nullptr;
  // The application objects are freed by their owner.
  std::unique_ptr<TApplicationObEssai, void (*)(TApplicationObEssai*)> FApplication{
      Creer<TApplicationObEssai>(), [](TApplicationObEssai* AApplication) { AApplication->Liberer(); }};
};

// Checks the product features, then Initialiser, Demarrer and Terminer in turn, with the services
// registered and removed at each step.
TEST_F(ApplicationOb_, RunsItsStartAndStopInOrder) {
  TApplicationObEssai* application = FApplication.get();
  EXPECT_EQ(application->Fonctionnalite().FVersionPays, ITALIE);
  EXPECT_FALSE(application->Fonctionnalite().FGestionDemandeReservation);
  EXPECT_TRUE(application->Fonctionnalite().FObligationSuiviPublicationHTML);

  application->Initialiser();
  // The message stack is there before the platform checks.
  EXPECT_TRUE(application->PileAvantVerification);
  // After Initialiser every service but the connected user is registered; that one is added by
  // hand before Terminer.
  EXPECT_EQ(Presents(), QStringLiteral("cache,info,fiche,journaux"));
  ASSERT_TRUE(RegistreApplication());
  EXPECT_EQ(application->GetTexteVersion(), GetInformationApplication()->GetTexteVersion());

  // The start resets the journals and declares the categories in order.
  TRef<TJournauxEspion> journaux(Creer<TJournauxEspion>());
  // The journals are replaced by the spy so that the calls Demarrer makes can be recorded.
  TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
  TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, TRef<IJournauxEvenements>(journaux.get()));
  application->Demarrer();
  // Creation comes first, then seven categories, each with all three flags at 1.
  EXPECT_EQ(journaux->Appels, (QStringList{"CreerJournaux", "Application|Application|Application|1|1|1",
                                           "Base|Base de données|Base de données|1|1|1",
                                           "Archivage|Archivage|Archivage|1|1|1",
                                           "Sauvegarde|Sauvegarde|Sauvegarde|1|1|1", "Import|Import|Import|1|1|1",
                                           "Export|Export|Export|1|1|1",
                                           QStringLiteral("Sécurité|Sécurité|Sécurité|1|1|1")}));

  // The product's images: the colour-blind variants and the letters written over their bases.
  EXPECT_EQ(VariantesDaltonienDeclarees().size(), 35);
  EXPECT_TRUE(VariantesDaltonienDeclarees().contains(QStringLiteral("PNG/CoursExportNQCours&ServiceRouge")));
  ASSERT_TRUE(FCache);
  EXPECT_EQ(FCache->Images().size(), 24);
  const TEcritureSurImage* feries = FCache->Traitement(QStringLiteral("JoursFeries"));
  ASSERT_TRUE(feries);
  EXPECT_EQ(feries->Texte, QStringLiteral("F"));
  EXPECT_EQ(feries->RessourceBase, QStringLiteral("DiagFicheCoursBlanc"));
  EXPECT_EQ(feries->Taille, 7);
  EXPECT_EQ(feries->Couleur, 0xFF0000u);
  EXPECT_TRUE(feries->Gras);
  EXPECT_EQ(feries->Police, QStringLiteral("Arial"));
  EXPECT_EQ(FCache->Traitement(QStringLiteral("CoursFixe12Encadrer"))->Taille, 8);

  // The hints.
  ASSERT_TRUE(application->GestionnaireBulles());
  EXPECT_EQ(application->GestionnaireBulles()->ClasseParDefaut(), TypeClasseBulle::Bulle);
  EXPECT_EQ(application->GestionnaireBulles()->ClasseBulle(TypeClasseControle::GrilleChaines),
            TypeClasseBulle::ArrondieBlanche);
  EXPECT_TRUE(application->GestionnaireBulles()->Installe());

  // The end removes the services in order: cache, information, connected user, dialog texts,
  // journals.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionUtilisateurConnecte::IID,
                                                     TRef<IGestionUtilisateurConnecte>(Creer<TConnecteEspion>()));
  // The test drops its own pointer to the cache and its reference to the journals spy, so the
  // objects go when Terminer removes them.
  FCache = nullptr;
  journaux.Vider();
  application->Terminer();
  // The cache leaves first with all four others present, then info, then connecte, then fiche; the
  // journals go last, leaving nothing.
  EXPECT_EQ(GDeparts, (QStringList{"cache:info,connecte,fiche,journaux", "info:connecte,fiche,journaux",
                                   "connecte:fiche,journaux", "fiche:journaux"}));
  EXPECT_EQ(Presents(), QString());
  EXPECT_FALSE(GetPileGestionMessageSimple());
  EXPECT_FALSE(application->GestionnaireBulles());
}

// Answers every box as a user at the screen would, and counts the boxes.
class TEcranEssai : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  TEcranEssai(QStringList* AQuestions, int32_t AReponse)
      : TObjetInterfacable(true), FQuestions(AQuestions), FReponse(AReponse) {}
  // Records each message shown and answers with the fixed reply given at construction.
  int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t, uint8_t, QObject*, bool, bool) override {
    *FQuestions << AMessage;
    return FReponse;
  }
  void AfficherMessageAvecDelai(const QString&, const QString&, int32_t, uint8_t, uint8_t, bool) override {}
  bool GetValeur() override { return false; }

 protected:
  ~TEcranEssai() override = default;

 private:
  QStringList* FQuestions;
  int32_t FReponse;
};


// The developer option files are read when the product application starts, as the program runs
// it (no configuration forced): in a release build someone at the screen is asked first, and the
// file is read on yes; with no screen nobody is asked, the file is not read and the journal says
// why.
TEST_F(ApplicationOb_, OptionFilesAreReadAtTheStartOnlyWhenSomeoneCanAnswer) {
  // Option files are looked up in this test's temporary folder.
  TVariableEnvironnementEssai options{"ORB_DOSSIER_OPTIONS", FDossier.path().toUtf8()};
  {
    QFile f(FDossier.filePath(QStringLiteral("Options Librairies.xml")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file turns trace.actif on, so whether it was read shows in OptionsLibrairies.
    f.write("<Options><Proprietes nom=\"trace\"><Boolean nom=\"actif\" val=\"-1\"/></Proprietes></Options>");
  }
  // The global options are saved here and restored at the end, since the loop resets them for each
  // case.
  const TypeOptionsLibrairies avant = OptionsLibrairies();
  const bool developpement = ConfigurationDeveloppement();
  // Runs once with a screen factory that answers yes, and once with no factory at all.
  for (const bool ecran : {true, false}) {
    QStringList questions;
    OptionsLibrairies() = TypeOptionsLibrairies{};
    if (ecran)
      DefinirFabriqueGestionMessageSimple(
          [&](bool) { return TRef<IGestionMessageSimple>(Creer<TEcranEssai>(&questions, mrYes)); });
    TApplicationObEssai* application = Creer<TApplicationObEssai>();
    application->Initialiser();
    // Registering the modules read nothing: the files wait for the start.
    EXPECT_FALSE(OptionsLibrairies().trace.actif) << ecran;
    // A journal that keeps its lines, so the case without a screen can check the logged reason.
    TRef<TJournauxLignes> journaux(Creer<TJournauxLignes>());
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, TRef<IJournauxEvenements>(journaux.get()));
    application->Demarrer();
    const bool lu = OptionsLibrairies().trace.actif;
    const QStringList lignes = journaux->Lignes;
    journaux.Vider();
    application->Terminer();
    application->Liberer();
    DefinirFabriqueGestionMessageSimple({});
    // A development configuration neither asks nor skips: both cases read the file.
    if (developpement) {
      // A development build reads its files without asking.
      EXPECT_TRUE(lu) << ecran;
      EXPECT_TRUE(questions.isEmpty()) << ecran;
      continue;
    }
    if (ecran) {
      EXPECT_TRUE(lu);
      ASSERT_EQ(questions.size(), 1);
      // The single question names the options class.
      EXPECT_TRUE(questions[0].contains(QLatin1String("TOptionsWrapperLibrairies"))) << questions[0].toStdString();
    } else {
      EXPECT_FALSE(lu);
      EXPECT_TRUE(questions.isEmpty());
      // Exactly one line gives the reason and exactly one names the file.
      EXPECT_EQ(lignes.filter(QStringLiteral("personne ne peut confirmer")).size(), 1) << lignes.join(u'\n').toStdString();
      EXPECT_EQ(lignes.filter(QStringLiteral("Options Librairies.xml")).size(), 1) << lignes.join(u'\n').toStdString();
    }
  }
  OptionsLibrairies() = avant;
}

// Counts the wait windows destroyed.
int GFichesLiberees = 0;
struct TFicheEssai : TFichePatience {
  using TFichePatience::TFichePatience;
  ~TFicheEssai() override { ++GFichesLiberees; }
};

// AfficherPatience must pass the application's title as caption and only its first string as text,
// and free the window before it returns.
TEST_F(ApplicationOb_, WaitWindowShowsTitleAndTextAndIsFreed) {
  QString caption;
  QStringList traces;
  TFicheEssai* fiche = nullptr;
  DefinirFabriqueFichePatience([&](const QString& ACaption, const QString& ATexte, bool AOccupe, bool AJauge,
                                   bool ABouton, bool ATrace, bool ARecent) -> TFichePatience* {
    caption = ACaption;
    traces << ATexte;
    fiche = Creer<TFicheEssai>(ACaption, ATexte, AOccupe, AJauge, ABouton, ATrace, ARecent);
    return fiche;
  });
  TApplicationObEssai* application = FApplication.get();
  application->Initialiser();
  // Reset after Initialiser, so only windows from AfficherPatience are counted.
  GFichesLiberees = 0;
  application->AfficherPatience(QStringLiteral("Erreur Base de données"), QStringLiteral("table absente"));
  EXPECT_EQ(caption, QStringLiteral("Contrôleur essai"));
  EXPECT_EQ(traces, QStringList{QStringLiteral("Erreur Base de données")});
  EXPECT_EQ(GFichesLiberees, 1);
  application->Terminer();
}

// --- The inactivity controller's rules that need no screen ---

TEST(ControleurActiviteUtilisateur, DelayFromTheArgumentOrTheDefaultAndZeroStops) {
  // Null settings and a delay of 0 give the default of 180 s; the controller is inactive until
  // Demarrer.
  TRef<TControleurEssai> defaut(Creer<TControleurEssai>(TRef<IPersistanceParametresApplicatif>(), 0));
  EXPECT_EQ(defaut->GetDelai(), 180);
  EXPECT_FALSE(defaut->EstActif());
  defaut->Demarrer();
  EXPECT_TRUE(defaut->EstActif());
  defaut->SetDelai(0);
  EXPECT_TRUE(defaut->EstActif());  // until the next Demarrer
  // This Demarrer sees the zero delay and stops watching.
  defaut->Demarrer();
  EXPECT_FALSE(defaut->EstActif());
  defaut.Vider();
  // Courant is cleared once the controller it points to is freed, and then points to the next one
  // created.
  EXPECT_EQ(TControleurActiviteUtilisateur::Courant(), nullptr);

  TRef<TControleurEssai> donne(Creer<TControleurEssai>(TRef<IPersistanceParametresApplicatif>(), 30));
  EXPECT_EQ(donne->GetDelai(), 30);
  EXPECT_EQ(TControleurActiviteUtilisateur::Courant(), donne.get());
}

// Two changes leave one <Delai> element: the second save replaces the first, and a new controller
// on the same file reads 90.
TEST(ControleurActiviteUtilisateur, ChangedDelayIsKeptInTheSettingsAndReadBack) {
  QTemporaryDir dossier;
  const QString fichier = dossier.filePath(QStringLiteral("parametres.xml"));
  auto parametres = [&] {
    return TRef<IPersistanceParametresApplicatif>(
        Creer<TPersistanceParametresApplicatif>(fichier, TRef<IRecuperateurConfiguration>()));
  };
  {
    // The block ends this controller before the file is read.
    TRef<TControleurEssai> c(Creer<TControleurEssai>(parametres(), 0));
    EXPECT_EQ(c->GetDelai(), 180);
    c->SetDelai(60);
    c->SetDelai(90);
  }
  QFile f(fichier);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray texte = f.readAll();
  EXPECT_EQ(texte.count("<Delai>"), 1) << texte.constData();
  TRef<TControleurEssai> relu(Creer<TControleurEssai>(parametres(), 0));
  EXPECT_EQ(relu->GetDelai(), 90);
}

// A delay whose save fails (the settings file's rename, on a dying disk) is not kept: the window
// locks after the delay a restart would read, and a later save of the file does not write it.
TEST(ControleurActiviteUtilisateur, ADelayNotSavedIsNotKept) {
  QTemporaryDir dossier;
  const QString fichier = dossier.filePath(QStringLiteral("parametres.xml"));
  auto parametres = [&] {
    return TRef<IPersistanceParametresApplicatif>(
        Creer<TPersistanceParametresApplicatif>(fichier, TRef<IRecuperateurConfiguration>()));
  };
  // Writing and syncing go to the real calls, but the rename fails with EIO, so saving the
  // settings file fails.
  const TAppelsSystemeFichier enPanne{&::pwrite, &::fsync, [](const char*, const char*) { return errno = EIO, -1; }};
  {
    const TRef<IPersistanceParametresApplicatif> p = parametres();
    TRef<TControleurEssai> c(Creer<TControleurEssai>(p, 0));
    c->SetDelai(60);
    DefinirAppelsSystemeFichier(&enPanne);
    // Installed only for this SetDelai: 5 is not kept, and 60 stays both in memory and in the file
    // Enregistrer writes.
    c->SetDelai(5);
    DefinirAppelsSystemeFichier(nullptr);
    EXPECT_EQ(c->GetDelai(), 60);
    ASSERT_TRUE(p->Enregistrer());
  }
  EXPECT_EQ(TRef<TControleurEssai>(Creer<TControleurEssai>(parametres(), 0))->GetDelai(), 60);
}

// The timer itself, not only the deadline: starting again while watching does not give the
// timer its whole interval again, and a changed delay counts from the last restart.
TEST(ControleurActiviteUtilisateur, StartingAgainWhileWatchingLeavesTheTimerRunning) {
  // A 60 s delay; TempsRestantMs reads what is left on the timer.
  TRef<TControleurEssai> c(Creer<TControleurEssai>(TRef<IPersistanceParametresApplicatif>(), 60));
  QElapsedTimer ecoule;
  c->Demarrer();
  ecoule.start();
  EXPECT_GT(c->TempsRestantMs(), 59000);
  // The event loop turns a while (the assertions below hold however long it takes).
  while (ecoule.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Demarrer while already watching leaves the deadline and the remaining time as they were, with
  // at least 150 ms gone.
  const QDateTime echeance = c->GetEcheance();
  c->Demarrer();
  EXPECT_TRUE(c->EstActif());
  EXPECT_LE(c->TempsRestantMs(), 60000 - 150);
  EXPECT_EQ(c->GetEcheance(), echeance);
  c->Demarrer();
  EXPECT_LE(c->TempsRestantMs(), 60000 - 150);

  // A shorter delay: what is left of it from the last restart, and the deadline with it.
  c->SetDelai(1);
  // SetDelai alone does not touch the timer; the next Demarrer applies it.
  EXPECT_LE(c->TempsRestantMs(), 60000 - 150);
  c->Demarrer();
  EXPECT_LE(c->TempsRestantMs(), 1000 - 150);
  // With 1 s counted from the same restart, the deadline moves back by 59 s from the one saved.
  EXPECT_EQ(c->GetEcheance(), echeance.addSecs(1 - 60));
  // Starting again and again never pushes the lock back: it comes.
  QElapsedTimer attente;
  attente.start();
  // Demarrer is called on every pass, and the lock must still come within 30 s.
  while (c->Verrouillages == 0 && attente.elapsed() < 30000) {
    c->Demarrer();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(c->Verrouillages, 1);
  EXPECT_FALSE(c->EstActif());
  // After the lock the controller is stopped and reports -1 for its timer.
  EXPECT_EQ(c->TempsRestantMs(), -1);

  // A delay already over when it is set fires at once.
  c->SetDelai(60);
  c->Demarrer();
  ecoule.start();
  while (ecoule.elapsed() < 1100) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // After more than 1.1 s a 1 s delay is already over: the remaining time is 0 and the lock
  // follows.
  c->SetDelai(1);
  c->Demarrer();
  EXPECT_EQ(c->TempsRestantMs(), 0);
  attente.start();
  while (c->Verrouillages < 2 && attente.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(c->Verrouillages, 2);
}

TEST(ControleurActiviteUtilisateur, InputRestartsTheCountOnlyWhileWatching) {
  QDateTime maintenant(QDate(2024, 3, 1), QTime(8, 0));
  // The clock is a lambda over maintenant, so deadlines are exact: Demarrer at 8:00:05 with 60 s
  // gives 8:01:05.
  TRef<TControleurEssai> c(Creer<TControleurEssai>(TRef<IPersistanceParametresApplicatif>(), 60,
                                                   [&] { return maintenant; }));
  // Before any Demarrer the deadline is the time of creation.
  EXPECT_EQ(c->GetEcheance(), maintenant);
  maintenant = maintenant.addSecs(5);
  c->SignalerSaisie();  // stopped: nothing
  EXPECT_EQ(c->GetEcheance(), maintenant.addSecs(-5));
  c->Demarrer();
  EXPECT_EQ(c->GetEcheance(), maintenant.addSecs(60));
  maintenant = maintenant.addSecs(10);
  c->Demarrer();  // already running: the count goes on
  EXPECT_EQ(c->GetEcheance(), maintenant.addSecs(50));
  // A mouse move restarts the count only while the application is active and only when the
  // position has changed.
  c->SignalerMouvementSouris(QPoint(3, 4), false);  // the application is not active
  EXPECT_EQ(c->GetEcheance(), maintenant.addSecs(50));
  c->SignalerMouvementSouris(QPoint(3, 4), true);
  EXPECT_EQ(c->GetEcheance(), maintenant.addSecs(60));
  maintenant = maintenant.addSecs(10);
  c->SignalerMouvementSouris(QPoint(3, 4), true);  // same place
  EXPECT_EQ(c->GetEcheance(), maintenant.addSecs(50));
  c->SignalerSaisie();
  EXPECT_EQ(c->GetEcheance(), maintenant.addSecs(60));

  // SurEcheance locks and stops watching; a later Demarrer starts again.
  c->SurEcheance();
  EXPECT_EQ(c->Verrouillages, 1);
  EXPECT_FALSE(c->EstActif());
  c->Demarrer();
  EXPECT_TRUE(c->EstActif());
}

}  // namespace
