// Ending the edit in progress from outside (the flags set, nothing without an editor), an action
// kept for its end, and the doubly linked list's positions.

#include "fin_saisie.h"
#include "liste_chainee.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct EditeurEssai : IControleDynamiqueSaisie {
  bool EnCours = true;
  bool EnCoursDeSaisie() const override { return EnCours; }
};

TEST(FinSaisie, TerminerSansEditeurNeTouchePasAuxDrapeaux) {
  EtatFinSaisie() = 0x20;
  EXPECT_FALSE(SaisieEnCours());
  EXPECT_FALSE(TerminerSaisieEnCours(false));
  EXPECT_FALSE(TerminerSaisieEnCours(true));
  EXPECT_EQ(EtatFinSaisie(), 0x20);
  EtatFinSaisie() = 0;
}

TEST(FinSaisie, DrapeauxSelonLaFin) {
  struct Cas {
    bool EnCours;
    bool Abandon;
    bool Rendu;
    uint8_t Etat;
    bool Reussie;
  };
  const Cas cas[] = {
      {true, false, true, fsValider | fsParTouche | fsSansTouche, true},
      {true, true, true, fsValider | fsAbandonner, false},
      {false, false, false, 0, false},  // registered, but its edit has ended
  };
  EditeurEssai editeur;
  for (const Cas& c : cas) {
    TEnregistrementCrochetSaisie crochet(&editeur);
    editeur.EnCours = c.EnCours;
    EtatFinSaisie() = 0;
    EXPECT_EQ(TerminerSaisieEnCours(c.Abandon), c.Rendu);
    EXPECT_EQ(EtatFinSaisie(), c.Etat);
    EXPECT_EQ(SaisieReussie(EtatFinSaisie()), c.Reussie);
  }
  // The scope's end cleared the hook.
  EXPECT_FALSE(SaisieEnCours());
  // A test of our own replaces the hook's answer until it is taken away.
  DefinirTestSaisieEnCours([] { return true; });
  EtatFinSaisie() = 0;
  EXPECT_TRUE(TerminerSaisieEnCours(true));
  DefinirTestSaisieEnCours({});
  EXPECT_FALSE(TerminerSaisieEnCours(true));
  EtatFinSaisie() = 0;
}

// An action kept for the end of the edit: posted once its editor has left the hook (never run from
// within the hook's change), at once without an edit, and a later action replaces a waiting one.
TEST(FinSaisie, ActionApresLaFinDeLaSaisie) {
  std::vector<int> faites;
  const auto attendre = [&faites](size_t ANombre) {
    QDeadlineTimer limite(std::chrono::seconds(10));
    while (faites.size() < ANombre && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  };
  EditeurEssai editeur;
  {
    TEnregistrementCrochetSaisie crochet(&editeur);
    ApresFinSaisie([&faites] { faites.push_back(1); });
    ApresFinSaisie([&faites] { faites.push_back(2); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(faites.empty());
  }
  EXPECT_TRUE(faites.empty());
  attendre(1);
  EXPECT_EQ(faites, std::vector<int>{2});
  ApresFinSaisie([&faites] { faites.push_back(3); });
  attendre(2);
  EXPECT_EQ(faites, (std::vector<int>{2, 3}));
  // Nothing else was left waiting.
  {
    TEnregistrementCrochetSaisie crochet(&editeur);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(faites, (std::vector<int>{2, 3}));
}

std::vector<int> ListeValeurs(const TListeChainee* l) {
  std::vector<int> v, w;
  for (const TNoeudListe* n = l->Tete; n != nullptr; n = n->Suivant) v.push_back(*static_cast<int*>(n->Donnee));
  for (const TNoeudListe* n = l->Queue; n != nullptr; n = n->Precedent) w.insert(w.begin(), *static_cast<int*>(n->Donnee));
  EXPECT_EQ(v, w) << "the backward links disagree";
  return v;
}

TEST(ListeChainee, InsertionsEtRetraits) {
  int valeurs[] = {0, 1, 2, 3, 4, 5, 6};
  TListeChainee* l = CreerListeChainee();
  InsererNoeud(l, CreerNoeud(&valeurs[1]), 3);  // an empty list: head and tail
  EXPECT_EQ(l->Tete, l->Queue);
  InsererNoeud(l, CreerNoeud(&valeurs[2]), 5);  // beyond the end of a 1-node list: appended
  InsererNoeud(l, CreerNoeud(&valeurs[3]), 5);  // beyond the end of a 2-node list: appended
  InsererNoeud(l, CreerNoeud(&valeurs[4]), 1);  // at the head
  InsererNoeud(l, CreerNoeud(&valeurs[5]), 3);  // before the third
  EXPECT_EQ(ListeValeurs(l), (std::vector<int>{4, 1, 5, 2, 3}));
  EXPECT_EQ(NombreNoeuds(l), 5);
  EXPECT_EQ(PositionNoeud(l, l->Queue), 5);
  EXPECT_EQ(NoeudALaPosition(l, 6), nullptr);
  EXPECT_EQ(NoeudALaPosition(l, 0), nullptr);

  // A node of another list is left alone, in both lists.
  TListeChainee* autre = CreerListeChainee();
  TNoeudListe* etranger = CreerNoeud(&valeurs[6]);
  InsererNoeud(autre, etranger, 1);
  RetirerNoeud(l, etranger);
  EXPECT_EQ(ListeValeurs(l), (std::vector<int>{4, 1, 5, 2, 3}));
  EXPECT_TRUE(ContientNoeud(autre, etranger));
  EXPECT_FALSE(ContientNoeud(l, etranger));

  // Extracting the head, the tail and a middle node keeps the ends right.
  TNoeudListe* tete = ExtraireNoeud(l, 1);
  ASSERT_NE(tete, nullptr);
  EXPECT_EQ(tete->Suivant, nullptr);
  EXPECT_EQ(tete->Precedent, nullptr);
  TNoeudListe* queue = ExtraireNoeud(l, 4);
  TNoeudListe* milieu = ExtraireNoeud(l, 2);
  EXPECT_EQ(ExtraireNoeud(l, 9), nullptr);
  EXPECT_EQ(ListeValeurs(l), (std::vector<int>{1, 2}));
  EXPECT_EQ(*static_cast<int*>(tete->Donnee), 4);
  EXPECT_EQ(*static_cast<int*>(queue->Donnee), 3);
  EXPECT_EQ(*static_cast<int*>(milieu->Donnee), 5);
  DetruireNoeud(nullptr, tete);
  DetruireNoeud(nullptr, queue);
  DetruireNoeud(nullptr, milieu);
  EXPECT_EQ(tete, nullptr);

  TNoeudListe* dernier = l->Queue;
  DetruireNoeud(l, dernier);
  EXPECT_EQ(ListeValeurs(l), (std::vector<int>{1}));
  EXPECT_EQ(l->Tete, l->Queue);
  DetruireListeChainee(l);
  DetruireListeChainee(autre);
  EXPECT_EQ(l, nullptr);
}

}  // namespace
