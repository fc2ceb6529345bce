/*
 * Tests the shared application class through TApplicationEssai, a subclass that counts its
 * terminations and its requests to come forward, and can run test code from inside the start.
 * TServiceInscrit registers a counting service with the application services, so the run-loop test
 * can see idle work happen between messages. TerminerQuand polls a condition on a timer and asks
 * the application to end once it holds. The other tests cover nested initialisation,
 * single-instance slots kept in a lock folder taken from ORB_DOSSIER_VERROUS, data and temporary
 * folders chosen from environment variables, platform checks, the verification-error event, the
 * global instance and the elevated relaunch.
 */
#include "aide_essais.h"
#include "application_commune.h"
#include "information_application.h"
#include "options_librairies.h"
#include "service_nt.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// SurDemarrer runs only after the base Demarrer has returned, so a test can queue messages or
// throw from inside the start.
class TApplicationEssai : public TApplicationCommuneVelmora {
 public:
  std::function<void(TApplicationEssai&)> SurDemarrer;
  int Terminaisons = 0;
  int Activations = 0;
  QString NomClasse() const override { return QStringLiteral("TApplicationEssai"); }
  void Demarrer() override {
    TApplicationCommuneVelmora::Demarrer();
    if (SurDemarrer) SurDemarrer(*this);
  }
  // Counts first and then calls the base, so the tests can require exactly one termination per
  // run, including after a failed start.
  void Terminer() override {
    ++Terminaisons;
    TApplicationCommuneVelmora::Terminer();
  }

 protected:
  ~TApplicationEssai() override = default;
  // Overridden so the single-instance test can see the request to come forward without a real
  // window.
  void AmenerAuPremierPlan() override { ++Activations; }
};

// A service that counts its runs.
class TServiceCompteur : public TServiceInterfaces {
 public:
  TServiceCompteur() : TServiceInterfaces(QStringLiteral("compteur")) {}
  int Appels = 0;

 protected:
  ~TServiceCompteur() override = default;
  // Each run only increments Appels, so the run-loop test can count the idle passes.
  void Travailler(TRef<IErreur>&) override { ++Appels; }
};

// The constructor registers the counting service and the destructor removes it before releasing
// the object, so within a test the service never outlives its registration.
struct TServiceInscrit {
  TServiceCompteur* Service = Creer<TServiceCompteur>();
  TServiceInscrit() { TServicesApplication::Ajouter(Ref(), S_Defaut, 1, true); }
  ~TServiceInscrit() {
    TServicesApplication::Enlever(Ref());
    Service->Liberer();
  }
  // Builds a new TRef on each call; the cast passes through TServiceVelmora to reach the
  // IServiceVelmora interface.
  TRef<IServiceVelmora> Ref() { return TRef<IServiceVelmora>(static_cast<TServiceVelmora*>(Service)); }
};

// Ends the loop once the condition holds (checked on a timer), or after a long safety delay.
void TerminerQuand(TApplicationVelmora& AApplication, std::function<bool()> ACondition) {
  // Parenting the timer to the application instance keeps it alive after this function returns;
  // the lambda deletes both the timer and the chrono when it asks for the end.
  auto* minuterie = new QTimer(QCoreApplication::instance());
  auto* chrono = new QElapsedTimer;
  chrono->start();
  // The condition is copied into the lambda, but the application is captured by reference, so it
  // must outlive the timer.
  QObject::connect(minuterie, &QTimer::timeout, minuterie, [&AApplication, ACondition, minuterie, chrono] {
    // 20000 ms is the safety delay: a condition that never holds still ends the loop after about
    // 20 s, and the test then fails on its assertions instead of hanging.
    if (ACondition() || chrono->elapsed() > 20000) {
      minuterie->stop();
      minuterie->deleteLater();
      delete chrono;
      AApplication.DemanderTerminaison();
    }
  });
  // Checks every 5 ms once the event loop turns.
  minuterie->start(5);
}

}  // namespace

