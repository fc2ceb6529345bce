// The two security screens' texts all come from the translation layer, and each one they ask for
// is declared to the catalogue (so the language module carries it); both screens fit the main
// window's screen host and a slightly smaller one.

#include "case_a_cocher.h"
#include "chaines_outils.h"
#include "chaines_ressources.h"
#include "controles_pack.h"
#include "ecran_panneau_securite.h"
#include "ecran_parametres_securite.h"
#include "groupe_box.h"
#include "liste_securite.h"
#include "panel_titre.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace {

const QStringList ModulesSecurite = {QStringLiteral("EcrParametreSecuriteClientServeur"),
                                     QStringLiteral("EcrPanneauControleSecuriteClientServeur")};

// Every text a screen shows in its controls (captions, labels, buttons, list titles and hints, the
// creation row), not its data.
QStringList TextesAffiches(QWidget* AEcran) {
  QStringList textes;
  for (QWidget* w : AEcran->findChildren<QWidget*>()) {
    if (auto* l = qobject_cast<QLabel*>(w)) textes << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) textes << b->text();
    if (auto* g = dynamic_cast<TVmCustomGroupBox*>(w)) textes << g->Caption();
    if (auto* c = dynamic_cast<TVmCustomCBRB*>(w)) textes << c->Caption();
    if (auto* t = dynamic_cast<TVmCustomPanelTitre*>(w)) textes << t->Caption();
    if (auto* l = dynamic_cast<TListeSecurite*>(w)) {
      for (const TypeColonneListeSecurite& c : l->Colonnes()) textes << c.Titre << c.Aide;
      if (l->AvecLigneCreation() && l->OnTexteCreation) textes << l->OnTexteCreation();
    }
  }
  textes.removeAll(QString());
  return textes;
}

class TextesSecurite : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclarerChainesOutilsControleur();
    // The translation marks each text of the two screens' modules and notes which it was asked for.
    DefinirTraduction([this](const QString& AModule, const QString& AIdentifiant) -> std::optional<QString> {
      if (!ModulesSecurite.contains(AModule)) return std::nullopt;
      Demandees.insert({AModule, AIdentifiant});
      return QStringLiteral("[%1]").arg(AIdentifiant);
    });
  }
  void TearDown() override { DefinirTraduction(nullptr); }
  std::set<std::pair<QString, QString>> Demandees;
};

TEST_F(TextesSecurite, ToutPasseParLaTraductionEtEstDeclare) {
  QStringList nonTraduits;
  const auto verifier = [&](QWidget* AEcran) {
    for (const QString& t : TextesAffiches(AEcran))
      if (!t.contains(QLatin1Char('['))) nonTraduits << t;
  };
  for (int niveau = 1; niveau <= 4; ++niveau) {
    std::unique_ptr<TFicheParametreSecuriteClientServeur> parametres(new TFicheParametreSecuriteClientServeur);
    parametres->SurModification = [](const QString&) {};
    parametres->Construire(nullptr);
    parametres->LireTexte(QStringLiteral("version 1.0;NiveauSecurite:%1;;").arg(niveau));
    verifier(parametres.get());
    std::unique_ptr<TFichePanneauControleSecuriteClientServeur> panneau(new TFichePanneauControleSecuriteClientServeur);
    panneau->Niveau = niveau;
    panneau->Construire(nullptr);
    verifier(panneau.get());
  }
  nonTraduits.removeDuplicates();
  EXPECT_TRUE(nonTraduits.isEmpty()) << qPrintable(nonTraduits.join(QStringLiteral(" | ")));
  // Every text asked for is in the catalogue, the invalid address's included.
  EXPECT_GE(Demandees.size(), 50u);
  for (const auto& [module, identifiant] : Demandees)
    EXPECT_NE(TCatalogueChaines::Chercher(module, identifiant), nullptr) << qPrintable(module + "." + identifiant);
  EXPECT_NE(TCatalogueChaines::Chercher(ModulesSecurite[0], QStringLiteral("RS_AdresseInvalide")), nullptr);
}

