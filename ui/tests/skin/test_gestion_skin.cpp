// The skin manager: the sorted built-in sets, the two skin data of the product, set changes from
// the master copies, the missing skin file reported once through the message service, forms and
// menus dressed from a skin data.

#include "gestion_skin.h"
#include "dictionnaire_extensions.h"
#include "images.h"
#include "pile_gestion_message_simple.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Records the messages instead of showing them.
class MessagesEnregistres : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  MessagesEnregistres() : TObjetInterfacable(true) {}
  // Every box is answered as confirmed with mrOk, so no call ever waits.
  int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t, uint8_t, QObject*, bool,
                          bool) override {
    Messages << AMessage;
    return mrOk;
  }
  void AfficherMessageAvecDelai(const QString& AMessage, const QString&, int32_t, uint8_t, uint8_t, bool) override {
    Messages << AMessage;
  }
  bool GetValeur() override { return false; }
  QStringList Messages;

 protected:
  ~MessagesEnregistres() override = default;
};

class GestionSkin : public ::testing::Test {
 protected:
  // The recorder is wrapped in a message stack and registered as the extension for that stack's
  // IID, so the manager's boxes land in Messages. The skin file is copied into a temporary folder
  // so that a test may damage its own copy.
  void SetUp() override {
    FMessages = TRef<MessagesEnregistres>(Creer<MessagesEnregistres>());
    FPile = TRef<TPileGestionMessageSimple>(
        Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(static_cast<IGestionMessageSimple*>(FMessages.get()))));
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID, TRef<IInterface>(static_cast<IPileGestionMessageSimple*>(FPile.get())));
    ASSERT_TRUE(FDossier.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORB_BINARY_DIR "/ui/RuRova2012.skn"), FDossier.filePath("RuRova2012.skn")));
  }
  // The extension is removed so that later tests do not find this fixture's stack.
  void TearDown() override { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  TRef<TGestionSkinOb> Gestion(const QString& ADossier) {
    // The manager is built without an events manager.
    return TRef<TGestionSkinOb>(Creer<TGestionSkinOb>(QStringLiteral("RuRova2012.skn"), nullptr, ADossier));
  }
  TRef<MessagesEnregistres> FMessages;
  TRef<TPileGestionMessageSimple> FPile;
  QTemporaryDir FDossier;
};

TEST_F(GestionSkin, JeuxTriesParNom) {
  auto g = Gestion(FDossier.path());
  EXPECT_TRUE(FMessages->Messages.isEmpty());
  EXPECT_EQ(g->GetNbJeuxCouleurs(), 21);
  const QStringList attendu = {"Amande", "Ardoise", "Azur",      "Banquise", "Bleuet",   "Bonbon",  "Caramel",
                               "Chamois", "Chocolat", "Fraise",   "Givré",    "Iris",     "Mandarine", "Mauve",
                               "Menthe",  "Noisette", "Olive",    "Prairie",  "Souris",   "Tomette", "Violette"};
  for (int i = 0; i < 21; ++i) {
    QString nom;
    g->GetNomJeuCouleurs(i, nom);
    EXPECT_EQ(nom, attendu[i]) << i;
  }
  QString nom = QStringLiteral("x");
  // An index past the 21 sets clears the name.
  g->GetNomJeuCouleurs(100, nom);
  EXPECT_TRUE(nom.isEmpty());
  TJeuxCouleurs j;
  // An index past the end gives the Souris set.
  g->GetJeuCouleurs(100, j);
  EXPECT_EQ(j.Nom, QStringLiteral("Souris"));
  // The search ignores case.
  ASSERT_TRUE(g->ChercherJeuCouleurs(QStringLiteral("banquise"), j));
  EXPECT_EQ(j.Nom, QStringLiteral("Banquise"));
  EXPECT_FALSE(g->ChercherJeuCouleurs(QStringLiteral("Rien"), j));
  EXPECT_THROW(g->GetJeuCouleursNumero(0, j), EListError);
  // Only skin data 0 and 1 exist, so index 2 throws.
  EXPECT_THROW(g->GetSkinData(2), EListError);
}

