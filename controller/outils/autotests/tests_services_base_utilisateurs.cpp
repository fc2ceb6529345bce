/*
 * Tests the services of a users base (server profiles, user groups, users and their assignments)
 * as a suite of self-tests. TesterServicesBaseUtilisateurs publishes a base through a
 * TPorteeBaseTestsServicesUTI scope, builds one test per entry of Methodes and hands the suite to
 * a given executor or to the runner window. Each test body makes a fresh
 * TTestServicesBaseUtilisateurs, then calls SetUp, the method and TearDown. Tests reach the base
 * only through Base(), which reads the published global, and reach the services through the base's
 * local proxies. The creation routines draw free names and ports and record what they make, so
 * TearDown can delete it. ExecuterTestsServicesBaseUtilisateurs runs the same suite on a scratch
 * base built in its own folder, acting as its super user.
 */
#include "tests_services_base_utilisateurs.h"

#include "articles_initiaux.h"
#include "autorisation_utilisateur_actif.h"
#include "droits_utilisateurs.h"
#include "fichier_utilisateurs.h"
#include "gestionnaire_utilisateurs.h"
#include "net_base_utilisateurs.h"
#include "random_mot.h"
#include "runner_tests_velmora.h"
#include "service_profils_serveur.h"
#include "services_groupes.h"
#include "services_utilisateurs.h"
#include "tables_utilisateurs.h"

#include <algorithm>

namespace {

// The base published by the innermost live TPorteeBaseTestsServicesUTI. It is null outside any
// scope, and then Base() throws at a test's first access.
const TypeBaseTestsServicesUTI* GBaseTestsServicesUTI = nullptr;

// The failure text of TearDown when any deletion throws a std::exception.
const QString TexteNettoyageTestsUTI = QStringLiteral("Problème nettoyage au TearDown");
const QString TexteMonoProfilTestsUTI = QStringLiteral("Création de profil serveur en mono profil impossible");
// The refusal text shared by the duplicate-name checks on profiles, groups and users.
const QString TexteDoublonNomTestsUTI = QStringLiteral("doublon non autorisé sur le nom");

// The port the port-change test sets by hand.
constexpr int PortFixeTestsUTI = 49552;
// The name the user-rename test gives by hand: a second test user drawn with it would already
// hold the key that test expects to be refused.
const QString NomFixeUtilisateurTestsUTI = QStringLiteral("toto");
// How many draws a free word or port gets before the creation is tried all the same.
constexpr int TiragesMaxTestsUTI = 1000;

// The generator of the process, for runs that bring none.
std::mt19937& GenerateurProcessusTestsUTI() {
  // Seeded once, on first use, from std::random_device, so its draws differ from one process to
  // the next. It is shared by every test of a run whose base brings no generator.
  static std::mt19937 generateur{std::random_device{}()};
  return generateur;
}

// An exception of a creation routine fails the test with its message.
template <class F>
uint32_t CreationTestsUTI(F&& ACreation) {
  // A test failure passes through unchanged. A library Exception or a std::exception becomes an
  // EEchecTestVelmora carrying its message. Any other exception type propagates as it is.
  try {
    return ACreation();
  } catch (const EEchecTestVelmora&) {
    throw;
  } catch (const Exception& e) {
    throw EEchecTestVelmora(e.Message());
  } catch (const std::exception& e) {
    throw EEchecTestVelmora(QString::fromUtf8(e.what()));
  }
}

// Reads record ANumero of ATable into a fresh value. A missing record fails the test with a
// message naming that number; otherwise the read copy is returned.
template <class T, class TTable>
T LireTestsUTI(TTable* ATable, uint32_t ANumero) {
  T donnees;
  VerifierVelmora(ATable->EssayerLire(ANumero, donnees), QStringLiteral("Article %1 introuvable").arg(ANumero));
  return donnees;
}

// Ten bytes, all equal to AValeur. This is the block given as rights at each group creation and
// rights change.
std::vector<uint8_t> OctetsTestsUTI(uint8_t AValeur) { return std::vector<uint8_t>(10, AValeur); }

// True only when the stored block holds at least ten bytes and its first ten bytes all equal
// AValeur. Bytes past the tenth are not looked at. For example, twelve bytes of 1 checked against
// 1 give true, while nine bytes give false at once.
bool DebutDroitsTestsUTI(const QByteArray& ADroits, uint8_t AValeur) {
  if (ADroits.size() < 10) return false;
  return std::all_of(ADroits.begin(), ADroits.begin() + 10, [AValeur](char c) { return uint8_t(c) == AValeur; });
}

// Puts the clear login into a TypeLoginCrypte through SetValeur, so expected and stored logins are
// compared as the same kind of value with MemeValeurQue.
TypeLoginCrypte LoginTestsUTI(const QString& AClair) {
  TypeLoginCrypte l;
  l.SetValeur(AClair);
  return l;
}

}  // namespace

// ---- the base of the run -------------------------------------------------------------------------

const TypeBaseTestsServicesUTI* BaseTestsServicesUTI() { return GBaseTestsServicesUTI; }

// Remembers whatever base was published before, then publishes FBase for the life of the scope.
TPorteeBaseTestsServicesUTI::TPorteeBaseTestsServicesUTI(const TypeBaseTestsServicesUTI& ABase)
    : FBase(ABase), FPrecedente(GBaseTestsServicesUTI) {
  GBaseTestsServicesUTI = &FBase;
}

// Restores the base published before this scope. Nested scopes therefore need to end in reverse
// order of creation, which automatic variables do.
TPorteeBaseTestsServicesUTI::~TPorteeBaseTestsServicesUTI() { GBaseTestsServicesUTI = FPrecedente; }

// ---- the test case -------------------------------------------------------------------------------

TTestServicesBaseUtilisateurs::TTestServicesBaseUtilisateurs() = default;
TTestServicesBaseUtilisateurs::~TTestServicesBaseUtilisateurs() = default;

