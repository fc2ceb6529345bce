/*
 * Tests the profile rights panel against an in-memory map of three profiles, which backs its three
 * callbacks: read a profile, tell whether a profile has no assigned user, and write rights, with a
 * count of writes. SetUp shows the panel at 420 by 280 before each test, so its children have real
 * geometry to measure. The tests check that check boxes and group boxes follow the ElementsDroits
 * and BoitesDroits tables, that captions fit, and which boxes are enabled for a given profile and
 * operator. They also check which rights a click writes, and save one screenshot per category and
 * profile kind.
 */
#include "aide_captures_ecrans.h"
#include "case_a_cocher.h"
#include "groupe_box.h"
#include "panneau_droits_profils.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// Rights no box shows, which a click must keep.
const TypeEnsembleDroits HorsEcranPanneau{29, 44, 90, 200};

struct PanneauDroitsProfils : ::testing::Test {
  void SetUp() override {
    // Profile 1 is an administration profile, 2 a modification profile and 3 a consultation
    // profile; 2 and 3 also carry the off-screen rights.
    Groupes[1] = Groupe("Administration", GA_Admin, DroitsParDefautAdmin);
    Groupes[2] = Groupe("Secrétariat", GA_Modif, DroitsParDefautModif + TypeEnsembleDroits{54} + HorsEcranPanneau);
    Groupes[3] = Groupe("Lecture", GA_Consult, DroitsParDefautConsult + TypeEnsembleDroits{{1, 5}} + HorsEcranPanneau);
    Panneau = new TPanneauDroitsProfils;
    // An unknown number returns false and leaves g untouched.
    Panneau->LireGroupe = [this](uint32_t n, TypeGroupeUtilisateurs& g) {
      const auto it = Groupes.find(n);
      if (it == Groupes.end()) return false;
      g = it->second;
      return true;
    };
    // True unless the test put the profile number in Affectes.
    Panneau->SansAffectation = [this](uint32_t n) { return !Affectes.contains(n); };
    // Stores the bytes straight into the map and always reports success, so Stocke reads back
    // exactly what the panel wrote and Ecritures shows whether any write happened.
    Panneau->EcrireDroits = [this](uint32_t n, const QByteArray& d) {
      ++Ecritures;
      Groupes[n].Droits = d;
      return TypeResultatTraitement{true, QString()};
    };
    Panneau->resize(420, 280);
    Panneau->show();
  }
  void TearDown() override { delete Panneau; }
  // Rights are kept in byte form through DroitsEnTableau, as the panel reads and writes them.
  static TypeGroupeUtilisateurs Groupe(const char* ANom, TypeGenreAutorisation AGenre, const TypeEnsembleDroits& ADroits) {
    TypeGroupeUtilisateurs g;
    g.Nom = QString::fromUtf8(ANom);
    g.Autorisations = AGenre;
    g.Droits = DroitsEnTableau(ADroits);
    return g;
  }
  // When no check box has the name, a failed expectation is recorded and nullptr is returned.
  TVmCustomCheckBox* Case(const char* ANom) {
    auto* c = Panneau->findChild<TVmCustomCheckBox*>(QString::fromLatin1(ANom));
    EXPECT_NE(c, nullptr) << ANom;
    return c;
  }
  // operator[] inserts an empty profile for an unknown number instead of failing.
  TypeEnsembleDroits Stocke(uint32_t n) { return TableauEnDroits(Groupes[n].Droits); }
  // Clicks 6 pixels from the left edge, halfway down: on the check mark, inside the 26 pixels
  // before the caption.
  void Cliquer(const char* ANom) {
    TVmCustomCheckBox* c = Case(ANom);
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2));
  }

  std::map<uint32_t, TypeGroupeUtilisateurs> Groupes;
  QSet<uint32_t> Affectes;
  TPanneauDroitsProfils* Panneau = nullptr;
  int Ecritures = 0;
};

