/*
 * Tests the user rights code: a set of rights numbered 0 to 255 stored as 32 bytes, the check-box
 * record whose fields each stand for one right, the conversions between the two (including the
 * upgrade applied to sets that lack right 54), a group's rights as read through the mask of its
 * authorization kind, and the upgrade of a group's stored rights according to the version that
 * wrote the base. The helpers in the anonymous namespace turn sets and checked fields into plain
 * numbers, so every expectation is written as a list, set or range of right numbers.
 */
#include "droits_utilisateurs.h"

#include "tables_utilisateurs.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

TypeEnsembleDroits Ensemble(const std::vector<int>& ADroits) {
  TypeEnsembleDroits r;
  // Each number is converted to TypeDroit and added; the order of the list does not matter to the
  // resulting set.
  for (int d : ADroits) r.Ajouter(TypeDroit(d));
  return r;
}

std::vector<int> Liste(const TypeEnsembleDroits& ADroits) {
  // Probes every possible right from 0 to 255 with Contient, so the list comes out sorted
  // ascending, with each right once.
  std::vector<int> r;
  for (int d = 0; d < 256; ++d)
    if (ADroits.Contient(TypeDroit(d))) r.push_back(d);
  return r;
}

std::set<int> DroitsCoches(const TypeCochesDroits& ACoches) {
  std::set<int> r;
  // Reads each bool field through the member pointer held in ChampsCochesDroits and keeps the
  // right number of every checked field.
  for (const TypeChampCocheDroit& champ : ChampsCochesDroits)
    if (ACoches.*champ.Champ) r.insert(champ.Droit);
  return r;
}

std::set<int> Intervalles(std::initializer_list<std::pair<int, int>> AIntervalles) {
  std::set<int> r;
  // Bounds are inclusive, so {26, 26} yields just 26, and a pair whose start is past its end
  // yields nothing.
  for (auto [de, a] : AIntervalles)
    for (int d = de; d <= a; ++d) r.insert(d);
  return r;
}

}  // namespace

// ---- stored layout

TEST(EnsembleDroits, OctetsPoidsFaibleDAbord) {
  struct Cas {
    std::vector<int> Droits;
    QByteArray Attendu;  // the 32 bytes, written out by hand
  };
  const QByteArray zeros(32, '\0');
  // Starts from 32 zero bytes and sets only the listed byte indexes, so each expected array names
  // just its non-zero bytes.
  auto avec = [&](std::initializer_list<std::pair<int, uint8_t>> AOctets) {
    QByteArray r = zeros;
    for (auto [i, o] : AOctets) r[i] = char(o);
    return r;
  };
  // Right d lives in byte d / 8, bit d % 8. For {1, 8, 15, 54, 255}: 1 gives 0x02 in byte 0, 8 and
  // 15 give 0x01 | 0x80 = 0x81 in byte 1, 54 gives 0x40 in byte 6 and 255 gives 0x80 in byte 31.
  const Cas cas[] = {
      {{}, zeros},
      {{0}, avec({{0, 0x01}})},
      {{1, 8, 15, 54, 255}, avec({{0, 0x02}, {1, 0x81}, {6, 0x40}, {31, 0x80}})},
      {{7, 9, 100, 103}, avec({{0, 0x80}, {1, 0x02}, {12, 0x90}})},
      // 1-41 and 50-68
      {Liste(DroitsParDefautAdmin),
       avec({{0, 0xFE}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}, {4, 0xFF}, {5, 0x03}, {6, 0xFC}, {7, 0xFF}, {8, 0x1F}})},
      // 50-55, 62-65, 67, 68, 100-103
      {Liste(DroitsParDefautConsult), avec({{6, 0xFC}, {7, 0xC0}, {8, 0x1B}, {12, 0xF0}})},
  };
  for (const Cas& c : cas) {
    const TypeEnsembleDroits e = Ensemble(c.Droits);
    QByteArray octets;
    DroitsEnTableau(e, octets);
    EXPECT_EQ(octets.toHex(), c.Attendu.toHex()) << ::testing::PrintToString(c.Droits);
    // The reverse conversion must rebuild the same set, so each case checks both directions.
    EXPECT_EQ(TableauEnDroits(c.Attendu), e);
  }
  // TousLesDroits holds every right except 0, so its first byte is 0xfe and the other 31 bytes are
  // 0xff.
  EXPECT_EQ(TousLesDroits.Nombre(), 255);
  EXPECT_EQ(DroitsEnTableau(TousLesDroits).toHex(), QByteArray("fe") + QByteArray(31, '\xff').toHex());
}