// Maps each test name to its member. The order of this table is the order of the suite. A test
// method runs only if it has an entry here.
const std::vector<std::pair<QString, TTestServicesBaseUtilisateurs::TypeMethode>>&
TTestServicesBaseUtilisateurs::Methodes() {
  using T = TTestServicesBaseUtilisateurs;
  // A function-local static, built on the first call and then shared by every later call.
  static const std::vector<std::pair<QString, TypeMethode>> methodes = {
      {QStringLiteral("TestCreerProfilServeur"), &T::TestCreerProfilServeur},
      {QStringLiteral("TestModificationNomProfilServeur"), &T::TestModificationNomProfilServeur},
      {QStringLiteral("TestModificationPortTcpProfilServeur"), &T::TestModificationPortTcpProfilServeur},
      {QStringLiteral("TestSupprimerAssociationPosteHote"), &T::TestSupprimerAssociationPosteHote},
      {QStringLiteral("TestModifierBaseAssociee"), &T::TestModifierBaseAssociee},
      {QStringLiteral("TestModificationEtatChargeProfilServeur"), &T::TestModificationEtatChargeProfilServeur},
      {QStringLiteral("TestModificationEtatEnServiceProfilServeur"), &T::TestModificationEtatEnServiceProfilServeur},
      {QStringLiteral("TestSupprimerProfilServeur"), &T::TestSupprimerProfilServeur},
      {QStringLiteral("TestCreerGroupeUtilisateurs"), &T::TestCreerGroupeUtilisateurs},
      {QStringLiteral("TestModifierNomGroupeUtilisateurs"), &T::TestModifierNomGroupeUtilisateurs},
      {QStringLiteral("TestModifierDroitsGroupeUtilisateurs"), &T::TestModifierDroitsGroupeUtilisateurs},
      {QStringLiteral("TestModifierAutorisationsGroupeUtilisateurs"), &T::TestModifierAutorisationsGroupeUtilisateurs},
      {QStringLiteral("TestModifierOptionsDeconnexionAutomatiqueGroupeUtilisateurs"),
       &T::TestModifierOptionsDeconnexionAutomatiqueGroupeUtilisateurs},
      {QStringLiteral("TestSupprimerGroupeUtilisateurs"), &T::TestSupprimerGroupeUtilisateurs},
      {QStringLiteral("TestCreerUtilisateur"), &T::TestCreerUtilisateur},
      {QStringLiteral("TestModifierNomUtilisateur"), &T::TestModifierNomUtilisateur},
      {QStringLiteral("TestModifierLoginUtilisateur"), &T::TestModifierLoginUtilisateur},
      {QStringLiteral("TestModifierMotDePasseUtilisateur"), &T::TestModifierMotDePasseUtilisateur},
      {QStringLiteral("TestModifierAdminPotentielUtilisateur"), &T::TestModifierAdminPotentielUtilisateur},
      {QStringLiteral("TestModifierMDPModifiableUtilisateur"), &T::TestModifierMDPModifiableUtilisateur},
      {QStringLiteral("TestModifierEmailUtilisateur"), &T::TestModifierEmailUtilisateur},
      {QStringLiteral("TestModifierIdentifiantLDAPUtilisateur"), &T::TestModifierIdentifiantLDAPUtilisateur},
      {QStringLiteral("TestSupprimerUtilisateur"), &T::TestSupprimerUtilisateur},
      {QStringLiteral("TestCreerAffectationUtilisateur"), &T::TestCreerAffectationUtilisateur},
      {QStringLiteral("TestModifierGroupeAffectationUtilisateur"), &T::TestModifierGroupeAffectationUtilisateur},
      {QStringLiteral("TestSupprimerAffectationUtilisateur"), &T::TestSupprimerAffectationUtilisateur},
  };
  return methodes;
}

// Every helper and test goes through here. It throws EInvalidOperation unless a base is published
// that has both its table access and its proxies.
const TypeBaseTestsServicesUTI& TTestServicesBaseUtilisateurs::Base() const {
  if (!GBaseTestsServicesUTI || !GBaseTestsServicesUTI->Base || !GBaseTestsServicesUTI->Proxies)
    throw EInvalidOperation(QStringLiteral("Aucune base utilisateurs de test"));
  return *GBaseTestsServicesUTI;
}

// A non-zero NumeroMonoProfil marks a base with a single profile. The profile creation routine
// then hands back that profile, and the tests needing several profiles return early.
bool TTestServicesBaseUtilisateurs::MonoProfil() const { return Base().NumeroMonoProfil != 0; }

bool TTestServicesBaseUtilisateurs::EtatsProfilTestables() const {
  // The loading, host, associated-base and in-service tests check something only when the profile
  // table's Mode() is 2 and the base is not single-profile. Otherwise they return at once without
  // checking.
  return Base().Base->GetTableProfilServeur()->Mode() == 2 && !MonoProfil();
}

// Uses the ident given by the base's callback when it has one. Otherwise it uses
// IdentConnexionControleur, and the callers then open a TPorteeAppelControleur around their
// planning calls.
int32_t TTestServicesBaseUtilisateurs::IdentConnexion() const {
  return Base().IdentConnexion ? Base().IdentConnexion() : IdentConnexionControleur;
}

// Draws from the base's own generator when it brings one, so a run seeded there repeats its words.
// Otherwise it draws from the process generator.
QString TTestServicesBaseUtilisateurs::Mot(int ALongueurMax, int ALongueurMin) const {
  return TRandomMot::GetMot(ALongueurMax, ALongueurMin,
                            Base().Generateur ? *Base().Generateur : GenerateurProcessusTestsUTI());
}

// Redraws while APris reports the word as taken. The first draw counts, so there are at most
// TiragesMaxTestsUTI draws, and the last word is returned even if it is still taken.
QString TTestServicesBaseUtilisateurs::MotLibre(int ALongueurMax, int ALongueurMin,
                                                const std::function<bool(const QString&)>& APris) const {
  QString mot = Mot(ALongueurMax, ALongueurMin);
  for (int tirage = 1; tirage < TiragesMaxTestsUTI && APris(mot); ++tirage) mot = Mot(ALongueurMax, ALongueurMin);
  return mot;
}

// Uniform over 0 to ABorne - 1, so Aleatoire(1000) gives 0 to 999. ABorne has to be at least 1 for
// that range to exist.
int TTestServicesBaseUtilisateurs::Aleatoire(int ABorne) const {
  std::uniform_int_distribution<int> tirage(0, ABorne - 1);
  return tirage(Base().Generateur ? *Base().Generateur : GenerateurProcessusTestsUTI());
}

// Each service accessor looks the service up again by its IID in the base's proxies and checks it
// supports the interface. If not, it throws EInvalidOperation, so a missing service stops the
// test.
TRef<IServiceProfilServeur> TTestServicesBaseUtilisateurs::Profils() const {
  TRef<IServiceProfilServeur> s = Supports<IServiceProfilServeur>(Base().Proxies->GetService(IServiceProfilServeur::IID));
  if (!s) throw EInvalidOperation(QStringLiteral("Service des profils serveur absent"));
  return s;
}

TRef<IServiceGroupeUtilisateurs> TTestServicesBaseUtilisateurs::Groupes() const {
  TRef<IServiceGroupeUtilisateurs> s =
      Supports<IServiceGroupeUtilisateurs>(Base().Proxies->GetService(IServiceGroupeUtilisateurs::IID));
  if (!s) throw EInvalidOperation(QStringLiteral("Service des groupes d'utilisateurs absent"));
  return s;
}

TRef<IServiceUtilisateur> TTestServicesBaseUtilisateurs::Utilisateurs() const {
  TRef<IServiceUtilisateur> s = Supports<IServiceUtilisateur>(Base().Proxies->GetService(IServiceUtilisateur::IID));
  if (!s) throw EInvalidOperation(QStringLiteral("Service des utilisateurs absent"));
  return s;
}

TRef<IServiceAffectationUtilisateur> TTestServicesBaseUtilisateurs::Affectations() const {
  TRef<IServiceAffectationUtilisateur> s =
      Supports<IServiceAffectationUtilisateur>(Base().Proxies->GetService(IServiceAffectationUtilisateur::IID));
  if (!s) throw EInvalidOperation(QStringLiteral("Service des affectations absent"));
  return s;
}

