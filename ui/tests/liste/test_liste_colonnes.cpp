// The named columns of a list: display and rank orders under moves by rank, by the user's drag,
// hiding and showing; widths written back from a user resize; lookups by number, rank and name;
// the name warnings; editability through the edition callback.

#include "dictionnaire_extensions.h"
#include "liste_colonnes.h"
#include "pile_gestion_message_simple.h"

#include <gtest/gtest.h>

namespace {

class ColonnesMessagesEnregistres : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  ColonnesMessagesEnregistres() : TObjetInterfacable(true) {}
  int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t, uint8_t, QObject*, bool,
                          bool) override {
    Messages << AMessage;
    return mrOk;
  }
  void AfficherMessageAvecDelai(const QString&, const QString&, int32_t, uint8_t, uint8_t, bool) override {}
  bool GetValeur() override { return false; }
  QStringList Messages;

 protected:
  ~ColonnesMessagesEnregistres() override = default;
};

void DeclarerQuatre(TKrVListeColonnes& l) {
  const char* noms[] = {"Nom", "Prénom", "Classe", "Salle"};
  int largeur = 40;
  for (const char* n : noms) l.AjouterColonne(QString::fromUtf8(n), largeur += 10);
}

TEST(ListeColonnes, DeplacementsParRang) {
  struct Cas {
    std::vector<std::pair<int, int>> Deplacements;  // (column, rank)
    std::vector<int> Cachees;
    std::vector<int> Affichage, Rangs;
  };
  const Cas cas[] = {
      {{{1, 3}}, {}, {2, 3, 1, 4}, {2, 3, 1, 4}},
      {{{4, 2}}, {}, {1, 4, 2, 3}, {1, 4, 2, 3}},
      {{{1, 3}, {1, 0}}, {}, {2, 3, 1, 4}, {2, 3, 1, 4}},  // rank 0: nothing
      {{{1, 9}}, {}, {2, 3, 4, 1}, {2, 3, 4, 1}},          // beyond the end: last
      {{{1, 3}}, {3}, {2, 1, 4}, {2, 3, 1, 4}},            // a hidden column passed over
      {{{1, 3}}, {2, 3}, {1, 4}, {2, 3, 1, 4}},            // no shown column passed: display stays
  };
  for (const Cas& c : cas) {
    TKrVListeColonnes l;
    DeclarerQuatre(l);
    for (int n : c.Cachees) l.SetColVisibleParNum(n, false);
    for (auto [n, r] : c.Deplacements) l.SetRangColParNum(n, r);
    EXPECT_EQ(l.OrdreAffichage(), c.Affichage);
    EXPECT_EQ(l.OrdreRangs(), c.Rangs);
    // The grid follows the display order with the columns' widths.
    ASSERT_EQ(l.ColCount(), static_cast<int>(c.Affichage.size()));
    for (size_t i = 0; i < c.Affichage.size(); ++i)
      EXPECT_EQ(l.ColWidths(static_cast<int>(i)), l.GetColParNum(c.Affichage[i])->Largeur);
  }
}

