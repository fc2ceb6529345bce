// The gallery: every control of the toolkit drawn in both skin data of the product (0 in
// "Banquise", 1 in "Souris"), each grabbed to "<control>_<set>.png" in the output folder, for the
// tests' pixel statistics and for people to look at. Run under a real X server (the tests start a
// private Xvfb):  galerie_ui <folder of RuRova2012.skn> <output folder>
//
// The application palette's window colour is pure green (00FF00), a colour no control uses: a
// green pixel in a picture is a place nothing painted.

#include "galerie.h"

#include "arrondi.h"
#include "boite_dialogue.h"
#include "bouton_image.h"
#include "case_a_cocher.h"
#include "controles_pack.h"
#include "forme_arrondie.h"
#include "frame.h"
#include "memo.h"
#include "messages.h"
#include "panel_titre.h"
#include "gestion_skin.h"
#include "menu_popup.h"
#include "module_ui.h"
#include "skinnable.h"
#include "utilitaires_affichage.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>

#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// A skinned form that paints its background in the set's lightest colour.
class FicheGalerie : public TVmWidgetSkinnable {
 public:
  explicit FicheGalerie(QWidget* AParent = nullptr) : TVmWidgetSkinnable(AParent) {}
  // Optional extra drawing, run after the background fill with the painter and the colour set in
  // use. Left empty, the form is only its light colour.
  std::function<void(QPainter&, const TJeuxCouleurs&)> Dessin;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // With no skin data attached, the form falls back to JeuCouleursSouris(). Either way the fill
    // covers the whole rectangle, so no palette green shows through the form itself.
    const TJeuxCouleurs jeu = GetVmSkinData() ? GetVmSkinData()->SkinJeuxCouleurs() : JeuCouleursSouris();
    p.fillRect(rect(), VersQColor(jeu.CouleurLight));
    if (Dessin) Dessin(p, jeu);
  }
};

// A rounded panel in the set's colours with a title gradient.
class PanneauGalerie : public TVmCustomPanelArrondi {
 public:
  explicit PanneauGalerie(QWidget* AParent) : TVmCustomPanelArrondi(AParent) {}
  // The colour set for the fill, the gradient and the border. The caller assigns it, because this
  // paintEvent never reads it from the skin.
  TJeuxCouleurs Jeu;

 protected:
  // The own drawing sits in a scope so its QPainter ends before the base class paints on the same
  // widget. Qt allows only one active painter per device at a time.
  void paintEvent(QPaintEvent* AEvenement) override {
    {
      QPainter p(this);
      p.fillRect(rect(), VersQColor(Jeu.CouleurLegere));
      // A title band 22 pixels high, running from the dark colour to the first middle colour. The
      // title text is white, bold, 8-point Arial, inset 8 pixels on each side.
      TVmDessinerObjet::DrawGradient(p, QRect(0, 0, width(), 22), {Jeu.CouleurFoncee, Jeu.CouleurMoyen1}, true);
      QFont police(QStringLiteral("Arial"));
      police.setPointSize(8);
      police.setBold(true);
      p.setFont(police);
      p.setPen(Qt::white);
      TVmEcrireTexte::AfficherChaineDansCanvas(p, QRect(8, 0, width() - 16, 22), Qt::AlignVCenter | Qt::AlignLeft,
                                               QStringLiteral("Panneau arrondi"));
    }
    TVmCustomPanelArrondi::paintEvent(AEvenement);
  }
};

// Grabs the widget and its children into an image and saves it as "<ANom>.png" in ADossier. It
// prints the name followed by ok or ECHEC on stdout. The result is only whether the save
// succeeded.
bool Enregistrer(QWidget& AWidget, const QString& ADossier, const QString& ANom) {
  const QImage image = AWidget.grab().toImage();
  const bool ok = image.save(QDir(ADossier).filePath(ANom + QStringLiteral(".png")));
  std::printf("%s %s\n", qPrintable(ANom), ok ? "ok" : "ECHEC");
  return ok;
}

// The content of the gallery's dialog box.
class CadreGalerieBoite : public TVmSkinFrame {
 public:
  using TVmSkinFrame::TVmSkinFrame;

