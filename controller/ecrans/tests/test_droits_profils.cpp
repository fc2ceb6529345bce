/*
 * Checks the profile-rights helpers directly, with no widget built. The tests cover the element
 * table against the record of check-box fields, captions and box lookups, the two-way mapping
 * between category genres and rows, when a box is enabled, the set written after a click on a box,
 * and the inactivity disconnection text and its conversions. Each test reads the constant tables
 * or calls the helpers with fixed inputs, so the tests do not depend on one another.
 */
#include "droits_profils.h"

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

// Elements that are not check boxes must carry right 0 and field -1. Each check box must point at
// a field within the record, have a unique name, appear at most once per box, and find its
// required right in the same box.
TEST(DroitsProfils, TableConformeAuRecordDesDroits) {
  int cases = 0;
  QSet<QString> noms;
  // Maps each right to the boxes it is shown in, so a second appearance in the same box makes the
  // insert return false.
  std::map<TypeDroit, std::set<int>> boitesParDroit;
  for (const TypeElementDroits& e : ElementsDroits) {
    if (e.Genre != TypeGenreElementDroits::Case) {
      EXPECT_EQ(e.Droit, 0);
      EXPECT_EQ(e.Champ, -1);
      continue;
    }
    ++cases;
    SCOPED_TRACE(e.Nom);
    ASSERT_GE(e.Champ, 0);
    // These are ASSERTs so that an out-of-range field stops the test before it indexes
    // ChampsCochesDroits.
    ASSERT_LT(e.Champ, TypeCochesDroits::NombreChamps);
    // The field of the record holds that right.
    EXPECT_EQ(ChampsCochesDroits[std::size_t(e.Champ)].Droit, e.Droit);
    EXPECT_FALSE(noms.contains(QString::fromLatin1(e.Nom)));
    noms.insert(QString::fromLatin1(e.Nom));
    // A right shown twice is shown in two different boxes.
    EXPECT_TRUE(boitesParDroit[e.Droit].insert(int(e.Boite)).second);
    // The box a check box needs is shown in the same box.
    if (e.Requis != 0) {
      bool trouve = false;
      // f is not filtered by genre, so any element of the same box that holds the required right
      // satisfies the check.
      for (const TypeElementDroits& f : ElementsDroits) trouve |= f.Boite == e.Boite && f.Droit == e.Requis;
      EXPECT_TRUE(trouve);
    }
    // Only the "Généralités" box has halves, and every one of its boxes is in one.
    EXPECT_EQ(e.Boite == TypeBoiteDroits::GeneraliteModif, e.Panneau != TypePanneauDroits::Aucun);
  }
  // The count of check-box elements must equal NombreCasesDroits.
  EXPECT_EQ(cases, NombreCasesDroits);
  // Every right of the record has a box but rights 2 and 54.
  for (const TypeChampCocheDroit& c : ChampsCochesDroits)
    EXPECT_EQ(boitesParDroit.count(c.Droit) == 1, c.Droit != 2 && c.Droit != DroitVersion2) << int(c.Droit);
  // The elements of one box follow each other, boxes in their order.
  int precedente = -1;
  // Box numbers never decrease along the table, and the last element sits in box
  // NombreBoitesDroits - 1.
  for (const TypeElementDroits& e : ElementsDroits) {
    EXPECT_GE(int(e.Boite), precedente);
    precedente = int(e.Boite);
  }
  EXPECT_EQ(precedente, NombreBoitesDroits - 1);
}

TEST(DroitsProfils, LegendesEtBoitesAffichees) {
  // Looks an element up by its name and returns an empty string when no element matches, which
  // then fails the equality checks below.
  const auto legende = [](const char* ANom) {
    for (const TypeElementDroits& e : ElementsDroits)
      if (QString::fromLatin1(e.Nom) == QLatin1String(ANom)) return LegendeElementDroits(e);
    return QString();
  };
  EXPECT_EQ(legende("SBModifierProf1"), "Modifier des enseignants (*)");
  EXPECT_EQ(legende("SBCreerMatiere1"), "Créer des matières");
  EXPECT_EQ(TexteGenreProfil(GA_ModifRestreinte), "CONSULT");
  EXPECT_EQ(BoiteCategorie(3, false), TypeBoiteDroits::Diplome);
  EXPECT_EQ(BoiteCategorie(9, false), TypeBoiteDroits::AccesOnglets);
  EXPECT_EQ(BoiteCategorie(2, true), TypeBoiteDroits::ProfModif);
}

