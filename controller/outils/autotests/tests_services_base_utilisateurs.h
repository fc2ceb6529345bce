#pragma once
// The developer self-tests of the user-base services: server profiles, user groups, users and
// assignments are driven through the services of a base, as the administration screens drive
// them, and each effect is checked in the base's tables.
//
// The suite changes the base it is given and leaves some articles in it ("PrTest", "GrTest", and
// whatever a failed clean-up could not delete). It therefore never runs on the controller's own
// base: the menu command builds a scratch base in a temporary folder (never published to the
// peers, so nothing of it is broadcast), runs the suite there under the supervisor check, and
// throws the whole base away afterwards, its users without password included.
// Main thread only.

#include "executeur_tests.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

class TBaseXiUtilisateurs;
class TListeProxiesServicesInvocables;
class IServiceProfilServeur;
class IServiceGroupeUtilisateurs;
class IServiceUtilisateur;
class IServiceAffectationUtilisateur;
template <class T>
class TRef;

// The base the suite works on, for the duration of a run.
struct TypeBaseTestsServicesUTI {
  TBaseXiUtilisateurs* Base = nullptr;
  TListeProxiesServicesInvocables* Proxies = nullptr;
  // The single profile when the profiles table works with one profile (0: it does not; the
  // controller's never does).
  uint32_t NumeroMonoProfil = 0;
  // The connection ident under which the planning-state changes are made (nil: the controller's
  // own calls).
  std::function<int32_t()> IdentConnexion;
  // The generator of the test data (nil: the process's).
  std::mt19937* Generateur = nullptr;
};

// The base of the run in progress (nil outside a run).
const TypeBaseTestsServicesUTI* BaseTestsServicesUTI();

// Sets the base of a run for its lifetime.
class TPorteeBaseTestsServicesUTI {
 public:
  explicit TPorteeBaseTestsServicesUTI(const TypeBaseTestsServicesUTI& ABase);
  ~TPorteeBaseTestsServicesUTI();
  TPorteeBaseTestsServicesUTI(const TPorteeBaseTestsServicesUTI&) = delete;
  TPorteeBaseTestsServicesUTI& operator=(const TPorteeBaseTestsServicesUTI&) = delete;

 private:
  TypeBaseTestsServicesUTI FBase;
  const TypeBaseTestsServicesUTI* FPrecedente;
};

class TTestServicesBaseUtilisateurs {
 public:
  using TypeMethode = void (TTestServicesBaseUtilisateurs::*)();
  // The published tests, in the order the suite lists and runs them.
  static const std::vector<std::pair<QString, TypeMethode>>& Methodes();

  TTestServicesBaseUtilisateurs();
  ~TTestServicesBaseUtilisateurs();

  void SetUp();
  // Deletes the registered articles: assignments, profiles, users, groups. A failure raises
  // "Problème nettoyage au TearDown".
  void TearDown();

  void TestCreerProfilServeur();
  void TestModificationNomProfilServeur();
  void TestModificationPortTcpProfilServeur();
  void TestSupprimerAssociationPosteHote();
  void TestModifierBaseAssociee();
  void TestModificationEtatChargeProfilServeur();
  void TestModificationEtatEnServiceProfilServeur();
  void TestSupprimerProfilServeur();
  void TestCreerGroupeUtilisateurs();
  void TestModifierNomGroupeUtilisateurs();
  void TestModifierDroitsGroupeUtilisateurs();
  void TestModifierAutorisationsGroupeUtilisateurs();
  void TestModifierOptionsDeconnexionAutomatiqueGroupeUtilisateurs();
  void TestSupprimerGroupeUtilisateurs();
  void TestCreerUtilisateur();
  void TestModifierNomUtilisateur();
  void TestModifierLoginUtilisateur();
  void TestModifierMotDePasseUtilisateur();
  void TestModifierAdminPotentielUtilisateur();
  void TestModifierMDPModifiableUtilisateur();
  void TestModifierEmailUtilisateur();
  void TestModifierIdentifiantLDAPUtilisateur();
  void TestSupprimerUtilisateur();
  void TestCreerAffectationUtilisateur();
  void TestModifierGroupeAffectationUtilisateur();
  void TestSupprimerAffectationUtilisateur();