// Starts each test with empty clean-up lists.
void TTestServicesBaseUtilisateurs::SetUp() {
  FListeProfilServeurASupprimer.clear();
  FListeUtilisateurASupprimer.clear();
  FListeGroupeUtilisateursASupprimer.clear();
  FListeAffectationUtilisateurASupprimer.clear();
}

// std::exchange empties each list before its deletions, so a list is never walked twice.
// Assignments go first because deleting a profile, group or user also deletes its assignments (the
// deletion tests check this). Profiles then go before users and groups. A std::exception from any
// deletion becomes a failure with the clean-up text, and the records not yet deleted stay in the
// base.
void TTestServicesBaseUtilisateurs::TearDown() {
  try {
    for (uint32_t n : std::exchange(FListeAffectationUtilisateurASupprimer, {})) Affectations()->Supprimer(n);
    for (uint32_t n : std::exchange(FListeProfilServeurASupprimer, {})) Profils()->Supprimer(n);
    for (uint32_t n : std::exchange(FListeUtilisateurASupprimer, {})) Utilisateurs()->Supprimer(n);
    for (uint32_t n : std::exchange(FListeGroupeUtilisateursASupprimer, {})) Groupes()->Supprimer(n);
  } catch (const std::exception&) {
    throw EEchecTestVelmora(TexteNettoyageTestsUTI);
  }
}

// ---- creation routines

uint32_t TTestServicesBaseUtilisateurs::CreerProfilServeurDeTest(bool ANettoyer) {
  // In single-profile mode the existing profile is returned and never registered, so TearDown
  // never deletes it.
  if (MonoProfil()) return Base().NumeroMonoProfil;
  TXiProfilServeur* table = Base().Base->GetTableProfilServeur();
  // A random port among those no test profile of this test and no profile of the base holds (the
  // base keeps "PrTest" on 49999 once the creation test has run): the 1,000 ports of the range are
  // drawn without repeat, so a creation never fails on a port another profile took.
  const auto portPris = [&](int APort) {
    // A port counts as taken if this test already drew it. It also counts as taken if the base's
    // port index holds a profile on it, but that part is checked only when the table has the
    // index.
    if (std::find(FPortsTires.begin(), FPortsTires.end(), APort) != FPortsTires.end()) return true;
    TypeProfilServeur cle;
    cle.PortTcpEcoute = QString::number(APort);
    return table->IndexPortTcpEcoute && table->IndexPortTcpEcoute->Rechercher(&cle, 0) != 0;
  };
  // The fixed port enters the drawn list before any draw. No profile made by this test then takes
  // it, and the port-change test can set it freely on its own profile.
  if (FPortsTires.empty()) FPortsTires.push_back(PortFixeTestsUTI);
  // The start point falls anywhere from 49000 to 49999.
  int port = 49000 + Aleatoire(1000);
  // Steps upward and wraps within the range. For example, with 49998 and 49999 taken, a draw of
  // 49998 moves to 49999 and then to 49000. With 999 steps at most, every port of the range is
  // looked at once before the last one is used anyway.
  for (int tirage = 1; tirage < TiragesMaxTestsUTI && portPris(port); ++tirage) port = 49000 + (port - 49000 + 1) % 1000;
  FPortsTires.push_back(port);
  // A name of up to ten characters that the name index does not hold. As with ports, the name is
  // checked only when the table has the index.
  const QString nom = MotLibre(10, 0, [&](const QString& AMot) {
    TypeProfilServeur cle;
    cle.Nom = AMot;
    return table->IndexNom && table->IndexNom->Rechercher(&cle, 0) != 0;
  });
  // The service writes the new record's number into n. Any exception from it becomes a test
  // failure through CreationTestsUTI.
  const uint32_t numero = CreationTestsUTI([&] {
    uint32_t n = 0;
    Profils()->Creer(nom, QString::number(port), n);
    return n;
  });
  VerifierVelmora(table->ArticleExiste(numero), QStringLiteral("Profil serveur non créé"));
  // Callers that delete the record themselves pass false, so TearDown does not try to delete it a
  // second time.
  if (ANettoyer) FListeProfilServeurASupprimer.push_back(numero);
  return numero;
}

uint32_t TTestServicesBaseUtilisateurs::CreerGroupeDeTest(bool ANettoyer) {
  // The free-name draw happens inside the guarded creation, so an exception while looking up names
  // also fails the test with its message.
  const uint32_t numero = CreationTestsUTI([&] {
    uint32_t n = 0;
    TXiGroupeUtilisateurs* table = Base().Base->GetTableGroupeUtilisateurs();
    const QString nom = MotLibre(10, 0, [&](const QString& AMot) { return table->RechercherParNom(AMot) != 0; });
    // Every test group is created with GA_Modif and ten zero bytes for both blocks. The rights and
    // authorisation tests rely on this starting state.
    Groupes()->Creer(GA_Modif, nom, OctetsTestsUTI(0), OctetsTestsUTI(0), n);
    return n;
  });
  VerifierVelmora(Base().Base->GetTableGroupeUtilisateurs()->ArticleExiste(numero),
                  QStringLiteral("Groupe d'utilisateurs non créé"));
  if (ANettoyer) FListeGroupeUtilisateursASupprimer.push_back(numero);
  return numero;
}

// The new user gets an empty civility, GU_Standard, a drawn name and first name, and a login of up
// to five characters.
uint32_t TTestServicesBaseUtilisateurs::CreerUtilisateurDeTest(bool ANettoyer) {
  const uint32_t numero = CreationTestsUTI([&] {
    uint32_t n = 0;
    TXiUtilisateur* table = Base().Base->GetTableUtilisateur();
    // Neither the name the rename test gives by hand, nor a name and first name another user has,
    // nor a login another user has.
    const QString nom = MotLibre(10, 0, [](const QString& AMot) {
      return AMot.compare(NomFixeUtilisateurTestsUTI, Qt::CaseInsensitive) == 0;
    });
    // The first name is drawn against the name already chosen, so the name-and-first-name key is
    // free in the base.
    const QString prenom = MotLibre(10, 0, [&](const QString& AMot) {
      TypeUtilisateur cle;
      cle.Nom = nom;
      cle.Prenom = AMot;
      return table->IndexNomPrenom && table->IndexNomPrenom->Rechercher(&cle, 0) != 0;
    });
    // The login is redrawn while the table already finds a user with it.
    const QString login = MotLibre(5, 0, [&](const QString& AMot) { return table->RechercherParLogin(QStringView(AMot)) != 0; });
    Utilisateurs()->Creer(QString(), nom, prenom, LoginTestsUTI(login), GU_Standard, n);
    return n;
  });
  VerifierVelmora(Base().Base->GetTableUtilisateur()->ArticleExiste(numero), QStringLiteral("Utilisateur non créé"));
  if (ANettoyer) FListeUtilisateurASupprimer.push_back(numero);
  return numero;
}