TEST_F(GestionSkin, DeuxSkinDataAvecLeursGlyphes) {
  auto g = Gestion(FDossier.path());
  ASSERT_EQ(g->NombreSkinDatas(), 2);
  TVmbsSkinData* principale = g->GetSkinData(0);
  EXPECT_EQ(principale->SkinJeuxCouleurs().Nom, QStringLiteral("Olive"));
  EXPECT_EQ(principale->ImagesSkin().size(), 5u);
  EXPECT_FALSE(principale->EnableSkinEffects);
  // The main window's glyphs, then the common ones (given with the skin data).
  EXPECT_EQ(principale->Glyphes().front().Nom, QStringLiteral("+AjoutItem"));
  EXPECT_EQ(principale->Glyphes().back().Nom, QStringLiteral("PleinEcranPourBandeauTitre"));
  EXPECT_NE(principale->GetGlyphe(QStringLiteral("DeployerPourLigne")), nullptr);
  EXPECT_EQ(principale->GetGlyphe(QStringLiteral("DeployerPourListe")), nullptr);
  // Skin data 0 holds 8 glyphs of the main window plus 41 common ones, and the forms' skin data
  // holds 8 plus 34.
  EXPECT_EQ(principale->Glyphes().size(), 8u + 41u);
  EXPECT_EQ(g->GetSkinDataFiches()->Glyphes().size(), 8u + 34u);
  // Recoloured at registration, before any set: towards black.
  const QImage* recolore = principale->GetGlyphe(QStringLiteral("BtnCoursNonPlaces"));
  const auto ressource = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("BtnCoursNonPlaces"));
  // The glyph differs from its resource because it was recoloured when registered; BtnVide in skin
  // data 1 is left as loaded.
  EXPECT_NE(*recolore, ressource->Image);
  EXPECT_EQ(*g->GetSkinData(1)->GetGlyphe(QStringLiteral("BtnVide")),
            ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("BtnVide"))->Image);
}

TEST_F(GestionSkin, ChangerDeJeuRepartDesCopiesMaitresses) {
  auto g = Gestion(FDossier.path());
  TJeuxCouleurs banquise, souris;
  ASSERT_TRUE(g->ChercherJeuCouleurs(QStringLiteral("Banquise"), banquise));
  ASSERT_TRUE(g->ChercherJeuCouleurs(QStringLiteral("Souris"), souris));
  // Going through Banquise and then Souris must give the same pictures as a fresh manager set
  // straight to Souris. If each recolouring started from the previous result, the pictures would
  // differ.
  g->SetJeuCouleursNumero(1, banquise);
  g->SetJeuCouleursNumero(1, souris);
  auto autre = Gestion(FDossier.path());
  autre->SetJeuCouleursNumero(1, souris);
  EXPECT_EQ(g->GetSkinData(1)->ImagesSkin(), autre->GetSkinData(1)->ImagesSkin());
  EXPECT_EQ(*g->GetGlyphe(QStringLiteral("crayon"), 1), *autre->GetGlyphe(QStringLiteral("crayon"), 1));
  TJeuxCouleurs lu;
  g->GetJeuCouleursNumero(1, lu);
  EXPECT_EQ(lu.Nom, QStringLiteral("Souris"));
  g->GetJeuCouleursSkin(1, lu);
  EXPECT_EQ(lu.Nom, QStringLiteral("Souris"));
  // A picture loaded and recoloured from Olive into the skin data's set.
  const QImage image = g->ChargerImageRecoloree(QStringLiteral("BtnVide"), 1, false);
  EXPECT_EQ(image, *g->GetGlyphe(QStringLiteral("BtnVide"), 1));
}

