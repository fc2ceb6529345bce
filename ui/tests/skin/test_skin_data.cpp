// Colour sets and the skin data: the built-in sets, applying sets from the master copies, glyphs,
// fonts, and the recolouring targets.

#include "images.h"
#include "skin_data.h"
#include "verification_skin.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString FichierSkin() { return QStringLiteral(ORB_BINARY_DIR "/ui/RuRova2012.skn"); }

// A picture whose pixels are the seven colours of a set, then magenta, white and a grey.
QImage ImageDuJeu(const TJeuxCouleurs& AJeu) {
  QImage image(10, 1, QImage::Format_RGB32);
  int x = 0;
  for (auto f : {fcLight, fcLegere, fcClaire, fcMoyen1, fcMoyen2, fcFoncee, fcSombre})
    image.setPixelColor(x++, 0, VersQColor(AJeu.GetCouleur(f)));
  image.setPixelColor(x++, 0, VersQColor(clFuchsia));
  image.setPixelColor(x++, 0, Qt::white);
  image.setPixelColor(x++, 0, QColor(0x40, 0x40, 0x40));
  return image;
}

TEST(JeuxCouleurs, TableEtFlags) {
  const TJeuxCouleurs iris = JeuCouleursPredefini(JC_Iris);
  EXPECT_EQ(iris.GetCouleur(fcMoyen2), 0xCC7B70u);
  EXPECT_EQ(iris.Nom, QStringLiteral("Iris"));
  EXPECT_EQ(JeuCouleursSouris().CouleurLight, 0xF2F2F2u);
  EXPECT_EQ(JeuCouleursPredefini(1).CouleurLight, 0xFFF0F1u);
  EXPECT_EQ(JeuCouleursPredefini(7).Nom, QStringLiteral("Givré"));
  EXPECT_EQ(JeuCouleursPredefini(JC_Banquise).GetCouleur(fcSombre), 0xB07902u);
  EXPECT_EQ(JeuCouleursPredefini(99).Nom, QStringLiteral("Souris"));
  EXPECT_EQ(iris.GetCouleur(TypeEnumFlagCouleurs(42)), iris.CouleurLight);
  EXPECT_TRUE(TJeuxCouleurs().EstVide());
  EXPECT_FALSE(iris.EstVide());
}

class SkinData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSkin.ChargerFichierSkin(FichierSkin())) << FichierSkin().toStdString();
    FSkin.AjouterGlyphe(ImageDuJeu(JeuCouleursOlive()), QStringLiteral("Essai"), false);
  }
  TVmbsSkinData FSkin;
};

TEST_F(SkinData, LeFichierDonneSesImagesEtLeursNoms) {
  EXPECT_EQ(FSkin.NomsImagesSkin(),
            QStringList({"bandeau.bmp", "bouton.bmp", "bouton_mask.bmp", "ci_ombre.bmp", "coin_panneau.bmp"}));
  EXPECT_EQ(FSkin.ImagesSkin().size(), 5u);
  TVmbsSkinData autre;
  EXPECT_FALSE(autre.ChargerFichierSkin(QStringLiteral("/nulle/part/RuRova2012.skn")));
  EXPECT_TRUE(autre.ImagesSkin().empty());
  // A damaged file (its header kept, the rest cut, or garbage) reads as nothing, without harm.
  QTemporaryDir dossier;
  QFile source(FichierSkin());
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray octets = source.readAll();
  for (const QByteArray& contenu : {octets.left(40), QByteArray(4096, '\x5A'), octets.left(8) + QByteArray(500, '\xFF')}) {
    const QString chemin = dossier.filePath(QStringLiteral("abime.skn"));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenu);
    f.close();
    TVmbsSkinData abimee;
    abimee.ChargerFichierSkin(chemin);
    EXPECT_LE(abimee.ImagesSkin().size(), 5u);
    EXPECT_EQ(abimee.ImagesSkin().size(), std::size_t(abimee.NomsImagesSkin().size()));
  }
}