// A zero argument means a new profile, group or user is made and registered for clean-up. Numbers
// that are passed in stay the caller's to manage. For example, TestSupprimerProfilServeur passes
// its profile and two zeros, so each assignment brings its own group and user, and TearDown
// deletes those.
uint32_t TTestServicesBaseUtilisateurs::CreerAffectationDeTest(uint32_t AProfil, uint32_t AGroupe, uint32_t AUtilisateur,
                                                               bool ANettoyer) {
  if (AProfil == 0) AProfil = CreerProfilServeurDeTest(true);
  if (AGroupe == 0) AGroupe = CreerGroupeDeTest(true);
  if (AUtilisateur == 0) AUtilisateur = CreerUtilisateurDeTest(true);
  const uint32_t numero = CreationTestsUTI([&] {
    uint32_t n = 0;
    Affectations()->Creer(AProfil, AUtilisateur, AGroupe, n);
    return n;
  });
  VerifierVelmora(Base().Base->GetTableAffectationUtilisateur()->ArticleExiste(numero),
                  QStringLiteral("Affectation non créée"));
  if (ANettoyer) FListeAffectationUtilisateurASupprimer.push_back(numero);
  return numero;
}

// Marks the profile as loaded on the host "NomPoste". The controller scope is opened only for the
// controller ident, and it ends with the inner block before the record is read back and checked.
void TTestServicesBaseUtilisateurs::ChargerProfil(uint32_t AProfil) {
  const int32_t ident = IdentConnexion();
  {
    std::unique_ptr<TPorteeAppelControleur> portee;
    if (ident == IdentConnexionControleur) portee = std::make_unique<TPorteeAppelControleur>();
    Profils()->ModifierPlanningCharge(AProfil, ident, true, QStringLiteral("NomPoste"));
  }
  const auto p = LireTestsUTI<TypeProfilServeur>(Base().Base->GetTableProfilServeur(), AProfil);
  VerifierVelmora(p.Charge && p.PosteHote == QStringLiteral("NomPoste"), QStringLiteral("Chargement du profil"));
}

// ---- server profiles

void TTestServicesBaseUtilisateurs::TestCreerProfilServeur() {
  // The fixed name and port are used directly, not drawn. Outside single-profile mode the created
  // profile is never registered, so it remains in the base after the run.
  TXiProfilServeur* table = Base().Base->GetTableProfilServeur();
  if (MonoProfil()) {
    // In single-profile mode any creation has to be refused with the single-profile text, and
    // nothing else is checked.
    VerifierRefusVelmora(
        [&] {
          uint32_t n = 0;
          Profils()->Creer(QStringLiteral("PrTest"), QStringLiteral("49999"), n);
        },
        TexteMonoProfilTestsUTI);
    return;
  }
  uint32_t numero = 0;
  Profils()->Creer(QStringLiteral("PrTest"), QStringLiteral("49999"), numero);
  VerifierVelmora(table->ArticleExiste(numero), QStringLiteral("Profil serveur PrTest non créé"));
  // The same name with another port, then another name with the same port: each is given with the
  // text its refusal must carry.
  VerifierRefusVelmora(
      [&] {
        uint32_t n = 0;
        Profils()->Creer(QStringLiteral("PrTest"), QStringLiteral("50000"), n);
      },
      TexteDoublonNomTestsUTI);
  VerifierRefusVelmora(
      [&] {
        uint32_t n = 0;
        Profils()->Creer(QStringLiteral("PrTest2"), QStringLiteral("49999"), n);
      },
      QStringLiteral("doublon non autorisé sur le port tcp"));
}

// Both profiles are registered. Renaming the second one to the name the first already holds has to
// be refused.
void TTestServicesBaseUtilisateurs::TestModificationNomProfilServeur() {
  if (MonoProfil()) return;
  TXiProfilServeur* table = Base().Base->GetTableProfilServeur();
  const uint32_t profil = CreerProfilServeurDeTest(true);
  Profils()->ModifierNom(profil, QStringLiteral("Test00"));
  VerifierVelmora(LireTestsUTI<TypeProfilServeur>(table, profil).Nom == QStringLiteral("Test00"),
                  QStringLiteral("Nom du profil serveur"));
  const uint32_t second = CreerProfilServeurDeTest(true);
  VerifierRefusVelmora([&] { Profils()->ModifierNom(second, QStringLiteral("Test00")); }, TexteDoublonNomTestsUTI);
}

void TTestServicesBaseUtilisateurs::TestModificationPortTcpProfilServeur() {
  if (MonoProfil()) return;
  TXiProfilServeur* table = Base().Base->GetTableProfilServeur();
  const uint32_t profil = CreerProfilServeurDeTest(true);
  // The fixed port was seeded into the drawn list by the creation routine, so no profile of this
  // test holds it before this call.
  Profils()->ModifierPortTcp(profil, QString::number(PortFixeTestsUTI));
  VerifierVelmora(LireTestsUTI<TypeProfilServeur>(table, profil).PortTcpEcoute == QString::number(PortFixeTestsUTI),
                  QStringLiteral("Port TCP du profil serveur"));
  const uint32_t second = CreerProfilServeurDeTest(true);
  VerifierRefusVelmora([&] { Profils()->ModifierPortTcp(second, QString::number(PortFixeTestsUTI)); },
                       QStringLiteral("doublon non autorisé sur le port"));
}

void TTestServicesBaseUtilisateurs::TestSupprimerAssociationPosteHote() {
  if (!EtatsProfilTestables()) return;
  // The profile is loaded, then unloaded, before its host association is removed. The check reads
  // the record afterwards and expects an empty host.
  const uint32_t profil = CreerProfilServeurDeTest(true);
  ChargerProfil(profil);
  {
    const int32_t ident = IdentConnexion();
    std::unique_ptr<TPorteeAppelControleur> portee;
    if (ident == IdentConnexionControleur) portee = std::make_unique<TPorteeAppelControleur>();
    Profils()->ModifierPlanningCharge(profil, ident, false, QString());
  }
  Profils()->SupprimerAssociationPosteHote(profil);
  VerifierVelmora(LireTestsUTI<TypeProfilServeur>(Base().Base->GetTableProfilServeur(), profil).PosteHote.isEmpty(),
                  QStringLiteral("Poste hôte du profil serveur"));
}

void TTestServicesBaseUtilisateurs::TestModifierBaseAssociee() {
  if (!EtatsProfilTestables()) return;
  const uint32_t profil = CreerProfilServeurDeTest(true);
  ChargerProfil(profil);
  {
    const int32_t ident = IdentConnexion();
    std::unique_ptr<TPorteeAppelControleur> portee;
    if (ident == IdentConnexionControleur) portee = std::make_unique<TPorteeAppelControleur>();
    // The path is only stored and read back as text; the test opens no file at that path.
    Profils()->ModifierBaseAssociee(profil, ident, QStringLiteral("c:\\test.base"), false);
  }
  VerifierVelmora(LireTestsUTI<TypeProfilServeur>(Base().Base->GetTableProfilServeur(), profil).BaseAssociee ==
                      QStringLiteral("c:\\test.base"),
                  QStringLiteral("Base associée du profil serveur"));
}