TEST(EnsembleDroits, TableauCourtOuLong) {
  // Missing bytes read as 0; bytes past the 32nd are ignored.
  EXPECT_TRUE(TableauEnDroits(QByteArray()).EstVide());
  // Byte 0 0x02 gives right 1 and byte 1 0x01 gives right 8; the 30 missing bytes add nothing.
  EXPECT_EQ(Liste(TableauEnDroits(QByteArray::fromHex("0201"))), (std::vector<int>{1, 8}));
  QByteArray long_(40, '\xff');
  // Forty 0xff bytes give all 256 rights including 0, and writing them back yields exactly 32
  // bytes.
  EXPECT_EQ(TableauEnDroits(long_).Nombre(), 256);
  EXPECT_EQ(DroitsEnTableau(TableauEnDroits(long_)).size(), 32);
}

TEST(EnsembleDroits, Operations) {
  // A braced pair is an inclusive range and a lone number a single right, so this set is 10 to 12
  // plus 200.
  TypeEnsembleDroits e{{10, 12}, 200};
  EXPECT_EQ(Liste(e), (std::vector<int>{10, 11, 12, 200}));
  // Inverser toggles a right: 11 is removed and 255, absent until now, is added.
  e.Inverser(11);
  e.Inverser(255);
  EXPECT_EQ(Liste(e), (std::vector<int>{10, 12, 200, 255}));
  // The * operator keeps the rights present in both sets, and the - operator keeps those of the
  // left set that are not in the right one.
  EXPECT_EQ(Liste(e * TypeEnsembleDroits{{0, 100}}), (std::vector<int>{10, 12}));
  EXPECT_EQ(Liste(e - TypeEnsembleDroits{{0, 100}}), (std::vector<int>{200, 255}));
}

// ---- the check boxes

