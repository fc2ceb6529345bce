// The user import at the size of a large school: a delimited text of new users, each line creating
// a user with a first name and a mail, imported through the whole run (text source, correspondence,
// fields, importer with its report, user service) into a user base that already holds 10,000 users,
// beside the same users made by the same service calls written by hand (each call in its own
// transaction, as the importer makes them) on an identical base; and beside the reading and
// splitting of the text alone. Each iteration starts from fresh bases in temporary folders, filled
// with the timing paused.
//
// - ImportTexte/N: N new users. "ratio" is the import's time over the direct calls' time, both
//   measured in the same iterations (the aim is at most 1.5): what the import adds of its own per
//   line (looking the user up by name and login, the fields, the report) beside the service calls.
//   "ratio_cpu" compares the processor time of the two sides, which a loaded machine disturbs less
//   than the wall clock. Every service call is a committed transaction of the user base, so what
//   the base does per commit weighs on both sides alike. /1000 is the quick one.
// - ImportGrandeBase/M: 100,000 new users from a file into a base of 100,000, the file read in
//   pieces: the rate of each tenth of the lines, the memory the run adds beside the base's, and the
//   reading and splitting of the same file as the floor (see the function).
// - LectureTexte_10000: the text read, decoded, cut and split, without any user base.
// - ApercuOption_51Mo: the preview of a 51 MB file as the window rebuilds it at each change of an
//   option (separator, header lines): the time of one change once the file is open, beside
//   "premier", the first preview's time (which reads and decodes the file once).
// - ColonnesApercu/N: a file whose records have N columns (the first record names them), shown by
//   the mapping grid as the window shows it (source, correspondence, preview of 10 records), beside
//   the floor of the same lines read and split alone ("plancher_ms", "ratio"): the grid's cost per
//   column stays near that of the split from 64 columns to the cap (1,024). /51200 is a first
//   record past the cap (a 100 KB line of separators): refused at once with its message.
// - SuppressionGrandeBase/N: N users of a base of 100,000 deleted as the users screen deletes a
//   range (by batches), beside the import's rate into the same base in the same run (see the
//   function).
// - ImportAvecPairs: 100,000 users imported into a new base while the controller's server serves a
//   peer that creates users and a data server that fetches the whole base and makes its own orders,
//   beside the same import with no peer in the same run: what the peers waited, the longest the
//   event loop went unturned (what the window waits), and the import's rate with and without them
//   (see the function).

#include "articles_initiaux.h"
#include "autorisation_utilisateur_actif.h"
#include "base_utilisateurs_banc.h"
#include "communication_tcp_serveur.h"
#include "dictionnaire_extensions.h"
#include "interlocuteur.h"
#include "interlocuteurs_reseau.h"
#include "memoire_processus.h"
#include "module_reseau.h"
#include "parametres_securite.h"
#include "persistance_parametres.h"
#include "proxies_services.h"
#include "serveur_banc.h"
#include "serveur_controleur.h"
#include "services_controleur.h"
#include "utilisateur_connecte.h"
#include "compteur_allocations.h"
#include "import_utilisateurs.h"
#include "objet_interfacable.h"
#include "progression.h"
#include "../testsupport/progression_essai.h"
#include "ratio_banc.h"
#include "modele_grille_import.h"
#include "services_utilisateurs.h"
#include "sources_texte.h"
#include "suppression_utilisateurs.h"
#include "traitements_utilisateurs.h"
#include "transaction_base.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int32_t KLignesImport = 10000;
constexpr int32_t KUtilisateursPresents = 10000;
using THorlogeImport = std::chrono::steady_clock;

// The processor time of the process, in seconds.
double TempsProcesseur() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QByteArray TexteImport(int32_t ANombre) {
  QByteArray texte = "Nom;Prenom;Login;Mail\n";
  for (int32_t i = 0; i < ANombre; ++i)
    texte += QStringLiteral("Nom%1;Prénom%1;L%1;u%1@exemple.fr\n").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
  return texte;
}