  // The creation routines: the new article's number, registered for clean-up when asked.
  uint32_t CreerProfilServeurDeTest(bool ANettoyer);
  uint32_t CreerGroupeDeTest(bool ANettoyer);
  uint32_t CreerUtilisateurDeTest(bool ANettoyer);
  // Each of the three that is 0 is first created (and registered).
  uint32_t CreerAffectationDeTest(uint32_t AProfil, uint32_t AGroupe, uint32_t AUtilisateur, bool ANettoyer);

 private:
  const TypeBaseTestsServicesUTI& Base() const;
  bool MonoProfil() const;
  // The tests of the loaded state, the in-service state, the host association and the associated base.
  bool EtatsProfilTestables() const;
  int32_t IdentConnexion() const;
  QString Mot(int ALongueurMax, int ALongueurMin) const;
  // A random word that APris does not hold taken: drawn again (a bounded number of times) while it
  // is, so that a new article never meets another one on a unique key by the luck of the draw.
  QString MotLibre(int ALongueurMax, int ALongueurMin, const std::function<bool(const QString&)>& APris) const;
  int Aleatoire(int ABorne) const;
  TRef<IServiceProfilServeur> Profils() const;
  TRef<IServiceGroupeUtilisateurs> Groupes() const;
  TRef<IServiceUtilisateur> Utilisateurs() const;
  TRef<IServiceAffectationUtilisateur> Affectations() const;
  // Loads the profile on "NomPoste" (checked), as its host.
  void ChargerProfil(uint32_t AProfil);

  std::vector<uint32_t> FListeProfilServeurASupprimer;
  std::vector<uint32_t> FListeUtilisateurASupprimer;
  std::vector<uint32_t> FListeGroupeUtilisateursASupprimer;
  std::vector<uint32_t> FListeAffectationUtilisateurASupprimer;
  // The listening ports drawn for the test profiles of this test: a port is drawn once only, so
  // two test profiles never collide (nor with the port the tests set by hand); a port a profile of
  // the base already holds is never drawn either.
  std::vector<int> FPortsTires;
};

// The suite of the published tests, each run between SetUp and TearDown.
std::vector<TypeTestVelmora> SuiteTestsServicesBaseUtilisateurs();

// Runs the suite on ABase through AExecuter (nil: the runner window, ExecuterSuiteTests); the base
// of the run is set for its duration and cleared on every path.
using TypeExecutionSuiteVelmora = std::function<void(std::vector<TypeTestVelmora>& ASuite)>;
void TesterServicesBaseUtilisateurs(const TypeBaseTestsServicesUTI& ABase, const TypeExecutionSuiteVelmora& AExecuter = {});

// A scratch user base in a temporary folder, built as the controller builds its own (with its
// initial articles), with the profiles table of kind AGenreTable; never published to the peers.
// Everything goes with it.
class TBaseBrouillonServicesUTI {
 public:
  explicit TBaseBrouillonServicesUTI(uint8_t AGenreTable = 1);
  ~TBaseBrouillonServicesUTI();
  TBaseBrouillonServicesUTI(const TBaseBrouillonServicesUTI&) = delete;
  TBaseBrouillonServicesUTI& operator=(const TBaseBrouillonServicesUTI&) = delete;

  // False (and the reason) when the base could not be made.
  bool Ouverte() const { return FBase.Base != nullptr; }
  const QString& Erreur() const { return FErreur; }
  // The base with its service proxies (identity and generator left to the caller).
  const TypeBaseTestsServicesUTI& Base() const { return FBase; }

 private:
  struct Donnees;
  QTemporaryDir FDossier;
  std::unique_ptr<Donnees> FDonnees;
  TypeBaseTestsServicesUTI FBase;
  QString FErreur;
};

// The internal menu's command: behind the supervisor check (refused: nothing runs, false), the
// suite on a fresh scratch base, under that base's super user, through AExecuter (nil: the runner
// window). False as well when the scratch base could not be made (AErreur says why).
bool ExecuterTestsServicesBaseUtilisateurs(const std::function<bool()>& ASuperviseur,
                                           const TypeExecutionSuiteVelmora& AExecuter = {}, QString* AErreur = nullptr);
