#pragma once
// The functional rights of the user groups. A group carries, besides its authorisation level, a set
// of rights numbered 0 to 255 (right 0 is never used), stored in its Droits field as 32 bytes,
// right n being bit (n mod 8) of byte (n div 8), least significant bit first. The data servers and
// clients grant what each number means; the controller stores the numbers, shows them as the check
// boxes of the user-profile screen (TypeCochesDroits), gives new groups their defaults and upgrades
// the rights that older versions wrote when a group is read (the interventions of the user base).
//
// The interventions (IInterventionsBaseUtilisateurs) are called by the network tables while they
// read stored or transmitted articles; TInterventionsBaseUtilisateurs does nothing, the
// controller's TInterventionsBaseUtilisateursOb upgrades the rights of non-administration groups.

#include "enregistrements_utilisateurs.h"
#include "interface.h"
#include "objet_interfacable.h"
#include "version.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <initializer_list>

class TBaseXiUtilisateurs;
class TXiGroupeUtilisateurs;

// ---- the rights set

// A right number, 0 to 255.
using TypeDroit = uint8_t;

// An inclusive range of rights, for building the constant sets.
struct TypeIntervalleDroits {
  TypeDroit De;
  TypeDroit A;
  constexpr TypeIntervalleDroits(TypeDroit ADroit) : De(ADroit), A(ADroit) {}
  constexpr TypeIntervalleDroits(TypeDroit ADe, TypeDroit AA) : De(ADe), A(AA) {}
};

class TypeEnsembleDroits {
 public:
  static constexpr int NombreDroits = 256;
  static constexpr int TailleOctets = 32;

  constexpr TypeEnsembleDroits() = default;
  constexpr TypeEnsembleDroits(std::initializer_list<TypeIntervalleDroits> AIntervalles) {
    for (const TypeIntervalleDroits& i : AIntervalles) AjouterIntervalle(i.De, i.A);
  }

  constexpr bool Contient(TypeDroit ADroit) const { return (FMots[ADroit >> 6] >> (ADroit & 63)) & 1u; }
  constexpr void Ajouter(TypeDroit ADroit) { FMots[ADroit >> 6] |= uint64_t(1) << (ADroit & 63); }
  constexpr void Retirer(TypeDroit ADroit) { FMots[ADroit >> 6] &= ~(uint64_t(1) << (ADroit & 63)); }
  constexpr void Inverser(TypeDroit ADroit) { FMots[ADroit >> 6] ^= uint64_t(1) << (ADroit & 63); }
  // Every right from ADe to AA inclusive (nothing when ADe > AA).
  constexpr void AjouterIntervalle(TypeDroit ADe, TypeDroit AA) {
    for (int d = ADe; d <= AA; ++d) Ajouter(TypeDroit(d));
  }
  constexpr void Vider() { FMots = {}; }
  constexpr bool EstVide() const { return (FMots[0] | FMots[1] | FMots[2] | FMots[3]) == 0; }
  int Nombre() const;

  // Union, difference and intersection, as sets do.
  constexpr TypeEnsembleDroits& operator+=(const TypeEnsembleDroits& A) {
    for (int i = 0; i < 4; ++i) FMots[i] |= A.FMots[i];
    return *this;
  }
  constexpr TypeEnsembleDroits& operator-=(const TypeEnsembleDroits& A) {
    for (int i = 0; i < 4; ++i) FMots[i] &= ~A.FMots[i];
    return *this;
  }
  constexpr TypeEnsembleDroits& operator*=(const TypeEnsembleDroits& A) {
    for (int i = 0; i < 4; ++i) FMots[i] &= A.FMots[i];
    return *this;
  }
  friend constexpr TypeEnsembleDroits operator+(TypeEnsembleDroits A, const TypeEnsembleDroits& B) { return A += B; }
  friend constexpr TypeEnsembleDroits operator-(TypeEnsembleDroits A, const TypeEnsembleDroits& B) { return A -= B; }
  friend constexpr TypeEnsembleDroits operator*(TypeEnsembleDroits A, const TypeEnsembleDroits& B) { return A *= B; }
  constexpr bool operator==(const TypeEnsembleDroits&) const = default;

  // The 32 bytes of the stored form, and back.
  constexpr std::array<uint8_t, TailleOctets> Octets() const {
    std::array<uint8_t, TailleOctets> r{};
    for (int i = 0; i < TailleOctets; ++i) r[std::size_t(i)] = uint8_t(FMots[i >> 3] >> ((i & 7) * 8));
    return r;
  }
  static constexpr TypeEnsembleDroits DepuisOctets(const std::array<uint8_t, TailleOctets>& AOctets) {
    TypeEnsembleDroits r;
    for (int i = 0; i < TailleOctets; ++i) r.FMots[i >> 3] |= uint64_t(AOctets[std::size_t(i)]) << ((i & 7) * 8);
    return r;
  }