// The program's own skin file with one byte erased, or changed, at every offset: each reads as a
// skin or as nothing, never reading outside the bytes (Qt's resource system trusts every offset).
TEST(FichierSkinAbime, UnOctetEffaceOuChangeAChaqueDecalage) {
  QFile source(FichierSkin());
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray octets = source.readAll();
  ASSERT_GT(octets.size(), 200);
  ASSERT_TRUE(VerifierStructureSkin(octets));
  int refuses = 0;
  for (qsizetype i = 0; i < octets.size(); ++i) {
    QByteArray efface = octets;
    efface.remove(i, 1);
    for (const char nouveau : {'\xFF', '\x00', char(octets[i] ^ 0x40)}) {
      QByteArray change = octets;
      change[i] = nouveau;
      for (const QByteArray* abime : {&efface, &change}) {
        TVmbsSkinData skin;
        if (!skin.ChargerOctetsSkin(*abime)) ++refuses;
        EXPECT_LE(skin.ImagesSkin().size(), 5u) << i;
        EXPECT_EQ(skin.ImagesSkin().size(), std::size_t(skin.NomsImagesSkin().size())) << i;
      }
    }
  }
  EXPECT_GT(refuses, 0);
}

// Bundles built by hand: each fault of the structure is refused by the check.
TEST(FichierSkinAbime, StructuresRefusees) {
  const auto u32 = [](QByteArray& o, uint32_t v) {
    for (int d = 24; d >= 0; d -= 8) o += char((v >> d) & 0xFF);
  };
  const auto u16 = [](QByteArray& o, uint16_t v) {
    o += char(v >> 8);
    o += char(v & 0xFF);
  };
  // Version 1, 14-byte nodes: root (a directory) at node 0, a file at node 1; one name "a";
  // the data table holds one block.
  struct Cas {
    const char* Nom;
    uint32_t EnfantsRacine, PremierEnfant, DecalageNom, DrapeauxFichier, TailleBloc;
    QByteArray Bloc;
    bool Admis;
  };
  const QByteArray zstdEnorme = QByteArray::fromHex("28b52ffd" "a0" "00000010") + QByteArray(8, '\0');
  const QByteArray zstdPetit = QByteArray::fromHex("28b52ffd" "20" "05") + QByteArray(8, '\0');
  const QByteArray zlibEnorme = QByteArray::fromHex("7fffffff") + QByteArray(8, '\0');
  const Cas cas[] = {
      {"sain", 1, 1, 0, 0, 3, "abc", true},
      {"zstd annonçant 5 octets", 1, 1, 0, 4, uint32_t(zstdPetit.size()), zstdPetit, true},
      {"racine qui se contient", 1, 0, 0, 0, 3, "abc", false},
      {"enfants hors de l'arbre", 5, 1, 0, 0, 3, "abc", false},
      {"nom hors du fichier", 1, 1, 4000, 0, 3, "abc", false},
      {"bloc plus long que le fichier", 1, 1, 0, 0, 300, "abc", false},
      {"drapeau inconnu", 1, 1, 0, 8, 3, "abc", false},
      {"racine sans enfant", 0, 0, 0, 0, 3, "abc", true},
      {"racine qui est un fichier", 1, 1, 0, 0, 3, "abc", false},
      {"zstd de 256 Mio", 1, 1, 0, 4, uint32_t(zstdEnorme.size()), zstdEnorme, false},
      {"zlib de 2 Gio", 1, 1, 0, 1, uint32_t(zlibEnorme.size()), zlibEnorme, false},
  };
  for (const Cas& c : cas) {
    QByteArray o = "qres";
    u32(o, 1);
    const uint32_t arbre = 20, noms = arbre + 2 * 14, donnees = noms + 8;
    u32(o, arbre);
    u32(o, donnees);
    u32(o, noms);
    u32(o, 0);  // root: name, flags, child count, first child
    u16(o, QByteArray(c.Nom) == "racine qui est un fichier" ? 0 : 2);
    u32(o, c.EnfantsRacine);
    u32(o, c.PremierEnfant);
    u32(o, c.DecalageNom);  // the file: name, flags, territory, language, data offset
    u16(o, uint16_t(c.DrapeauxFichier));
    u16(o, 0);
    u16(o, 0);
    u32(o, 0);
    u16(o, 1);  // the name "a"
    u32(o, 0x61);
    u16(o, 'a');
    u32(o, c.TailleBloc);
    o += c.Bloc;
    QString erreur;
    EXPECT_EQ(VerifierStructureSkin(o, &erreur), c.Admis) << c.Nom << " " << erreur.toStdString();
    TVmbsSkinData skin;
    EXPECT_EQ(skin.ChargerOctetsSkin(o), c.Admis) << c.Nom;
    EXPECT_TRUE(skin.ImagesSkin().empty());
  }
}