void TTestServicesBaseUtilisateurs::TestModificationEtatChargeProfilServeur() {
  if (!EtatsProfilTestables()) return;
  TXiProfilServeur* table = Base().Base->GetTableProfilServeur();
  const uint32_t profil = CreerProfilServeurDeTest(true);
  const int32_t ident = IdentConnexion();
  // This scope lives until the test ends, so both planning calls and the reads run inside it.
  std::unique_ptr<TPorteeAppelControleur> portee;
  if (ident == IdentConnexionControleur) portee = std::make_unique<TPorteeAppelControleur>();
  Profils()->ModifierPlanningCharge(profil, ident, true, QStringLiteral("NomPoste"));
  auto p = LireTestsUTI<TypeProfilServeur>(table, profil);
  VerifierVelmora(p.Charge, QStringLiteral("Charge devrait valoir 1"));
  VerifierVelmora(p.PosteHote == QStringLiteral("NomPoste"), QStringLiteral("PosteHote devrait valoir NomPoste"));
  Profils()->ModifierPlanningCharge(profil, ident, false, QString());
  p = LireTestsUTI<TypeProfilServeur>(table, profil);
  VerifierVelmora(!p.Charge, QStringLiteral("Charge devrait valoir 0"));
  // Unloading clears Charge but is expected to keep the host name set at loading.
  VerifierVelmora(p.PosteHote == QStringLiteral("NomPoste"), QStringLiteral("PosteHote devrait rester NomPoste"));
}

void TTestServicesBaseUtilisateurs::TestModificationEtatEnServiceProfilServeur() {
  if (!EtatsProfilTestables()) return;
  TXiProfilServeur* table = Base().Base->GetTableProfilServeur();
  const uint32_t profil = CreerProfilServeurDeTest(true);
  // The profile is loaded first, then switched in service and back out. Each state is read back
  // from the table after its call.
  ChargerProfil(profil);
  const int32_t ident = IdentConnexion();
  std::unique_ptr<TPorteeAppelControleur> portee;
  if (ident == IdentConnexionControleur) portee = std::make_unique<TPorteeAppelControleur>();
  Profils()->ModifierPlanningEnService(profil, ident, true);
  VerifierVelmora(LireTestsUTI<TypeProfilServeur>(table, profil).EnService, QStringLiteral("EnService devrait valoir 1"));
  Profils()->ModifierPlanningEnService(profil, ident, false);
  VerifierVelmora(!LireTestsUTI<TypeProfilServeur>(table, profil).EnService, QStringLiteral("EnService devrait valoir 0"));
}

void TTestServicesBaseUtilisateurs::TestSupprimerProfilServeur() {
  if (MonoProfil()) return;
  TXiProfilServeur* table = Base().Base->GetTableProfilServeur();
  TXiAffectationUtilisateur* affectations = Base().Base->GetTableAffectationUtilisateur();
  // A profile with no assignments is deleted first. The second profile gets two assignments, each
  // with a new registered group and user. Deleting that profile has to remove both assignments as
  // well.
  const uint32_t seul = CreerProfilServeurDeTest(false);
  Profils()->Supprimer(seul);
  VerifierVelmora(!table->ArticleExiste(seul), QStringLiteral("Le profil serveur existe encore"));
  const uint32_t profil = CreerProfilServeurDeTest(false);
  const uint32_t a1 = CreerAffectationDeTest(profil, 0, 0, false);
  const uint32_t a2 = CreerAffectationDeTest(profil, 0, 0, false);
  Profils()->Supprimer(profil);
  VerifierVelmora(!table->ArticleExiste(profil), QStringLiteral("Le profil serveur existe encore"));
  VerifierVelmora(!affectations->ArticleExiste(a1) && !affectations->ArticleExiste(a2),
                  QStringLiteral("Les affectations du profil existent encore"));
}

// ---- user groups

void TTestServicesBaseUtilisateurs::TestCreerGroupeUtilisateurs() {
  TXiGroupeUtilisateurs* table = Base().Base->GetTableGroupeUtilisateurs();
  uint32_t numero = 0;
  // "GrTest" is never registered, so it remains in the base after the run. The second creation
  // with the same name has to be refused.
  Groupes()->Creer(GA_Modif, QStringLiteral("GrTest"), OctetsTestsUTI(0), OctetsTestsUTI(0), numero);
  VerifierVelmora(table->ArticleExiste(numero), QStringLiteral("Groupe GrTest non créé"));
  VerifierRefusVelmora(
      [&] {
        uint32_t n = 0;
        Groupes()->Creer(GA_Modif, QStringLiteral("GrTest"), OctetsTestsUTI(0), OctetsTestsUTI(0), n);
      },
      TexteDoublonNomTestsUTI);
  VerifierRefusVelmora(
      [&] {
        uint32_t n = 0;
        // A group of genre GA_Admin with a new name is expected to be refused with the text about
        // the Admin genre.
        Groupes()->Creer(GA_Admin, QStringLiteral("Autres administrateurs"), OctetsTestsUTI(0), OctetsTestsUTI(0), n);
      },
      QStringLiteral("doublon non autorisé sur le genre Admin"));
}

void TTestServicesBaseUtilisateurs::TestModifierNomGroupeUtilisateurs() {
  TXiGroupeUtilisateurs* table = Base().Base->GetTableGroupeUtilisateurs();
  const uint32_t groupe = CreerGroupeDeTest(true);
  // Two renames in a row, each read back. A rename that did nothing would fail on at least one of
  // them.
  for (const QString& nom : {QStringLiteral("GrTest00"), QStringLiteral("GrTest01")}) {
    Groupes()->ModifierNom(groupe, nom);
    VerifierVelmora(LireTestsUTI<TypeGroupeUtilisateurs>(table, groupe).Nom == nom, QStringLiteral("Nom du groupe"));
  }
  // The second group may not take the name the first group now holds.
  const uint32_t second = CreerGroupeDeTest(true);
  VerifierRefusVelmora([&] { Groupes()->ModifierNom(second, QStringLiteral("GrTest01")); }, TexteDoublonNomTestsUTI);
}

void TTestServicesBaseUtilisateurs::TestModifierDroitsGroupeUtilisateurs() {
  TXiGroupeUtilisateurs* table = Base().Base->GetTableGroupeUtilisateurs();
  const uint32_t groupe = CreerGroupeDeTest(true);
  // Groups start with zero bytes, so setting ones first shows a real change. Going back to zeros
  // then shows the write is not one-way. The KRV block is checked the same way.
  for (uint8_t valeur : {uint8_t(1), uint8_t(0)}) {
    Groupes()->ModifierDroits(groupe, OctetsTestsUTI(valeur));
    VerifierVelmora(DebutDroitsTestsUTI(LireTestsUTI<TypeGroupeUtilisateurs>(table, groupe).Droits, valeur),
                    QStringLiteral("Droits du groupe"));
  }
  for (uint8_t valeur : {uint8_t(1), uint8_t(0)}) {
    Groupes()->ModifierDroitsKRV(groupe, OctetsTestsUTI(valeur));
    VerifierVelmora(DebutDroitsTestsUTI(LireTestsUTI<TypeGroupeUtilisateurs>(table, groupe).DroitsKRV, valeur),
                    QStringLiteral("Droits KRV du groupe"));
  }
}