TEST(CochesDroits, CorrespondanceDesChamps) {
  // Field, name and right as the user-profile screen numbers them.
  const std::pair<const char*, int> attendu[TypeCochesDroits::NombreChamps] = {
      {"ActivationUsageExclusif", 1},       {"CreationSuppressionCours", 2},
      {"ReservationDeSalles", 3},           {"RechercheDeSalles", 4},
      {"AccesSallesDesCoursProteges", 5},   {"ConsultationProfs", 100},
      {"ConsultationOccProfs", 102},        {"ConsultationCours", 101},
      {"ServicesMatieres", 50},             {"ServicesEnseignants", 51},
      {"ServicesDiplomes", 52},             {"ServicesSalles", 53},
      {"CreerMatiere", 6},                  {"SupprimerMatiere", 7},
      {"ModifierMatiere", 8},               {"CreerProf", 9},
      {"SupprimerProf", 10},                {"ModifierProf", 11},
      {"CreerDiplome", 12},                 {"SupprimerDiplome", 13},
      {"ModifierDiplome", 14},              {"CreerTD", 15},
      {"SupprimerTD", 16},                  {"ModifierTD", 17},
      {"CreerEleve", 18},                   {"SupprimerEleve", 19},
      {"ModifierEleve", 20},                {"CreerSalle", 21},
      {"SupprimerSalle", 22},               {"ModifierSalle", 23},
      {"CreerCours", 24},                   {"SupprimerCours", 25},
      {"ModifierCours", 26},                {"PlacementAutomatique", 27},
      {"RepartirSalles", 33},               {"ActivationServiceWeb", 28},
      {"VisualisationReservationSalle", 103}, {"ActivationEnvoiMails", 55},
      {"CreerCursus", 30},                  {"SupprimerCursus", 31},
      {"ModifierCursus", 32},               {"ActivationImpressions", 56},
      {"ActivationGenerationPDF", 57},      {"ActivationExportKrvEnICal", 58},
      {"ActivationLettresEtSMSTypes", 59},  {"ActivationEmissionSMS", 34},
      {"ActiverGenerationPagesHTML", 35},   {"CreerCalendriers", 67},
      {"ModifierCalendriers", 60},          {"SupprimerCalendriers", 68},
      {"AutoriserAccesAbsences", 61},       {"AutoriserAccesPlanning", 62},
      {"AutoriserAccesEtatsRecap", 63},     {"AutoriserAccesCourriersSMS", 64},
      {"AutoriserAccesStage", 65},          {"DroitsVersion2", 54},
      {"CreationDemandeReservation", 36},   {"CreationDemandeReservationSiSalleOccupe", 37},
      {"CreerParent", 38},                  {"SupprimerParent", 39},
      {"ModifierParent", 40},               {"ConsulterCoutHoraire", 66},
      {"ModifierCoutHoraire", 41},
  };
  std::set<int> vus;
  for (int i = 0; i < TypeCochesDroits::NombreChamps; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(ChampsCochesDroits[std::size_t(i)].Nom, attendu[i].first);
    EXPECT_EQ(ChampsCochesDroits[std::size_t(i)].Droit, attendu[i].second);
    // The table follows the declared order of the record, field by field.
    TypeCochesDroits coches;
    coches.Champ(i) = true;
    // Field i must sit at byte offset i, which together with the sizeof check below means one byte
    // per field, in declared order, with no padding.
    EXPECT_EQ(reinterpret_cast<const char*>(&coches.Champ(i)) - reinterpret_cast<const char*>(&coches), i);
    TypeEnsembleDroits droits;
    CochesEnDroits(coches, droits);
    // Checking a single field must produce exactly its one right, so no field sets a second right.
    EXPECT_EQ(Liste(droits), std::vector<int>{attendu[i].second});
    vus.insert(attendu[i].second);
  }
  EXPECT_EQ(sizeof(TypeCochesDroits), std::size_t(TypeCochesDroits::NombreChamps));
  // Every right has one field except 0, 29, 42-49, 69-99 and 104-255.
  EXPECT_EQ(vus, Intervalles({{1, 28}, {30, 41}, {50, 68}, {100, 103}}));
}

TEST(CochesDroits, EnsembleVideMisANiveau) {
  TypeCochesDroits coches;
  // Set false beforehand to show that the conversion overwrites every field rather than merging
  // with what was there.
  coches.CreerMatiere = false;
  // An empty set lacks right 54, so it is read as the older numbering and upgraded to a fixed base
  // of checked fields, which includes DroitsVersion2, the field of right 54.
  DroitsEnCoches(TypeEnsembleDroits(), coches);
  EXPECT_EQ(DroitsCoches(coches), Intervalles({{6, 23}, {26, 26}, {30, 32}, {54, 54}, {103, 103}}));
  EXPECT_TRUE(coches.DroitsVersion2);
}

TEST(CochesDroits, MiseANiveauSelonDroits1Et2) {
  struct Cas {
    std::vector<int> Droits;
    std::set<int> Attendu;
  };
  const std::set<int> base = Intervalles({{6, 23}, {26, 26}, {30, 32}, {54, 54}, {103, 103}});
  auto plus = [&](std::initializer_list<int> AAutres) {
    std::set<int> r = base;
    r.insert(AAutres);
    return r;
  };
  // Under the older numbering, right 1 also checks 27 and 33, right 2 also checks 24 and 25, and
  // other rights such as 50 pass through; once 54 is present, rights with no field (29, 42, 150)
  // are simply dropped.
  const Cas cas[] = {
      {{1}, plus({1, 27, 33})},
      {{2}, plus({2, 24, 25})},
      {{1, 2, 50}, plus({1, 2, 24, 25, 27, 33, 50})},
      // Already in the current numbering: taken as it is.
      {{54, 1}, {1, 54}},
      {{54, 29, 42, 150}, {54}},
  };
  for (const Cas& c : cas) {
    TypeCochesDroits coches;
    DroitsEnCoches(Ensemble(c.Droits), coches);
    EXPECT_EQ(DroitsCoches(coches), c.Attendu) << ::testing::PrintToString(c.Droits);
  }
}