// Without translation, the French texts of the levels as they are built.
TEST(TextesSecuriteFrancais, DescriptionsDesNiveaux) {
  const TypeDescriptionNiveau faible = DescriptionNiveauSecurite(2);
  EXPECT_EQ(faible.Titre, QStringLiteral("Niveau faible"));
  EXPECT_EQ(faible.Lignes[0], QStringLiteral("Protection des identifiants et mots de passe des utilisateurs (1 minute de "
                                             "blocage après 5 essais)"));
  EXPECT_EQ(faible.Lignes[2], QStringLiteral("Limitation du nombre de tentatives de connexion UDP par seconde (200)"));
  const TypeDescriptionNiveau eleve = DescriptionNiveauSecurite(4);
  EXPECT_EQ(eleve.Lignes[0], QStringLiteral("Protection des identifiants et mots de passe des utilisateurs (5 minutes "
                                            "de blocage après 3 essais)"));
  EXPECT_EQ(eleve.Lignes[1], QStringLiteral("Journalisation de la saturation du serveur et des dernières connexions "
                                            "toutes les 10 minutes"));
  EXPECT_EQ(DescriptionNiveauSecurite(1).Lignes[2],
            QStringLiteral("Aucune protection contre les tentatives de saturation du serveur (dénis de service)"));
  EXPECT_EQ(TEtatPanneauSecurite::RappelNiveau(4),
            QStringLiteral("Rappel du niveau de sécurité : Elevé (seuil de 50 connexions/seconde)"));
  EXPECT_EQ(TEtatPanneauSecurite::TitreBandeau(1), QStringLiteral("Dernières connexions (60 dernières minutes)"));
}

// Every control a screen places (its own children, the group boxes' and their client areas') lies
// inside its parent, up to the screen: nothing cut off, at the window's host size and a little less.
void VerifierContenu(QWidget* AEcran) {
  const auto placeParLEcran = [AEcran](const QWidget* AControle) {
    const QWidget* p = AControle->parentWidget();
    if (p == AEcran || dynamic_cast<const TVmCustomGroupBox*>(p)) return true;
    const auto* boite = p ? dynamic_cast<const TVmCustomGroupBox*>(p->parentWidget()) : nullptr;
    return boite && boite->Client() == p;
  };
  int controles = 0;
  for (QWidget* w : AEcran->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(AEcran) || !placeParLEcran(w)) continue;
    ++controles;
    for (QWidget* e = w; e != AEcran; e = e->parentWidget())
      EXPECT_TRUE(e->parentWidget()->rect().contains(e->geometry()))
          << e->metaObject()->className() << " " << qPrintable(e->objectName()) << " " << e->x() << "," << e->y()
          << " " << e->width() << "x" << e->height() << " dans " << e->parentWidget()->width() << "x"
          << e->parentWidget()->height();
  }
  EXPECT_GT(controles, 5);
}

TEST(DispositionSecurite, TientDansLHote) {
  for (const QSize taille : {QSize(823, 458), QSize(807, 450)}) {
    SCOPED_TRACE(taille.height());
    std::unique_ptr<TFicheParametreSecuriteClientServeur> parametres(new TFicheParametreSecuriteClientServeur);
    parametres->SurModification = [](const QString&) {};
    parametres->Construire(nullptr);
    parametres->resize(taille);
    parametres->show();
    QApplication::processEvents();
    VerifierContenu(parametres.get());
    std::unique_ptr<TFichePanneauControleSecuriteClientServeur> panneau(new TFichePanneauControleSecuriteClientServeur);
    panneau->Construire(nullptr);
    panneau->resize(taille);
    panneau->show();
    QApplication::processEvents();
    VerifierContenu(panneau.get());
    EXPECT_LE(panneau->LabelRappelNiveauSecurite->geometry().bottom(), taille.height() - 1);
  }
}

}  // namespace
