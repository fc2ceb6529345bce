// The gallery under a private Xvfb: every control in both skin data is saved as PNG, and each
// picture is checked by its pixel statistics: mostly the colours of its set, and no place left
// unpainted (the gallery's palette shows those in pure green) nor any magenta left visible.

#include "jeux_couleurs.h"
#include "serveur_x_essai.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct Statistiques {
  double PartJeu = 0;  // pixels of the set's colours (white and black text aside)
  int Trous = 0;       // pure green: unpainted
  int Magenta = 0;
};

Statistiques Compter(const QImage& AImage, const TJeuxCouleurs& AJeu) {
  QSet<QRgb> couleurs;
  for (auto f : {fcLight, fcLegere, fcClaire, fcMoyen1, fcMoyen2, fcFoncee, fcSombre})
    couleurs.insert(TUtilitairesCouleur::GetRGB(AJeu.GetCouleur(f)));
  Statistiques s;
  int jeu = 0, autres = 0;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) {
      const QRgb c = AImage.pixel(x, y) & 0xFFFFFF;
      if (c == 0x00FF00) ++s.Trous;
      if (c == 0xFF00FF) ++s.Magenta;
      if (couleurs.contains(c))
        ++jeu;
      else if (c != 0xFFFFFF && c != 0)
        ++autres;
    }
  s.PartJeu = double(jeu) / double(std::max(1, jeu + autres));
  return s;
}

TEST(Galerie, ChaqueControleDansLesDeuxJeux) {
  ServeurXEssai serveur;
  ASSERT_TRUE(serveur.Pret()) << serveur.Erreur().toStdString();
  const QString sortie = QStringLiteral(ORB_BINARY_DIR "/ui/galerie");
  QDir(sortie).removeRecursively();
  QProcess galerie;
  galerie.setProcessEnvironment(serveur.Environnement());
  galerie.setProcessChannelMode(QProcess::MergedChannels);
  galerie.start(QStringLiteral(ORB_GALERIE_UI), {QStringLiteral(ORB_BINARY_DIR "/ui"), sortie});
  ASSERT_TRUE(galerie.waitForFinished(120000));
  const QString journal = QString::fromUtf8(galerie.readAll());
  ASSERT_EQ(galerie.exitCode(), 0) << journal.toStdString();

  // Control, least share of the set's colours among the others (text and anti-aliasing aside).
  struct Cas {
    const char* Controle;
    double PartMinimale;
  };
  const Cas cas[] = {{"panneau", 0.8}, {"glyphes", 0.5}, {"hachures", 0.99}, {"menu", 0.8}, {"menu_degrade", 0.15}, {"cases", 0.9}, {"bandeaux", 0.6}, {"forme", 0.9}, {"controles", 0.5}};
  const Cas casBoites[] = {{"boite", 0.8}, {"information", 0.3}, {"confirmation", 0.3}, {"mrfiche", 0.3}};
  // The pictures the pages of the other parts listed in the index.
  std::vector<std::pair<std::string, double>> pagesIndex;
  {
    QFile index(sortie + QStringLiteral("/index.txt"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly | QIODevice::Text)) << journal.toStdString();
    for (const QByteArray& ligne : index.readAll().split('\n')) {
      const QList<QByteArray> champs = ligne.trimmed().split(' ');
      if (champs.size() != 2) continue;
      pagesIndex.emplace_back(champs[0].toStdString(), champs[1].toDouble());
    }
  }
  for (const char* nomJeu : {"Banquise", "Souris"}) {
    TJeuxCouleurs jeu = JeuCouleursSouris();
    for (int i = 0; i < NombreJeuxCouleursPredefinis; ++i)
      if (JeuCouleursPredefini(i).Nom == QLatin1String(nomJeu)) jeu = JeuCouleursPredefini(i);
    std::vector<Cas> tous(std::begin(cas), std::end(cas));
    tous.insert(tous.end(), std::begin(casBoites), std::end(casBoites));
    for (const auto& [nom, part] : pagesIndex) tous.push_back({nom.c_str(), part});
    for (const Cas& c : tous) {
      const QString fichier = QStringLiteral("%1/%2_%3.png").arg(sortie, QLatin1String(c.Controle), QLatin1String(nomJeu));
      const QImage image(fichier);
      ASSERT_FALSE(image.isNull()) << fichier.toStdString() << "\n" << journal.toStdString();
      const Statistiques s = Compter(image, jeu);
      EXPECT_EQ(s.Trous, 0) << fichier.toStdString();
      EXPECT_EQ(s.Magenta, 0) << fichier.toStdString();
      EXPECT_GE(s.PartJeu, c.PartMinimale) << fichier.toStdString() << " " << s.PartJeu;
    }
    // The plain menu's top margin, above its first item, is the menu's colour all along.
    const QImage menu(QStringLiteral("%1/menu_%2.png").arg(sortie, QLatin1String(nomJeu)));
    const QRgb fondMenu = TUtilitairesCouleur::GetRGB(jeu.CouleurMoyen1) & 0xFFFFFF;
    int autresMarge = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < menu.width(); ++x) autresMarge += (menu.pixel(x, y) & 0xFFFFFF) != fondMenu;
    EXPECT_EQ(autresMarge, 0) << nomJeu;
  }
}

}  // namespace