TEST(CochesDroits, AllerRetourAvecDroitsVersion2) {
  // Every pattern of fields with DroitsVersion2 checked comes back unchanged.
  for (uint32_t graine = 1; graine < 400; ++graine) {
    TypeCochesDroits coches;
    // A seeded xorshift sequence gives 399 repeatable field patterns; only the lowest bit of each
    // step decides one field.
    uint64_t x = graine * 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < TypeCochesDroits::NombreChamps; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      coches.Champ(i) = (x & 1) != 0;
    }
    // Forcing DroitsVersion2 puts right 54 in the set, so DroitsEnCoches takes the set as it is
    // and the round trip must be exact.
    coches.DroitsVersion2 = true;
    TypeEnsembleDroits droits;
    CochesEnDroits(coches, droits);
    TypeCochesDroits retour;
    DroitsEnCoches(droits, retour);
    ASSERT_EQ(retour, coches) << graine;
  }
}

TEST(CochesDroits, DroitsParDefaut) {
  const TypeEnsembleDroits admin{{1, 41}, {50, 68}};
  const TypeEnsembleDroits modif{{1, 33}, {38, 40}, {50, 65}, {67, 68}};
  const TypeEnsembleDroits consult{{50, 55}, {62, 65}, {67, 68}, {100, 103}};
  EXPECT_EQ(DroitsParDefaut(GA_Admin), admin);
  EXPECT_EQ(DroitsParDefaut(GA_Modif), modif);
  EXPECT_EQ(DroitsParDefaut(GA_ModifRestreinte), consult);
  EXPECT_EQ(DroitsParDefaut(GA_Consult), consult);
  // Starting from the full set shows that the output form replaces its argument rather than adding
  // to it.
  TypeEnsembleDroits sortie = TousLesDroits;
  DroitsParDefaut(GA_Consult, sortie);
  EXPECT_EQ(sortie, consult);
}

// ---- rights of a group as the screen shows them

namespace {

class LectureDroitsGroupe : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture owns the base through FBase; FGroupes points into it and is valid only while
    // FBase lives.
    FBase = CreerBaseXi<TBaseXiUtilisateurs>(uint8_t(1));
    FGroupes = FBase->GetTableGroupeUtilisateurs();
    ASSERT_NE(FGroupes, nullptr);
  }
  uint32_t CreerGroupe(const QString& ANom, TypeGenreAutorisation AAutorisation, const TypeEnsembleDroits& ADroits) {
    TypeGroupeUtilisateurs g;
    FGroupes->InitialiserArticle(g);
    g.Nom = ANom;
    g.Autorisations = AAutorisation;
    // Rights are stored as the 32-byte array, as the table record holds them, and Creer returns
    // the new record's number.
    g.Droits = DroitsEnTableau(ADroits);
    return FGroupes->Creer(g);
  }

  std::unique_ptr<TBaseXiUtilisateurs> FBase;
  TXiGroupeUtilisateurs* FGroupes = nullptr;
};

}  // namespace

TEST_F(LectureDroitsGroupe, MasqueSelonAutorisation) {
  struct Cas {
    TypeGenreAutorisation Autorisation;
    std::set<int> Attendu;
  };
  // Every group stores all rights, so the result is the mask itself: Admin and Modif show 1 to 28,
  // 30 to 41 and 50 to 68, while ModifRestreinte and Consult show 50 to 68 and 100 to 103. Right
  // 54 is stored, so no upgrade applies.
  const Cas cas[] = {
      {GA_Admin, Intervalles({{1, 28}, {30, 41}, {50, 68}})},
      {GA_Modif, Intervalles({{1, 28}, {30, 41}, {50, 68}})},
      {GA_ModifRestreinte, Intervalles({{50, 68}, {100, 103}})},
      {GA_Consult, Intervalles({{50, 68}, {100, 103}})},
  };
  int n = 0;
  for (const Cas& c : cas) {
    const uint32_t numero = CreerGroupe(QString("G%1").arg(++n), c.Autorisation, TousLesDroits);
    TypeCochesDroits coches;
    EXPECT_TRUE(LireDroitsGroupe(FGroupes, numero, coches));
    EXPECT_EQ(DroitsCoches(coches), c.Attendu) << int(c.Autorisation);
  }
}