// Each case gives a genre, the modify flag and the expected row. For example, genre 12 in modify
// maps to row 1, the same row as genre 0.
TEST(DroitsProfils, LigneDeLaCategorieRetenue) {
  struct Cas {
    uint8_t Genre;
    bool Modif;
    int Ligne;
  };
  for (const Cas& c : std::vector<Cas>{{0, true, 1}, {4, true, 5}, {9, true, 10}, {12, true, 1}, {0, false, 1},
                                       {3, false, 4}, {4, false, 1}, {5, false, 5}, {7, false, 1}, {8, false, 1},
                                       {9, false, 7}}) {
    EXPECT_EQ(LigneCategorie(c.Genre, c.Modif), c.Ligne) << int(c.Genre) << " " << c.Modif;
    // The reverse mapping is checked only where a row belongs to a single genre. Genres 10 and
    // above, and genres 4, 7 and 8 in consultation, all land on row 1 like genre 0, so row 1
    // cannot give them back.
    if (c.Genre < 10 && (c.Modif || (c.Genre != 4 && c.Genre != 7 && c.Genre != 8))) {
      EXPECT_EQ(GenreCategorieDeLigne(c.Ligne, c.Modif), c.Genre);
    }
  }
  int n = 0;
  // GenresCategories reports its count through n, and that count must match
  // NombreCategoriesConsult.
  GenresCategories(false, n);
  EXPECT_EQ(n, NombreCategoriesConsult);
}

// sans100 holds rights 50 to 68, and avec100 holds the same rights plus 100.
TEST(DroitsProfils, CasesActivesSelonLeProfilEtLesDroitsRequis) {
  const TypeEnsembleDroits sans100{{50, 68}};
  const TypeEnsembleDroits avec100{{50, 68}, 100};
  for (const TypeElementDroits& e : ElementsDroits) {
    if (e.Genre != TypeGenreElementDroits::Case) continue;
    SCOPED_TRACE(e.Nom);
    // A profile that cannot be modified never has an active box, even when every required right is
    // present.
    EXPECT_FALSE(CaseDroitActive(e, false, avec100));
    const bool dependDe100 = e.Requis == 100;
    // For a modifiable profile, a box is active exactly when it requires nothing or when its
    // required right is in the set.
    EXPECT_EQ(CaseDroitActive(e, true, sans100), e.Requis == 0 || sans100.Contient(e.Requis));
    if (dependDe100) {
      EXPECT_TRUE(CaseDroitActive(e, true, avec100));
    }
  }
  // Four fixed cases: an administration profile stays locked even with both flags set, a modify
  // profile opens with the second flag alone, and a consultation profile opens only with the first
  // flag.
  EXPECT_FALSE(ProfilModifiable(GA_Admin, true, true));
  EXPECT_TRUE(ProfilModifiable(GA_Modif, false, true));
  EXPECT_FALSE(ProfilModifiable(GA_Consult, false, false));
  EXPECT_TRUE(ProfilModifiable(GA_Consult, true, false));
}

// Rights outside every mask, to check they survive a click.
const TypeEnsembleDroits HorsEcran{29, 44, 70, 200, 255};

// Inputs are the stored set, the clicked right, its new state, and whether box 62 is active.
// Expected results are whether anything is written, the written set, and whether the box must be
// shown checked again.
struct CasClicDroit {
  const char* Nom;
  TypeGenreAutorisation Genre;
  TypeEnsembleDroits Stocke;
  TypeDroit Droit;
  bool Etat;
  bool Case62Active;
  bool Ecrire;
  TypeEnsembleDroits Ecrit;
  bool RemettreCochee;
};