// The start handler throws on purpose; Executer must report the message and carry on, the service
// must run at least three times, and afterwards the services are stopped, the close notification
// sent and initialisation undone.
TEST(Application, RunLoopIdleServicesStartedEventAndOrderlyStop) {
  // pile collects the messages shown while it lives; the last checks read it.
  TPileEnregistree pile;
  TServiceInscrit compteur;
  TApplicationEssai* a = Creer<TApplicationEssai>();
  int demarrages = 0;
  a->EvenementDemarrage().Add(a, [&](TObject* ASender) {
    EXPECT_EQ(ASender, a);
    ++demarrages;
    throw Exception(QStringLiteral("gestionnaire fautif"));
  });
  std::vector<int> vus;
  // The 100 calls are queued before the loop processes them; each records the service's call
  // count.
  a->SurDemarrer = [&](TApplicationEssai& app) {
    // Messages already waiting: the services do not run between them.
    for (int i = 0; i < 100; ++i)
      QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { vus.push_back(compteur.Service->Appels); },
                                Qt::QueuedConnection);
    // The loop ends once the counting service has run three times.
    TerminerQuand(app, [&] { return compteur.Service->Appels >= 3; });
  };
  bool fermeture = false;
  a->Evenements().Event<TNotifFermetureApplication>().Add(&fermeture, [&] { fermeture = true; });
  a->Executer();

  EXPECT_EQ(demarrages, 1);
  ASSERT_EQ(vus.size(), 100u);
  // All 100 records must equal the first: if the first message saw 0 calls, all saw 0, so no idle
  // run came between messages already waiting.
  for (int v : vus) EXPECT_EQ(v, vus.front());
  EXPECT_GE(compteur.Service->Appels, 3);
  EXPECT_FALSE(compteur.Service->GetActif());  // services stopped after the loop
  EXPECT_TRUE(fermeture);
  EXPECT_EQ(a->Terminaisons, 1);
  // Executer balances its own initialisation, so the count is back to zero.
  EXPECT_EQ(a->CompteurInitialisation(), 0);
  EXPECT_EQ(a->CodeSortie(), 0);
  EXPECT_TRUE(pile.Messages().contains(QStringLiteral("gestionnaire fautif")));
  // The default commit mode was registered for the run and removed after it.
  EXPECT_FALSE(GetModeCommit());
  // The assertion interceptor installed by initialisation is gone as well.
  EXPECT_FALSE(IntercepteurAssertionInstalle());
  a->Liberer();
}

// A plain Exception from the start is shown once and an EAbort is silent; both must end with exit
// code 1 and one termination.
TEST(Application, FailedStartIsShownOnceAndTerminationStillRuns) {
  struct Cas {
    bool Abandon;
    int Messages;
  };
  for (const Cas c : {Cas{false, 1}, Cas{true, 0}}) {
    TPileEnregistree pile;
    TApplicationEssai* a = Creer<TApplicationEssai>();
    int demarrages = 0;
    a->EvenementDemarrage().Add(a, [&](TObject*) { ++demarrages; });
    a->SurDemarrer = [&](TApplicationEssai&) {
      // Commit mode is already on during the start.
      EXPECT_TRUE(GetModeCommit());
      if (c.Abandon) throw EAbort(QStringLiteral("silencieux"));
      throw Exception(QStringLiteral("démarrage impossible"));
    };
    // Executer must absorb the start failure itself.
    EXPECT_NO_THROW(a->Executer());
    EXPECT_EQ(pile.Messages().size(), c.Messages);
    if (c.Messages) {
      EXPECT_EQ(pile.Messages()[0], QStringLiteral("démarrage impossible"));
    }
    EXPECT_EQ(demarrages, 1);  // the loop ran its one iteration
    EXPECT_EQ(a->Terminaisons, 1);
    EXPECT_EQ(a->CompteurInitialisation(), 0);
    // A failed start gives exit code 1 whatever the kind of exception.
    EXPECT_EQ(a->CodeSortie(), 1);
    a->Liberer();
  }
}