TEST_F(LectureDroitsGroupe, SansTableOuSansGroupe) {
  TypeCochesDroits coches;
  // With no table, the call succeeds and shows the same fields as an Admin group holding every
  // right.
  EXPECT_TRUE(LireDroitsGroupe(nullptr, 5, coches));
  EXPECT_EQ(DroitsCoches(coches), Intervalles({{1, 28}, {30, 41}, {50, 68}}));
  // A group that does not exist shows nothing checked.
  coches.CreerCours = true;
  // Any unknown record number, 0 included, returns false and resets the record to its default,
  // clearing CreerCours set just before.
  EXPECT_FALSE(LireDroitsGroupe(FGroupes, 999, coches));
  EXPECT_EQ(coches, TypeCochesDroits{});
  EXPECT_FALSE(LireDroitsGroupe(FGroupes, 0, coches));
  EXPECT_EQ(coches, TypeCochesDroits{});
}

TEST_F(LectureDroitsGroupe, AncienneNumerotationApresMasque) {
  // Rights of the older numbering (no 54) are upgraded after the mask: a Consult group with right
  // 1 shows the upgraded fields, not right 1 itself.
  const uint32_t numero = CreerGroupe("Ancien", GA_Consult, TypeEnsembleDroits{1, 50});
  TypeCochesDroits coches;
  ASSERT_TRUE(LireDroitsGroupe(FGroupes, numero, coches));
  // Consult's mask keeps 50 and drops 1; the result lacks 54, so the upgrade adds its base fields,
  // but with 1 gone, 27 and 33 are not added.
  EXPECT_EQ(DroitsCoches(coches), Intervalles({{6, 23}, {26, 26}, {30, 32}, {50, 50}, {54, 54}, {103, 103}}));
}

// ---- upgrade of the rights read from older versions

namespace {

// Hands AdapterDroitsGroupe the fixed version given at construction.
class TSourceVersionEssai : public ISourceVersion {
 public:
  explicit TSourceVersionEssai(TypeVersion AVersion) : FVersion(std::move(AVersion)) {}
  TypeVersion GetVersion() override { return FVersion; }
  TypeVersion FVersion;
};

}  // namespace

