// Pictures by name and class, the colour-blind variants, writing on a picture, and the image cache
// with its processings and its emptying at a change of language.

#include "dictionnaire_extensions.h"
#include "images.h"

#include <gtest/gtest.h>

namespace {

// A processing that counts its runs and gives a 5 x 3 picture.
class TraitementCompte : public TTraitementImage {
 public:
  // The counter is held by pointer so the test can still read it after the cache has taken
  // ownership of the processing; the int must outlive the processing.
  explicit TraitementCompte(int* ACompte) : FCompte(ACompte) {}
  // Each run counts itself and builds a fresh 5 x 3 bitmap, a size no loaded resource here has, so
  // a 5 x 3 result proves the processing made the picture.
  std::unique_ptr<TGraphique> Traitement() override {
    ++*FCompte;
    auto g = std::make_unique<TGraphique>(TClasseGraphique::TBitmap);
    g->Image = QImage(5, 3, QImage::Format_RGB32);
    g->Image.fill(Qt::red);
    return g;
  }

 private:
  int* FCompte;
};

// Each test gets a new cache. The colour-blind mode and the declared variants are set through free
// functions, not through the cache, so TearDown resets them to keep one test's declarations out of
// the next.
class ImagesCache : public ::testing::Test {
 protected:
  void SetUp() override { FCache = TRef<TGestionCacheImages>(Creer<TGestionCacheImages>()); }
  void TearDown() override {
    DefinirModeDaltonien(false);
    OublierVariantesDaltonien();
  }
  TRef<TGestionCacheImages> FCache;
};

TEST(Images, RessourcesParClasseEtNom) {
  const auto bitmap = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("BtnVide"));
  EXPECT_EQ(bitmap->Image.size(), QSize(16, 16));
  EXPECT_EQ(bitmap->Image.format(), QImage::Format_RGB32);
  // The mask drops the alpha byte so only red, green and blue are compared.
  EXPECT_EQ(bitmap->Image.pixel(0, 0) & 0xFFFFFF, 0xFF00FFu);  // drawn on magenta
  // Missing, or of a class it does not exist in: 2 x 2, no error.
  for (auto classe : {TClasseGraphique::TBitmap, TClasseGraphique::TVmPngImage, TClasseGraphique::TIcon,
                      TClasseGraphique::TJPEGImage}) {
    // Asserting first stops the test before a null result is dereferenced.
    const auto g = ChargerGraphiqueRessource(classe, QStringLiteral("PasDeTelleImage"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Image.size(), QSize(2, 2)) << NomClasseGraphique(classe).toStdString();
    EXPECT_EQ(g->Classe, classe);
  }
}

TEST(Images, VarianteDaltonienSeulementEnModeDaltonien) {
  // "Corbeille" declared with a variant: the variant "CorbeilleDaltonien" does not exist, so in the
  // colour-blind mode the load falls to 2 x 2, which shows which name was asked.
  DeclarerVarianteDaltonien(TClasseGraphique::TBitmap, QStringLiteral("Corbeille"));
  // The key form is the class name, "-#" and then the resource name, the same form CalculerCle
  // gives below.
  EXPECT_TRUE(EstVarianteDaltonienDeclaree(QStringLiteral("TBitmap-#Corbeille")));
  // The declaration is per class: the same name under TVmPngImage is not declared.
  EXPECT_FALSE(EstVarianteDaltonienDeclaree(TClasseGraphique::TVmPngImage, QStringLiteral("Corbeille")));
  EXPECT_EQ(ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("Corbeille"))->Image.size(),
            QSize(16, 16));
  DefinirModeDaltonien(true);
  EXPECT_EQ(ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("Corbeille"))->Image.size(),
            QSize(2, 2));
  // This plain test has no fixture TearDown, so it resets the global mode and variants itself.
  DefinirModeDaltonien(false);
  OublierVariantesDaltonien();
}

