/*
 * Counts the rights of a set, ties each check box of the user-profile screen to its right number,
 * and converts between the 32-byte stored form, the set and the check-box record. A group is read
 * for the screen by LireDroitsGroupe, which unpacks its bytes with TableauEnDroits, masks them by
 * authorisation and turns them into check boxes with DroitsEnCoches. DroitsEnCoches first upgrades
 * any set that lacks right 54. AdapterDroitsGroupeSelonVersion rewrites a group's stored bytes
 * according to the version that wrote them, and is reached through
 * TInterventionsBaseUtilisateursOb::AdapterDroitsGroupe. ChampsCochesDroits is the one order that
 * Champ, CochesEnDroits and DroitsEnCoches share.
 */
#include "droits_utilisateurs.h"

#include "tables_utilisateurs.h"

#include <bit>

// ---- the rights set

int TypeEnsembleDroits::Nombre() const {
  int n = 0;
  // Sums the set bits of the four 64-bit words; for {1, 2, 64}, word 0 gives 2 and word 1 gives 1,
  // so the count is 3.
  for (uint64_t mot : FMots) n += std::popcount(mot);
  return n;
}

// ---- the check boxes

#define ORB_CHAMP(NOM, DROIT) TypeChampCocheDroit{&TypeCochesDroits::NOM, DROIT, #NOM}

// Entries follow the declared order of the TypeCochesDroits fields, because Champ(i) indexes this
// table, while the right numbers are not sorted (102 comes before 101). #NOM keeps each field's
// name as text.
const std::array<TypeChampCocheDroit, TypeCochesDroits::NombreChamps> ChampsCochesDroits{{
    ORB_CHAMP(ActivationUsageExclusif, 1),
    ORB_CHAMP(CreationSuppressionCours, 2),
    ORB_CHAMP(ReservationDeSalles, 3),
    ORB_CHAMP(RechercheDeSalles, 4),
    ORB_CHAMP(AccesSallesDesCoursProteges, 5),
    ORB_CHAMP(ConsultationProfs, 100),
    ORB_CHAMP(ConsultationOccProfs, 102),
    ORB_CHAMP(ConsultationCours, 101),
    ORB_CHAMP(ServicesMatieres, 50),
    ORB_CHAMP(ServicesEnseignants, 51),
    ORB_CHAMP(ServicesDiplomes, 52),
    ORB_CHAMP(ServicesSalles, 53),
    ORB_CHAMP(CreerMatiere, 6),
    ORB_CHAMP(SupprimerMatiere, 7),
    ORB_CHAMP(ModifierMatiere, 8),
    ORB_CHAMP(CreerProf, 9),
    ORB_CHAMP(SupprimerProf, 10),
    ORB_CHAMP(ModifierProf, 11),
    ORB_CHAMP(CreerDiplome, 12),
    ORB_CHAMP(SupprimerDiplome, 13),
    ORB_CHAMP(ModifierDiplome, 14),
    ORB_CHAMP(CreerTD, 15),
    ORB_CHAMP(SupprimerTD, 16),
    ORB_CHAMP(ModifierTD, 17),
    ORB_CHAMP(CreerEleve, 18),
    ORB_CHAMP(SupprimerEleve, 19),
    ORB_CHAMP(ModifierEleve, 20),
    ORB_CHAMP(CreerSalle, 21),
    ORB_CHAMP(SupprimerSalle, 22),
    ORB_CHAMP(ModifierSalle, 23),
    ORB_CHAMP(CreerCours, 24),
    ORB_CHAMP(SupprimerCours, 25),
    ORB_CHAMP(ModifierCours, 26),
    ORB_CHAMP(PlacementAutomatique, 27),
    ORB_CHAMP(RepartirSalles, 33),
    ORB_CHAMP(ActivationServiceWeb, 28),
    ORB_CHAMP(VisualisationReservationSalle, 103),
    ORB_CHAMP(ActivationEnvoiMails, 55),
    ORB_CHAMP(CreerCursus, 30),
    ORB_CHAMP(SupprimerCursus, 31),
    ORB_CHAMP(ModifierCursus, 32),
    ORB_CHAMP(ActivationImpressions, 56),
    ORB_CHAMP(ActivationGenerationPDF, 57),
    ORB_CHAMP(ActivationExportKrvEnICal, 58),
    ORB_CHAMP(ActivationLettresEtSMSTypes, 59),
    ORB_CHAMP(ActivationEmissionSMS, 34),
    ORB_CHAMP(ActiverGenerationPagesHTML, 35),
    ORB_CHAMP(CreerCalendriers, 67),
    ORB_CHAMP(ModifierCalendriers, 60),
    ORB_CHAMP(SupprimerCalendriers, 68),
    ORB_CHAMP(AutoriserAccesAbsences, 61),
    ORB_CHAMP(AutoriserAccesPlanning, 62),
    ORB_CHAMP(AutoriserAccesEtatsRecap, 63),
    ORB_CHAMP(AutoriserAccesCourriersSMS, 64),
    ORB_CHAMP(AutoriserAccesStage, 65),
    ORB_CHAMP(DroitsVersion2, 54),
    ORB_CHAMP(CreationDemandeReservation, 36),
    ORB_CHAMP(CreationDemandeReservationSiSalleOccupe, 37),
    ORB_CHAMP(CreerParent, 38),
    ORB_CHAMP(SupprimerParent, 39),
    ORB_CHAMP(ModifierParent, 40),
    ORB_CHAMP(ConsulterCoutHoraire, 66),
    ORB_CHAMP(ModifierCoutHoraire, 41),
}};