// Initialiser and Terminer nest like a counter: the second Initialiser only raises it to 2, and
// the interceptor stays until the count is back at 0.
TEST(Application, NestedInitialisationWorksOnlyOnce) {
  TApplicationEssai* a = Creer<TApplicationEssai>();
  a->Initialiser();
  EXPECT_TRUE(IntercepteurAssertionInstalle());
  a->Initialiser();
  EXPECT_EQ(a->CompteurInitialisation(), 2);
  a->Terminer();
  EXPECT_EQ(a->CompteurInitialisation(), 1);
  EXPECT_TRUE(IntercepteurAssertionInstalle());
  a->Terminer();
  EXPECT_EQ(a->CompteurInitialisation(), 0);
  EXPECT_FALSE(IntercepteurAssertionInstalle());
  a->Liberer();
}

TEST(Application, SingleInstanceSlotsAndActivation) {
  QTemporaryDir verrous;
  // Points the locks at a temporary folder, which the last part of the test can also make writable
  // by everyone.
  qputenv("ORB_DOSSIER_VERROUS", verrous.path().toUtf8());
  TApplicationEssai* premier = Creer<TApplicationEssai>();
  TApplicationEssai* second = Creer<TApplicationEssai>();
  // premier takes the only slot named Essai; second asks for the same name with a limit of 1 and
  // is refused with the message below.
  premier->VerifierLancementUnique(true, QStringLiteral("Essai"), 1);
  try {
    second->VerifierLancementUnique(true, QStringLiteral("Essai"), 1);
    ADD_FAILURE() << "second lancement accepté";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cette application ne peut être lancée qu'une seule fois sur ce poste."));
  }
  // The first one is told to come forward.
  QElapsedTimer chrono;
  chrono.start();
  while (premier->Activations == 0 && chrono.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(premier->Activations, 1);

  // Without a name, the slots are the application's title, then the title followed by 2, 3.
  TApplicationEssai* troisieme = Creer<TApplicationEssai>();
  TApplicationEssai* quatrieme = Creer<TApplicationEssai>();
  // With a limit of 3, troisieme takes the first slot, so quatrieme tries the title and then the
  // title followed by 2.
  troisieme->VerifierLancementUnique(true, QString(), 3);
  quatrieme->VerifierLancementUnique(true, QString(), 3);
  const QString titre = QStringLiteral("Global\\") + quatrieme->NomApplication();
  EXPECT_EQ(quatrieme->NomsInstancesTestes(), (QStringList{titre, titre + QStringLiteral("2")}));
  TApplicationEssai* cinquieme = Creer<TApplicationEssai>();
  // cinquieme takes the third slot, so sixieme finds all three taken.
  cinquieme->VerifierLancementUnique(true, QString(), 3);
  TApplicationEssai* sixieme = Creer<TApplicationEssai>();
  try {
    sixieme->VerifierLancementUnique(true, QString(), 3);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cette application ne peut être lancée que 3 fois sur ce poste."));
  }
  try {
    // With false as the first argument the refusal is still thrown, but its message is empty.
    sixieme->VerifierLancementUnique(false, QString(), 3);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().isEmpty());
  }
  for (TApplicationEssai* x : {premier, second, troisieme, quatrieme, cinquieme, sixieme}) x->Liberer();

  // A lock folder that others can write to is an error that names it, not "already running".
  ASSERT_TRUE(QFile::setPermissions(verrous.path(), QFile::Permissions(0x7777)));
  TApplicationEssai* septieme = Creer<TApplicationEssai>();
  try {
    septieme->VerifierLancementUnique(false, QStringLiteral("Essai"), 1);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Le contrôle de lancement unique est impossible : le dossier ") +
                                       verrous.path()))
        << qPrintable(e.Message());
  }
  septieme->Liberer();
  qunsetenv("ORB_DOSSIER_VERROUS");
}