// Each Case element of ElementsDroits is reached by its table index; its object name and enclosing
// group box must match the table, and the counts must match NombreCasesDroits and
// NombreBoitesDroits.
TEST_F(PanneauDroitsProfils, CasesFaitesDeLaTable) {
  int cases = 0;
  for (std::size_t i = 0; i < ElementsDroits.size(); ++i) {
    const TypeElementDroits& e = ElementsDroits[i];
    if (e.Genre != TypeGenreElementDroits::Case) continue;
    ++cases;
    TVmCustomCheckBox* c = Panneau->Case(int(i));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->objectName(), QString::fromLatin1(e.Nom));
    // Each check box sits in the box the table names.
    QWidget* p = c->parentWidget();
    while (p && !dynamic_cast<TVmSkinGroupBox*>(p)) p = p->parentWidget();
    EXPECT_EQ(p, Panneau->Boite(e.Boite)) << e.Nom;
  }
  EXPECT_EQ(cases, NombreCasesDroits);
  QSet<QString> noms;
  for (const TypeDescriptionBoiteDroits& d : BoitesDroits) {
    ASSERT_NE(Panneau->Boite(d.Boite), nullptr);
    // Names go into a set, so two descriptions resolving to the same box would lower the count
    // below NombreBoitesDroits.
    noms.insert(Panneau->Boite(d.Boite)->objectName());
  }
  EXPECT_EQ(noms.size(), NombreBoitesDroits);
}

// Every caption is shown whole: one that does not fit its line goes on two, and the boxes under it
// move down rather than overlap.
TEST_F(PanneauDroitsProfils, LegendesEntieres) {
  for (std::size_t i = 0; i < ElementsDroits.size(); ++i) {
    const TypeElementDroits& e = ElementsDroits[i];
    if (e.Genre != TypeGenreElementDroits::Case) continue;
    TVmCustomCheckBox* c = Panneau->Case(int(i));
    ASSERT_NE(c, nullptr);
    const int texte = QFontMetrics(c->font()).horizontalAdvance(c->Caption());
    // The check and its gap take 26 pixels on the left of the caption.
    if (c->WordWrap())
      EXPECT_GE(c->height(), 2 * QFontMetrics(c->font()).height()) << e.Nom;
    else
      EXPECT_LE(texte + 26, c->width()) << e.Nom << " : « " << c->Caption().toStdString() << " » coupé";
    EXPECT_LE(c->x() + c->width(), c->parentWidget()->width()) << e.Nom;
    // Only visible check boxes that share the parent are compared, so a label may overlap a check
    // box without failing.
    for (QObject* o : c->parentWidget()->children()) {
      auto* autre = qobject_cast<QWidget*>(o);
      if (autre && autre != c && autre->isVisibleTo(c->parentWidget()) && dynamic_cast<TVmCustomCheckBox*>(autre)) {
        EXPECT_FALSE(autre->geometry().intersects(c->geometry())) << e.Nom << " / " << autre->objectName().toStdString();
      }
    }
  }
  // At the height it asks for, each box holds all it shows, its note included.
  Panneau->resize(420, Panneau->HauteurNecessaire());
  for (const TypeDescriptionBoiteDroits& d : BoitesDroits) {
    TVmSkinGroupBox* b = Panneau->Boite(d.Boite);
    for (QWidget* w : b->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(b) || !(dynamic_cast<TVmCustomCheckBox*>(w) || dynamic_cast<QLabel*>(w))) continue;
      // Maps the widget into the box's coordinates, because it may sit in a nested child widget.
      const QRect r(w->mapTo(b, QPoint(0, 0)), w->size());
      EXPECT_LE(r.bottom(), b->height()) << d.Nom << " : " << w->objectName().toStdString();
    }
  }
}