// modif is the default modify set plus right 54 and the out-of-screen rights. consult is the
// default consultation set plus rights 1 to 10 and the out-of-screen rights.
TEST(DroitsProfils, ClicSurUneCase) {
  const TypeEnsembleDroits modif = DroitsParDefautModif + TypeEnsembleDroits{54} + HorsEcran;
  const TypeEnsembleDroits consult = DroitsParDefautConsult + TypeEnsembleDroits{{1, 10}} + HorsEcran;
  // Examples from the table: unchecking 1 also drops 27 and 33, but checking 1 does not restore
  // them. Unchecking 62 when it is the only one of 61 to 65 left writes nothing and re-checks the
  // box. Checking 64 when none of the five is set writes 62 in its place, unless box 62 is
  // inactive.
  const std::vector<CasClicDroit> cas = {
      {"case d'un profil d'administration", GA_Admin, DroitsParDefautAdmin, 6, false, true, false, {}, false},
      {"retrait simple, le reste gardé", GA_Modif, modif, 6, false, true, true, modif - TypeEnsembleDroits{6}, false},
      {"ajout simple", GA_Modif, modif - TypeEnsembleDroits{6}, 6, true, true, true, modif, false},
      {"retrait de 1 : 27 et 33 aussi", GA_Modif, modif, 1, false, true, true, modif - TypeEnsembleDroits{1, 27, 33}, false},
      {"ajout de 1 : 27 et 33 inchangés", GA_Modif, modif - TypeEnsembleDroits{1, 27, 33}, 1, true, true, true,
       modif - TypeEnsembleDroits{27, 33}, false},
      {"retrait de 36 : 37 aussi", GA_Modif, modif + TypeEnsembleDroits{36, 37}, 36, false, true, true,
       modif - TypeEnsembleDroits{36, 37}, false},
      {"41 pose aussi 66", GA_Modif, modif, 41, true, true, true, modif + TypeEnsembleDroits{41, 66}, false},
      {"41 retire aussi 66", GA_Modif, modif + TypeEnsembleDroits{41, 66}, 41, false, true, true, modif, false},
      {"consultation : retrait de 100, 102 et 51 aussi, 1 à 10 gardés", GA_Consult, consult, 100, false, true, true,
       consult - TypeEnsembleDroits{100, 102, 51}, false},
      {"le dernier des cinq reste", GA_Modif, modif - TypeEnsembleDroits{61, 63, 64, 65}, 62, false, true, false, {}, true},
      {"un des cinq parmi d'autres", GA_Modif, modif, 63, false, true, true, modif - TypeEnsembleDroits{63}, false},
      {"aucun des cinq : 62 posé", GA_Modif, modif - TypeEnsembleDroits{{61, 65}}, 64, true, true, true,
       modif - TypeEnsembleDroits{61, 63, 64, 65}, true},
      {"aucun des cinq, case 62 inactive", GA_Modif, modif - TypeEnsembleDroits{{61, 65}}, 64, true, false, false, {}, true},
      {"même état : rien à écrire", GA_Modif, modif, 6, true, true, false, modif, false},
      {"droits d'avant la numérotation courante remis à jour", GA_Modif, TypeEnsembleDroits{1, 2} + HorsEcran, 6, false,
       true, true, TypeEnsembleDroits{1, 2, 24, 25, 27, 33, 54} + TypeEnsembleDroits{{7, 23}, 26, {30, 32}, 103} + HorsEcran,
       false},
  };
  for (const CasClicDroit& c : cas) {
    SCOPED_TRACE(c.Nom);
    // The written set is compared once with == and then right by right over all 256 values, so a
    // failure names the exact right that differs.
    const TypeResultatClicDroit r = ClicDroit(c.Genre, c.Stocke, c.Droit, c.Etat, c.Case62Active);
    EXPECT_EQ(r.Ecrire, c.Ecrire);
    if (c.Ecrire) {
      EXPECT_TRUE(r.Droits == c.Ecrit);
      for (int d = 0; d < 256; ++d)
        if (r.Droits.Contient(TypeDroit(d)) != c.Ecrit.Contient(TypeDroit(d))) ADD_FAILURE() << "droit " << d;
    }
    // RemettreCochee is checked in every case, including those that write nothing.
    EXPECT_EQ(r.RemettreCochee, c.RemettreCochee);
  }
}

}  // namespace

namespace {

// A text without the minutes field goes whole into the caption and leaves the label empty.
// SecondesDeconnexion rejects 0 and 10000 and then leaves s at -1, while 15 minutes give 900
// seconds. MinutesDeconnexion(959) gives 15, since 959 / 60 rounds down.
TEST(DroitsProfils, DeconnexionAutomatique) {
  QString legende, label;
  DecouperTexteDeconnexion(LireChaine(ProfilsUtilisateurs_RS_Deconnexion), legende, label);
  EXPECT_EQ(legende, "Déconnecter les utilisateurs de ce profil en cas d'inactivité supérieure à");
  EXPECT_EQ(label, " mn.");
  DecouperTexteDeconnexion(QStringLiteral("Sans délai"), legende, label);
  EXPECT_EQ(legende, "Sans délai");
  EXPECT_TRUE(label.isEmpty());
  int32_t s = -1;
  EXPECT_FALSE(SecondesDeconnexion(0, s));
  EXPECT_FALSE(SecondesDeconnexion(10000, s));
  EXPECT_EQ(s, -1);
  EXPECT_TRUE(SecondesDeconnexion(15, s));
  EXPECT_EQ(s, 900);
  EXPECT_EQ(MinutesDeconnexion(959), 15);
}

}  // namespace