// An application information extension is registered for the test, so its name and version feed
// the folder names; it is removed at the end.
TEST(Application, DataFolders) {
  QTemporaryDir racine;
  TSingletonDictionnaireExtensions::AjouterExtension(
      IInformationApplication::IID,
      TRef<IInformationApplication>(Creer<TInformationApplication>(TypeVersion{10, 0, 3}, QStringLiteral("Essai"),
                                                                   QStringLiteral("ORBALIS"), QStringLiteral("CONTROLEUR"))));
  TApplicationEssai* a = Creer<TApplicationEssai>();
  // The leaf is name, major version and class: with version 10.0.3 and class TApplicationEssai it
  // is <name>-10-TApplicationEssai/.
  const QString feuille = a->NomApplication() + QStringLiteral("-10-TApplicationEssai/");
  qputenv("APPDATA", (racine.path() + QStringLiteral("/appdata")).toUtf8());
  QDir().mkpath(racine.path() + QStringLiteral("/appdata"));
  const QString donnees = a->DossierDonneesApplication();
  // APPDATA set to <root>/appdata gives <root>/appdata/Velmora/<leaf>, and the folder is created.
  EXPECT_EQ(donnees, racine.path() + QStringLiteral("/appdata/Velmora/") + feuille);
  EXPECT_TRUE(QDir(donnees).exists());
  // The data folder gives no read access to group or other.
  EXPECT_EQ(QFile::permissions(donnees) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

  // An empty TEMP never makes the root the temporary folder.
  qputenv("TEMP", "");
  qputenv("TMPDIR", racine.path().toUtf8());
  // With TEMP empty the fallback is QDir::tempPath(), which on Unix reads TMPDIR, here the root.
  EXPECT_EQ(a->DossierTemporaire(), QDir::tempPath() + QStringLiteral("/Velmora/") + feuille);
  qputenv("TEMP", (racine.path() + QStringLiteral("/t")).toUtf8());
  QDir().mkpath(racine.path() + QStringLiteral("/t"));
  EXPECT_EQ(a->DossierTemporaire(), racine.path() + QStringLiteral("/t/Velmora/") + feuille);
  // 0x0077 masks the group and other bits; the Velmora level must have none of them.
  EXPECT_EQ(QFile::permissions(racine.path() + QStringLiteral("/t/Velmora")) & 0x0077, 0);

  // A level that is a link (or another user's folder) is never used: a private folder stands in.
  const QString piege = racine.path() + QStringLiteral("/piege");
  QDir().mkpath(piege + QStringLiteral("/Velmora"));
  QDir().mkpath(racine.path() + QStringLiteral("/u"));
  // <root>/u/Velmora is a link to <root>/piege/Velmora.
  ASSERT_TRUE(QFile::link(piege + QStringLiteral("/Velmora"), racine.path() + QStringLiteral("/u/Velmora")));
  qputenv("TEMP", (racine.path() + QStringLiteral("/u")).toUtf8());
  const QString remplacant = a->DossierTemporaire();
  // A replacement named Velmora- followed by a suffix is made beside the link instead of following
  // it.
  EXPECT_TRUE(remplacant.startsWith(racine.path() + QStringLiteral("/u/Velmora-"))) << qPrintable(remplacant);
  EXPECT_EQ(QFile::permissions(remplacant) & 0x0077, 0);
  // A second call returns the same replacement rather than making a new one.
  EXPECT_EQ(a->DossierTemporaire(), remplacant);
  // Nothing was written through the link.
  EXPECT_TRUE(QDir(piege + QStringLiteral("/Velmora")).isEmpty());
  for (const char* v : {"APPDATA", "TEMP", "TMPDIR"}) qunsetenv(v);
  a->Liberer();
  TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
}

TEST(Application, PlatformChecksAndExclusiveMode) {
  struct Cas {
    int Majeure, Mineure;
    const char* Pack;
    bool Poste;
    const char* Refus;
  };
  // RefusVersionWindows returns the refusal text for a version, service pack and workstation flag,
  // or an empty text when accepted; the rows cover 5.0, 5.1 with two packs, 5.2 as workstation and
  // as server, and 6.0.
  const Cas cas[] = {
      {5, 0, "", true, "Ce programme nécessite au minimum Windows XP Service Pack 3"},
      {5, 1, "Service Pack 2", true, "Ce programme nécessite au minimum Windows XP Service Pack 3"},
      {5, 1, "Service Pack 3", true, ""},
      {5, 2, "Service Pack 1", true, "Ce programme nécessite au minimum Windows XP 64 bits Service Pack 2"},
      {5, 2, "Service Pack 1", false, "Ce programme nécessite au minimum Windows 2003 serveur Service Pack 2"},
      {6, 0, "", true, ""},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(RefusVersionWindows(c.Majeure, c.Mineure, QString::fromLatin1(c.Pack), c.Poste), QString::fromUtf8(c.Refus));

  TApplicationEssai* a = Creer<TApplicationEssai>();
  // On the test machine these checks pass, and none of the four kinds tried reports exclusive
  // mode.
  EXPECT_NO_THROW(a->VerifierVersionWindows());
  EXPECT_NO_THROW(a->VerifierMSXML());
  for (int genre : {0, 1, 2, 3}) EXPECT_FALSE(a->EstEnModeExclusif(genre));
  try {
    // With no IConsultationEtatModeExclusif extension registered, the getter throws an internal
    // error that names it.
    GetConsultationEtatModeExclusif();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Erreur interne : Extension \"IConsultationEtatModeExclusif\" non trouvée"));
  }
  a->Liberer();
}