void TTestServicesBaseUtilisateurs::TestModifierAutorisationsGroupeUtilisateurs() {
  TXiGroupeUtilisateurs* table = Base().Base->GetTableGroupeUtilisateurs();
  const uint32_t groupe = CreerGroupeDeTest(true);
  // Test groups are created with GA_Modif, so GA_Consult comes first and shows a change before the
  // return to GA_Modif.
  for (TypeGenreAutorisation genre : {GA_Consult, GA_Modif}) {
    Groupes()->ModifierAutorisations(groupe, genre);
    VerifierVelmora(LireTestsUTI<TypeGroupeUtilisateurs>(table, groupe).Autorisations == genre,
                    QStringLiteral("Autorisations du groupe"));
  }
}

void TTestServicesBaseUtilisateurs::TestModifierOptionsDeconnexionAutomatiqueGroupeUtilisateurs() {
  TXiGroupeUtilisateurs* table = Base().Base->GetTableGroupeUtilisateurs();
  const uint32_t groupe = CreerGroupeDeTest(true);
  // Both fields change at each step: (false, 12) and then (true, 20). Each step is read back as a
  // whole record.
  for (const auto& [active, delai] : {std::pair<bool, int32_t>{false, 12}, std::pair<bool, int32_t>{true, 20}}) {
    Groupes()->ModifierOptionsDeconnexionAutomatique(groupe, active, delai);
    const auto g = LireTestsUTI<TypeGroupeUtilisateurs>(table, groupe);
    VerifierVelmora(g.DeconnexionAuto == active, QStringLiteral("DeconnexionAuto du groupe"));
    VerifierVelmora(g.DelaiDeconnexion == uint32_t(delai), QStringLiteral("DelaiDeconnexion du groupe"));
  }
}

void TTestServicesBaseUtilisateurs::TestSupprimerGroupeUtilisateurs() {
  TXiGroupeUtilisateurs* table = Base().Base->GetTableGroupeUtilisateurs();
  TXiAffectationUtilisateur* affectations = Base().Base->GetTableAffectationUtilisateur();
  // As with profiles, a lone group is deleted first. The second group is then shared by two
  // assignments on one registered profile.
  const uint32_t seul = CreerGroupeDeTest(false);
  Groupes()->Supprimer(seul);
  VerifierVelmora(!table->ArticleExiste(seul), QStringLiteral("Le groupe existe encore"));
  const uint32_t groupe = CreerGroupeDeTest(false);
  const uint32_t profil = CreerProfilServeurDeTest(true);
  const uint32_t a1 = CreerAffectationDeTest(profil, groupe, 0, false);
  const uint32_t a2 = CreerAffectationDeTest(profil, groupe, 0, false);
  Groupes()->Supprimer(groupe);
  VerifierVelmora(!table->ArticleExiste(groupe), QStringLiteral("Le groupe existe encore"));
  VerifierVelmora(!affectations->ArticleExiste(a1) && !affectations->ArticleExiste(a2),
                  QStringLiteral("Les affectations du groupe existent encore"));
}

// ---- users

void TTestServicesBaseUtilisateurs::TestCreerUtilisateur() {
  TXiUtilisateur* table = Base().Base->GetTableUtilisateur();
  uint32_t numero = 0;
  const QString prenom = QStringLiteral("Jean");
  // The login is built from a clear value and compared after the read through MemeValeurQue.
  Utilisateurs()->Creer(QStringLiteral("M."), QStringLiteral("UtTest"), prenom, LoginTestsUTI(QStringLiteral("12345678")),
                        GU_Standard, numero);
  // Registered: a user left behind would be a working account without password.
  FListeUtilisateurASupprimer.push_back(numero);
  const auto u = LireTestsUTI<TypeUtilisateur>(table, numero);
  VerifierVelmora(u.Civilite == QStringLiteral("M."), QStringLiteral("Civilité de l'utilisateur"));
  VerifierVelmora(u.Nom == QStringLiteral("UtTest"), QStringLiteral("Nom de l'utilisateur"));
  VerifierVelmora(u.Prenom == prenom, QStringLiteral("Prénom de l'utilisateur"));
  VerifierVelmora(u.GenreUtilisateur == GU_Standard, QStringLiteral("Genre de l'utilisateur"));
  VerifierVelmora(u.LoginUtilisateur.MemeValeurQue(LoginTestsUTI(QStringLiteral("12345678"))),
                  QStringLiteral("Login de l'utilisateur"));
  // The same name and first name with another login has to be refused on the name. Next comes a
  // new name with the first user's login. Last comes a super user with new name and login, refused
  // with the text about genres.
  VerifierRefusVelmora(
      [&] {
        uint32_t n = 0;
        Utilisateurs()->Creer(QStringLiteral("M."), QStringLiteral("UtTest"), prenom,
                              LoginTestsUTI(QStringLiteral("987654")), GU_Standard, n);
      },
      TexteDoublonNomTestsUTI);
  VerifierRefusVelmora(
      [&] {
        uint32_t n = 0;
        Utilisateurs()->Creer(QStringLiteral("Mme"), QStringLiteral("UtTest12"), QStringLiteral("Paul"),
                              LoginTestsUTI(QStringLiteral("12345678")), GU_Standard, n);
      },
      QStringLiteral("doublon non autorisé sur le login"));
  VerifierRefusVelmora(
      [&] {
        uint32_t n = 0;
        Utilisateurs()->Creer(QStringLiteral("Mlle"), QStringLiteral("UTSPR2"), QStringLiteral("Marc"),
                              LoginTestsUTI(QStringLiteral("000000")), GU_SuperUtilisateur, n);
      },
      QStringLiteral("doublon non autorisé sur certains genres"));
}

void TTestServicesBaseUtilisateurs::TestModifierNomUtilisateur() {
  TXiUtilisateur* table = Base().Base->GetTableUtilisateur();
  const uint32_t utilisateur = CreerUtilisateurDeTest(true);
  // The creation routine never draws this name, whatever its case. The second user therefore
  // cannot already hold the key it is then refused.
  Utilisateurs()->ModifierNom(utilisateur, QStringLiteral("toto"));
  VerifierVelmora(LireTestsUTI<TypeUtilisateur>(table, utilisateur).Nom == QStringLiteral("toto"),
                  QStringLiteral("Nom de l'utilisateur"));
  // A user is known by its name and first name together: the second user takes the first one's
  // first name, so that the same name makes the same key.
  const uint32_t second = CreerUtilisateurDeTest(true);
  Utilisateurs()->ModifierPrenom(second, LireTestsUTI<TypeUtilisateur>(table, utilisateur).Prenom);
  VerifierRefusVelmora([&] { Utilisateurs()->ModifierNom(second, QStringLiteral("toto")); }, TexteDoublonNomTestsUTI);
}