#undef ORB_CHAMP

// at() throws std::out_of_range outside 0 to 62; the pointer to member then picks that field of
// this record, returned by reference so the screen can set it.
bool& TypeCochesDroits::Champ(int AIndex) { return this->*ChampsCochesDroits.at(std::size_t(AIndex)).Champ; }

bool TypeCochesDroits::Champ(int AIndex) const { return this->*ChampsCochesDroits.at(std::size_t(AIndex)).Champ; }

// ---- conversions

void DroitsEnTableau(const TypeEnsembleDroits& ADroits, QByteArray& ATableau) {
  // Byte i holds bits 8i to 8i+7 of the set, so right 9 is bit 1 of byte 1; the array is always 32
  // bytes long.
  const std::array<uint8_t, TypeEnsembleDroits::TailleOctets> octets = ADroits.Octets();
  ATableau = QByteArray(reinterpret_cast<const char*>(octets.data()), qsizetype(octets.size()));
}

QByteArray DroitsEnTableau(const TypeEnsembleDroits& ADroits) {
  QByteArray r;
  DroitsEnTableau(ADroits, r);
  return r;
}

void TableauEnDroits(const QByteArray& ATableau, TypeEnsembleDroits& ADroits) {
  // Zero-filled first, so a 4-byte array yields only rights 0 to 31 and any bytes past 32 are
  // never read.
  std::array<uint8_t, TypeEnsembleDroits::TailleOctets> octets{};
  const qsizetype n = std::min<qsizetype>(ATableau.size(), TypeEnsembleDroits::TailleOctets);
  for (qsizetype i = 0; i < n; ++i) octets[std::size_t(i)] = uint8_t(ATableau[i]);
  ADroits = TypeEnsembleDroits::DepuisOctets(octets);
}

TypeEnsembleDroits TableauEnDroits(const QByteArray& ATableau) {
  TypeEnsembleDroits r;
  TableauEnDroits(ATableau, r);
  return r;
}

void CochesEnDroits(const TypeCochesDroits& ACoches, TypeEnsembleDroits& ADroits) {
  // The output is cleared first, so it holds only rights that have a field. Right 54 is set only
  // when DroitsVersion2 is checked; without it, DroitsEnCoches will later treat the result as the
  // older numbering.
  ADroits.Vider();
  for (const TypeChampCocheDroit& champ : ChampsCochesDroits)
    if (ACoches.*champ.Champ) ADroits.Ajouter(champ.Droit);
}

void DroitsEnCoches(const TypeEnsembleDroits& ADroits, TypeCochesDroits& ACoches) {
  ACoches = TypeCochesDroits{};
  // The upgrade works on a copy, so the caller's set is not changed.
  TypeEnsembleDroits droits = ADroits;
  if (!droits.Contient(DroitVersion2)) {
    // A set of the older numbering: the rights it did not have yet were all granted then.
    droits += TypeEnsembleDroits{{6, 23}, 26, 30, 31, 32, 54, 103};
    // Example: the older set {1, 50} gains 6 to 23, 26, 30 to 32, 54 and 103, then 27 and 33
    // through right 1. It does not gain 24 or 25, which need right 2.
    if (droits.Contient(1)) droits += TypeEnsembleDroits{27, 33};
    if (droits.Contient(2)) droits += TypeEnsembleDroits{24, 25};
  }
  // After the upgrade, right 54 is present, so the DroitsVersion2 box always ends up checked.
  for (const TypeChampCocheDroit& champ : ChampsCochesDroits) ACoches.*champ.Champ = droits.Contient(champ.Droit);
}

void DroitsParDefaut(TypeGenreAutorisation AAutorisation, TypeEnsembleDroits& ADroits) {
  switch (AAutorisation) {
    case GA_Admin:
      ADroits = DroitsParDefautAdmin;
      break;
    case GA_Modif:
      ADroits = DroitsParDefautModif;
      break;
    // Every authorisation other than GA_Admin and GA_Modif gets the consultation set.
    default:
      ADroits = DroitsParDefautConsult;
      break;
  }
}

TypeEnsembleDroits DroitsParDefaut(TypeGenreAutorisation AAutorisation) {
  TypeEnsembleDroits r;
  DroitsParDefaut(AAutorisation, r);
  return r;
}