// An error sent through the verification event is shown once, with its nested results after a
// Détail : heading, every separator being CRLF.
TEST(Application, VerificationErrorIsShownWithItsDetails) {
  TPileEnregistree pile;
  TApplicationEssai* a = Creer<TApplicationEssai>();
  TRef<IErreur> erreur = CreerErreur(QStringLiteral("Base incohérente"));
  erreur->AjouterResultat(CreerErreur(QStringLiteral("table A")).get());
  GestionnaireEvenementsApplication()->Event<TErreurVerificationEvent>().Invoke(erreur);
  ASSERT_EQ(pile.Messages().size(), 1);
  EXPECT_EQ(pile.Messages()[0], QStringLiteral("Base incohérente\r\n\r\nDétail :\r\n\r\ntable A"));
  a->Liberer();
  // Freed: no longer subscribed.
  GestionnaireEvenementsApplication()->Event<TErreurVerificationEvent>().Invoke(erreur);
  EXPECT_EQ(pile.Messages().size(), 1);
}

// Instance throws before any declaration; DeclarerInstance keeps the first application given, so
// the second call leaves premier in place.
TEST(Application, GlobalInstance) {
  try {
    TInstanceApplicationVelmora::Instance();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Velmora : Application non initialisée"));
  }
  TApplicationEssai* premier = Creer<TApplicationEssai>();
  TApplicationEssai* second = Creer<TApplicationEssai>();
  TInstanceApplicationVelmora::DeclarerInstance(premier);
  TInstanceApplicationVelmora::DeclarerInstance(second);
  EXPECT_EQ(TInstanceApplicationVelmora::Instance(), premier);
  second->Liberer();  // the global one is freed at shutdown
}

TEST(Application, ElevatedRelaunchReportsTheOutcomeAndNeverKillsTheChild) {
  // Not as root, the relaunch goes through the elevation program: env stands in for it.
  qputenv("ORB_ELEVATION", "/usr/bin/env");
  TApplicationEssai* application = Creer<TApplicationEssai>();
  // The call returns true only when the child ran and exited with success within the wait:
  // /bin/true gives true, while /bin/false and a missing program give false.
  EXPECT_TRUE(application->LancerEnAdministrateur(QStringLiteral("/bin/true"), {}, 10000));
  EXPECT_FALSE(application->LancerEnAdministrateur(QStringLiteral("/bin/false"), {}, 10000));
  EXPECT_FALSE(application->LancerEnAdministrateur(QStringLiteral("/nonexistent/programme"), {}, 10000));

  // A child still running when the wait ends goes on and finishes its work.
  QTemporaryDir dossier;
  const QString temoin = dossier.filePath(QStringLiteral("fini"));
  // With a 50 ms wait the half-second script is still running, so the call returns false; $0 in
  // the script is the marker path passed after it.
  EXPECT_FALSE(application->LancerEnAdministrateur(
      QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.5; touch \"$0\""), temoin}, 50));
  QElapsedTimer chrono;
  chrono.start();
  while (!QFile::exists(temoin) && chrono.elapsed() < 10000) QThread::msleep(20);
  EXPECT_TRUE(QFile::exists(temoin));
  application->Liberer();
  qunsetenv("ORB_ELEVATION");
}