TEST(ListeColonnes, CacherMontrerEtDisponibilite) {
  TKrVListeColonnes l;
  DeclarerQuatre(l);
  l.SetColVisibleParNum(1, false);
  l.SetColVisibleParNum(1, true);
  EXPECT_EQ(l.OrdreAffichage(), (std::vector<int>{1, 2, 3, 4}));
  l.SetColVisibleParNom(QStringLiteral("Classe"), false);
  EXPECT_EQ(l.OrdreAffichage(), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(l.GetRangAfficheColParNum(3), 0);
  l.SetColVisibleParNum(3, true);
  EXPECT_EQ(l.OrdreAffichage(), (std::vector<int>{1, 2, 3, 4}));
  l.SetColDispoParNum(2, false);
  l.SetColVisibleParNum(2, true);
  EXPECT_EQ(l.OrdreAffichage(), (std::vector<int>{1, 3, 4}));
  EXPECT_FALSE(l.GetColDispoParNom(QStringLiteral("Prénom")));
  l.SetColDispoParNum(2, true);
  l.SetColVisibleParNum(2, true);
  EXPECT_EQ(l.OrdreAffichage(), (std::vector<int>{1, 2, 3, 4}));
  l.SetColVisibleParNom(QStringLiteral("absente"), false);  // nothing
  EXPECT_EQ(l.ColCount(), 4);
}

TEST(ListeColonnes, GlissementParUtilisateurEtRedimensionnement) {
  TKrVListeColonnes l;
  DeclarerQuatre(l);
  std::vector<int> tailles;
  l.SurTailleColonneChangee = [&](TKrVListeColonnes*, int n) { tailles.push_back(n); };
  l.ColonneDeplaceeParUtilisateur(3, 1);  // "Salle" dragged to the second grid column
  EXPECT_EQ(l.OrdreAffichage(), (std::vector<int>{1, 4, 2, 3}));
  EXPECT_EQ(l.OrdreRangs(), (std::vector<int>{1, 4, 2, 3}));
  l.ColonneDeplaceeParUtilisateur(2, 0);
  EXPECT_EQ(l.OrdreAffichage(), (std::vector<int>{2, 1, 4, 3}));
  EXPECT_EQ(l.OrdreRangs(), (std::vector<int>{2, 1, 4, 3}));
  // A program width does not fire; a grid width changed (the mouse) is written back.
  l.SetLargeurColMMParNum(4, 30);
  l.SetLargeurColParNum(4, 99);
  EXPECT_TRUE(tailles.empty());
  EXPECT_EQ(l.GetLargeurColMMParNum(4), 30);
  l.SetColWidths(2, 120);  // grid column 2 shows column 4
  EXPECT_EQ(tailles, (std::vector<int>{4}));
  EXPECT_EQ(l.GetLargeurColParNum(4), 120);
  EXPECT_EQ(l.GetLargeurColMMParNum(4), 0);
}

// A title dragged to the left past hidden columns: the display order follows the drag; the column
// takes its rank just after the column now shown before it (before the hidden ones that followed
// that column), or the first rank at the left end; a hidden column shown again comes back after
// the shown column ranked before it.
TEST(ListeColonnes, GlissementAGaucheParDessusDesCachees) {
  struct Cas {
    const char* Nom;
    std::vector<int> Cachees;
    int De, Vers;  // grid columns
    std::vector<int> Affichage, Rangs;
    int Remontree;                     // column shown again afterwards (0: none)
    std::vector<int> AffichageEnsuite;
  };
  const Cas cas[] = {
      {"par-dessus une cachee", {2}, 2, 1, {1, 4, 3}, {1, 4, 2, 3}, 2, {1, 4, 2, 3}},
      {"au debut", {2}, 2, 0, {4, 1, 3}, {4, 1, 2, 3}, 2, {4, 1, 2, 3}},
      {"la premiere cachee", {1}, 2, 0, {4, 2, 3}, {4, 1, 2, 3}, 1, {4, 1, 2, 3}},
      {"deux cachees passees", {2, 3}, 1, 0, {4, 1}, {4, 1, 2, 3}, 3, {4, 1, 3}},
  };
  for (const Cas& c : cas) {
    TKrVListeColonnes l;
    DeclarerQuatre(l);
    for (int n : c.Cachees) l.SetColVisibleParNum(n, false);
    l.ColonneDeplaceeParUtilisateur(c.De, c.Vers);
    EXPECT_EQ(l.OrdreAffichage(), c.Affichage) << c.Nom;
    EXPECT_EQ(l.OrdreRangs(), c.Rangs) << c.Nom;
    ASSERT_EQ(l.ColCount(), static_cast<int>(c.Affichage.size())) << c.Nom;
    for (size_t i = 0; i < c.Affichage.size(); ++i)
      EXPECT_EQ(l.ColWidths(static_cast<int>(i)), l.GetColParNum(c.Affichage[i])->Largeur) << c.Nom;
    l.SetColVisibleParNum(c.Remontree, true);
    EXPECT_EQ(l.OrdreAffichage(), c.AffichageEnsuite) << c.Nom;
  }
}

TEST(ListeColonnes, RecherchesEtAbscisses) {
  TKrVListeColonnes l;
  DeclarerQuatre(l);  // widths 50, 60, 70, 80; lines of 1
  EXPECT_EQ(l.GetNumColParNom(QStringLiteral("classe")), -1);  // case counts
  EXPECT_EQ(l.GetNumColParNom(QStringLiteral("Classe")), 3);
  EXPECT_EQ(l.GetLargeurColParNom(QStringLiteral("absente")), 50);
  EXPECT_EQ(l.GetLargeurColParNum(9), l.ColWidths(8));
  EXPECT_EQ(l.GetNomColParNum(5), QString());
  EXPECT_EQ(l.GetNumColParRangAffiche(5), -1);
  EXPECT_EQ(l.GetColParNum(0), nullptr);
  struct Cas {
    int X;
    const char* Nom;
  };
  // Single border: counting starts at 2; 2 + 51 = 53 is the first right edge.
  const Cas cas[] = {{-1, ""}, {0, "Nom"}, {53, "Nom"}, {54, "Prénom"}, {114, "Prénom"}, {115, "Classe"}, {5000, "Salle"}};
  for (const Cas& c : cas) EXPECT_EQ(l.GetNomColParAbscisse(c.X), QString::fromUtf8(c.Nom)) << c.X;
  EXPECT_EQ(l.GetAbscisseColParNom(QStringLiteral("Classe")), 3 + 51 + 61);
  EXPECT_EQ(l.GetAbscisseColParNom(QStringLiteral("absente")), 3 + 51 + 61 + 71 + 81);
  l.BordureSimple = false;
  EXPECT_EQ(l.GetNomColParAbscisse(51), QStringLiteral("Nom"));
  EXPECT_EQ(l.GetAbscisseColParNom(QStringLiteral("Nom")), 1);
  // Hints: the event's text first, else the title hint of the shown column.
  l.SetHintTitreParRangAffiche(2, QStringLiteral("  Le prénom  "));
  EXPECT_TRUE(l.AvecHintTitre(2));
  EXPECT_FALSE(l.AvecHintTitre(1));
  EXPECT_EQ(l.GetHintCellule(1, 3), QStringLiteral("Le prénom"));
  l.OnKrVHint = [](TKrVListeColonnes*, int c, int) { return c == 0 ? QStringLiteral("à soi") : QString(); };
  EXPECT_EQ(l.GetHintCellule(0, 3), QStringLiteral("à soi"));
  EXPECT_EQ(l.GetHintCellule(1, 3), QStringLiteral("Le prénom"));
  // The editing order, clamped to the column count; 0 ends it.
  l.SetColonneOrdreEdition(0, 9);
  EXPECT_EQ(l.OrdreEdition(), (std::vector<int>{1, 2, 3, 0}));
}

TEST(ListeColonnes, AvertissementsEtEdition) {
  auto messages = TRef<ColonnesMessagesEnregistres>(Creer<ColonnesMessagesEnregistres>());
  auto pile = TRef<TPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(
      TRef<IGestionMessageSimple>(static_cast<IGestionMessageSimple*>(messages.get()))));
  TSingletonDictionnaireExtensions::AjouterExtension(
      IPileGestionMessageSimple::IID, TRef<IInterface>(static_cast<IPileGestionMessageSimple*>(pile.get())));
  TKrVListeColonnes l;
  int editions = 0;
  l.AjouterColonne(QStringLiteral("Nom"), 50, {}, {}, {},
                   [&](TKrVListeColonnes* liste, int, int, TypeToucheDeValidation&, bool&) {
                     EXPECT_EQ(liste, &l);
                     ++editions;
                   });
  const int double_ = l.AjouterColonne(QStringLiteral("Nom"), 60);
  l.AjouterColonne(QString(), 60);
  l.SetNomColParNum(3, QStringLiteral("Nom"));
  EXPECT_EQ(messages->Messages,
            (QStringList{QStringLiteral("ATTENTION : la colonne nommée 'Nom' existe déjà "),
                         QStringLiteral("ATTENTION : impossible de gérer une colonne nommée '' "),
                         QStringLiteral("ATTENTION : la colonne nommée 'Nom' existe déjà ")}));
  EXPECT_EQ(double_, 2);
  EXPECT_EQ(l.GetNumColParNom(QStringLiteral("Nom")), 1);
  // Editable only with an edition callback.
  EXPECT_TRUE(l.GetColEditableParNum(1));
  EXPECT_FALSE(l.GetColEditableParNum(2));
  l.SetColEditableParNom(QStringLiteral("Nom"), false);
  EXPECT_FALSE(l.GetColEditableParNum(1));
  TypeToucheDeValidation touche = 0;
  bool continuer = false;
  l.GetColParNum(1)->AppliquerProcedureEdition(0, 1, touche, continuer);
  EXPECT_EQ(editions, 1);
  // Emptied: no columns, the grid keeps its count.
  l.ViderColonnes();
  EXPECT_EQ(l.GetNbColonnes(), 0);
  EXPECT_EQ(l.ColCount(), 3);
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

}  // namespace