TEST_F(GestionSkin, FichierAbsentSignaleUneFois) {
  QTemporaryDir vide;
  auto g = Gestion(vide.path());
  // The box names the file and the folder where it is looked for.
  ASSERT_EQ(FMessages->Messages.size(), 1);
  const QString message = FMessages->Messages[0];
  EXPECT_TRUE(message.startsWith(QStringLiteral("Le fichier de skin n'est pas installé !"))) << qPrintable(message);
  EXPECT_TRUE(message.contains(QStringLiteral("RuRova2012.skn"))) << qPrintable(message);
  EXPECT_TRUE(message.contains(QDir::toNativeSeparators(QDir(vide.path()).absolutePath()))) << qPrintable(message);
  EXPECT_TRUE(g->NomFichierSkin().isEmpty());
  // Without a file, a created skin data has no images. Adding a glyph to it leaves skin data 0 at
  // 8 + 41, so the two do not share glyphs.
  auto skin = g->CreerSkinData();
  EXPECT_TRUE(skin->ImagesSkin().empty());
  skin->AjouterGlyphe(QImage(2, 2, QImage::Format_RGB32), QStringLiteral("A"), false);
  skin->SetSkinJeuxCouleurs(JeuCouleursOlive());
  EXPECT_EQ(g->GetSkinData(0)->Glyphes().size(), 8u + 41u);
}

TEST_F(GestionSkin, FichierAbimeSignaleCommeAbsent) {
  // The program's own file with its node table cut off: the box of the missing file, no skin file.
  QFile f(FDossier.filePath("RuRova2012.skn"));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const QByteArray octets = f.readAll();
  // Bytes 8 to 11 are read as a big-endian offset, and the file is cut 30 bytes past it.
  const uint32_t arbre = uint32_t(uchar(octets[8])) << 24 | uint32_t(uchar(octets[9])) << 16 |
                         uint32_t(uchar(octets[10])) << 8 | uint32_t(uchar(octets[11]));
  // This guard ensures the cut really shortens the file.
  ASSERT_LT(arbre + 30, uint32_t(octets.size()));
  ASSERT_TRUE(f.resize(arbre + 30));
  f.close();
  auto g = Gestion(FDossier.path());
  ASSERT_EQ(FMessages->Messages.size(), 1);
  EXPECT_TRUE(FMessages->Messages[0].startsWith(QStringLiteral("Le fichier de skin n'est pas installé !")))
      << qPrintable(FMessages->Messages[0]);
  EXPECT_TRUE(FMessages->Messages[0].contains(QStringLiteral("RuRova2012.skn"))) << qPrintable(FMessages->Messages[0]);
  EXPECT_TRUE(g->NomFichierSkin().isEmpty());
  EXPECT_TRUE(g->CreerSkinData()->ImagesSkin().empty());
}

TEST_F(GestionSkin, SansEcranLeMessageVaAuJournal) {
  // The handler of a program without a screen answers at once: the start never waits on a box.
  FPile->Empiler(TRef<IGestionMessageSimple>(Creer<TGestionMessageSimpleSansInterface>()));
  QTemporaryDir vide;
  auto g = Gestion(vide.path());
  // The recorder is no longer on top of the stack, yet both skin data are still built.
  EXPECT_TRUE(FMessages->Messages.isEmpty());
  EXPECT_EQ(g->NombreSkinDatas(), 2);
  // Popping the handler restores the recorder for the next tests.
  FPile->Depiler();
}

TEST_F(GestionSkin, RemplacerUneSkinDataLibereLAncienne) {
  auto g = Gestion(FDossier.path());
  struct SkinSurveillee : TVmbsSkinData {
    explicit SkinSurveillee(bool* ALiberee) : FLiberee(ALiberee) {}
    ~SkinSurveillee() override { *FLiberee = true; }
    bool* FLiberee;
  };
  bool premiere = false, seconde = false;
  // The replacement holds the 8 main-window glyphs.
  g->SetSkinData(0, std::make_unique<SkinSurveillee>(&premiere));
  EXPECT_EQ(g->GetSkinData(0)->Glyphes().size(), 8u);
  g->SetSkinData(0, std::make_unique<SkinSurveillee>(&seconde));
  // Replacing a skin data destroys the one it replaces, while the current one stays alive.
  EXPECT_TRUE(premiere);
  EXPECT_FALSE(seconde);
}

