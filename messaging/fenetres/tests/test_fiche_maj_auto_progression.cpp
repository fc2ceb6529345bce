// The update window follows the package's download: the progress reported while it arrives moves
// the gauge of the window on screen, and a report after the window went does nothing.

#include "aide_fenetres.h"
#include "fiche_maj_auto.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

TEST(FicheSkinMAJAutoProgression, LaJaugeSuitLeTelechargement) {
  const TypeInterlocuteurMaj i = InterlocuteurMajFenetres([](const QString&, const QString&, bool) {});
  ASSERT_TRUE(i.Progression);
  TypeFicheMaj fiche;
  fiche.MiseAJourDisponible = true;
  fiche.LabelVersionDisponible = QStringLiteral("Nouvelle mise à jour disponible : 2027  0.6.0");
  QList<int> jauges;
  const auto telecharger = [&]() -> QString {
    auto* f = dynamic_cast<TFicheSkinMAJAuto*>(QApplication::activeModalWidget());
    if (f == nullptr) {
      ADD_FAILURE() << "the window is not on screen during the download";
      return QString();
    }
    for (const auto& [fait, total] : {std::pair<qint64, qint64>{0, 200}, {50, 200}, {133, 200}, {7, -1}, {200, 200}}) {
      i.Progression(fait, total);
      jauges << f->VmbsSkinGauge->value();
    }
    return QStringLiteral("/chemin/du/paquet");
  };
  AgirSurFenetreModale<TFicheSkinMAJAuto>([](TFicheSkinMAJAuto* f) {
    f->BtnFermer->Click();  // download
    f->BtnFermer->Click();  // done: closes with Yes
  });
  EXPECT_TRUE(i.Fiche(fiche, telecharger));
  // Percent rounded; an unknown total shows 0.
  EXPECT_EQ(jauges, (QList<int>{0, 25, 67, 0, 100}));
  i.Progression(10, 20);  // the window is gone: nothing happens
}

}  // namespace