void TTestServicesBaseUtilisateurs::TestModifierLoginUtilisateur() {
  TXiUtilisateur* table = Base().Base->GetTableUtilisateur();
  // The login holds a character outside ASCII. A second user has to be refused the same login.
  const TypeLoginCrypte login = LoginTestsUTI(QStringLiteral("a€{"));
  const uint32_t utilisateur = CreerUtilisateurDeTest(true);
  Utilisateurs()->ModifierLogin(utilisateur, login);
  VerifierVelmora(LireTestsUTI<TypeUtilisateur>(table, utilisateur).LoginUtilisateur.MemeValeurQue(login),
                  QStringLiteral("Login de l'utilisateur"));
  const uint32_t second = CreerUtilisateurDeTest(true);
  VerifierRefusVelmora([&] { Utilisateurs()->ModifierLogin(second, login); },
                       QStringLiteral("doublon non autorisé sur le login"));
}

void TTestServicesBaseUtilisateurs::TestModifierMotDePasseUtilisateur() {
  TXiUtilisateur* table = Base().Base->GetTableUtilisateur();
  TypeMotDePasseCrypte motDePasse;
  motDePasse.SetValeur(QStringLiteral("#€;!?:xq"));
  const uint32_t utilisateur = CreerUtilisateurDeTest(true);
  // The crypted password is stored and compared with MemeValeurQue, not read back as clear text.
  Utilisateurs()->ModifierMotDePasse(utilisateur, motDePasse);
  VerifierVelmora(LireTestsUTI<TypeUtilisateur>(table, utilisateur).MotDePasse.MemeValeurQue(motDePasse),
                  QStringLiteral("Mot de passe de l'utilisateur"));
}

void TTestServicesBaseUtilisateurs::TestModifierAdminPotentielUtilisateur() {
  TXiUtilisateur* table = Base().Base->GetTableUtilisateur();
  const uint32_t utilisateur = CreerUtilisateurDeTest(true);
  // Each value is written and then read back in turn, false and then true.
  for (bool valeur : {false, true}) {
    Utilisateurs()->ModifierAdminPotentiel(utilisateur, valeur);
    VerifierVelmora(LireTestsUTI<TypeUtilisateur>(table, utilisateur).AdminPotentiel == valeur,
                    QStringLiteral("AdminPotentiel de l'utilisateur"));
  }
}

void TTestServicesBaseUtilisateurs::TestModifierMDPModifiableUtilisateur() {
  TXiUtilisateur* table = Base().Base->GetTableUtilisateur();
  const uint32_t utilisateur = CreerUtilisateurDeTest(true);
  for (bool valeur : {false, true}) {
    Utilisateurs()->ModifierMDPModifiable(utilisateur, valeur);
    VerifierVelmora(LireTestsUTI<TypeUtilisateur>(table, utilisateur).MDPModifiable == valeur,
                    QStringLiteral("MDPModifiable de l'utilisateur"));
  }
}

void TTestServicesBaseUtilisateurs::TestModifierEmailUtilisateur() {
  TXiUtilisateur* table = Base().Base->GetTableUtilisateur();
  const QString email = QStringLiteral("essai.services@exemple.fr");
  const uint32_t utilisateur = CreerUtilisateurDeTest(true);
  // The address is only stored and compared as text; nothing is sent to it.
  Utilisateurs()->ModifierEmail(utilisateur, email);
  VerifierVelmora(LireTestsUTI<TypeUtilisateur>(table, utilisateur).Email == email, QStringLiteral("Email de l'utilisateur"));
}

void TTestServicesBaseUtilisateurs::TestModifierIdentifiantLDAPUtilisateur() {
  TXiUtilisateur* table = Base().Base->GetTableUtilisateur();
  const uint32_t utilisateur = CreerUtilisateurDeTest(true);
  Utilisateurs()->ModifierIdentifiantLDAP(utilisateur, QStringLiteral("ID_LDAP"));
  VerifierVelmora(LireTestsUTI<TypeUtilisateur>(table, utilisateur).IdentifiantLDAP == QStringLiteral("ID_LDAP"),
                  QStringLiteral("IdentifiantLDAP de l'utilisateur"));
}

void TTestServicesBaseUtilisateurs::TestSupprimerUtilisateur() {
  TXiUtilisateur* table = Base().Base->GetTableUtilisateur();
  TXiAffectationUtilisateur* affectations = Base().Base->GetTableAffectationUtilisateur();
  // Each of the user's two assignments gets its own registered profile and a new registered group.
  // Deleting the user has to remove both assignments.
  const uint32_t seul = CreerUtilisateurDeTest(false);
  Utilisateurs()->Supprimer(seul);
  VerifierVelmora(!table->ArticleExiste(seul), QStringLiteral("L'utilisateur existe encore"));
  const uint32_t utilisateur = CreerUtilisateurDeTest(false);
  const uint32_t a1 = CreerAffectationDeTest(CreerProfilServeurDeTest(true), 0, utilisateur, false);
  const uint32_t a2 = CreerAffectationDeTest(CreerProfilServeurDeTest(true), 0, utilisateur, false);
  Utilisateurs()->Supprimer(utilisateur);
  VerifierVelmora(!table->ArticleExiste(utilisateur), QStringLiteral("L'utilisateur existe encore"));
  VerifierVelmora(!affectations->ArticleExiste(a1) && !affectations->ArticleExiste(a2),
                  QStringLiteral("Les affectations de l'utilisateur existent encore"));
}

// ---- assignments

void TTestServicesBaseUtilisateurs::TestCreerAffectationUtilisateur() {
  // All zeros: profile, group and user are created and registered, and so is the assignment
  // itself.
  const uint32_t affectation = CreerAffectationDeTest(0, 0, 0, true);
  VerifierVelmora(Base().Base->GetTableAffectationUtilisateur()->ArticleExiste(affectation),
                  QStringLiteral("Affectation non créée"));
}

void TTestServicesBaseUtilisateurs::TestModifierGroupeAffectationUtilisateur() {
  TXiAffectationUtilisateur* table = Base().Base->GetTableAffectationUtilisateur();
  const uint32_t affectation = CreerAffectationDeTest(0, 0, 0, true);
  const uint32_t groupe = CreerGroupeDeTest(true);
  // The assignment is moved to a second group and its stored group number is read back.
  Affectations()->ModifierGroupe(affectation, groupe);
  VerifierVelmora(LireTestsUTI<TypeAffectationUtilisateur>(table, affectation).NumeroGroupeUtilisateurs == groupe,
                  QStringLiteral("Groupe de l'affectation"));
}

void TTestServicesBaseUtilisateurs::TestSupprimerAffectationUtilisateur() {
  TXiAffectationUtilisateur* table = Base().Base->GetTableAffectationUtilisateur();
  // Not registered, since the test deletes it. Its profile, group and user are registered and go
  // in TearDown.
  const uint32_t affectation = CreerAffectationDeTest(0, 0, 0, false);
  Affectations()->Supprimer(affectation);
  VerifierVelmora(!table->ArticleExiste(affectation), QStringLiteral("L'affectation existe encore"));
}

// ---- the suite -----------------------------------------------------------------------------------

