// The controller's start over a user base of 10,000 users, with its main window and without, beside
// their floor, all in the same run, over the same file in one temporary data folder:
//
// - Plancher_OuvertureBase_10000: the floor, the user-base manager alone (the controller's
//   instantiator) opening the base file as the start does, then closing it.
// - DemarrageSansFenetre_10000: the controller's application object as the program runs it headless
//   (the service): its initialisation and its start through every step to ready (base opened,
//   services registered, server listening), then its stop. The time is the start's; "arret_ms" is
//   the stop's and "ratio" the start's over the floor's, measured in the same iterations.
// - DemarrageFenetre_10000: the window program's application object: its initialisation and its
//   start until the main window is shown and painted (the end of the first repaint of the window
//   on the display), then its stop. Each iteration also runs a headless start and the floor, so that
//   "ratio" (window start over headless start) and "ratio_plancher" (window start over the floor)
//   come from the same iterations.
//
// The program has its own main: it starts a private X server (Xvfb, with its own authority file)
// and makes a widget application on it; without Xvfb it falls back to the offscreen platform and
// says so ("affichage" counter: 1 for Xvfb, 0 for offscreen). Ports are chosen by the system, so
// that copies run side by side. The base's super user has a password, as on a site in service.
// With a window and nobody connected, the start asks the supervisor's password before it starts the
// server, and the stop asks it again before it stops the server: the bench cancels each of these
// dialogs once the main window is painted (so the window's start ends with the server stopped, and
// its stop includes the second dialog), and counts them per iteration ("dialogues_annules").

#include "ui/tests/serveur_x_essai.h"

#include "articles_initiaux.h"
#include "chaines_controleur.h"
#include "droits_utilisateurs.h"
#include "fenetre_application.h"
#include "fenetre_serveur_licences.h"
#include "fenetre_services.h"
#include "gestionnaire_utilisateurs.h"
#include "module_fondation.h"
#include "noyau_application.h"
#include "parametres_processus.h"
#include "registre.h"
#include "serveur_controleur.h"
#include "tables_utilisateurs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using THorlogeDemarrage = std::chrono::steady_clock;

constexpr int32_t KUtilisateursDemarrage = 10000;
constexpr int32_t KPlanningsDemarrage = 20;
constexpr int32_t KGroupesDemarrage = 10;

double MillisecondesDemarrage(THorlogeDemarrage::duration ADuree) {
  return std::chrono::duration<double, std::milli>(ADuree).count();
}

// The widget application that tells when the main window has been painted: a paint of the
// window's top-level widget seen, and the outermost event that carried it handled (the repaint and
// its flush to the display are done within it).
class TApplicationDemarrageBanc : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* ARecepteur, QEvent* AEvenement) override {
    ++FProfondeur;
    const bool resultat = QApplication::notify(ARecepteur, AEvenement);
    --FProfondeur;
    if (Attente && !Peinte && AEvenement->type() == QEvent::Paint && ARecepteur == Attente) PeintureVue = true;
    if (PeintureVue && !Peinte && FProfondeur == 0) {
      Peinte = true;
      FinPeinture = THorlogeDemarrage::now();
    }
    return resultat;
  }
  // The window awaited (null: none), and what was seen of it.
  QWidget* Attente = nullptr;
  bool PeintureVue = false;
  bool Peinte = false;
  THorlogeDemarrage::time_point FinPeinture;
  void Attendre(QWidget* AFenetre) {
    Attente = AFenetre;
    PeintureVue = false;
    Peinte = false;
  }

 private:
  int FProfondeur = 0;
};

TApplicationDemarrageBanc* ApplicationBanc() { return static_cast<TApplicationDemarrageBanc*>(QCoreApplication::instance()); }

bool GAvecXvfb = false;

// The data folder, the registries and the user base, made once for the run.
struct EnvironnementDemarrage {
  QTemporaryDir Dossier;
  QString Fichier;
  bool Pret = false;
  QString Erreur;