TEST(Images, EcrireTexteSurImageEtPngSurFond) {
  TVmPngImage png;
  png.Image = QImage(24, 16, QImage::Format_ARGB32);
  png.Image.fill(Qt::transparent);
  // Writing marks the picture transparent with fuchsia as its key colour, and the transparent
  // background reads back as that magenta.
  EcrireTexteSurImage(png, QStringLiteral("C"), QStringLiteral("Arial"), QFont::Bold, 0xFFFFFF, 9);
  EXPECT_TRUE(png.Transparent);
  EXPECT_EQ(png.TransparentColor, clFuchsia);
  EXPECT_EQ(png.Image.pixel(0, 0) & 0xFFFFFF, 0xFF00FFu);
  int blancs = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) blancs += (png.Image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(blancs, 3);  // the letter is there, in the middle
  // The letter is centred, so the left edge at mid-height stays background.
  EXPECT_NE(png.Image.pixel(0, 8) & 0xFFFFFF, 0xFFFFFFu);

  TVmPngImage source;
  source.Image = QImage(4, 4, QImage::Format_ARGB32);
  source.Image.fill(Qt::transparent);
  source.Image.setPixel(1, 1, qRgba(10, 20, 30, 255));
  TGraphique bitmap(TClasseGraphique::TBitmap);
  // Transparent source pixels become the given green key, and opaque ones keep their colour:
  // rgb(10, 20, 30) reads as 0x0A141E.
  source.InitTransparentBitmap(bitmap, 0x00FF00);
  EXPECT_TRUE(bitmap.Transparent);
  EXPECT_EQ(bitmap.TransparentColor, 0x00FF00u);
  EXPECT_EQ(bitmap.Image.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(bitmap.Image.pixel(1, 1) & 0xFFFFFF, 0x0A141Eu);
}

TEST_F(ImagesCache, MemeObjetEtCopies) {
  // With false, GetImage hands back the cached object itself, so two calls give one pointer and
  // the cache keeps ownership.
  TGraphique* a = FCache->GetImage(TClasseGraphique::TBitmap, QStringLiteral("crayon"), false);
  TGraphique* b = FCache->GetImage(TClasseGraphique::TBitmap, QStringLiteral("crayon"), false);
  EXPECT_EQ(a, b);
  // With true, each call returns a new copy that the caller owns, hence the unique_ptr. The copies
  // add no entry to the cache.
  std::unique_ptr<TGraphique> c1(FCache->GetImage(TClasseGraphique::TBitmap, QStringLiteral("crayon"), true));
  std::unique_ptr<TGraphique> c2(FCache->GetImage(TClasseGraphique::TBitmap, QStringLiteral("crayon"), true));
  EXPECT_NE(c1.get(), c2.get());
  EXPECT_NE(c1.get(), a);
  EXPECT_EQ(c1->Image, a->Image);
  EXPECT_EQ(FCache->NombreImages(), 1);
  // The same name as a PNG is another entry.
  FCache->GetImage(TClasseGraphique::TVmPngImage, QStringLiteral("crayon"), false);
  EXPECT_EQ(FCache->NombreImages(), 2);
  QString cle;
  FCache->CalculerCle(QStringLiteral("crayon"), nullptr, cle);
  EXPECT_EQ(cle, QStringLiteral("TVmPngImage-#crayon"));
}

TEST_F(ImagesCache, TraitementEtChangementDeLangue) {
  int compte = 0;
  // A processing registered under a key replaces the load for that key. The second GetImage is
  // served from the cache, so the count stays at 1.
  FCache->AjouterTraitement(QStringLiteral("TBitmap-#CoursCumulable"), std::make_unique<TraitementCompte>(&compte));
  TGraphique* g = FCache->GetImage(TClasseGraphique::TBitmap, QStringLiteral("CoursCumulable"), false);
  EXPECT_EQ(g->Image.size(), QSize(5, 3));
  FCache->GetImage(TClasseGraphique::TBitmap, QStringLiteral("CoursCumulable"), false);
  EXPECT_EQ(compte, 1);
  // Every registered notifiable hears of a new module: the cache empties and reloads.
  for (const auto& n : TListeNotifiables::Liste()) n->ModuleChange(HandleModuleExecutable);
  EXPECT_EQ(FCache->NombreImages(), 0);
  FCache->GetImage(TClasseGraphique::TBitmap, QStringLiteral("CoursCumulable"), false);
  EXPECT_EQ(compte, 2);
}

TEST_F(ImagesCache, TraitementEcritureEtOubliDesVariantes) {
  FCache->AjouterTraitement(QStringLiteral("TBitmap-#CoursCumulable"),
                            std::make_unique<TTraitementImageEcriture>(TClasseGraphique::TBitmap, QStringLiteral("BtnVide"),
                                                                       QStringLiteral("C"), QStringLiteral("Arial"), 9,
                                                                       0xFFFFFF, QFont::Bold));
  // The writing processing draws "C" on the BtnVide resource, so the entry takes BtnVide's 16 x 16
  // size.
  TGraphique* g = FCache->GetImage(TClasseGraphique::TBitmap, QStringLiteral("CoursCumulable"), false);
  EXPECT_EQ(g->Image.size(), QSize(16, 16));
  FCache->GetImage(TClasseGraphique::TBitmap, QStringLiteral("Corbeille"), false);
  DeclarerVarianteDaltonien(TClasseGraphique::TBitmap, QStringLiteral("Corbeille"));
  // Corbeille's variant is declared after it was cached; forgetting colour-blind images drops that
  // entry and keeps CoursCumulable, leaving 1.
  FCache->OublierImagesDaltonien();
  EXPECT_EQ(FCache->NombreImages(), 1);
}

TEST_F(ImagesCache, AccesseurParLeLocalisateur) {
  // Before the cache is added to the extension dictionary, the lookup finds nothing and
  // GetImageCache throws EIntfCastError.
  EXPECT_FALSE(GetGestionCacheImages());
  EXPECT_THROW(GetImageCache(QStringLiteral("crayon"), nullptr, false), EIntfCastError);
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID,
                                                     TRef<IInterface>(static_cast<IGestionCacheImages*>(FCache.get())));
  EXPECT_TRUE(GetGestionCacheImages());
  EXPECT_NE(GetImageCache(QStringLiteral("crayon"), nullptr, false), nullptr);
  // Removing the extension leaves the dictionary as it was for the following tests.
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

}  // namespace