 private:
  std::array<uint64_t, 4> FMots{};
};

// The constant sets.
inline constexpr TypeEnsembleDroits DroitsParDefautAdmin{{1, 41}, {50, 68}};
inline constexpr TypeEnsembleDroits DroitsParDefautModif{{1, 33}, {38, 40}, {50, 65}, 67, 68};
inline constexpr TypeEnsembleDroits DroitsParDefautConsult{{50, 55}, {62, 65}, 67, 68, {100, 103}};
inline constexpr TypeEnsembleDroits MasqueDroitsAdminModif{{1, 41}, {50, 68}};
inline constexpr TypeEnsembleDroits MasqueDroitsAutres{{50, 68}, {100, 103}};
inline constexpr TypeEnsembleDroits TousLesDroits{{1, 255}};
// The right that marks a set written in the current numbering.
inline constexpr TypeDroit DroitVersion2 = 54;

// ---- the check boxes of the user-profile screen

// One field per right that the screen shows (DroitsVersion2 has no check box: it marks the
// numbering). Rights 0, 29, 42 to 49, 69 to 99 and 104 to 255 have no field.
struct TypeCochesDroits {
  bool ActivationUsageExclusif = false;
  bool CreationSuppressionCours = false;
  bool ReservationDeSalles = false;
  bool RechercheDeSalles = false;
  bool AccesSallesDesCoursProteges = false;
  bool ConsultationProfs = false;
  bool ConsultationOccProfs = false;
  bool ConsultationCours = false;
  bool ServicesMatieres = false;
  bool ServicesEnseignants = false;
  bool ServicesDiplomes = false;
  bool ServicesSalles = false;
  bool CreerMatiere = false;
  bool SupprimerMatiere = false;
  bool ModifierMatiere = false;
  bool CreerProf = false;
  bool SupprimerProf = false;
  bool ModifierProf = false;
  bool CreerDiplome = false;
  bool SupprimerDiplome = false;
  bool ModifierDiplome = false;
  bool CreerTD = false;
  bool SupprimerTD = false;
  bool ModifierTD = false;
  bool CreerEleve = false;
  bool SupprimerEleve = false;
  bool ModifierEleve = false;
  bool CreerSalle = false;
  bool SupprimerSalle = false;
  bool ModifierSalle = false;
  bool CreerCours = false;
  bool SupprimerCours = false;
  bool ModifierCours = false;
  bool PlacementAutomatique = false;
  bool RepartirSalles = false;
  bool ActivationServiceWeb = false;
  bool VisualisationReservationSalle = false;
  bool ActivationEnvoiMails = false;
  bool CreerCursus = false;
  bool SupprimerCursus = false;
  bool ModifierCursus = false;
  bool ActivationImpressions = false;
  bool ActivationGenerationPDF = false;
  bool ActivationExportKrvEnICal = false;
  bool ActivationLettresEtSMSTypes = false;
  bool ActivationEmissionSMS = false;
  bool ActiverGenerationPagesHTML = false;
  bool CreerCalendriers = false;
  bool ModifierCalendriers = false;
  bool SupprimerCalendriers = false;
  bool AutoriserAccesAbsences = false;
  bool AutoriserAccesPlanning = false;
  bool AutoriserAccesEtatsRecap = false;
  bool AutoriserAccesCourriersSMS = false;
  bool AutoriserAccesStage = false;
  bool DroitsVersion2 = false;
  bool CreationDemandeReservation = false;
  bool CreationDemandeReservationSiSalleOccupe = false;
  bool CreerParent = false;
  bool SupprimerParent = false;
  bool ModifierParent = false;
  bool ConsulterCoutHoraire = false;
  bool ModifierCoutHoraire = false;

  static constexpr int NombreChamps = 63;
  // Field i (0 to 62) in declared order.
  bool& Champ(int AIndex);
  bool Champ(int AIndex) const;
  bool operator==(const TypeCochesDroits&) const = default;
};

// A field of the record and its right.
struct TypeChampCocheDroit {
  bool TypeCochesDroits::*Champ;
  TypeDroit Droit;
  const char* Nom;
};
// The 63 fields in declared order.
extern const std::array<TypeChampCocheDroit, TypeCochesDroits::NombreChamps> ChampsCochesDroits;

// ---- conversions