 protected:
  // Builds the dialog's content in code: a 300 by 60 frame holding one checked box at (10, 20). It
  // returns true.
  bool ChargerRessourceFiche() override {
    resize(300, 60);
    auto* c = new TVmSkinCheckBox(this);
    c->SetCaption(QString::fromUtf8("Enregistrer les modifications de la semaine"));
    c->SetCheckedSansClic(true);
    c->move(10, 20);
    return true;
  }
};

// A function-local static is built on its first call. It is therefore ready whichever file's
// initialisation calls AjouterPageGalerie first.
std::vector<std::pair<const char*, PageGalerie>>& PagesGalerie() {
  static std::vector<std::pair<const char*, PageGalerie>> pages;
  return pages;
}

// The index lines, collected as pictures are saved and written to index.txt at the end of main.
QStringList& IndexGalerie() {
  static QStringList index;
  return index;
}

}  // namespace

// Appends a named page, to be run once per colour set in registration order. A name added twice
// runs twice. The int result lets the call initialise a variable.
int AjouterPageGalerie(const char* ANom, PageGalerie APage) {
  PagesGalerie().emplace_back(ANom, APage);
  return 0;
}

// Only set 0 adds a line, so each control appears once in the index although both sets grab it.
// For example, "skin_liste" with 0.5 gives the line "skin_liste 0.5". The file name itself gets
// this set's suffix.
bool ContexteGalerie::Enregistrer(QWidget& AWidget, const QString& ANom, double APartMinimale) const {
  if (Numero == 0) IndexGalerie() << QStringLiteral("%1 %2").arg(ANom).arg(APartMinimale);
  return ::Enregistrer(AWidget, Sortie, ANom + Suffixe);
}

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Too few arguments ends with status 2, which is distinct from status 1 for a failed picture or
  // page.
  if (argc < 3) {
    std::fprintf(stderr, "usage: galerie_ui <dossier du fichier de skin> <dossier de sortie>\n");
    return 2;
  }
  EnregistrerModuleUI();
  // The green window colour is set before any widget exists, so every widget created later starts
  // from this palette.
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Window, QColor(0, 255, 0));
  QApplication::setPalette(palette);
  const QString sortie = QString::fromLocal8Bit(argv[2]);
  // mkpath creates the output folder and any missing parents. If it cannot, the failure shows up
  // later as failed saves.
  QDir().mkpath(sortie);

  // The skin manager reads the skin file from the folder given as the first argument.
  TRef<TGestionSkinOb> gestion(Creer<TGestionSkinOb>(QStringLiteral("RuRova2012.skn"), nullptr,
                                                     QString::fromLocal8Bit(argv[1])));
  TJeuxCouleurs jeu;
  // The same TJeuxCouleurs is filled by each named lookup and stored under set number 0, then set
  // number 1.
  gestion->ChercherJeuCouleurs(QStringLiteral("Banquise"), jeu);
  gestion->SetJeuCouleursNumero(0, jeu);
  gestion->ChercherJeuCouleurs(QStringLiteral("Souris"), jeu);
  gestion->SetJeuCouleursNumero(1, jeu);

  bool ok = true;
  // Everything below runs once per set number. Each picture is named "<control>_<set name>"
  // through the suffix.
  for (int numero : {0, 1}) {
    TVmbsSkinData* skin = gestion->GetSkinData(numero);
    const TJeuxCouleurs couleurs = skin->SkinJeuxCouleurs();
    // The suffix comes from the set's own name, read back from the skin data rather than from the
    // lookups above.
    const QString suffixe = QStringLiteral("_") + couleurs.Nom;

    FicheGalerie fiche;
    fiche.setWindowFlags(Qt::FramelessWindowHint);
    fiche.resize(260, 150);
    auto* panneau = new PanneauGalerie(&fiche);
    panneau->Jeu = couleurs;
    panneau->setGeometry(10, 10, 240, 130);
    panneau->SetBordure(true);
    // The border colour holder takes the dark colour when active and the first middle colour when
    // inactive.
    TVmCouleurActive bord(nullptr);
    bord.SetCouleurActive(couleurs.CouleurFoncee);
    bord.SetCouleurInactive(couleurs.CouleurMoyen1);
    panneau->SetCouleurBordure(bord);
    // Each form is skinned only after its children exist, then shown and grabbed once exposed.
    gestion->AppliquerSkin(&fiche, numero);
    fiche.show();
    if (!QTest::qWaitForWindowExposed(&fiche)) std::fprintf(stderr, "fenêtre non exposée\n");
    ok = Enregistrer(fiche, sortie, QStringLiteral("panneau") + suffixe) && ok;

    // The glyphs and the skin pictures, on the set's lightest colour, magenta left out.
    FicheGalerie glyphes;
    glyphes.setWindowFlags(Qt::FramelessWindowHint);
    // Twelve glyphs fit per 20-pixel row, with the row count rounded up. With 30 glyphs, (30 + 11)
    // / 12 gives 3 rows, or 60 pixels. Four pixels of margin and 30 pixels for the skin pictures
    // below are added.
    glyphes.resize(20 * 12 + 4, 20 * ((int(skin->Glyphes().size()) + 11) / 12) + 4 + 30);
    // The skin pointer is captured by value. It is used only while the form paints inside this
    // pass, when the manager still holds the skin data.
    glyphes.Dessin = [skin](QPainter& p, const TJeuxCouleurs&) {
      int i = 0;
      for (const auto& g : skin->Glyphes()) {
        QPixmap pixmap = QPixmap::fromImage(g.Bitmap);
        // Pixels in clFuchsia are masked out, so the form's light colour shows through instead of
        // magenta.
        pixmap.setMask(pixmap.createMaskFromColor(VersQColor(clFuchsia)));
        p.drawPixmap(2 + 20 * (i % 12), 2 + 20 * (i / 12), pixmap);
        ++i;
      }
      int x = 2;
      // The skin pictures start one row gap below the last glyph row and are laid left to right, 4
      // pixels apart.
      const int y = 2 + 20 * ((i + 11) / 12) + 4;
      for (const QImage& image : skin->ImagesSkin()) {
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setMask(pixmap.createMaskFromColor(VersQColor(clFuchsia)));
        p.drawPixmap(x, y, pixmap);
        x += image.width() + 4;
      }
    };
    gestion->AppliquerSkin(&glyphes, numero);
    glyphes.show();
    if (!QTest::qWaitForWindowExposed(&glyphes)) std::fprintf(stderr, "fenêtre non exposée\n");
    ok = Enregistrer(glyphes, sortie, QStringLiteral("glyphes") + suffixe) && ok;

    // Hatching as the check boxes draw it.
    FicheGalerie hachures;
    hachures.setWindowFlags(Qt::FramelessWindowHint);
    hachures.resize(64, 32);
    hachures.Dessin = [](QPainter& p, const TJeuxCouleurs& AJeu) {
      // The hatching is drawn into a 64 by 32 image first, because DessinerHachures works on a
      // QImage. The 56 by 24 area leaves a 4-pixel light margin.
      QImage image(64, 32, QImage::Format_RGB32);
      image.fill(VersQColor(AJeu.CouleurLight));
      TVmDessinerObjet::DessinerHachures(image, QRect(4, 4, 56, 24), AJeu.CouleurMoyen1, 1, 3);
      p.drawImage(0, 0, image);
    };
    gestion->AppliquerSkin(&hachures, numero);
    hachures.show();
    if (!QTest::qWaitForWindowExposed(&hachures)) std::fprintf(stderr, "fenêtre non exposée\n");
    ok = Enregistrer(hachures, sortie, QStringLiteral("hachures") + suffixe) && ok;

    // Check boxes, radio buttons and flat buttons on a screen frame.
    {
      FicheGalerie fond;
      fond.setWindowFlags(Qt::FramelessWindowHint);
      fond.resize(280, 150);
      auto* frame = CreerFrame<TVmSkinFrame>(&fond);
      frame->setGeometry(0, 0, 280, 150);
      // Four boxes 22 pixels apart show the unchecked, checked, grayed and checked-but-disabled
      // states in one picture.
      const char* textes[] = {"Non cochée", "Cochée", "Indéterminée", "Inactive"};
      for (int i = 0; i < 4; ++i) {
        auto* c = new TVmSkinCheckBox(frame);
        c->SetCaption(QString::fromUtf8(textes[i]));
        c->move(8, 8 + 22 * i);
        if (i == 1) c->SetCheckedSansClic(true);
        if (i == 2) c->SetState(TCheckBoxState::cbGrayed);
        if (i == 3) {
          c->SetCheckedSansClic(true);
          c->setEnabled(false);
        }
      }
      // The ampersands mark mnemonic letters on the first two buttons. The third button is
      // disabled, and the second is checked.
      const char* radios[] = {"&Semaine", "&Mois", "Année"};
      for (int i = 0; i < 3; ++i) {
        auto* r = new TVmSkinRadioButton(frame);
        r->SetCaption(QString::fromUtf8(radios[i]));
        r->move(150, 8 + 22 * i);
        if (i == 1) r->SetCheckedSansClic(true);
        if (i == 2) r->setEnabled(false);
      }
      const char* glyphes[] = {"CroixPourFermetureFenetre", "MonsieurFiche", "PunaisePourBandeauTitre",
                               "OutilsPourBandeauTitre"};
      for (int i = 0; i < 4; ++i) {
        auto* b = new TVmFlatBoutonImage(frame);
        // A glyph name missing from the skin leaves that button without a picture instead of
        // failing the page.
        if (const QImage* g = skin->GetGlyphe(QString::fromLatin1(glyphes[i]))) {
          TGraphique bande(TClasseGraphique::TBitmap);
          bande.Image = *g;
          b->SetImage(&bande);
        }
        b->move(150 + 24 * i, 100);
        // The third button is put in group 1 and pressed, to show the down look. The fourth is
        // disabled.
        if (i == 2) {
          b->SetGroupIndex(1);
          b->SetDown(true);
        }
        if (i == 3) b->setEnabled(false);
      }
      gestion->AppliquerSkin(&fond, numero);
      fond.show();
      if (!QTest::qWaitForWindowExposed(&fond)) std::fprintf(stderr, "fenêtre non exposée\n");
      ok = Enregistrer(fond, sortie, QStringLiteral("cases") + suffixe) && ok;
    }

    // The pack controls: buttons, edits, combo box, gauge, scroll bar, memo with its bar.
    {
      FicheGalerie fond;
      fond.setWindowFlags(Qt::FramelessWindowHint);
      fond.resize(300, 170);
      auto* frame = CreerFrame<TVmSkinFrame>(&fond);
      frame->setGeometry(0, 0, 300, 170);
      auto* boutonOk = new TVmbsSkinButton(frame);
      boutonOk->move(8, 8);
      boutonOk->SetCaption(QStringLiteral("OK"));
      auto* annuler = new TVmbsSkinButton(frame);
      annuler->move(90, 8);
      annuler->SetCaption(QStringLiteral("Annuler"));
      // Annuler is pressed and Imprimer disabled, so the picture has normal, down and disabled
      // buttons side by side.
      annuler->SetDown(true);
      auto* inactif = new TVmbsSkinButton(frame);
      inactif->move(172, 8);
      inactif->SetCaption(QStringLiteral("Imprimer"));
      inactif->setEnabled(false);
      auto* edit = new TVmbsSkinEdit(frame);
      edit->setGeometry(8, 44, 130, 17);
      edit->setText(QStringLiteral("Salle B12"));
      auto* combo = new TVmbsSkinComboBox(frame);
      combo->setGeometry(150, 44, 140, 20);
      combo->addItem(QStringLiteral("Lundi"));
      auto* jauge = new TVmbsSkinGauge(frame);
      jauge->setGeometry(8, 72, 282, 17);
      jauge->setValue(60);
      auto* memo = new TVmSkinMemo(frame);
      memo->setGeometry(8, 98, 266, 64);
      QStringList lignes;
      for (int i = 1; i <= 8; ++i) lignes << QStringLiteral("Ligne de trace %1").arg(i);
      memo->setPlainText(lignes.join(QLatin1Char('\n')));
      // The memo's scroll bar is a separate control placed just right of it, at x 276, and linked
      // with SetVScrollBar.
      auto* barre = new TVmbsSkinScrollBar(Qt::Vertical, frame);
      barre->setGeometry(276, 98, 14, 64);
      memo->SetVScrollBar(barre);
      gestion->AppliquerSkin(&fond, numero);
      fond.show();
      if (!QTest::qWaitForWindowExposed(&fond)) std::fprintf(stderr, "fenêtre non exposée\n");
      // Synchroniser runs once the form is exposed and the memo has its final size. The 20 ms wait
      // then lets the resulting paints land before the grab.
      memo->Synchroniser();
      QTest::qWait(20);
      ok = Enregistrer(fond, sortie, QStringLiteral("controles") + suffixe) && ok;
    }

    // Title bands: main, secondary, dialog active and inactive.
    {
      FicheGalerie fond;
      fond.setWindowFlags(Qt::FramelessWindowHint);
      fond.resize(300, 4 * 30 + 8);
      for (int i = 0; i < 4; ++i) {
        TVmSkinCustomPanelTitre* bande = nullptr;
        // Rows 0 and 1 are main bands, the second one secondary. Rows 2 and 3 are dialog bands,
        // the last one inactive. The shared setup goes through the common base pointer.
        if (i < 2) {
          auto* t = new TVmSkinPanelTitre(&fond);
          if (i == 1) t->SetTypeTitre(EnumTypeTitre::TT_Secondaire);
          bande = t;
        } else {
          auto* d = new TVmSkinPanelTitreDlg(&fond);
          if (i == 3) d->SetActive(false);
          bande = d;
        }
        // Each band is 22 pixels high and starts 30 pixels below the previous one. That fills the
        // 4 * 30 + 8 form height.
        bande->setGeometry(4, 4 + 30 * i, 292, 22);
        bande->SetVerticalAlignment(Qt::AlignVCenter);
        bande->SetCaption(QString::fromUtf8(i < 2 ? "Emploi du temps" : "Réglages du serveur"));
        bande->SetBoutonFermer(true);
        bande->SetBoutonAide(true);
        if (i == 0) bande->SetBoutonPunaise(true);
        if (i == 2) bande->SetBoutonMaximiser(true);
      }
      gestion->AppliquerSkin(&fond, numero);
      fond.show();
      if (!QTest::qWaitForWindowExposed(&fond)) std::fprintf(stderr, "fenêtre non exposée\n");
      ok = Enregistrer(fond, sortie, QStringLiteral("bandeaux") + suffixe) && ok;
    }

    // A rounded form with its band and a rounded skinned panel inside.
    {
      std::unique_ptr<TVmSkinFormArrondie> forme(
          static_cast<TVmSkinFormArrondie*>(ClasseFiche<TVmSkinFormArrondie>()(nullptr)));
      forme->resize(300, 160);
      forme->SetCaption(QString::fromUtf8("Connexion au serveur"));
      forme->SetAide(true);
      forme->SetMaximiser(true);
      auto* panneauSkin = new TVmSkinPanelArrondi(forme->Client());
      panneauSkin->SetBordure(true);
      // The panel fills the client area less 8 pixels on each side. It reads Client()'s size after
      // the form's resize.
      panneauSkin->setGeometry(8, 8, forme->Client()->width() - 16, forme->Client()->height() - 16);
      auto* c = new TVmSkinCheckBox(panneauSkin);
      c->SetCaption(QString::fromUtf8("Se souvenir de moi"));
      c->SetCheckedSansClic(true);
      c->move(10, 10);
      gestion->AppliquerSkin(forme.get(), numero);
      forme->show();
      if (!QTest::qWaitForWindowExposed(forme.get())) std::fprintf(stderr, "fenêtre non exposée\n");
      QApplication::setActiveWindow(forme.get());
      QTest::qWait(50);
      ok = Enregistrer(*forme, sortie, QStringLiteral("forme") + suffixe) && ok;
    }

    // A dialog box with its frame and three buttons, one disabled.
    {
      // A dialog with Yes, No and Cancel whose content is CadreGalerieBoite, built with this
      // pass's skin data. No is then disabled.
      std::unique_ptr<TVmSkinBoiteDeDialogue> boite(CreerBoite<TVmSkinBoiteDeDialogue>(
          nullptr, {VmBYes, VmBNo, VmBCancel}, QString::fromUtf8("Enregistrer ?"), ClasseCadre<CadreGalerieBoite>(),
          skin));
      boite->SetBoutonActif(VmBNo, false);
      boite->SetAide(true);
      gestion->AppliquerSkin(boite.get(), numero);
      boite->show();
      if (!QTest::qWaitForWindowExposed(boite.get())) std::fprintf(stderr, "fenêtre non exposée\n");
      // The box is activated and given 50 ms, so its frame paints in the active look before the
      // grab.
      QApplication::setActiveWindow(boite.get());
      QTest::qWait(50);
      ok = Enregistrer(*boite, sortie, QStringLiteral("boite") + suffixe) && ok;
    }

    // The message boxes: information, confirmation and picture box.
    for (int genre = 0; genre < 3; ++genre) {
      std::unique_ptr<TVmCustomMessage> boite;
      if (genre == 0) boite = CreerInformation(nullptr, ClasseCadre<CadreGalerieBoite>(), skin);
      if (genre == 1) boite = CreerConfirmation(nullptr, {VmBYes, VmBNo}, ClasseCadre<CadreGalerieBoite>(), skin);
      if (genre == 2) boite = CreerMrFiche(nullptr, QString::fromUtf8("Aide"), ClasseCadre<CadreGalerieBoite>(), skin);
      gestion->AppliquerSkin(boite.get(), numero);
      boite->show();
      if (!QTest::qWaitForWindowExposed(boite.get())) std::fprintf(stderr, "fenêtre non exposée\n");
      QApplication::setActiveWindow(boite.get());
      QTest::qWait(50);
      const char* noms[] = {"information", "confirmation", "mrfiche"};
      ok = Enregistrer(*boite, sortie, QString::fromLatin1(noms[genre]) + suffixe) && ok;
    }

    // The popup menu in both looks, with a selected item.
    for (bool degrade : {false, true}) {
      // The menu is built afresh for each look, first plain and then with the gradient that
      // Degrade selects.
      TVmSkinPopupMenu menu(&fiche);
      menu.Degrade = degrade;
      auto* titre = new TVmMenuItem(QStringLiteral("Actions & suites"), &menu);
      auto* ouvrir = new TVmMenuItem(QStringLiteral("&Ouvrir"), &menu);
      ouvrir->SetOnClick([] {});
      ouvrir->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
      auto* fermer = new TVmMenuItem(QStringLiteral("&Fermer"), &menu);
      fermer->SetOnClick([] {});
      auto* coche = new TVmMenuItem(QStringLiteral("Afficher la grille"), &menu);
      coche->SetOnClick([] {});
      coche->setCheckable(true);
      coche->setChecked(true);
      auto* inactif = new TVmMenuItem(QStringLiteral("Imprimer"), &menu);
      inactif->SetOnClick([] {});
      inactif->setEnabled(false);
      menu.addAction(titre);
      menu.addAction(ouvrir);
      menu.addAction(fermer);
      menu.addSeparator();
      menu.addAction(coche);
      menu.addAction(inactif);
      // The colours are taken after every item is added and before the popup, so the menu shows in
      // them.
      menu.PrendreCouleurs();
      menu.popup(QPoint(100, 100));
      if (!QTest::qWaitForWindowExposed(&menu)) std::fprintf(stderr, "fenêtre non exposée\n");
      // Fermer is made the active action after the menu is exposed, so the picture shows a
      // highlighted item.
      menu.setActiveAction(fermer);
      QTest::qWait(50);
      ok = Enregistrer(menu, sortie, QString::fromLatin1(degrade ? "menu_degrade" : "menu") + suffixe) && ok;
      // The menu is hidden before it goes out of scope, so the second look opens on a clean
      // screen.
      menu.hide();
    }

    // The pages of the other parts.
    ContexteGalerie contexte;
    contexte.Gestion = gestion.get();
    contexte.Skin = skin;
    contexte.Numero = numero;
    contexte.Sortie = sortie;
    contexte.Suffixe = suffixe;
    contexte.Couleurs = &couleurs;
    // Each registered page runs once per set. A failing page is named on stdout and fails the run
    // without stopping the pages after it.
    for (const auto& [nom, page] : PagesGalerie()) {
      const bool reussi = page(contexte);
      if (!reussi) std::printf("page %s ECHEC\n", nom);
      ok = reussi && ok;
    }
  }

  // The index the tests read: one line per picture, "<control> <least share of the set>".
  QFile index(QDir(sortie).filePath(QStringLiteral("index.txt")));
  // Truncate replaces any earlier index. An index that cannot be opened fails the run.
  if (index.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    QTextStream flux(&index);
    for (const QString& ligne : IndexGalerie()) flux << ligne << '\n';
  } else {
    ok = false;
  }
  // The exit status is 0 only when every picture and page succeeded and the index was opened.
  // Otherwise it is 1.
  return ok ? 0 : 1;
}