// The users already there: written straight into the table in one transaction (one commit).
void PeuplerBase(BaseUtilisateursBanc& ABase, int32_t ANombre = KUtilisateursPresents) {
  TBaseXiUtilisateurs* b = ABase.Base();
  TRef<ITransactionBase> transaction;
  b->CreerTransaction(false, transaction);
  TXiUtilisateur* t = b->GetTableUtilisateur();
  for (int32_t i = 0; i < ANombre; ++i) {
    TypeUtilisateur u;
    t->RemplirParDefaut(&u);
    u.Nom = QStringLiteral("Present%1").arg(i, 6, 10, QLatin1Char('0'));
    u.Prenom = QStringLiteral("Prénom %1").arg(i % 977);
    u.LoginUtilisateur.SetValeur(QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')));
    u.Email = QStringLiteral("present.%1@exemple.fr").arg(i);
    t->Creer(&u);
  }
  transaction->Valider();
}

std::unique_ptr<BaseUtilisateursBanc> BasePeuplee(benchmark::State& AEtat) {
  auto base = BaseUtilisateursBanc::Ouvrir(AEtat);
  if (base) PeuplerBase(*base);
  return base;
}

// A user import of a ';'-separated text with a header line, its columns Nom;Prenom;Login;Mail
// mapped as the window maps them; AJauge, when given, gets the source's progression.
struct TImportTexteBanc {
  TImportTexteBanc(QIODevice* AFlux, IProgression* AJauge)
      : Source(AFlux, u';', 1, &Format, nullptr), Import(TImportExport::Creer<TImportUtilisateurs>()) {
    if (AJauge) Source.SetProgression(AJauge);
    Source.InitialiserCorrespondance(Correspondance);
    const char* const noms[] = {"Nom", "Prenom", "Login", "Mail"};
    for (int i = 0; i < 4; ++i)
      Correspondance->Associer(QString::number(i + 1), Import->ChercherChampParNomRef(QString::fromLatin1(noms[i])));
  }
  int32_t Lancer() { return Import->LancerImport(Source, *Correspondance, TypeHandlerImportExport()); }

  TOptionsFormatImportOb Format;
  TSourceImportTxt Source;
  std::unique_ptr<TImportUtilisateurs> Import;
  std::unique_ptr<TCorrespondanceImport> Correspondance;
};

int32_t Importer(const QByteArray& ATexte, QString& ARapport) {
  QBuffer flux;
  flux.setData(ATexte);
  flux.open(QIODevice::ReadOnly);
  TImportTexteBanc import_(&flux, nullptr);
  const int32_t acceptes = import_.Lancer();
  ARapport = import_.Import->RecupererRapportFinal();
  return acceptes;
}

// What the importer calls for one new user, each call in its own transaction.
template <class F>
void AppelerEnTransaction(BaseUtilisateursBanc& ABase, F&& AAppel) {
  TRef<ITransactionBase> transaction;
  ABase.Base()->CreerTransaction(false, transaction);
  AAppel(*GetServiceUtilisateur(ABase.Services()));
  transaction->Valider();
}

void AppelsDirects(BaseUtilisateursBanc& ABase, int32_t ANombre) {
  for (int32_t i = 0; i < ANombre; ++i) {
    const QString n = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
    TypeLoginCrypte login;
    login.SetValeur(QStringLiteral("L") + n);
    uint32_t numero = 0;
    AppelerEnTransaction(ABase, [&](IServiceUtilisateur& s) {
      s.Creer(QString(), QStringLiteral("Nom") + n, QStringLiteral("Prénom") + n, login, GU_Standard, numero);
    });
    ModifierAdminPotentielUtilisateur(numero, false);
    AppelerEnTransaction(ABase, [&](IServiceUtilisateur& s) { s.ModifierEmail(numero, QStringLiteral("u") + n + QStringLiteral("@exemple.fr")); });
  }
}

void ImportTexte(benchmark::State& AEtat) {
  EnregistrerModulesImportBanc();
  const int32_t lignes = int32_t(AEtat.range(0));
  const QByteArray texte = TexteImport(lignes);
  const QString attendu = QStringLiteral("\r\n- %1 utilisateurs ont été ajoutés").arg(lignes);
  THorlogeImport::duration import_{}, direct{};
  double processeurImport = 0, processeurDirect = 0;
  for (auto _ : AEtat) {
    AEtat.PauseTiming();
    auto base = BasePeuplee(AEtat);
    if (!base) return;
    AEtat.ResumeTiming();
    const auto debut = THorlogeImport::now();
    const double debutProcesseur = TempsProcesseur();
    QString rapport;
    const int32_t acceptes = Importer(texte, rapport);
    processeurImport += TempsProcesseur() - debutProcesseur;
    import_ += THorlogeImport::now() - debut;
    AEtat.PauseTiming();
    if (acceptes != lignes || rapport != attendu || base->Base()->GetTableUtilisateur()->NombreArticles() < KUtilisateursPresents + lignes) {
      AEtat.SkipWithError("import incomplet");
      return;
    }
    base.reset();
    // The floor: the same users by direct calls, on an identical base, in the same iteration.
    auto plancher = BasePeuplee(AEtat);
    if (!plancher) return;
    const auto debutDirect = THorlogeImport::now();
    const double debutProcesseurDirect = TempsProcesseur();
    AppelsDirects(*plancher, lignes);
    processeurDirect += TempsProcesseur() - debutProcesseurDirect;
    direct += THorlogeImport::now() - debutDirect;
    plancher.reset();
    AEtat.ResumeTiming();
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * lignes);
  AEtat.counters["direct_ms"] = std::chrono::duration<double, std::milli>(direct).count() / double(AEtat.iterations());
  if (direct.count() > 0) AEtat.counters["ratio"] = double(import_.count()) / double(direct.count());
  if (processeurDirect > 0) AEtat.counters["ratio_cpu"] = processeurImport / processeurDirect;
}

// A school's file: few last names for many pupils (50 families), each first name its own. A line
// finds its user by the name and the first name; the floor makes the same users by direct calls.
constexpr int32_t KFamilles = 50;

QString NomFamille(int32_t ALigne) { return QStringLiteral("Famille%1").arg(ALigne % KFamilles, 2, 10, QLatin1Char('0')); }

void ImportNomsPartages(benchmark::State& AEtat) {
  EnregistrerModulesImportBanc();
  const int32_t lignes = int32_t(AEtat.range(0));
  QByteArray texte = "Nom;Prenom;Login;Mail\n";
  for (int32_t i = 0; i < lignes; ++i)
    texte += QStringLiteral("%1;Prénom%2;L%2;u%2@exemple.fr\n").arg(NomFamille(i)).arg(i, 6, 10, QLatin1Char('0')).toUtf8();
  const QString attendu = QStringLiteral("\r\n- %1 utilisateurs ont été ajoutés").arg(lignes);
  THorlogeImport::duration import_{}, direct{};
  for (auto _ : AEtat) {
    AEtat.PauseTiming();
    auto base = BasePeuplee(AEtat);
    if (!base) return;
    AEtat.ResumeTiming();
    const auto debut = THorlogeImport::now();
    QString rapport;
    const int32_t acceptes = Importer(texte, rapport);
    import_ += THorlogeImport::now() - debut;
    AEtat.PauseTiming();
    if (acceptes != lignes || rapport != attendu) {
      AEtat.SkipWithError("import incomplet");
      return;
    }
    base.reset();
    auto plancher = BasePeuplee(AEtat);
    if (!plancher) return;
    const auto debutDirect = THorlogeImport::now();
    for (int32_t i = 0; i < lignes; ++i) {
      const QString n = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
      TypeLoginCrypte login;
      login.SetValeur(QStringLiteral("L") + n);
      uint32_t numero = 0;
      AppelerEnTransaction(*plancher, [&](IServiceUtilisateur& s) {
        s.Creer(QString(), NomFamille(i), QStringLiteral("Prénom") + n, login, GU_Standard, numero);
      });
      ModifierAdminPotentielUtilisateur(numero, false);
      AppelerEnTransaction(*plancher, [&](IServiceUtilisateur& s) { s.ModifierEmail(numero, QStringLiteral("u") + n + QStringLiteral("@exemple.fr")); });
    }
    direct += THorlogeImport::now() - debutDirect;
    plancher.reset();
    AEtat.ResumeTiming();
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * lignes);
  AEtat.counters["direct_ms"] = std::chrono::duration<double, std::milli>(direct).count() / double(AEtat.iterations());
  if (direct.count() > 0) AEtat.counters["ratio"] = double(import_.count()) / double(direct.count());
}

void LectureTexte_10000(benchmark::State& AEtat) {
  const QByteArray texte = TexteImport(KLignesImport);
  for (auto _ : AEtat) {
    QBuffer flux;
    flux.setData(texte);
    flux.open(QIODevice::ReadOnly);
    TTextStreamReader lecteur(&flux, nullptr);
    int64_t valeurs = 0;
    const int32_t lignes = lecteur.GetNbLignes();
    for (int32_t i = 0; i < lignes; ++i) valeurs += DecouperLigneDelimitee(lecteur.ReadLine(), u';').size();
    benchmark::DoNotOptimize(valeurs);
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * KLignesImport);
}

void ApercuOption_51Mo(benchmark::State& AEtat) {
  EnregistrerModulesImportBanc();
  // About 51 MB: 700,000 lines of 73 bytes.
  QByteArray texte = "Nom;Prenom;Login;Mail;Classe;Telephone\n";
  texte.reserve(52 * 1000 * 1000);
  for (int32_t i = 0; i < 700000; ++i)
    texte += QStringLiteral("Nom%1;Prénom%1;L%1;u%1@exemple.fr;6e B;0102030405\n").arg(i, 7, 10, QLatin1Char('0')).toUtf8();
  QBuffer flux;
  flux.setData(texte);
  flux.open(QIODevice::ReadOnly);
  auto base = TViewImportExportBase::Creer<TViewImportBaseUtilisateurs>();
  base->SetTableActive(0);
  auto* import_ = dynamic_cast<TImport*>(base->Table());
  TViewImportSimulationUtilisateurs vue;
  TCorrespondanceImport reference(false);
  TModeleGrilleImport modele;
  vue.ViewSourceTxt()->SetSeparateur(u';');
  const auto debut = THorlogeImport::now();
  vue.SetFichier(&flux, QString());
  modele.InitialiserSourceTexte(&vue, base->ViewTable(), import_, &reference, true);
  const double premier = std::chrono::duration<double, std::milli>(THorlogeImport::now() - debut).count();
  int32_t i = 0;
  for (auto _ : AEtat) {
    // The header lines alternate between 1 and 2, as the window's combo changes them.
    vue.ViewSourceTxt()->SetNePasImporterXPremieresLignes(1 + (i++ % 2));
    vue.SetFichier(&flux, QString());
    modele.InitialiserSourceTexte(&vue, base->ViewTable(), import_, &reference, true);
  }
  if (modele.NbLignes() != 11) AEtat.SkipWithError("aperçu incomplet");
  AEtat.counters["premier_ms"] = premier;
  AEtat.counters["Mo"] = double(texte.size()) / 1e6;
  vue.ViewSource()->SetSource(nullptr);
}

void ColonnesApercu(benchmark::State& AEtat) {
  EnregistrerModulesImportBanc();
  const int32_t colonnes = int32_t(AEtat.range(0));
  QByteArray texte = "entete\n";
  for (int32_t ligne = 0; ligne < 11; ++ligne) {
    for (int32_t c = 0; c < colonnes; ++c) texte += (c ? ";" : "") + QByteArray::number(ligne * colonnes + c);
    texte += "\n";
  }
  QBuffer flux;
  flux.setData(texte);
  flux.open(QIODevice::ReadOnly);
  auto base = TViewImportExportBase::Creer<TViewImportBaseUtilisateurs>();
  base->SetTableActive(0);
  auto* import_ = dynamic_cast<TImport*>(base->Table());
  TViewImportSimulationUtilisateurs vue;
  TCorrespondanceImport reference(false);
  TModeleGrilleImport modele;
  vue.ViewSourceTxt()->SetSeparateur(u';');
  THorlogeImport::duration plancher{};
  THorlogeImport::duration apercu{};
  bool refuse = false;
  for (auto _ : AEtat) {
    AEtat.PauseTiming();
    const auto debutPlancher = THorlogeImport::now();
    const QStringList lignes = TTextStreamReader::LireLignes(&flux, nullptr);
    int64_t valeurs = 0;
    for (const QString& l : lignes) valeurs += DecouperLigneDelimitee(l, u';').size();
    benchmark::DoNotOptimize(valeurs);
    plancher += THorlogeImport::now() - debutPlancher;
    AEtat.ResumeTiming();
    const auto debutApercu = THorlogeImport::now();
    vue.SetFichier(&flux, QString());
    try {
      modele.InitialiserSourceTexte(&vue, base->ViewTable(), import_, &reference, true);
    } catch (const EExceptionImportExport&) {
      refuse = true;
    }
    apercu += THorlogeImport::now() - debutApercu;
  }
  if (refuse != (colonnes > NbMaxColonnesSource)) AEtat.SkipWithError("plafond des colonnes non respecté");
  if (!refuse && modele.Colonnes().size() != colonnes) AEtat.SkipWithError("colonnes manquantes");
  const double plancherMs = std::chrono::duration<double, std::milli>(plancher).count() / double(AEtat.iterations());
  AEtat.counters["plancher_ms"] = plancherMs;
  if (plancher.count() > 0) AEtat.counters["ratio"] = double(apercu.count()) / double(plancher.count());
  AEtat.counters["octets"] = double(texte.size());
  vue.ViewSource()->SetSource(nullptr);
}

// The gauge of a run, as the window's wait window gets it: the time at which each tenth of the
// lines was done; it lets the event loop's timers run as the wait window does.
class JaugeDixiemes : public TProgressionMuette {
 public:
  explicit JaugeDixiemes(int32_t ALignes) : TProgressionMuette(false), FPas(std::max(ALignes / 10, 1)) {}
  void SetValeur(uint32_t AValeur) override {
    const auto maintenant = THorlogeImport::now();
    if (int64_t(AValeur) >= int64_t(FPas) * int64_t(Instants.size() + 1)) Instants.push_back(maintenant);
    // As the wait window paints every 40 ms: the timers run (the base's compactions among them).
    if (maintenant - FAnimation >= std::chrono::milliseconds(40)) {
      FAnimation = maintenant;
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    }
  }
  void SetValeurMax(uint32_t AValeur) override { Max = AValeur; }
  std::vector<THorlogeImport::time_point> Instants;
  uint32_t Max = 0;

 private:
  int32_t FPas;
  THorlogeImport::time_point FAnimation{};
};

// ImportGrandeBase/M: 100,000 new users imported from a file into a base that already holds
// 100,000, read from the file in pieces as the window reads it; M bytes of an unused column pad each
// line (0: a 4.5 MB file; 1000: about 105 MB). Counters: "par_s_min" the slowest tenth of the lines
// in users per second (the floor asked: 1,000), "par_s_premier" and "par_s_dernier" the first and
// the last tenth; "Mo_base" the bytes the base's 100,000 users hold, "Mo_import" the most the run
// added to them (the counting allocator's peak; the 100,000 new users themselves among it),
// "x_base" their quotient, "Mo_base_finale" the base with its 200,000 users after the run and
// "Mo_passager" what the run held at its peak beyond that; the floor: reading and
// splitting the same file ("sol_ms", "ratio" the import's time over it).
void ImportGrandeBase(benchmark::State& AEtat) {
  EnregistrerModulesImportBanc();
  constexpr int32_t presents = 100000;
  constexpr int32_t lignes = 100000;
  const int32_t remplissage = int32_t(AEtat.range(0));
  QTemporaryDir dossier;
  const QString nomFichier = dossier.filePath(QStringLiteral("eleves.csv"));
  {
    QFile fichier(nomFichier);
    if (!fichier.open(QIODevice::WriteOnly)) {
      AEtat.SkipWithError("fichier");
      return;
    }
    const QByteArray rembourrage(remplissage, 'x');
    fichier.write("Nom;Prenom;Login;Mail;Notes\n");
    for (int32_t i = 0; i < lignes; ++i)
      fichier.write(QStringLiteral("Nom%1;Prénom%1;L%1;u%1@exemple.fr;").arg(i, 6, 10, QLatin1Char('0')).toUtf8() +
                    rembourrage + '\n');
  }
  const double mo = double(QFile(nomFichier).size()) / 1e6;
  THorlogeImport::duration import_{}, sol{};
  double minParS = 0, premierParS = 0, dernierParS = 0, moBase = 0, moImport = 0, moFin = 0, moPassager = 0;
  for (auto _ : AEtat) {
    AEtat.PauseTiming();
    const int64_t avantBase = OctetsVivants.load();
    auto base = BaseUtilisateursBanc::Ouvrir(AEtat);
    if (!base) return;
    PeuplerBase(*base, presents);
    const int64_t avantImport = OctetsVivants.load();
    moBase = double(avantImport - avantBase) / 1e6;
    OctetsPic.store(avantImport);
    AEtat.ResumeTiming();
    const auto debut = THorlogeImport::now();
    QFile fichier(nomFichier);
    fichier.open(QIODevice::ReadOnly);
    JaugeDixiemes jauge(lignes + 1);
    TImportTexteBanc import(&fichier, &jauge);
    const int32_t acceptes = import.Lancer();
    const QString rapport = import.Import->RecupererRapportFinal();
    import_ += THorlogeImport::now() - debut;
    AEtat.PauseTiming();
    moImport = double(OctetsPic.load() - avantImport) / 1e6;
    moFin = double(OctetsVivants.load() - avantBase) / 1e6;
    moPassager = double(OctetsPic.load() - OctetsVivants.load()) / 1e6;
    if (acceptes != lignes || base->Base()->GetTableUtilisateur()->NombreArticles() < presents + lignes) {
      AEtat.SkipWithError("import incomplet");
      return;
    }
    // The rate of each tenth of the lines, from the first line.
    THorlogeImport::time_point precedent = debut;
    minParS = 1e18;
    for (std::size_t i = 0; i < jauge.Instants.size(); ++i) {
      const double s = std::chrono::duration<double>(jauge.Instants[i] - precedent).count();
      const double parS = s > 0 ? double(lignes / 10) / s : 1e18;
      minParS = std::min(minParS, parS);
      if (i == 0) premierParS = parS;
      dernierParS = parS;
      precedent = jauge.Instants[i];
    }
    import.Source.SetProgression(nullptr);
    base.reset();
    // The floor: the same file read in pieces and split.
    const auto debutSol = THorlogeImport::now();
    QFile lu(nomFichier);
    lu.open(QIODevice::ReadOnly);
    TTextStreamReader lecteur(&lu, nullptr);
    int64_t valeurs = 0;
    while (!lecteur.Eof()) valeurs += DecouperLigneDelimitee(lecteur.ReadLine(), u';').size();
    benchmark::DoNotOptimize(valeurs);
    sol += THorlogeImport::now() - debutSol;
    AEtat.ResumeTiming();
  }
  CompterRatioMs(AEtat, "import_ms", import_, sol);
  AEtat.counters["par_s_min"] = minParS;
  AEtat.counters["par_s_premier"] = premierParS;
  AEtat.counters["par_s_dernier"] = dernierParS;
  AEtat.counters["Mo_fichier"] = mo;
  AEtat.counters["Mo_base"] = moBase;
  AEtat.counters["Mo_import"] = moImport;
  if (moBase > 0) AEtat.counters["x_base"] = moImport / moBase;
  AEtat.counters["Mo_base_finale"] = moFin;
  AEtat.counters["Mo_passager"] = moPassager;
}

// SuppressionGrandeBase/N: a base of 100,000 users; N new users imported into it from a text
// ("import_par_s", the import's rate), then the N users deleted through the batched deletion the
// users screen runs on a range ("par_s", users deleted per second; the floor asked: 1,000 at
// 100,000 users), with "x_import" the deletion's rate over the import's. Beside it, on an identical
// base in the same iteration, the floor: the same users deleted straight from the table in one
// transaction committed once, without the service, its rules or its notices ("sol_ms", "ratio" the
// deletion's time over it). "avant_par_s": 500 of the users deleted one treatment (one commit) each,
// as the screen did before, for comparison.
void SuppressionGrandeBase(benchmark::State& AEtat) {
  EnregistrerModulesImportBanc();
  constexpr int32_t presents = 100000;
  constexpr int32_t avant = 500;
  const int32_t nombre = int32_t(AEtat.range(0));
  const QByteArray texte = TexteImport(nombre + avant);
  THorlogeImport::duration suppression{}, sol{}, import_{}, unParUn{};
  int32_t supprimes = 0;
  for (auto _ : AEtat) {
    AEtat.PauseTiming();
    auto base = BaseUtilisateursBanc::Ouvrir(AEtat);
    if (!base) return;
    PeuplerBase(*base, presents);
    const auto debutImport = THorlogeImport::now();
    QString rapport;
    if (Importer(texte, rapport) != nombre + avant) {
      AEtat.SkipWithError("import incomplet");
      return;
    }
    import_ += THorlogeImport::now() - debutImport;
    TXiUtilisateur* table = base->Base()->GetTableUtilisateur();
    std::vector<uint32_t> idents;
    std::vector<uint32_t> anciens;
    for (int32_t i = 0; i < nombre + avant; ++i) {
      const uint32_t n = table->RechercherParLogin(QStringLiteral("L%1").arg(i, 6, 10, QLatin1Char('0')));
      TypeUtilisateur u;
      if (!table->EssayerLire(n, u)) {
        AEtat.SkipWithError("utilisateur importé introuvable");
        return;
      }
      (i < nombre ? idents : anciens).push_back(u.Ident);
    }
    // Before: one treatment, one commit, per user.
    const auto debutUnParUn = THorlogeImport::now();
    for (const uint32_t ident : anciens) SupprimerUtilisateur(table->NumeroParIdent(ident));
    unParUn += THorlogeImport::now() - debutUnParUn;
    AEtat.ResumeTiming();
    const auto debut = THorlogeImport::now();
    const TypeBilanSuppressionUtilisateurs bilan = SupprimerUtilisateursParLots(idents, TSuiviSuppressionUtilisateurs());
    suppression += THorlogeImport::now() - debut;
    AEtat.PauseTiming();
    supprimes = bilan.Supprimes;
    if (bilan.Supprimes != nombre || table->NombreArticles() != presents + 2) {
      AEtat.SkipWithError("suppression incomplète");
      return;
    }
    base.reset();
    // The floor: the same users, straight from the table, one commit.
    auto plancher = BaseUtilisateursBanc::Ouvrir(AEtat);
    if (!plancher) return;
    PeuplerBase(*plancher, presents);
    if (Importer(texte, rapport) != nombre + avant) {
      AEtat.SkipWithError("import incomplet (sol)");
      return;
    }
    TXiUtilisateur* t = plancher->Base()->GetTableUtilisateur();
    std::vector<uint32_t> numeros;
    for (int32_t i = 0; i < nombre; ++i) numeros.push_back(t->RechercherParLogin(QStringLiteral("L%1").arg(i, 6, 10, QLatin1Char('0'))));
    const auto debutSol = THorlogeImport::now();
    {
      TRef<ITransactionBase> transaction;
      plancher->Base()->CreerTransaction(false, transaction);
      for (const uint32_t n : numeros) t->Supprimer(n);
      transaction->Valider();
    }
    sol += THorlogeImport::now() - debutSol;
    plancher.reset();
    AEtat.ResumeTiming();
  }
  const double iterations = double(AEtat.iterations());
  CompterRatioMs(AEtat, "suppression_ms", suppression, sol);
  const double secondes = std::chrono::duration<double>(suppression).count() / iterations;
  const double secondesImport = std::chrono::duration<double>(import_).count() / iterations;
  const double secondesAvant = std::chrono::duration<double>(unParUn).count() / iterations;
  AEtat.counters["par_s"] = secondes > 0 ? double(supprimes) / secondes : 0;
  AEtat.counters["import_par_s"] = secondesImport > 0 ? double(nombre + avant) / secondesImport : 0;
  if (secondes > 0 && secondesImport > 0)
    AEtat.counters["x_import"] = (double(supprimes) / secondes) / (double(nombre + avant) / secondesImport);
  AEtat.counters["avant_par_s"] = secondesAvant > 0 ? double(avant) / secondesAvant : 0;
}

// The program's server (see TServeurBanc), the user base's super user acting as the window's user.
class TServeurImportBanc : public TServeurBanc {
 public:
  bool Demarrer() {
    if (!TServeurBanc::Demarrer()) return false;
    FActeur = std::make_unique<TPorteeUtilisateurActif>(TPorteeUtilisateurActif::SuperUtilisateur(Base()->GetTableUtilisateur()));
    return Activer();
  }
  ~TServeurImportBanc() { FActeur.reset(); }

 private:
  std::unique_ptr<TPorteeUtilisateurActif> FActeur;
};

// The gauge of a run as the window's import gives it to its source (TAttenteImport): each tenth's
// instant, and the event loop turned, the connections' orders and the timers included, at a call of
// the source made while no transaction of the base is open (between two batches), at most every
// 40 ms. The longest stretch between two of these turns (the previous turn's work included) is the
// longest a window event waited.
class JaugeFenetre : public TProgressionMuette {
 public:
  explicit JaugeFenetre(int32_t ALignes) : TProgressionMuette(false), FPas(std::max(ALignes / 10, 1)) {}
  void SetValeur(uint32_t AValeur) override {
    const auto maintenant = THorlogeImport::now();
    if (int64_t(AValeur) >= int64_t(FPas) * int64_t(Instants.size() + 1)) Instants.push_back(maintenant);
    if (FTour == THorlogeImport::time_point{}) FTour = maintenant;
    if (maintenant - FTour < std::chrono::milliseconds(40)) return;
    const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
    IBaseTrans* transactions = gestion && gestion->GetBaseXi() ? gestion->GetBaseXi()->BaseTrans() : nullptr;
    TRef<ITransactionBase> courante;
    if (transactions) transactions->GetTransactionCourante(courante);
    if (courante) return;
    EcartMax = std::max(EcartMax, maintenant - FTour);
    FTour = maintenant;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  std::vector<THorlogeImport::time_point> Instants;
  THorlogeImport::duration EcartMax{};

 private:
  int32_t FPas;
  THorlogeImport::time_point FTour{};
};

// One run: the file's users imported into the live base; the gauge's instants and the time.
struct TMesureImport {
  bool Ok = false;
  double Secondes = 0;
  double SecondesProcesseurPrincipal = 0;
  double ParSMin = 0;
  double EcartMaxMs = 0;
  THorlogeImport::time_point Debut, Fin;
};

TMesureImport ImporterFichier(const QString& ANomFichier, int32_t ALignes) {
  TMesureImport m;
  QFile fichier(ANomFichier);
  if (!fichier.open(QIODevice::ReadOnly)) return m;
  JaugeFenetre jauge(ALignes + 1);
  TImportTexteBanc import(&fichier, &jauge);
  const auto processeurFil = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
  };
  const double processeur = processeurFil();
  m.Debut = THorlogeImport::now();
  const int32_t acceptes = import.Lancer();
  m.Fin = THorlogeImport::now();
  m.SecondesProcesseurPrincipal = processeurFil() - processeur;
  import.Source.SetProgression(nullptr);
  m.Ok = acceptes == ALignes;
  m.Secondes = std::chrono::duration<double>(m.Fin - m.Debut).count();
  m.EcartMaxMs = std::chrono::duration<double, std::milli>(jauge.EcartMax).count();
  THorlogeImport::time_point precedent = m.Debut;
  m.ParSMin = 1e18;
  for (const auto& instant : jauge.Instants) {
    const double s = std::chrono::duration<double>(instant - precedent).count();
    m.ParSMin = std::min(m.ParSMin, s > 0 ? double(ALignes / 10) / s : 1e18);
    precedent = instant;
  }
  return m;
}

// A peer of bench/pairs_import.py in a process of its own, and the answers it printed.
class TPairImport {
 public:
  TPairImport(const char* AGenre, uint16_t APort, const QString& AFin) {
    FProcessus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcessus.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ORB_SOURCE_DIR "/bench/pairs_import.py"), QString::fromLatin1(AGenre),
                      QString::number(APort), AFin});
  }
  ~TPairImport() {
    if (FProcessus.state() == QProcess::NotRunning) return;
    FProcessus.kill();
    FProcessus.waitForFinished(5000);
  }
  // Logged in (the server answering meanwhile); false past 120 s or when the process ended.
  bool AttendrePret() {
    const auto fin = THorlogeImport::now() + std::chrono::seconds(120);
    while (THorlogeImport::now() < fin) {
      Lire();
      if (FPret) return true;
      if (FProcessus.state() == QProcess::NotRunning) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
  }
  // Every line printed until the process ends (the server answering meanwhile).
  void Terminer() {
    const auto fin = THorlogeImport::now() + std::chrono::seconds(600);
    while (FProcessus.state() != QProcess::NotRunning && THorlogeImport::now() < fin) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      FProcessus.waitForFinished(10);
    }
    Lire();
  }
  struct TReponse {
    QString Genre;
    double Debut = 0, Duree = 0;
    bool Refus = false;
    QString Raison;
  };
  std::vector<TReponse> Reponses;

 private:
  void Lire() {
    FTampon += FProcessus.readAllStandardOutput();
    qsizetype fin;
    while ((fin = FTampon.indexOf('\n')) >= 0) {
      const QString ligne = QString::fromUtf8(FTampon.left(fin));
      FTampon.remove(0, fin + 1);
      if (ligne == QLatin1String("PRET")) {
        FPret = true;
        continue;
      }
      const QStringList champs = ligne.split(QLatin1Char(' '));
      if (champs.size() < 4 || (champs[0] != QLatin1String("OK") && champs[0] != QLatin1String("REFUS"))) continue;
      TReponse r;
      r.Refus = champs[0] == QLatin1String("REFUS");
      r.Genre = champs[1];
      r.Debut = champs[2].toDouble();
      r.Duree = champs[3].toDouble();
      r.Raison = champs.mid(4).join(QLatin1Char(' '));
      Reponses.push_back(r);
    }
  }
  QProcess FProcessus;
  QByteArray FTampon;
  bool FPret = false;
};