TEST(InterventionsBaseUtilisateurs, MiseANiveauDesDroitsSelonVersion) {
  struct Cas {
    TypeVersion Version;
    TypeGenreAutorisation Autorisation;
    std::vector<int> Avant;
    std::vector<int> Apres;
  };
  // Versions before 3.0.2 have rights added, moved or toggled according to version and
  // authorization; 3.0.2 and later, including longer or higher numbers such as 3.0.2.0.7 and 4.1,
  // are left as they were.
  const Cas cas[] = {
      {{1, 0, 0, 1}, GA_Consult, {}, {5, 61, 62, 63, 64, 65}},
      {{1, 0, 0, 5}, GA_Admin, {29}, {29, 34, 35, 55, 56, 57, 58, 59, 61, 62, 63, 64, 65}},
      {{1, 0, 0, 6}, GA_Modif, {29, 34}, {29, 35, 55, 56, 57, 58, 59, 61, 62, 63, 64, 65}},
      {{1, 0, 0, 7}, GA_Modif, {34}, {35, 56, 57, 58, 59, 61, 62, 63, 64, 65}},
      {{1, 0, 0, 5}, GA_Consult, {56, 57, 58, 59}, {55, 61, 62, 63, 64, 65}},
      {{1, 0, 0, 8}, GA_Modif, {}, {60, 61, 62, 63, 64, 65, 67, 68}},
      {{1, 0, 0, 8}, GA_ModifRestreinte, {60}, {61, 62, 63, 64, 65}},
      {{1, 0, 0, 9}, GA_Consult, {}, {61, 62, 63, 64, 65}},
      {{1, 2, 3}, GA_Consult, {}, {61, 62, 63, 64, 65}},
      // 63 moves to 37, then 37 is inverted; 63 comes back with the rights of 3.0.2.
      {{3, 0, 0, 0}, GA_Modif, {63}, {62, 63, 64, 65}},
      {{3, 0, 0, 0}, GA_Modif, {62}, {36, 37, 62, 63, 64, 65}},
      {{3, 0}, GA_Modif, {}, {37, 62, 63, 64, 65}},
      {{3, 0, 0, 0}, GA_Consult, {62}, {62, 63, 64, 65}},
      {{3, 0, 0, 1}, GA_Modif, {}, {62, 63, 64, 65}},
      {{3, 0, 1, 0}, GA_Modif, {18, 19, 20, 60}, {18, 19, 20, 38, 39, 40, 60, 62, 63, 64, 65, 67, 68}},
      {{2, 5}, GA_Modif, {}, {62, 63, 64, 65}},
      // Written by 3.0.2 or later: untouched.
      {{3, 0, 2, 0}, GA_Modif, {18}, {18}},
      {{3, 0, 2, 0, 7}, GA_Consult, {60}, {60}},
      {{4, 1}, GA_Modif, {63}, {63}},
  };
  const TRef<IInterventionsBaseUtilisateurs> interventions(Creer<TInterventionsBaseUtilisateursOb>(nullptr));
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Version.EnChaine().toStdString() + " " + std::to_string(int(c.Autorisation)));
    TypeGroupeUtilisateurs groupe;
    groupe.Nom = "G";
    groupe.Autorisations = c.Autorisation;
    // An empty starting set is stored as an empty array, so the upgrade also reads and rewrites a
    // short array.
    groupe.Droits = c.Avant.empty() ? QByteArray() : DroitsEnTableau(Ensemble(c.Avant));
    groupe.DroitsKRV = QByteArray("krv");
    TSourceVersionEssai source(c.Version);
    interventions->AdapterDroitsGroupe(&source, groupe);
    // Whatever the input length, the rights are rewritten as the full 32 bytes, while DroitsKRV
    // and Autorisations are left as they were.
    EXPECT_EQ(groupe.Droits.size(), 32);
    EXPECT_EQ(Liste(TableauEnDroits(groupe.Droits)), c.Apres);
    EXPECT_EQ(groupe.DroitsKRV, QByteArray("krv"));
    EXPECT_EQ(groupe.Autorisations, c.Autorisation);
  }
}

TEST(InterventionsBaseUtilisateurs, OperationsSansEffet) {
  TSourceVersionEssai source(TypeVersion{1, 0, 0, 1});
  TypeGroupeUtilisateurs groupe;
  groupe.Autorisations = GA_Modif;
  groupe.Droits = QByteArray::fromHex("02");
  const TypeGroupeUtilisateurs avant = groupe;
  TypeProfilServeur profil;
  profil.Nom = "P";
  const TypeProfilServeur profilAvant = profil;

  // The plain TInterventionsBaseUtilisateurs does nothing in any of its four operations.
  const TRef<IInterventionsBaseUtilisateurs> neutre(Creer<TInterventionsBaseUtilisateurs>(nullptr));
  neutre->AdapterGroupeAdministration(&source, groupe);
  neutre->AdapterDroitsGroupe(&source, groupe);
  neutre->AdapterProfilServeur(TypeVersion{1, 0}, profil);
  neutre->AdapterBase(TypeVersion{1, 0});
  EXPECT_TRUE(MemesValeurs(groupe, avant));
  EXPECT_TRUE(MemesValeurs(profil, profilAvant));

  const TRef<IInterventionsBaseUtilisateurs> ob(Creer<TInterventionsBaseUtilisateursOb>(nullptr));
  groupe.Autorisations = GA_Admin;
  ob->AdapterGroupeAdministration(&source, groupe);
  ob->AdapterProfilServeur(TypeVersion{1, 0}, profil);
  // A null version source makes the Ob variant leave the rights as they are.
  ob->AdapterDroitsGroupe(nullptr, groupe);
  // Restores the authorization changed for AdapterGroupeAdministration, so the comparison with the
  // saved copy only sees what the calls did.
  groupe.Autorisations = GA_Modif;
  EXPECT_TRUE(MemesValeurs(groupe, avant));
  EXPECT_TRUE(MemesValeurs(profil, profilAvant));
}
