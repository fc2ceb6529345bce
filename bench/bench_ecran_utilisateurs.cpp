// The users screen's refresh over 10,000 users of a real user base (the rows rebuilt: each user's
// rank in the login order, the guest left out, the list's row count), beside its floor measured in
// the same iterations: sorting the 10,000 clear logins with the project's comparison of texts. The
// counter "ratio" is the refresh's time over the floor's.
//
// The second benchmark is a burst of 1,000 user-base change notifications reaching the real main
// window with the users screen current, as the program hands each of them to the window
// (RafraichirFenetreControleur), timed to the end of the event-loop turn that runs the window's
// coalesced refresh; same floor, same ratio. The counter "rafraichissements" is the number of
// refreshes one burst made (1 when the requests of a turn are coalesced).
//
// This program has its own main: the screen needs a widget application object (offscreen), so the
// shared benchmark main, which makes a console application, is not linked in.

#include "articles_initiaux.h"
#include "base_utilisateurs_banc.h"
#include "comparaison_textes.h"
#include "ecran_utilisateurs.h"
#include "fenetre_commandes.h"
#include "fenetre_serveur_licences.h"
#include "fenetre_services.h"
#include "noyau_connexion.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_graphique.h"
#include "module_reseau.h"
#include "module_ui.h"
#include "parametres_processus.h"
#include "transaction_base.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using THorlogeEcranUtilisateurs = std::chrono::steady_clock;

// Fills the base with ANombre standard users; their clear logins (for the floor).
std::vector<QString> RemplirBaseEcranUtilisateurs(BaseUtilisateursBanc& ABase, int ANombre) {
  TXiUtilisateur* table = ABase.Base()->GetTableUtilisateur();
  std::vector<QString> logins;
  logins.reserve(std::size_t(ANombre));
  // One transaction for the whole filling (the file written once).
  TRef<ITransactionBase> transaction;
  ABase.Base()->CreerTransaction(false, transaction);
  for (int i = 0; i < ANombre; ++i) {
    // Logins in no particular order, so that the login order is not the creation order.
    const QString login = QStringLiteral("U%1").arg((i * 7919) % ANombre, 6, 10, QLatin1Char('0'));
    TypeUtilisateur u;
    table->RemplirParDefaut(&u);
    u.GenreUtilisateur = GU_Standard;
    u.LoginUtilisateur.SetValeur(login);
    u.Nom = QStringLiteral("Nom %1").arg(i);
    u.Prenom = QStringLiteral("Prénom %1").arg(i);
    table->Creer(&u);
    logins.push_back(login);
  }
  transaction->Valider();
  return logins;
}

// The floor: the clear logins sorted with the project's comparison of texts.
void TrierLoginsEcranUtilisateurs(const std::vector<QString>& ALogins) {
  std::vector<QString> tries = ALogins;
  std::sort(tries.begin(), tries.end(),
            [](const QString& a, const QString& b) { return ComparerTexteSansCasse(a, b) < 0; });
  benchmark::DoNotOptimize(tries.data());
}

void CompteursEcranUtilisateurs(benchmark::State& AEtat, THorlogeEcranUtilisateurs::duration ATemps,
                                THorlogeEcranUtilisateurs::duration APlancher) {
  AEtat.counters["ratio"] = APlancher.count() > 0 ? double(ATemps.count()) / double(APlancher.count()) : 0.0;
  AEtat.counters["ecran_us"] = benchmark::Counter(
      double(std::chrono::duration_cast<std::chrono::microseconds>(ATemps).count()), benchmark::Counter::kAvgIterations);
  AEtat.counters["plancher_us"] = benchmark::Counter(
      double(std::chrono::duration_cast<std::chrono::microseconds>(APlancher).count()),
      benchmark::Counter::kAvgIterations);
}

void BM_ActualiserEcranUtilisateurs(benchmark::State& AEtat) {
  const int nombre = int(AEtat.range(0));
  std::unique_ptr<BaseUtilisateursBanc> base = BaseUtilisateursBanc::Ouvrir(AEtat);
  if (!base) return;
  const std::vector<QString> logins = RemplirBaseEcranUtilisateurs(*base, nombre);
  TFicheListeUtilisateurs ecran;
  ecran.LoginOperateur = [] { return QStringLiteral("SPR"); };
  ecran.Construire(nullptr);
  THorlogeEcranUtilisateurs::duration tempsEcran{}, tempsPlancher{};
  for (auto _ : AEtat) {
    const auto t0 = THorlogeEcranUtilisateurs::now();
    ecran.Actualiser();
    benchmark::DoNotOptimize(ecran.Affichage().data());
    const auto t1 = THorlogeEcranUtilisateurs::now();
    TrierLoginsEcranUtilisateurs(logins);
    const auto t2 = THorlogeEcranUtilisateurs::now();
    tempsEcran += t1 - t0;
    tempsPlancher += t2 - t1;
  }
  if (ecran.Affichage().size() != std::size_t(nombre) + 1) AEtat.SkipWithError("lignes inattendues");
  CompteursEcranUtilisateurs(AEtat, tempsEcran, tempsPlancher);
}