// The 32 bytes of the set (a byte array of length 32).
void DroitsEnTableau(const TypeEnsembleDroits& ADroits, QByteArray& ATableau);
QByteArray DroitsEnTableau(const TypeEnsembleDroits& ADroits);
// The set from the first 32 bytes of the array; missing bytes read as 0, bytes past 32 are ignored.
void TableauEnDroits(const QByteArray& ATableau, TypeEnsembleDroits& ADroits);
TypeEnsembleDroits TableauEnDroits(const QByteArray& ATableau);
// From the empty set, each checked field adds its right.
void CochesEnDroits(const TypeCochesDroits& ACoches, TypeEnsembleDroits& ADroits);
// Each field takes the presence of its right; a set without right 54 is first upgraded from the
// older numbering (rights 6 to 23, 26, 30 to 32, 54 and 103 added; 27 and 33 with right 1; 24 and
// 25 with right 2).
void DroitsEnCoches(const TypeEnsembleDroits& ADroits, TypeCochesDroits& ACoches);
// The default rights of a new group of that authorisation (GA_ModifRestreinte as GA_Consult).
void DroitsParDefaut(TypeGenreAutorisation AAutorisation, TypeEnsembleDroits& ADroits);
TypeEnsembleDroits DroitsParDefaut(TypeGenreAutorisation AAutorisation);

// The rights of a group as the screen shows them: the group's rights masked by its authorisation
// (1-41 and 50-68 for GA_Admin and GA_Modif, else 50-68 and 100-103), then as check boxes. Without
// a groups table, every right 1 to 255 under the first mask. A group that does not read gives a
// record with every field unchecked, and the answer false. The first form takes the groups table
// of the registered user-base manager.
bool LireDroitsGroupe(uint32_t ANumeroGroupe, TypeCochesDroits& ACoches);
bool LireDroitsGroupe(TXiGroupeUtilisateurs* ATable, uint32_t ANumeroGroupe, TypeCochesDroits& ACoches);

// ---- the interventions of the user base

// What answers the version (numbers and product name) of the program that wrote the data being read.
class ISourceVersion {
 public:
  virtual TypeVersion GetVersion() = 0;

 protected:
  ~ISourceVersion() = default;
};

// Adjustments of articles read from older data. No identifier: it is never asked of an object, only
// handed over.
class IInterventionsBaseUtilisateurs : public IInterface {
 public:
  // Called for a GA_Admin group.
  virtual void AdapterGroupeAdministration(ISourceVersion* ASource, TypeGroupeUtilisateurs& AGroupe) = 0;
  // Called for any other group when the data's version is lower than the current one.
  virtual void AdapterDroitsGroupe(ISourceVersion* ASource, TypeGroupeUtilisateurs& AGroupe) = 0;
  // Called for a server profile read from data older than version 2.
  virtual void AdapterProfilServeur(const TypeVersion& AVersion, TypeProfilServeur& AProfil) = 0;
  // Called once the base has been read, with the version of its file.
  virtual void AdapterBase(const TypeVersion& AVersion) = 0;

 protected:
  ~IInterventionsBaseUtilisateurs() = default;
};

// Every operation does nothing. Freed when its last reference goes.
class TInterventionsBaseUtilisateurs : public TObjetInterfacable, public IInterventionsBaseUtilisateurs {
 public:
  explicit TInterventionsBaseUtilisateurs(TBaseXiUtilisateurs* ABaseXi);

  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override { return TObjetInterfacable::QueryInterface(AIID, AObjet); }
  int32_t _AddRef() override { return TObjetInterfacable::_AddRef(); }
  int32_t _Release() override { return TObjetInterfacable::_Release(); }

  void AdapterGroupeAdministration(ISourceVersion* ASource, TypeGroupeUtilisateurs& AGroupe) override;
  void AdapterDroitsGroupe(ISourceVersion* ASource, TypeGroupeUtilisateurs& AGroupe) override;
  void AdapterProfilServeur(const TypeVersion& AVersion, TypeProfilServeur& AProfil) override;
  void AdapterBase(const TypeVersion& AVersion) override;

  TBaseXiUtilisateurs* GetBaseXi() const { return FBaseXi; }

 protected:
  ~TInterventionsBaseUtilisateurs() override = default;

 private:
  TBaseXiUtilisateurs* FBaseXi;  // not owned
};

// The controller's interventions: the rights of a non-administration group written by an older
// version are upgraded (AdapterDroitsGroupeSelonVersion). Without a source, the group is left as it is.
class TInterventionsBaseUtilisateursOb : public TInterventionsBaseUtilisateurs {
 public:
  using TInterventionsBaseUtilisateurs::TInterventionsBaseUtilisateurs;
  void AdapterDroitsGroupe(ISourceVersion* ASource, TypeGroupeUtilisateurs& AGroupe) override;

 protected:
  ~TInterventionsBaseUtilisateursOb() override = default;
};

// The upgrade of a group's rights written by the version AVersion (cut to four numbers, a missing
// number counting 0); Droits is always written back as 32 bytes.
void AdapterDroitsGroupeSelonVersion(const TypeVersion& AVersion, TypeGroupeUtilisateurs& AGroupe);