TEST_F(SkinData, OlivePuisSourisDeuxFoisSansDerive) {
  const std::vector<QImage> dessins = FSkin.ImagesSkin();
  const QImage glyphe = *FSkin.GetGlyphe(QStringLiteral("essai"));
  FSkin.SetSkinJeuxCouleurs(JeuCouleursOlive());
  EXPECT_EQ(FSkin.ImagesSkin(), dessins);  // the first set takes the pictures as drawn
  FSkin.SetSkinJeuxCouleurs(JeuCouleursSouris());
  const std::vector<QImage> souris = FSkin.ImagesSkin();
  const QImage glypheSouris = *FSkin.GetGlyphe(QStringLiteral("Essai"));
  EXPECT_NE(souris[1], dessins[1]);
  // Every set colour became the same colour of "Souris"; magenta and white stayed; the grey
  // followed, towards a grey set.
  const QImage attendu = ImageDuJeu(JeuCouleursSouris());
  for (int x = 0; x < 9; ++x) EXPECT_EQ(glypheSouris.pixel(x, 0), attendu.pixel(x, 0)) << x;
  EXPECT_NE(glypheSouris.pixel(9, 0) & 0xFFFFFF, 0x404040u);
  // The pictures named with "mask" or "CI_" kept their colours.
  EXPECT_EQ(souris[2], dessins[2]);
  EXPECT_EQ(souris[3], dessins[3]);
  FSkin.SetSkinJeuxCouleurs(JeuCouleursSouris());
  EXPECT_EQ(FSkin.ImagesSkin(), souris);
  EXPECT_EQ(*FSkin.GetGlyphe(QStringLiteral("Essai")), glypheSouris);
  EXPECT_EQ(FSkin.JeuxCouleursMaitre().Nom, QStringLiteral("Olive"));
  // Olive again recolours the masters from Olive to Olive: the set's own colours come back exactly.
  FSkin.SetSkinJeuxCouleurs(JeuCouleursOlive());
  const QImage olive = *FSkin.GetGlyphe(QStringLiteral("Essai"));
  for (int x = 0; x < 9; ++x) EXPECT_EQ(olive.pixel(x, 0), glyphe.pixel(x, 0)) << x;
}

TEST_F(SkinData, UnJeuColoreLaisseLesGris) {
  FSkin.SetSkinJeuxCouleurs(JeuCouleursOlive());
  FSkin.SetSkinJeuxCouleurs(JeuCouleursPredefini(JC_Banquise));
  const QImage g = *FSkin.GetGlyphe(QStringLiteral("Essai"));
  EXPECT_EQ(g.pixel(9, 0) & 0xFFFFFF, 0x404040u);
  EXPECT_EQ(CouleurPixel(g.pixel(6, 0)), JeuCouleursPredefini(JC_Banquise).CouleurSombre);
}

TEST_F(SkinData, GlypheAjouteApresLePremierJeuSuitLesChangements) {
  FSkin.SetSkinJeuxCouleurs(JeuCouleursOlive());
  FSkin.AjouterGlyphe(ImageDuJeu(JeuCouleursOlive()), QStringLiteral("Tardif"), false);
  FSkin.AjouterGlyphe(ImageDuJeu(JeuCouleursOlive()), QStringLiteral("essai"), false);  // duplicates allowed
  ASSERT_TRUE(FSkin.MaitresGlyphes());
  EXPECT_EQ(FSkin.MaitresGlyphes()->size(), 3u);
  FSkin.SetSkinJeuxCouleurs(JeuCouleursSouris());
  EXPECT_EQ(CouleurPixel(FSkin.GetGlyphe(QStringLiteral("TARDIF"))->pixel(3, 0)), JeuCouleursSouris().CouleurMoyen1);
  EXPECT_EQ(FSkin.GetGlyphe(QStringLiteral("essai")), &FSkin.Glyphes()[0].Bitmap);
  EXPECT_EQ(FSkin.GetGlyphe(QStringLiteral("Inconnu")), nullptr);
}