double SecondesMonotones(THorlogeImport::time_point AInstant) {
  return std::chrono::duration<double>(AInstant.time_since_epoch()).count();
}

// ImportAvecPairs: 100,000 new users imported from a file (4.5 MB, read in pieces as the window
// reads it) into a new base of the controller's data folder, by the whole run the window makes,
// while the controller's server component (on loopback) serves two peers of the tests' independent
// client, each in a process of its own (bench/pairs_import.py): one that creates users one after
// the other, 0.1 s apart, and a data server that fetches the whole base, then makes ten orders
// of its own 0.5 s apart, over and over. The gauge turns the event loop every 40 ms between two
// records, as the import window's wait window does. Beside it in the same iteration, the same
// import into another new base with no peer: the floor.
// Counters: "pairs_par_s_min" and "seul_par_s_min" the slowest tenth of the lines in users per
// second with the peers and alone, "ratio_min" their quotient, "ratio" the import's whole time
// with the peers over alone; "creation_med_ms"/"creation_max_ms", "ordre_med_ms"/"ordre_max_ms",
// "base_med_ms"/"base_max_ms" what the peers waited for each kind of call made during the import
// (the aim: every call within 2 s), "refus" the calls refused, "base_repos_ms" the whole base
// fetched once the import and the peers are done (the floor of a fetch of that base, the median of
// three), "fenetre_max_ms" and
// "fenetre_seul_max_ms" the longest the event loop went unturned with the peers and alone;
// "pairs_cpu_s", "seul_cpu_s" and "ratio_cpu" the main thread's processor time during the import
// (the import's work and, with the peers, the serving of their calls and of the changes they are
// sent), which a machine shared with other work disturbs less than the wall clock.
void ImportAvecPairs(benchmark::State& AEtat) {
  EnregistrerModulesImportBanc();
  static const bool reseau = [] {
    EnregistrerModuleReseau();
    return true;
  }();
  (void)reseau;
  // The allocator as the program sets it.
  plateforme::RecyclerGrandsBlocs();
  constexpr int32_t lignes = 100000;
  QTemporaryDir dossier;
  const QString nomFichier = dossier.filePath(QStringLiteral("eleves.csv"));
  {
    QFile fichier(nomFichier);
    if (!fichier.open(QIODevice::WriteOnly)) {
      AEtat.SkipWithError("fichier");
      return;
    }
    fichier.write("Nom;Prenom;Login;Mail\n");
    for (int32_t i = 0; i < lignes; ++i)
      fichier.write(QStringLiteral("Nom%1;Prénom%1;L%1;u%1@exemple.fr\n").arg(i, 6, 10, QLatin1Char('0')).toUtf8());
  }
  TMesureImport seul, avecPairs;
  std::vector<TPairImport::TReponse> reponses;
  double repos = 0;
  for (auto _ : AEtat) {
    // A new base in a data folder of its own, the server on it.
    const auto executer = [&](bool APairs, const QString& ASousDossier) -> TMesureImport {
      const QString donnees = dossier.filePath(ASousDossier);
      QDir().mkpath(donnees + QStringLiteral("/registre"));
      qputenv("ORB_DOSSIER_DONNEES", donnees.toUtf8());
      qputenv("ORB_REGISTRE_MACHINE", (donnees + QStringLiteral("/registre")).toUtf8());
      qputenv("ORB_REGISTRE_UTILISATEUR", (donnees + QStringLiteral("/registre")).toUtf8());
      TServeurImportBanc serveur;
      if (!serveur.Demarrer()) return {};
      const QString fin = donnees + QStringLiteral("/fin-pairs");
      std::vector<std::unique_ptr<TPairImport>> pairs;
      if (APairs)
        for (const char* genre : {"createur", "donnees"}) {
          pairs.push_back(std::make_unique<TPairImport>(genre, serveur.Port(), fin));
          if (!pairs.back()->AttendrePret()) return {};
        }
      TMesureImport m = ImporterFichier(nomFichier, lignes);
      if (APairs) {
        QFile(fin).open(QIODevice::WriteOnly);
        for (auto& p : pairs) {
          p->Terminer();
          reponses.insert(reponses.end(), p->Reponses.begin(), p->Reponses.end());
        }
        // The floor of a fetch: the same base fetched at rest, three times.
        TPairImport repos("repos", serveur.Port(), fin + QStringLiteral("-repos"));
        if (repos.AttendrePret()) {
          repos.Terminer();
          reponses.insert(reponses.end(), repos.Reponses.begin(), repos.Reponses.end());
        }
      }
      return m;
    };
    AEtat.PauseTiming();
    seul = executer(false, QStringLiteral("seul"));
    AEtat.ResumeTiming();
    avecPairs = executer(true, QStringLiteral("pairs"));
    if (!seul.Ok || !avecPairs.Ok) {
      AEtat.SkipWithError("import incomplet ou serveur non démarré");
      return;
    }
  }
  const double debut = SecondesMonotones(avecPairs.Debut), fin = SecondesMonotones(avecPairs.Fin);
  const auto mediane = [](std::vector<double> AValeurs) {
    if (AValeurs.empty()) return 0.0;
    std::sort(AValeurs.begin(), AValeurs.end());
    return AValeurs[AValeurs.size() / 2];
  };
  std::vector<double> basesRepos;
  for (const auto& r : reponses)
    if (r.Genre == QLatin1String("repos") && !r.Refus) basesRepos.push_back(r.Duree * 1000);
  int refus = 0;
  for (const char* genre : {"creation", "ordre", "base"}) {
    std::vector<double> durees;
    for (const auto& r : reponses) {
      if (r.Genre != QLatin1String(genre)) continue;
      if (r.Debut < debut || r.Debut > fin) continue;
      if (r.Refus) {
        ++refus;
        std::fprintf(stderr, "refusé (%s, %.1f s après le début) : %s\n", genre, r.Debut - debut, qPrintable(r.Raison));
        continue;
      }
      durees.push_back(r.Duree * 1000);
    }
    const std::string nom(genre);
    AEtat.counters[nom + "_med_ms"] = mediane(durees);
    AEtat.counters[nom + "_max_ms"] = durees.empty() ? 0 : *std::max_element(durees.begin(), durees.end());
    AEtat.counters[nom + "_n"] = double(durees.size());
  }
  repos = mediane(basesRepos);
  AEtat.counters["refus"] = refus;
  AEtat.counters["base_repos_ms"] = repos;
  AEtat.counters["pairs_par_s_min"] = avecPairs.ParSMin;
  AEtat.counters["seul_par_s_min"] = seul.ParSMin;
  AEtat.counters["ratio_min"] = seul.ParSMin > 0 ? avecPairs.ParSMin / seul.ParSMin : 0;
  AEtat.counters["ratio"] = seul.Secondes > 0 ? avecPairs.Secondes / seul.Secondes : 0;
  AEtat.counters["pairs_s"] = avecPairs.Secondes;
  AEtat.counters["seul_s"] = seul.Secondes;
  // The main thread's processor time: what serving the peers adds to its work, which a machine
  // shared with other work disturbs less than the wall clock.
  AEtat.counters["pairs_cpu_s"] = avecPairs.SecondesProcesseurPrincipal;
  AEtat.counters["seul_cpu_s"] = seul.SecondesProcesseurPrincipal;
  if (seul.SecondesProcesseurPrincipal > 0)
    AEtat.counters["ratio_cpu"] = avecPairs.SecondesProcesseurPrincipal / seul.SecondesProcesseurPrincipal;
  AEtat.counters["fenetre_max_ms"] = avecPairs.EcartMaxMs;
  AEtat.counters["fenetre_seul_max_ms"] = seul.EcartMaxMs;
}

}  // namespace

BENCHMARK(SuppressionGrandeBase)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImportGrandeBase)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ColonnesApercu)->Arg(64)->Arg(256)->Arg(1024)->Arg(51200)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportTexte)->Arg(1000)->Arg(KLignesImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImportNomsPartages)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LectureTexte_10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ApercuOption_51Mo)->Unit(benchmark::kMillisecond)->Iterations(5);
// Last: it sets the process's allocator as the program does (plateforme::RecyclerGrandsBlocs).
BENCHMARK(ImportAvecPairs)->Unit(benchmark::kMillisecond)->Iterations(1);