TEST_F(PanneauDroitsProfils, CasesActivesSelonProfilEtOperateur) {
  struct Cas {
    uint32_t Profil;
    bool Superviseur;
    bool Affecte;
    bool Actives;
  };
  for (const Cas& c : {Cas{1, true, false, false}, Cas{2, false, false, true}, Cas{2, false, true, false},
                       Cas{2, true, true, true}, Cas{3, false, false, true}}) {
    // The trace encodes the case, for example profile 2, supervisor, assigned gives 211.
    SCOPED_TRACE(c.Profil * 100 + c.Superviseur * 10 + c.Affecte);
    Affectes.clear();
    if (c.Affecte) Affectes.insert(c.Profil);
    Panneau->SetProfil(c.Profil, c.Superviseur);
    // Profile 1 stays disabled even for a supervisor; profile 2 is disabled only when it is
    // assigned and the operator is not a supervisor.
    EXPECT_EQ(Case("SBCreerMatiere1")->isEnabled(), c.Actives);
    EXPECT_EQ(Case("SBAutoriserAccesPlanning")->isEnabled(), c.Actives);
  }
  // The states follow the rights as shown: a consultation profile shows none of 1 to 41.
  Panneau->SetProfil(3, false);
  EXPECT_FALSE(Case("SBActiverUsageExclusif1")->Checked());
  EXPECT_TRUE(Case("SBConsulterEnseignant1")->Checked());
}

TEST_F(PanneauDroitsProfils, ClicsEcriventSeulementLesDroitsConcernes) {
  Panneau->SetProfil(2, false);
  Panneau->AfficherCategorie(0);
  Cliquer("SBActiverUsageExclusif1");
  // Unchecking this box removes rights 1, 27 and 33 and no others: 54 and the off-screen rights
  // stay.
  EXPECT_TRUE((Stocke(2) == DroitsParDefautModif + TypeEnsembleDroits{54} + HorsEcranPanneau - TypeEnsembleDroits{1, 27, 33}));
  EXPECT_FALSE(Case("SBPlacementAutomatique1")->Checked());
  EXPECT_FALSE(Case("SBPlacementAutomatique1")->isEnabled());
  EXPECT_FALSE(Case("SBRepartirSalles1")->isEnabled());

  // Twin boxes show the same right.
  Panneau->AfficherCategorie(5);
  Cliquer("SBReserversalleModif1");
  EXPECT_FALSE(Stocke(2).Contient(3));
  EXPECT_FALSE(Case("SBReserverSalleCoursModif1")->Checked());

  // The last of "Groupes de travail" stays; nothing is written.
  Groupes[2].Droits = DroitsEnTableau(Stocke(2) - TypeEnsembleDroits{61, 63, 64, 65});
  Panneau->Remplir();
  Panneau->AfficherCategorie(9);
  const int avant = Ecritures;
  Cliquer("SBAutoriserAccesPlanning");
  EXPECT_EQ(Ecritures, avant);
  EXPECT_TRUE(Case("SBAutoriserAccesPlanning")->Checked());
  EXPECT_TRUE(Stocke(2).Contient(62));
  EXPECT_TRUE((Stocke(2) * HorsEcranPanneau) == HorsEcranPanneau);

  // An administration profile's boxes do nothing.
  Panneau->SetProfil(1, true);
  // The rights are copied before the click, so the comparison shows that nothing changed.
  const TypeEnsembleDroits admin = Stocke(1);
  Cliquer("SBAutoriserAccesEtatsRecap");
  EXPECT_TRUE(Stocke(1) == admin);
}

TEST_F(PanneauDroitsProfils, CapturesParCategorieEtGenre) {
  for (const uint32_t profil : {2u, 3u}) {
    Panneau->SetProfil(profil, true);
    const bool modif = profil == 2;
    int n = 0;
    // GenresCategories sets n to the number of category kinds it returns for a modification or
    // consultation profile.
    const auto genres = GenresCategories(modif, n);
    for (int i = 0; i < n; ++i) {
      Panneau->AfficherCategorie(genres[std::size_t(i)]);
      // Lets the panel repaint before its image is taken.
      QApplication::processEvents();
      EnregistrerCaptureEcrans(Panneau, QStringLiteral("droits_%1_%2").arg(modif ? "modif" : "consult").arg(genres[std::size_t(i)]));
    }
  }
}

}  // namespace