std::vector<TypeTestVelmora> SuiteTestsServicesBaseUtilisateurs() {
  // One entry per row of Methodes, each placed under the class name as its only ancestor.
  std::vector<TypeTestVelmora> suite;
  for (const auto& [nom, methode] : TTestServicesBaseUtilisateurs::Methodes()) {
    TypeTestVelmora t;
    t.Nom = nom;
    t.Ancetres = {QStringLiteral("TTestServicesBaseUtilisateurs")};
    // The member pointer is copied into the lambda, because a structured binding cannot be
    // captured before C++20. Each run of the body builds a new test object, so its clean-up lists
    // and drawn ports never carry over from another test.
    t.Corps = [methode = methode] {
      TTestServicesBaseUtilisateurs test;
      test.SetUp();
      try {
        (test.*methode)();
      } catch (...) {
        // The test's own failure is the one reported; the clean-up still runs.
        try {
          // Only a std::exception from TearDown is swallowed here; any other type would replace
          // the test's own exception.
          test.TearDown();
        } catch (const std::exception&) {
        }
        throw;
      }
      // On success a clean-up error still fails the test, with the clean-up text.
      test.TearDown();
    };
    suite.push_back(std::move(t));
  }
  return suite;
}

void TesterServicesBaseUtilisateurs(const TypeBaseTestsServicesUTI& ABase, const TypeExecutionSuiteVelmora& AExecuter) {
  // The scope publishes ABase until this function returns, so the suite has to have finished by
  // then. The runner window is modal and runs the tests on this thread.
  const TPorteeBaseTestsServicesUTI portee(ABase);
  std::vector<TypeTestVelmora> suite = SuiteTestsServicesBaseUtilisateurs();
  if (AExecuter)
    AExecuter(suite);
  else
    ExecuterSuiteTests(suite);
}

// ---- the scratch base ----------------------------------------------------------------------------

namespace {

// The controller's instantiator for a base of the chosen table kind, whose base is published to
// nobody.
class TInstanciateurBrouillonTestsUTI : public TInstanciateurBaseUTIServeur {
 public:
  explicit TInstanciateurBrouillonTestsUTI(uint8_t AGenreTable)
      : TInstanciateurBaseUTIServeur(false, false), FGenreTable(AGenreTable) {}
  // The scratch base is published to no target.
  TRef<IInterlocuteur> GetCiblePublication(INetBaseFichier*) override { return nullptr; }

 protected:
  ~TInstanciateurBrouillonTestsUTI() override = default;
  // Builds the table base of the chosen kind and its net base numbered ANumero. The profile and
  // assignment initial-record managers are cleared, while users and groups get theirs.
  TypeCoupleBaseXiNetBase CreerBaseUtilisateurs(int32_t ANumero) override {
    std::unique_ptr<TBaseXiUtilisateurs> baseXi = CreerBaseXi<TBaseXiUtilisateurs>(FGenreTable);
    auto* netBase = Creer<TNetBaseUtilisateurs>(ANumero, nullptr, this, 0u, baseXi.get());
    netBase->DefinirVersionProduit(QString::fromLatin1(NomProduitBaseUtilisateurs), 0);
    netBase->SetInterventions(Creer<TInterventionsBaseUtilisateursOb>(baseXi.get()));
    netBase->SetGestionnaireArticlesInitiauxProfils(nullptr);
    netBase->SetGestionnaireArticlesInitiauxAffectations(nullptr);
    netBase->SetGestionnaireArticlesInitiauxUtilisateurs(Creer<TGestionnaireUtilisateursInitiaux>(netBase));
    netBase->SetGestionnaireArticlesInitiauxGroupes(Creer<TGestionnaireGroupesUtilisateursInitiauxOb>(netBase));
    // baseXi is released only on return. If anything above throws, the unique_ptr frees the table
    // base.
    return {baseXi.release(), netBase};
  }

 private:
  uint8_t FGenreTable;
};

}  // namespace

// Kept behind a pointer so the instanciator's type stays local to this file.
struct TBaseBrouillonServicesUTI::Donnees {
  TRef<TInstanciateurBrouillonTestsUTI> Instanciateur;
  TRef<IGestionNetBaseUtilisateurs> Gestion;
};

// If the folder cannot be made, only FErreur is set and FBase stays empty.
TBaseBrouillonServicesUTI::TBaseBrouillonServicesUTI(uint8_t AGenreTable) : FDonnees(std::make_unique<Donnees>()) {
  if (!FDossier.isValid()) {
    FErreur = FDossier.errorString();
    return;
  }
  FDonnees->Instanciateur = Creer<TInstanciateurBrouillonTestsUTI>(AGenreTable);
  FDonnees->Gestion = TRef<IGestionNetBaseUtilisateurs>(Creer<TGestionBaseUtilisateurs>(
      FDonnees->Instanciateur.get(), FDossier.filePath(QStringLiteral("brouillon.profils")), nullptr));
  FDonnees->Gestion->Instancier();
  // If opening fails, or the opened manager lacks its table base or net base, the error is set and
  // FBase stays empty.
  if (!FDonnees->Gestion->Ouvrir(true) || !FDonnees->Gestion->GetBaseXi() || !FDonnees->Gestion->GetNetBase()) {
    FErreur = QStringLiteral("Base utilisateurs de test impossible à créer");
    return;
  }
  FBase.Base = FDonnees->Gestion->GetBaseXi();
  FBase.Proxies = FDonnees->Gestion->GetNetBase()->GetListeProxiesLocale();
  // Without proxies the table base is cleared too, so Base() sees a base that is not fully
  // published.
  if (!FBase.Proxies) {
    FBase.Base = nullptr;
    FErreur = QStringLiteral("Services de la base utilisateurs de test absents");
  }
}

// FBase is cleared first so no pointer into the base outlives its closing. The manager is then
// closed and released before the instanciator it was built with.
TBaseBrouillonServicesUTI::~TBaseBrouillonServicesUTI() {
  FBase = {};
  if (FDonnees->Gestion) FDonnees->Gestion->Fermer();
  FDonnees->Gestion = nullptr;
  FDonnees->Instanciateur = nullptr;
}

bool ExecuterTestsServicesBaseUtilisateurs(const std::function<bool()>& ASuperviseur, const TypeExecutionSuiteVelmora& AExecuter,
                                           QString* AErreur) {
  if (AErreur) AErreur->clear();
  // A missing supervisor, or one that answers false, returns false with an empty error and creates
  // nothing.
  if (!ASuperviseur || !ASuperviseur()) return false;
  TBaseBrouillonServicesUTI brouillon;
  if (!brouillon.Ouverte()) {
    if (AErreur) *AErreur = brouillon.Erreur();
    return false;
  }
  // Every service call of the run acts as the super user found in the scratch base's user table.
  const TPorteeUtilisateurActif acteur(TPorteeUtilisateurActif::SuperUtilisateur(brouillon.Base().Base->GetTableUtilisateur()));
  TesterServicesBaseUtilisateurs(brouillon.Base(), AExecuter);
  // True once the suite has run, whatever its outcomes; failures are shown or reported by the
  // executor.
  return true;
}
