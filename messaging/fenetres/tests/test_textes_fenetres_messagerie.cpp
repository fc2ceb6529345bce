// The messaging windows' texts all come from the translation layer (captions, labels, buttons and
// titles, not the data they show), and each one they ask for is declared to the catalogue, so that
// the language module carries it.

#include "case_a_cocher.h"
#include "chaines_messagerie_fenetres.h"
#include "chaines_ressources.h"
#include "fiche_courrier_assistance.h"
#include "fiche_parametres_internet.h"
#include "fiche_profils_messagerie.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <utility>

namespace {

const QStringList ModulesFenetresMessagerie = {
    QStringLiteral("FrameParametresMessagerie"), QStringLiteral("FicheParametresInternet"),
    QStringLiteral("FicheGestionProfilsMessagerie"), QStringLiteral("FicheCourrierAssistance")};

// Every text the window shows in its controls, and its title.
QStringList TextesAffichesMessagerie(TVmSkinFormArrondie* AFiche) {
  QStringList textes{AFiche->Caption()};
  for (QWidget* w : AFiche->findChildren<QWidget*>()) {
    if (auto* l = qobject_cast<QLabel*>(w)) textes << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) textes << b->text();
    if (auto* c = dynamic_cast<TVmCustomCBRB*>(w)) textes << c->Caption();
  }
  textes.removeAll(QString());
  // The red asterisk of a required field is a mark, not a text.
  textes.removeAll(QStringLiteral("*"));
  return textes;
}

class TextesFenetresMessagerie : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclarerChainesMessagerieFenetres();
    // The translation marks each text of the windows' modules and notes which it was asked for.
    DefinirTraduction([this](const QString& AModule, const QString& AIdentifiant) -> std::optional<QString> {
      if (!ModulesFenetresMessagerie.contains(AModule)) return std::nullopt;
      Demandees.insert({AModule, AIdentifiant});
      return QStringLiteral("[%1]").arg(AIdentifiant);
    });
  }
  void TearDown() override { DefinirTraduction(nullptr); }
  std::set<std::pair<QString, QString>> Demandees;
};

TEST_F(TextesFenetresMessagerie, ToutPasseParLaTraductionEtEstDeclare) {
  struct Cas {
    const char* Fenetre;
    std::function<TVmSkinFormArrondie*()> Creer;
  };
  const Cas cas[] = {
      {"parametres", [] { return static_cast<TVmSkinFormArrondie*>(ClasseFiche<TFicheParametresInternet>()(nullptr)); }},
      {"profils",
       [] { return static_cast<TVmSkinFormArrondie*>(ClasseFiche<TFicheGestionProfilsMessagerie>()(nullptr)); }},
      {"assistance",
       [] { return static_cast<TVmSkinFormArrondie*>(ClasseFiche<TFicheEnvoiCourrierAssistance>()(nullptr)); }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Fenetre);
    std::unique_ptr<TVmSkinFormArrondie> fiche(c.Creer());
    const QStringList textes = TextesAffichesMessagerie(fiche.get());
    EXPECT_GE(textes.size(), 8);
    QStringList nonTraduits;
    for (const QString& t : textes)
      if (!t.contains(QLatin1Char('['))) nonTraduits << t;
    EXPECT_TRUE(nonTraduits.isEmpty()) << nonTraduits.join(QStringLiteral(" | ")).toStdString();
  }
  // Each text asked for is in the catalogue.
  for (const auto& [module, identifiant] : Demandees)
    EXPECT_NE(TCatalogueChaines::Chercher(module, identifiant), nullptr)
        << module.toStdString() << " " << identifiant.toStdString();
}

}  // namespace