void BM_RafaleNotificationsEcranUtilisateurs(benchmark::State& AEtat) {
  const int nombre = int(AEtat.range(0));
  const int notifications = int(AEtat.range(1));
  // The window asks the service manager for its menu's states and may save settings: a stand-in
  // that knows no service, and a private registry.
  QTemporaryDir dossier;
  qputenv("ORB_SYSTEMCTL", "/bin/true");
  qputenv("ORB_DOSSIER_UNITES_SYSTEMD", dossier.filePath(QStringLiteral("unites")).toUtf8());
  qputenv("ORB_REGISTRE_UTILISATEUR", dossier.filePath(QStringLiteral("registre_u")).toUtf8());
  std::unique_ptr<BaseUtilisateursBanc> base = BaseUtilisateursBanc::Ouvrir(AEtat);
  if (!base) return;
  const std::vector<QString> logins = RemplirBaseEcranUtilisateurs(*base, nombre);
  TXiUtilisateur* table = base->Base()->GetTableUtilisateur();
  const uint32_t superviseur = table->IdentParNumero(table->NumeroSuperUtilisateur());

  // The real main window, the supervisor connected, the users screen current.
  TNoyauServeurLicences noyau;
  noyau.SetLectureDroits([superviseur](uint32_t AIdent, uint32_t) {
    return TypeDroitsOperateur{true, AIdent == superviseur, true, true};
  });
  noyau.SetUtilisateurConnecte(superviseur);
  int rafraichissements = 0;
  {
    TFormServeurLicences fenetre(noyau, nullptr);
    fenetre.Initialiser();
    InstallerEcransBaseUtilisateurs(&fenetre);
    if (!fenetre.ActiverAffichage(QStringLiteral("UTLS"), QStringLiteral("LST_UTIL"), false) ||
        !dynamic_cast<TFicheListeUtilisateurs*>(fenetre.EcranCourant())) {
      AEtat.SkipWithError("écran des utilisateurs absent");
      RetirerCommandesFenetreControleur();
      return;
    }
    auto* ecran = static_cast<TFicheListeUtilisateurs*>(fenetre.EcranCourant());
    QCoreApplication::processEvents();
    THorlogeEcranUtilisateurs::duration tempsRafale{}, tempsPlancher{};
    for (auto _ : AEtat) {
      const int avant = fenetre.NombreRafraichissements();
      const auto t0 = THorlogeEcranUtilisateurs::now();
      for (int i = 0; i < notifications; ++i) RafraichirFenetreControleur(&fenetre);
      // To the end of the loop turn that runs the refresh (a guard against a refresh that never
      // comes).
      for (int tour = 0; tour < 1000 && fenetre.NombreRafraichissements() == avant; ++tour)
        QCoreApplication::processEvents();
      benchmark::DoNotOptimize(ecran->Affichage().data());
      const auto t1 = THorlogeEcranUtilisateurs::now();
      TrierLoginsEcranUtilisateurs(logins);
      const auto t2 = THorlogeEcranUtilisateurs::now();
      tempsRafale += t1 - t0;
      tempsPlancher += t2 - t1;
      rafraichissements += fenetre.NombreRafraichissements() - avant;
    }
    if (ecran->Affichage().size() != std::size_t(nombre) + 1) AEtat.SkipWithError("lignes inattendues");
    CompteursEcranUtilisateurs(AEtat, tempsRafale, tempsPlancher);
    AEtat.counters["rafraichissements"] =
        benchmark::Counter(double(rafraichissements), benchmark::Counter::kAvgIterations);
  }
  RetirerCommandesFenetreControleur();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

BENCHMARK(BM_ActualiserEcranUtilisateurs)->ArgName("utilisateurs")->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RafaleNotificationsEcranUtilisateurs)
    ->ArgNames({"utilisateurs", "notifications"})
    ->Args({10000, 1000})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  plateforme::DefinirParametres(argc, argv);
  benchmark::Initialize(&argc, argv);
  {
    QApplication application(argc, argv);
    EnregistrerModuleFondation();
    EnregistrerModuleDonnees();
    EnregistrerModulesImportBanc();
    EnregistrerModuleGraphique();
    EnregistrerModuleUI();
    EnregistrerModuleReseau();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TerminerModules();
  }
  return 0;
}