TEST_F(SkinData, GlypheRecoloreAvantToutJeuVaVersLeNoir) {
  TVmbsSkinData vierge;
  vierge.AjouterGlyphe(ImageDuJeu(JeuCouleursOlive()), QStringLiteral("A"), true);
  const QImage g = *vierge.GetGlyphe(QStringLiteral("A"));
  for (int x = 0; x < 7; ++x) EXPECT_EQ(g.pixel(x, 0) & 0xFFFFFF, 0u) << x;
  EXPECT_EQ(g.pixel(7, 0) & 0xFFFFFF, 0xFF00FFu);
  // With a set given, registering with recolouring goes from Olive (or the given set) to it.
  vierge.SetSkinJeuxCouleurs(JeuCouleursSouris());
  vierge.AjouterGlyphe(ImageDuJeu(JeuCouleursOlive()), QStringLiteral("B"), true);
  EXPECT_EQ(CouleurPixel(vierge.GetGlyphe(QStringLiteral("B"))->pixel(0, 0)), JeuCouleursSouris().CouleurLight);
}

TEST_F(SkinData, RechargerLesGlyphesDepuisLesRessources) {
  FSkin.AjouterGlyphe(QImage(3, 3, QImage::Format_RGB32), QStringLiteral("BtnVide"), false);
  FSkin.SetSkinJeuxCouleurs(JeuCouleursOlive());
  FSkin.SetSkinJeuxCouleurs(JeuCouleursSouris());
  FSkin.RechargerGlyphes();
  const auto ressource = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("BtnVide"));
  EXPECT_EQ(FSkin.GetGlyphe(QStringLiteral("BtnVide"))->size(), ressource->Image.size());
  EXPECT_EQ((*FSkin.MaitresGlyphes())[1].Bitmap, ressource->Image);
  EXPECT_NE(*FSkin.GetGlyphe(QStringLiteral("BtnVide")), ressource->Image);  // recoloured into Souris
}

TEST_F(SkinData, PolicesEtCibles) {
  ASSERT_EQ(FSkin.NombrePolices(), 7);
  EXPECT_EQ(FSkin.GetPolice(3)->Font.family(), QStringLiteral("Arial"));
  EXPECT_EQ(FSkin.GetPolice(3)->Font.pointSize(), 8);
  EXPECT_TRUE(FSkin.GetPolice(3)->Font.bold());
  EXPECT_EQ(FSkin.GetPolice(3)->Couleur, std::optional<TColor>(0xFFFFFF));
  EXPECT_FALSE(FSkin.GetPolice(6)->Couleur);
  EXPECT_FALSE(FSkin.GetPolice(4)->Font.bold());
  EXPECT_NE(FSkin.GetPolice(7), nullptr);
  EXPECT_EQ(FSkin.NombrePolices(), 8);
  FSkin.AjouterPolice(std::nullopt, 0);
  EXPECT_EQ(FSkin.NombrePolices(), 8);

  const TJeuxCouleurs souris = JeuCouleursSouris();
  TCibleRecoloration rien;
  EXPECT_FALSE(FSkin.Recolorer(rien, JeuCouleursOlive(), &souris, false));
  std::vector<QImage> liste = {ImageDuJeu(JeuCouleursOlive()), QImage(), ImageDuJeu(JeuCouleursOlive())};
  TCibleRecoloration cible = TCibleRecoloration::DeListe(liste);
  EXPECT_FALSE(FSkin.Recolorer(cible, JeuCouleursOlive(), &souris, false));
  EXPECT_EQ(CouleurPixel(liste[0].pixel(0, 0)), souris.CouleurLight);
  EXPECT_EQ(liste[2], ImageDuJeu(JeuCouleursOlive()));  // left as it was after the failure
  std::vector<QImage> vide;
  TCibleRecoloration cibleVide = TCibleRecoloration::DeListe(vide);
  EXPECT_TRUE(FSkin.RemplacerCouleur(cibleVide, 1, 2, false));
  QImage une = ImageDuJeu(JeuCouleursOlive());
  TCibleRecoloration cibleUne = TCibleRecoloration::DeBitmap(une);
  EXPECT_TRUE(FSkin.RemplacerCouleur(cibleUne, JeuCouleursOlive().CouleurMoyen1, 0x0000FF, true));
  EXPECT_EQ(CouleurPixel(une.pixel(3, 0)), 0x0000FFu);
  EXPECT_EQ(CouleurPixel(une.pixel(4, 0)), JeuCouleursOlive().CouleurMoyen2);
}

}  // namespace