TEST_F(GestionSkin, FichesEtMenus) {
  auto g = Gestion(FDossier.path());
  struct Fiche : TVmWidgetSkinnable {
    explicit Fiche(QWidget* AOwner) : TVmWidgetSkinnable(AOwner) {}
    void Initialiser() { Initialisee = true; }
    bool Initialisee = false;
  };
  // CreerFiche calls the form's Initialiser and gives it skin data 0.
  std::unique_ptr<QWidget> fiche(g->CreerFiche(ClasseFiche<Fiche>(), nullptr, 0));
  EXPECT_TRUE(static_cast<Fiche*>(fiche.get())->Initialisee);
  EXPECT_EQ(static_cast<Fiche*>(fiche.get())->GetVmSkinData(), g->GetSkinData(0));
  QWidget* application = nullptr;
  // CreerFicheApplication hands its form back through the reference and gives it skin data 1.
  g->CreerFicheApplication(ClasseFiche<Fiche>(), application);
  std::unique_ptr<QWidget> garde(application);
  EXPECT_EQ(static_cast<Fiche*>(application)->GetVmSkinData(), g->GetSkinData(1));
  QWidget simple;
  // A widget that cannot be skinned throws EIntfCastError.
  EXPECT_THROW(g->AppliquerSkin(&simple, 0), EIntfCastError);

  TJeuxCouleurs banquise;
  g->ChercherJeuCouleurs(QStringLiteral("Banquise"), banquise);
  g->SetJeuCouleursNumero(0, banquise);
  TVmPopupMenu menu;
  // The flat menu uses Moyen1 for the background and the bar, and Foncee for the selection and the
  // separators.
  g->AppliquerCouleursMenu(&menu, 0);
  EXPECT_FALSE(menu.Degrade);
  EXPECT_EQ(menu.Color, banquise.CouleurMoyen1);
  EXPECT_EQ(menu.BarColor, banquise.CouleurMoyen1);
  EXPECT_EQ(menu.SelectedColor, banquise.CouleurFoncee);
  EXPECT_EQ(menu.SeparatorColor, banquise.CouleurFoncee);
  g->AppliquerCouleursMenuDegrade(&menu, 0);
  EXPECT_TRUE(menu.Degrade);
  EXPECT_EQ(menu.BarWidth, 10);
  double h, s, l;
  TUtilitairesCouleur::RGBtoHSL(banquise.CouleurLight, h, s, l);
  // The gradient menu's background is the Light shade in HSL with saturation lowered by 0.3 and
  // lightness by 0.07.
  EXPECT_EQ(menu.Color, TUtilitairesCouleur::HSLtoRGB(h, s - 0.3, l - 0.07));
  EXPECT_EQ(menu.BarColor, banquise.CouleurMoyen1);
}

TEST_F(GestionSkin, ChangementDeJeuDesFenetres) {
  // The events manager is declared outside the block so that it outlives the skin manager.
  TMulticastEventsManager evenements;
  {
    auto g = TRef<TGestionSkinOb>(Creer<TGestionSkinOb>(QStringLiteral("RuRova2012.skn"), &evenements, FDossier.path()));
    evenements.Event<TJeuCouleursFenetreChangeEvent>().Invoke(JeuCouleursPredefini(JC_Iris));
    EXPECT_EQ(g->GetSkinData(1)->SkinJeuxCouleurs().Nom, QStringLiteral("Iris"));
  }
  // Once the manager is destroyed, the event has no subscribers left, so the manager unsubscribes
  // when destroyed.
  EXPECT_EQ(evenements.Event<TJeuCouleursFenetreChangeEvent>().Count(), 0);
}

}  // namespace