bool LireDroitsGroupe(TXiGroupeUtilisateurs* ATable, uint32_t ANumeroGroupe, TypeCochesDroits& ACoches) {
  TypeEnsembleDroits droits;
  if (!ATable) {
    // Rights 1 to 255 masked by MasqueDroitsAdminModif give the same rights as
    // DroitsParDefautAdmin; right 54 is among them, so no upgrade follows.
    droits = TousLesDroits * MasqueDroitsAdminModif;
  } else {
    TypeGroupeUtilisateurs groupe;
    // Group number 0 counts as no group, and the table is not read for it.
    if (ANumeroGroupe == 0 || !ATable->EssayerLire(ANumeroGroupe, groupe)) {
      // No group, no rights: the upgrade of an empty set must not check boxes for it.
      ACoches = TypeCochesDroits{};
      return false;
    }
    droits = TableauEnDroits(groupe.Droits);
    const bool adminOuModif = groupe.Autorisations == GA_Admin || groupe.Autorisations == GA_Modif;
    // The mask is applied before DroitsEnCoches. For a stored set without 54, the upgrade can
    // still check rights 6 to 33, which lie outside MasqueDroitsAutres.
    droits *= adminOuModif ? MasqueDroitsAdminModif : MasqueDroitsAutres;
  }
  DroitsEnCoches(droits, ACoches);
  return true;
}

bool LireDroitsGroupe(uint32_t ANumeroGroupe, TypeCochesDroits& ACoches) {
  // If this returns a null table, the all-rights path above is taken.
  return LireDroitsGroupe(GetTableGroupeUtilisateurs(), ANumeroGroupe, ACoches);
}

// ---- the interventions

TInterventionsBaseUtilisateurs::TInterventionsBaseUtilisateurs(TBaseXiUtilisateurs* ABaseXi)
    : TObjetInterfacable(true), FBaseXi(ABaseXi) {}

// The base interventions leave the group, profile and base untouched.
void TInterventionsBaseUtilisateurs::AdapterGroupeAdministration(ISourceVersion*, TypeGroupeUtilisateurs&) {}

void TInterventionsBaseUtilisateurs::AdapterDroitsGroupe(ISourceVersion*, TypeGroupeUtilisateurs&) {}

void TInterventionsBaseUtilisateurs::AdapterProfilServeur(const TypeVersion&, TypeProfilServeur&) {}

void TInterventionsBaseUtilisateurs::AdapterBase(const TypeVersion&) {}

void TInterventionsBaseUtilisateursOb::AdapterDroitsGroupe(ISourceVersion* ASource, TypeGroupeUtilisateurs& AGroupe) {
  // Without a source there is no version to go by, so the group is left as stored.
  if (!ASource) return;
  AdapterDroitsGroupeSelonVersion(ASource->GetVersion(), AGroupe);
}

void AdapterDroitsGroupeSelonVersion(const TypeVersion& AVersion, TypeGroupeUtilisateurs& AGroupe) {
  TypeEnsembleDroits r = TableauEnDroits(AGroupe.Droits);
  // The version is cut to four numbers, so Numeros[0] to Numeros[3] can be read below.
  const TypeVersion v = TypeVersion::Create(AVersion, 4);
  const TypeGenreAutorisation a = AGroupe.Autorisations;
  const uint8_t premier = v.Numeros[0];
  // For major version 1, the fourth number picks the change, and every such version then gains
  // right 61. Example: a consultation group {50} read from version 1.x.y.6 gains 55 here and 61
  // after the switch.
  if (premier == 1) {
    switch (v.Numeros[3]) {
      case 1:
        r.Ajouter(5);
        break;
      case 5:
      case 6:
      case 7:
        if (a == GA_Admin) {
          r += TypeEnsembleDroits{34, 35, {55, 59}};
        } else if (a == GA_Modif) {
          // A GA_Modif group gets right 55 only if it already held right 29.
          if (r.Contient(29)) r.Ajouter(55);
          r += TypeEnsembleDroits{35, {56, 59}};
          r.Retirer(34);
        } else {
          r.Ajouter(55);
          r -= TypeEnsembleDroits{{56, 59}};
        }
        break;
      case 8:
        if (a == GA_Admin || a == GA_Modif)
          r.Ajouter(60);
        else
          r.Retirer(60);
        break;
      default:
        break;
    }
    r.Ajouter(61);
  } else if (v == TypeVersion{3, 0, 0, 0} && a == GA_Modif) {
    if (r.Contient(62)) {
      r.Ajouter(36);
      r.Retirer(62);
    }
    if (r.Contient(63)) {
      r.Ajouter(37);
      r.Retirer(63);
    }
    r.Inverser(37);
  }
  // Rights 62 to 65 are granted outright; parent rights 38, 39 and 40 follow the student rights
  // 18, 19 and 20, and calendar rights 67 and 68 follow 60.
  if (v < TypeVersion{3, 0, 2, 0}) {
    r += TypeEnsembleDroits{{62, 65}};
    if (r.Contient(20)) r.Ajouter(40);
    if (r.Contient(18)) r.Ajouter(38);
    if (r.Contient(19)) r.Ajouter(39);
    if (r.Contient(60)) r += TypeEnsembleDroits{67, 68};
  }
  // The result is written back as 32 bytes, whatever length Droits had.
  DroitsEnTableau(r, AGroupe.Droits);
}
