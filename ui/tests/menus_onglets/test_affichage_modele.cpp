// The display model: addresses, lookups, the activation walk with its queries and events, the
// replacement candidate and the update pass.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "affichage_modele.h"

namespace {

// The work groups of a test application: every query is recorded and refused for one object.
class AffichageGroupesEssai : public TGroupesDeTravail {
 public:
  void OnQueryActivation(TObjetAffichage* AObjet, bool, bool& AActivate) override {
    Journal->push_back("?" + AObjet->ID.toStdString());
    if (AObjet->ID == Refus) AActivate = false;
  }
  std::vector<std::string>* Journal = nullptr;
  QString Refus;
};

// G1 (T1 (A1, A2), T2 (A3)), G2 (T3), every object's events written to one journal.
struct AffichageArbreEssai {
  AffichageGroupesEssai Groupes;
  std::vector<std::string> Journal;
  TVmGroupeDeTravail* G1;
  TVmGroupeDeTravail* G2;
  TVmOnglet *T1, *T2, *T3;
  TVmAffichage *A1, *A2, *A3;

  AffichageArbreEssai() {
    Groupes.Journal = &Journal;
    G1 = new TVmGroupeDeTravail(&Groupes, "G1");
    G2 = new TVmGroupeDeTravail(&Groupes, "G2");
    T1 = new TVmOnglet(G1->GetOnglets(), "T1");
    T2 = new TVmOnglet(G1->GetOnglets(), "T2");
    T3 = new TVmOnglet(G2->GetOnglets(), "T3");
    A1 = new TVmAffichage(T1->GetAffichages(), "A1");
    A2 = new TVmAffichage(T1->GetAffichages(), "A2");
    A3 = new TVmAffichage(T2->GetAffichages(), "A3");
    for (TObjetAffichage* o : std::vector<TObjetAffichage*>{G1, G2, T1, T2, T3, A1, A2, A3}) {
      o->OnActivation = [this](TObjetAffichage* s, bool, bool direct) {
        Journal.push_back("+" + s->ID.toStdString() + (direct ? "!" : ""));
      };
      o->OnDesactivation = [this](TObjetAffichage* s, bool) { Journal.push_back("-" + s->ID.toStdString()); };
    }
    G1->OnDemandeActivation = [this](TObjetAffichage* s, bool, bool&) { Journal.push_back("?" + s->ID.toStdString()); };
  }
};

TEST(AffichageModele, Adresses) {
  struct Cas {
    QString Adresse;
    QStringList Parties;
  };
  for (const Cas& c :
       std::vector<Cas>{{"a..b.", {"a", "b"}}, {"", {}}, {"...", {}}, {"G.T.A", {"G", "T", "A"}}, {".x", {"x"}}})
    EXPECT_EQ(TCollectionAffichage::SplitAdresse(c.Adresse), c.Parties) << c.Adresse.toStdString();
  EXPECT_EQ(TGroupesDeTravail::Adresse("G", "", "A"), "G");
  EXPECT_EQ(TGroupesDeTravail::Adresse("G", "T", ""), "G.T");
  EXPECT_EQ(TGroupesDeTravail::Adresse("G", "T", "A"), "G.T.A");
  EXPECT_EQ(TCollectionAffichage::FabriqueAdresse("G", "T"), "G.T");
  EXPECT_FALSE(TCollectionAffichage::IDValide("a.b"));
  EXPECT_TRUE(TCollectionAffichage::IDValide("ab"));
}

TEST(AffichageModele, RecherchesParAdresseEtIdentifiant) {
  AffichageArbreEssai a;
  struct Cas {
    QString Adresse;
    TAffichage* Affichage;
    TOnglet* Onglet;
  };
  // An address that stops on a group or a tab names no display: nil, never a failure.
  for (const Cas& c : std::vector<Cas>{{"g1.t1.a2", a.A2, a.T1},
                                       {"G1..T2.A3.", a.A3, a.T2},
                                       {"G1", nullptr, nullptr},
                                       {"G1.T1", nullptr, a.T1},
                                       {"G1.T1.A3", nullptr, a.T1},
                                       {"G1.T1.A1.X", nullptr, a.T1},
                                       {"Z.T1.A1", nullptr, nullptr},
                                       {"", nullptr, nullptr}}) {
    EXPECT_EQ(a.Groupes.AffichageFromAdresse(c.Adresse), c.Affichage) << c.Adresse.toStdString();
    EXPECT_EQ(a.Groupes.OngletFromAdresse(c.Adresse), c.Onglet) << c.Adresse.toStdString();
  }
  a.G1->GetOnglets()->ObjetAffichageCourant = a.T2;
  a.T2->GetAffichages()->ObjetAffichageCourant = a.A3;
  EXPECT_EQ(a.Groupes.Affichage("G1", "", ""), a.A3);
  EXPECT_EQ(a.Groupes.Affichage("G1", "T1", "A2"), a.A2);
  EXPECT_EQ(a.Groupes.Affichage("G1", "T1", ""), nullptr);
  EXPECT_EQ(a.Groupes.Affichage("X", "T1", "A2"), nullptr);
  EXPECT_EQ(a.Groupes.Onglet("G2", "T3"), a.T3);

  // A duplicate identifier in another case is refused and stays with its creator.
  auto* doublon = new TVmOnglet("t1");
  EXPECT_EQ(a.G1->GetOnglets()->Ajouter(doublon), -1);
  EXPECT_EQ(doublon->Collection(), nullptr);
  EXPECT_EQ(a.G1->GetOnglets()->Inserer(new TVmOnglet("T0"), 0), 0);
  EXPECT_EQ(a.T1->GetIndex(), 1);
  EXPECT_EQ(a.G1->GetOnglets()->GetItemFromIndex(-1), nullptr);
  EXPECT_EQ(a.G1->GetOnglets()->GetItemFromIndex(3), nullptr);
  TSetupObjetAffichage::SetVisible(a.G1->GetOnglets()->GetItemFromIndex(0), false);
  EXPECT_EQ(a.T2->GetIndexVisible(), 1);
  EXPECT_EQ(a.G1->GetOnglets()->NombreVisibles(), 2);
  // Removed, the item is the caller's again.
  TObjetAffichage* t0 = a.G1->GetOnglets()->GetItemFromIndex(0);
  EXPECT_EQ(a.G1->GetOnglets()->Supprimer(t0), 2);
  EXPECT_EQ(t0->Collection(), nullptr);
  EXPECT_EQ(a.G1->GetOnglets()->Ajouter(doublon), -1);
  TObjetAffichagePtr(t0).reset();
  TObjetAffichagePtr(doublon).reset();

  struct Ancetre {
    TObjetAffichage* Objet;
    TObjetAffichage* SousRacine;
    TObjetAffichage* Racine;
  };
  for (const Ancetre& c : std::vector<Ancetre>{{a.A1, a.T1, a.G1}, {a.T3, a.T3, a.G2}, {a.G1, nullptr, a.G1}}) {
    EXPECT_EQ(c.Objet->GetAncetreSousRacine(), c.SousRacine) << c.Objet->ID.toStdString();
    EXPECT_EQ(c.Objet->GetRacine(), c.Racine) << c.Objet->ID.toStdString();
  }
}

TEST(AffichageModele, ActivationAvecRefusEnChemin) {
  AffichageArbreEssai a;
  a.T1->GetAffichages()->ObjetAffichageCourant = a.A2;
  // The tab refuses: the group was asked first, the display never; nothing changed.
  a.Groupes.Refus = "T1";
  EXPECT_FALSE(a.A1->Activer(true, true));
  EXPECT_EQ(a.Journal, (std::vector<std::string>{"?G1", "?T1"}));
  EXPECT_EQ(a.G1->GetOnglets()->ObjetAffichageCourant, nullptr);
  EXPECT_EQ(a.Groupes.ObjetAffichageCourant, nullptr);

  // Accepted: top-down queries, then top-down switches; the displays's current child follows.
  a.Groupes.Refus.clear();
  a.Journal.clear();
  EXPECT_TRUE(a.T1->Activer(true, true));
  EXPECT_EQ(a.Journal, (std::vector<std::string>{"?G1", "?T1", "?A2", "+G1", "+T1!", "-A2", "+A2"}));
  EXPECT_EQ(a.Groupes.GroupeDeTravailCourant(), a.G1);
  EXPECT_EQ(a.G1->GetOnglets()->OngletCourant(), a.T1);

  // Re-activating the current item deactivates it (and its current child) first.
  a.Journal.clear();
  EXPECT_TRUE(a.T1->Activer(false, false));
  EXPECT_EQ(a.Journal, (std::vector<std::string>{"?T1", "?A2", "-T1", "-A2", "+T1!", "-A2", "+A2"}));

  // Another tab: the current one goes down with its display.
  a.Journal.clear();
  EXPECT_TRUE(a.T2->Activer(false, true));
  EXPECT_EQ(a.Journal, (std::vector<std::string>{"?T2", "-T1", "-A2", "+T2!"}));
  EXPECT_EQ(a.G1->GetOnglets()->OngletCourant(), a.T2);
}

TEST(AffichageModele, SuivantActivable) {
  AffichageArbreEssai a;
  EXPECT_EQ(a.T1->GetSuivantActivable(true), a.T2);
  TSetupObjetAffichage::SetActif(a.T2, false);
  EXPECT_EQ(a.T1->GetSuivantActivable(true), nullptr);
  // No sibling: the parent's own candidate (climbing).
  EXPECT_EQ(a.T1->GetSuivantActivable(false), a.G2);
  EXPECT_EQ(a.A1->GetSuivantActivable(false), a.A2);
  TSetupObjetAffichage::SetVisible(a.T1, false);
  EXPECT_EQ(a.A1->GetSuivantActivable(false), a.G2);
  EXPECT_EQ(a.G1->GetSuivantActivable(false), a.G2);
}

TEST(AffichageModele, PasseDeMiseAJour) {
  AffichageArbreEssai a;
  a.G1->GetOnglets()->ObjetAffichageCourant = a.T1;
  QString cache = "T1";
  for (TObjetAffichage* o : std::vector<TObjetAffichage*>{a.T1, a.T2, a.T3})
    o->OnMiseAJour = [&cache](void*, TObjetAffichage* AObjet, TypeEtatObjetAffichage& AEtat) {
      if (cache.split(',').contains(AObjet->ID)) AEtat.Visible = false;
    };
  a.Journal.clear();
  TypeChangementsAffichage changements = 0;
  a.Groupes.Update(nullptr, changements);
  EXPECT_EQ(changements, unsigned(caEtat));
  EXPECT_FALSE(a.T1->Visible());
  // The first other visible and active tab became current, without events.
  EXPECT_EQ(a.G1->GetOnglets()->OngletCourant(), a.T2);
  EXPECT_TRUE(a.Journal.empty());

  // All the tabs of a group hidden: the group hides too; with no candidate, the current stays.
  cache = "T1,T2,T3";
  a.Groupes.Update(nullptr, changements);
  EXPECT_FALSE(a.G1->Visible());
  EXPECT_FALSE(a.G2->Visible());
  EXPECT_EQ(a.G1->GetOnglets()->OngletCourant(), a.T2);

  // A caption change alone; a forced state.
  cache.clear();
  a.Groupes.Update(nullptr, changements);
  EXPECT_TRUE(a.G1->Visible());
  a.T3->OnMiseAJour = [](void* AContexte, TObjetAffichage* AObjet, TypeEtatObjetAffichage&) {
    AObjet->Libelle = *static_cast<QString*>(AContexte);
  };
  QString libelle = "Nouveau";
  a.Groupes.Update(&libelle, changements);
  EXPECT_EQ(changements, unsigned(caTextes));
  a.T3->OnMiseAJour = [](void*, TObjetAffichage*, TypeEtatObjetAffichage& AEtat) { AEtat.Forcer = true; };
  a.Groupes.Update(nullptr, changements);
  EXPECT_EQ(changements, unsigned(caEtat));
}

TEST(AffichageModele, CouleursParNiveau) {
  AffichageArbreEssai a;
  TJeuxCouleurs jeu = JeuCouleursOlive();
  a.G1->SetJeuCouleurs(jeu);
  EXPECT_EQ(a.G1->GetCouleurSelection(), jeu.CouleurMoyen1);
  EXPECT_EQ(a.T1->GetCouleurSelection(), jeu.CouleurSombre);
  EXPECT_EQ(a.T1->GetCouleurBordure(), jeu.CouleurLight);
  EXPECT_EQ(a.A1->GetCouleurSelection(), jeu.CouleurMoyen1);
  // Greyed: the greyed set, and the group's own set cannot change meanwhile.
  a.Groupes.AffichageEnGris = true;
  EXPECT_EQ(a.T1->GetCouleurSelection(), JeuCouleursPredefini(JC_Souris).CouleurSombre);
  a.G1->SetJeuCouleurs(JeuCouleursPredefini(JC_Iris));
  a.Groupes.AffichageEnGris = false;
  EXPECT_EQ(a.G1->GetCouleurSelection(), jeu.CouleurMoyen1);
  // A tab outside any work group: base colours, never a failure.
  TCollectionAffichage libre(nullptr);
  auto* t = new TVmOnglet(&libre, "T");
  EXPECT_EQ(t->GetCouleurSelection(), 0u);
  EXPECT_EQ(t->GetCouleurBordure(), 0u);
  auto* d = new TVmAffichage(t->GetAffichages(), "D");
  EXPECT_EQ(d->GetCouleurSelection(), 0u);
}

TEST(AffichageModele, ImageDeMenu) {
  TCollectionAffichage libre(nullptr);
  auto* d = new TAffichageOb(&libre, "D");
  TGraphique bande(TClasseGraphique::TVmPngImage);
  bande.Image = QImage(60, 10, QImage::Format_RGB32);
  bande.Image.fill(QColor(255, 0, 255));
  for (int y = 2; y < 8; ++y)
    for (int x = 32; x < 38; ++x) bande.Image.setPixel(x, y, qRgb(0, 0, 200));
  bande.Transparent = true;
  d->SetImage(&bande);
  const TGraphique* menu = d->GetImageMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Image.size(), QSize(10, 10));
  EXPECT_EQ(menu->Image.pixel(5, 5) & 0xFFFFFF, 0x0000C8u);
  EXPECT_EQ(menu->Image.pixel(0, 0) & 0xFFFFFF, 0xFF00FFu);
  EXPECT_TRUE(menu->Transparent);
  EXPECT_EQ(d->GetImageMenu(), menu);
  EXPECT_FALSE(d->ProprietaireImage());
  EXPECT_EQ(d->CreerFrame(nullptr, {}), nullptr);
}

}  // namespace