  void Preparer() {
    if (!Dossier.isValid()) {
      Erreur = QStringLiteral("dossier temporaire");
      return;
    }
    for (const char* d : {"appdata", "temp", "config", "runtime", "donnees", "verrous"})
      QDir().mkpath(Dossier.filePath(QLatin1String(d)));
    // The runtime folder is the user's alone, as the platform wants it.
    QFile::setPermissions(Dossier.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto definir = [this](const char* AVariable, const char* ASousDossier) {
      qputenv(AVariable, Dossier.filePath(QLatin1String(ASousDossier)).toUtf8());
    };
    definir("APPDATA", "appdata");
    definir("TEMP", "temp");
    definir("XDG_CONFIG_HOME", "config");
    definir("XDG_RUNTIME_DIR", "runtime");
    definir("ORB_REGISTRE_UTILISATEUR", "config");
    definir("ORB_REGISTRE_MACHINE", "config");
    definir("ORB_DOSSIER_DONNEES", "donnees");
    definir("ORB_DOSSIER_VERROUS", "verrous");
    Fichier = Dossier.filePath(QStringLiteral("donnees/ZevUdaOb2012.profils"));
  }

  // Ports chosen by the system (the machine settings the start reads).
  static void PortsLibres() {
    VCLRegis::TRegistre registre;
    registre.SetRacine(QStringLiteral("Software\\Velmora\\Orbalis\\Controleur\\Connexion"));
    registre.EcrireChaineMachine(QStringLiteral("Port TCP Serveur"), QStringLiteral("0"));
    registre.EcrireChaineMachine(QStringLiteral("Port UDP Serveur"), QStringLiteral("0"));
  }

  // The base as the controller creates it (initial articles), then 10,000 users, each assigned to a
  // planning with a group, in one transaction, written once.
  void CreerBase() {
    TRef<TInstanciateurBaseUTIObControleur> instanciateur = Creer<TInstanciateurBaseUTIObControleur>();
    TRef<IGestionNetBaseUtilisateurs> g(
        Creer<TGestionBaseUtilisateurs>(instanciateur.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
    g->Instancier();
    if (!g->Ouvrir(true)) {
      Erreur = QStringLiteral("création de la base");
      return;
    }
    TBaseXiUtilisateurs* b = g->GetBaseXi();
    TRef<ITransactionBase> transaction;
    b->CreerTransaction(false, transaction);
    std::vector<uint32_t> plannings, groupes;
    // A site in service: its super user has a password.
    {
      TXiUtilisateur* utilisateurs = b->GetTableUtilisateur();
      TypeUtilisateur spr;
      if (utilisateurs->EssayerLire(utilisateurs->NumeroSuperUtilisateur(), spr)) {
        spr.MotDePasse.SetValeur(QStringLiteral("Superviseur-banc"));
        utilisateurs->Modifier(utilisateurs->NumeroSuperUtilisateur(), spr);
      }
    }
    for (int32_t i = 0; i < KPlanningsDemarrage; ++i) {
      TypeProfilServeur p;
      b->GetTableProfilServeur()->RemplirParDefaut(&p);
      p.Nom = QStringLiteral("Planning %1").arg(i);
      p.PortTcpEcoute = QString::number(41000 + i);
      p.BaseAssociee = QStringLiteral("/srv/plannings/établissement %1.krv").arg(i);
      plannings.push_back(b->GetTableProfilServeur()->Creer(p));
    }
    for (int32_t i = 0; i < KGroupesDemarrage; ++i) {
      TypeGroupeUtilisateurs gr;
      b->GetTableGroupeUtilisateurs()->RemplirParDefaut(&gr);
      gr.Nom = QStringLiteral("Groupe %1").arg(i);
      gr.Autorisations = i % 2 ? GA_Consult : GA_Modif;
      gr.Droits = DroitsEnTableau(DroitsParDefaut(gr.Autorisations));
      groupes.push_back(b->GetTableGroupeUtilisateurs()->Creer(gr));
    }
    for (int32_t i = 0; i < KUtilisateursDemarrage; ++i) {
      TypeUtilisateur u;
      b->GetTableUtilisateur()->RemplirParDefaut(&u);
      u.Civilite = i % 2 ? QStringLiteral("M.") : QStringLiteral("Mme");
      u.Nom = QStringLiteral("Nom%1").arg(i);
      u.Prenom = QStringLiteral("Prénom %1").arg(i % 977);
      u.LoginUtilisateur.SetValeur(QStringLiteral("U%1").arg(i, 5, 10, QLatin1Char('0')));
      u.MotDePasse.SetValeur(QStringLiteral("MDP%1").arg(i));
      u.Email = QStringLiteral("utilisateur.%1@exemple.fr").arg(i);
      const uint32_t n = b->GetTableUtilisateur()->Creer(u);
      TypeAffectationUtilisateur a;
      b->GetTableAffectationUtilisateur()->RemplirParDefaut(&a);
      a.NumeroUtilisateur = n;
      a.NumeroProfilServeur = plannings[std::size_t(i % KPlanningsDemarrage)];
      a.NumeroGroupeUtilisateurs = groupes[std::size_t(i % KGroupesDemarrage)];
      b->GetTableAffectationUtilisateur()->Creer(a);
    }
    transaction->Valider();
    transaction = nullptr;
    // The initial users (the super user, the guest) come on top of the 10,000.
    Pret = b->GetTableUtilisateur()->NombreArticles() >= KUtilisateursDemarrage && g->Enregistrer();
    g->Fermer();
    if (!Pret) Erreur = QStringLiteral("écriture de la base");
  }
};

// The run's environment, owned by main (its folder goes with it).
EnvironnementDemarrage* GEnvironnement = nullptr;
EnvironnementDemarrage& Environnement() { return *GEnvironnement; }

// What one start and stop came to.
struct MesureDemarrage {
  bool Reussi = false;
  QString Erreur;
  THorlogeDemarrage::duration Demarrage{};
  THorlogeDemarrage::duration Arret{};
  int DialoguesAnnules = 0;
};

// The users the opened base holds (0 without a base).
int32_t UtilisateursOuverts() {
  const TRef<IGestionNetBaseUtilisateurs> g = GetGestionNetBaseUtilisateurs();
  TBaseXiUtilisateurs* b = g ? g->GetBaseXi() : nullptr;
  return b ? int32_t(b->GetTableUtilisateur()->NombreArticles()) : 0;
}

// The floor: the manager opens the base as the start does, then closes it.
MesureDemarrage PlancherUneFois() {
  MesureDemarrage m;
  TRef<TInstanciateurBaseUTIObControleur> instanciateur = Creer<TInstanciateurBaseUTIObControleur>();
  TRef<IGestionNetBaseUtilisateurs> g(
      Creer<TGestionBaseUtilisateurs>(instanciateur.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
  const auto debut = THorlogeDemarrage::now();
  g->Instancier();
  const bool ouverte = g->Ouvrir(true);
  const auto milieu = THorlogeDemarrage::now();
  const bool complete = ouverte && g->GetBaseXi()->GetTableUtilisateur()->NombreArticles() >= KUtilisateursDemarrage;
  const auto reprise = THorlogeDemarrage::now();
  g->Fermer();
  g = nullptr;
  m.Demarrage = milieu - debut;
  m.Arret = THorlogeDemarrage::now() - reprise;
  m.Reussi = complete;
  if (!complete) m.Erreur = QStringLiteral("ouverture de la base");
  return m;
}

// The headless start through every step to ready, then the stop.
MesureDemarrage SansFenetreUneFois() {
  MesureDemarrage m;
  TApplicationControleur* application = Creer<TApplicationControleur>();
  const auto debut = THorlogeDemarrage::now();
  try {
    application->Initialiser();
    application->Demarrer();
  } catch (const std::exception& e) {
    m.Erreur = QString::fromUtf8(e.what());
  }
  const auto pret = THorlogeDemarrage::now();
  m.Reussi = m.Erreur.isEmpty() && application->Serveur() && application->Serveur()->EstActif() &&
             UtilisateursOuverts() >= KUtilisateursDemarrage;
  if (m.Erreur.isEmpty() && !m.Reussi) m.Erreur = QStringLiteral("démarrage incomplet");
  const auto debutArret = THorlogeDemarrage::now();
  application->Terminer();
  m.Arret = THorlogeDemarrage::now() - debutArret;
  application->Liberer();
  m.Demarrage = pret - debut;
  return m;
}

// The start with the main window until it is shown and painted, then the stop. Modal dialogs (the
// password asked before the server starts, and any message after it) are cancelled once the main
// window is painted; the wait for the paint gives up after 20 s.
MesureDemarrage FenetreUneFois() {
  MesureDemarrage m;
  TApplicationDemarrageBanc* qt = ApplicationBanc();
  TApplicationControleurFenetre* application = Creer<TApplicationControleurFenetre>();
  qt->Attendre(nullptr);
  QTimer annulation;
  annulation.setInterval(2);
  QObject::connect(&annulation, &QTimer::timeout, [&] {
    if (!qt->Attente && application->Fenetre()) qt->Attendre(application->Fenetre());
    if (!qt->Peinte) return;
    if (auto* dialogue = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++m.DialoguesAnnules;
      dialogue->reject();
    }
  });
  // The window is made by the start: it is awaited from its creation (the first timer tick inside
  // the start's own event loops, or the check just after CreerFenetre through the step hook).
  application->SurEtape = [&](const QString& AEtape) {
    if (AEtape == TApplicationControleur::EtapesDemarrage()[7] && application->Fenetre()) qt->Attendre(application->Fenetre());
  };
  annulation.start();
  const auto debut = THorlogeDemarrage::now();
  try {
    application->Initialiser();
    application->Demarrer();
  } catch (const std::exception& e) {
    m.Erreur = QString::fromUtf8(e.what());
  }
  if (m.Erreur.isEmpty() && application->Fenetre()) {
    if (!qt->Attente) qt->Attendre(application->Fenetre());
    const auto limite = THorlogeDemarrage::now() + std::chrono::seconds(20);
    while (!qt->Peinte && THorlogeDemarrage::now() < limite) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  m.Reussi = m.Erreur.isEmpty() && qt->Peinte && application->Fenetre() && application->Fenetre()->isVisible() &&
             UtilisateursOuverts() >= KUtilisateursDemarrage;
  if (m.Erreur.isEmpty() && !m.Reussi) m.Erreur = qt->Peinte ? QStringLiteral("démarrage incomplet") : QStringLiteral("fenêtre jamais peinte");
  m.Demarrage = qt->Peinte ? qt->FinPeinture - debut : THorlogeDemarrage::now() - debut;
  const auto debutArret = THorlogeDemarrage::now();
  application->Terminer();
  m.Arret = THorlogeDemarrage::now() - debutArret;
  annulation.stop();
  application->SurEtape = nullptr;
  application->Liberer();
  qt->Attendre(nullptr);
  // What the stop deleted later goes now, outside any timing.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  return m;
}

bool EnvironnementPret(benchmark::State& AEtat) {
  if (Environnement().Pret) return true;
  AEtat.SkipWithError(qPrintable(Environnement().Erreur));
  return false;
}

void Plancher_OuvertureBase_10000(benchmark::State& AEtat) {
  if (!EnvironnementPret(AEtat)) return;
  THorlogeDemarrage::duration ouverture{}, fermeture{};
  for (auto _ : AEtat) {
    const MesureDemarrage m = PlancherUneFois();
    if (!m.Reussi) {
      AEtat.SkipWithError(qPrintable(m.Erreur));
      return;
    }
    AEtat.SetIterationTime(std::chrono::duration<double>(m.Demarrage + m.Arret).count());
    ouverture += m.Demarrage;
    fermeture += m.Arret;
  }
  const double n = double(AEtat.iterations());
  AEtat.counters["ouverture_ms"] = MillisecondesDemarrage(ouverture) / n;
  AEtat.counters["fermeture_ms"] = MillisecondesDemarrage(fermeture) / n;
}

void DemarrageSansFenetre_10000(benchmark::State& AEtat) {
  if (!EnvironnementPret(AEtat)) return;
  THorlogeDemarrage::duration demarrage{}, arret{}, plancher{};
  for (auto _ : AEtat) {
    const MesureDemarrage m = SansFenetreUneFois();
    const MesureDemarrage p = PlancherUneFois();
    if (!m.Reussi || !p.Reussi) {
      AEtat.SkipWithError(qPrintable(m.Reussi ? p.Erreur : m.Erreur));
      return;
    }
    AEtat.SetIterationTime(std::chrono::duration<double>(m.Demarrage).count());
    demarrage += m.Demarrage;
    arret += m.Arret;
    plancher += p.Demarrage + p.Arret;
  }
  const double n = double(AEtat.iterations());
  AEtat.counters["demarrage_ms"] = MillisecondesDemarrage(demarrage) / n;
  AEtat.counters["arret_ms"] = MillisecondesDemarrage(arret) / n;
  AEtat.counters["plancher_ms"] = MillisecondesDemarrage(plancher) / n;
  if (plancher.count() > 0) AEtat.counters["ratio"] = double(demarrage.count()) / double(plancher.count());
}

void DemarrageFenetre_10000(benchmark::State& AEtat) {
  if (!EnvironnementPret(AEtat)) return;
  THorlogeDemarrage::duration fenetre{}, arretFenetre{}, sansFenetre{}, arretSansFenetre{}, plancher{};
  int dialogues = 0;
  for (auto _ : AEtat) {
    const MesureDemarrage f = FenetreUneFois();
    const MesureDemarrage s = SansFenetreUneFois();
    const MesureDemarrage p = PlancherUneFois();
    if (!f.Reussi || !s.Reussi || !p.Reussi) {
      AEtat.SkipWithError(qPrintable(!f.Reussi ? f.Erreur : !s.Reussi ? s.Erreur : p.Erreur));
      return;
    }
    AEtat.SetIterationTime(std::chrono::duration<double>(f.Demarrage).count());
    fenetre += f.Demarrage;
    arretFenetre += f.Arret;
    sansFenetre += s.Demarrage;
    arretSansFenetre += s.Arret;
    plancher += p.Demarrage + p.Arret;
    dialogues += f.DialoguesAnnules;
  }
  const double n = double(AEtat.iterations());
  AEtat.counters["fenetre_ms"] = MillisecondesDemarrage(fenetre) / n;
  AEtat.counters["arret_fenetre_ms"] = MillisecondesDemarrage(arretFenetre) / n;
  AEtat.counters["sans_fenetre_ms"] = MillisecondesDemarrage(sansFenetre) / n;
  AEtat.counters["arret_sans_fenetre_ms"] = MillisecondesDemarrage(arretSansFenetre) / n;
  AEtat.counters["plancher_ms"] = MillisecondesDemarrage(plancher) / n;
  AEtat.counters["dialogues_annules"] = double(dialogues) / n;
  AEtat.counters["affichage"] = GAvecXvfb ? 1.0 : 0.0;
  // The window's start over the headless start's, and over the floor, from the same iterations.
  if (sansFenetre.count() > 0) AEtat.counters["ratio"] = double(fenetre.count()) / double(sansFenetre.count());
  if (plancher.count() > 0) AEtat.counters["ratio_plancher"] = double(fenetre.count()) / double(plancher.count());
}

}  // namespace

BENCHMARK(Plancher_OuvertureBase_10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(DemarrageSansFenetre_10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(DemarrageFenetre_10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
  plateforme::DefinirParametres(argc, argv);
  benchmark::Initialize(&argc, argv);
  // The display: a private X server, else the offscreen platform.
  std::unique_ptr<ServeurXEssai> serveurX = std::make_unique<ServeurXEssai>();
  GAvecXvfb = serveurX->Pret();
  if (GAvecXvfb) {
    const QProcessEnvironment e = serveurX->Environnement();
    for (const char* v : {"DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM"})
      qputenv(v, e.value(QString::fromLatin1(v)).toUtf8());
  } else {
    std::fprintf(stderr, "Xvfb indisponible (%s) : plateforme offscreen\n", qPrintable(serveurX->Erreur()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  std::fprintf(stderr, "affichage : %s\n", GAvecXvfb ? qPrintable(QStringLiteral("Xvfb ") + serveurX->Affichage()) : "offscreen");
  EnvironnementDemarrage environnement;
  GEnvironnement = &environnement;
  environnement.Preparer();
  int resultat = 0;
  {
    TApplicationDemarrageBanc application(argc, argv);
    EnregistrerModulesControleur();
    EnregistrerModulesFenetreControleur();
    if (environnement.Erreur.isEmpty()) {
      EnvironnementDemarrage::PortsLibres();
      environnement.CreerBase();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TerminerModules();
  }
  GEnvironnement = nullptr;
  // The X server goes after the last window.
  serveurX.reset();
  return resultat;
}
