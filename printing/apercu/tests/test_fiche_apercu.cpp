// The preview window on the offscreen platform, over reports generated on a screen target: the
// texts and buttons after the target kind and the report's options, zoom and page edits driving the
// page image, the thumbnails, the output button with its scripted target, the page-range dialog,
// and a grab of the window (written next to the build for a look).

#include "aide_rapport_apercu.h"
#include "bouton_image.h"
#include "fiche_apercu_imp.h"
#include "fiche_apercu_imp_configuration.h"
#include "fichiers_dialogues.h"
#include "gestion_skin.h"
#include "jeux_couleurs.h"
#include "placement_fenetres.h"
#include "skin_data.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

struct ApercuEssai {
  TVmbsSkinData Skin;
  TRapportEssaiApercuPtr Rapport;
  std::unique_ptr<TFicheApercuImp> Fiche;
  QStringList Signalements;

  ApercuEssai(int ANbPages, TGenreCibleApercu AGenre, bool APortrait = true,
              const std::function<void(TRapportEssaiApercu&)>& AAvant = {}) {
    Skin.SetSkinJeuxCouleurs(JeuCouleursSouris());
    Rapport = CreerRapportEssaiApercu(ANbPages, APortrait, AGenre);
    if (AAvant) AAvant(*Rapport);
    Fiche.reset(static_cast<TFicheApercuImp*>(ClasseFiche<TFicheApercuImp>()(nullptr)));
    Fiche->SetVmSkinData(&Skin);
    Fiche->AffecterRapport(RapportEssai(*Rapport));
    Fiche->SetTypeCible(TypeCibleDeGenre(AGenre));
    Fiche->OnSaisieInvalide = [this](QLineEdit* AEdit, const QString& AMessage) {
      Signalements << AEdit->text() + QStringLiteral(" : ") + AMessage;
    };
    Fiche->show();
    QApplication::setActiveWindow(Fiche.get());
    Fiche->resize(900, 700);  // the fit zoom applies from the first resize after showing
  }
};

// Types in the field (after taking the focus, which validates the field that had it), then leaves it.
void Saisir(QLineEdit* AEdit, const QString& ATexte) {
  AEdit->setFocus();
  AEdit->setText(ATexte);
  emit AEdit->editingFinished();
}

TEST(FicheApercuImp, TextesEtBoutonsSelonLaCible) {
  struct Cas {
    TGenreCibleApercu Genre;
    bool Interdire, UnDocument;
    const char* Titre;
    const char* Bouton;
    bool Reglages, Sortie;
  };
  const Cas cas[] = {
      {TGenreCibleApercu::Imprimante, false, false, "Aperçu avant impression", "Imprimer", true, true},
      {TGenreCibleApercu::Imprimante, false, true, "Aperçu avant impression", "Imprimer", false, true},
      {TGenreCibleApercu::Imprimante, true, false, "Aperçu avant impression", "Imprimer", true, false},
      {TGenreCibleApercu::Mail, false, false, "Aperçu avant impression", "Imprimer/Mailer", false, true},
      {TGenreCibleApercu::PDF, false, false, "Aperçu avant génération", "Générer", false, true},
      {TGenreCibleApercu::Publication, true, false, "Aperçu avant génération", "Générer", false, false},
  };
  for (const Cas& c : cas) {
    ApercuEssai e(2, c.Genre, true, [&](TRapportEssaiApercu& R) {
      InterdireSortieEssai(R, c.Interdire);
      UnDocumentParRessourceEssai(R, c.UnDocument);
    });
    const QString nom = QString::fromUtf8(c.Bouton);
    EXPECT_EQ(e.Fiche->Caption(), QString::fromUtf8(c.Titre)) << c.Bouton;
    EXPECT_EQ(e.Fiche->BoutonImprimer->text(), nom);
    EXPECT_EQ(e.Fiche->BoutonOutilImpression->isVisible(), c.Reglages) << c.Bouton;
    EXPECT_EQ(e.Fiche->BoutonImprimer->isEnabled(), c.Sortie) << c.Bouton;
    EXPECT_EQ(e.Fiche->BoutonOutilImpression->isEnabled(), c.Sortie) << c.Bouton;
    EXPECT_EQ(e.Fiche->BoutonFermer->text(), QStringLiteral("Fermer"));
    // The output panel holds the settings button only when it is shown.
    const int attendu =
        e.Fiche->BoutonImprimer->width() + 12 + (c.Reglages ? e.Fiche->BoutonOutilImpression->width() + 12 : 0);
    EXPECT_EQ(e.Fiche->PanelImprimer->width(), attendu) << c.Bouton;
  }
}

TEST(FicheApercuImp, TailleDeLaFenetreSelonLOrientation) {
  QWidget principale;
  principale.resize(1000, 800);
  for (bool portrait : {true, false}) {
    TVmbsSkinData skin;
    skin.SetSkinJeuxCouleurs(JeuCouleursSouris());
    auto rapport = CreerRapportEssaiApercu(1, portrait, TGenreCibleApercu::PDF);
    std::unique_ptr<TFicheApercuImp> fiche(static_cast<TFicheApercuImp*>(ClasseFiche<TFicheApercuImp>()(nullptr)));
    fiche->SetVmSkinData(&skin);
    fiche->FenetrePrincipale = &principale;
    fiche->AffecterRapport(RapportEssai(*rapport));
    fiche->show();
    // Portrait: min(0.95 x main, 839 wide / 889 high); landscape: min(0.85 x main, 1098 / 739).
    EXPECT_EQ(fiche->size(), portrait ? QSize(839, 760) : QSize(850, 680));
    // The zoom is still 100 when shown; the fit zoom comes with the next resize.
    EXPECT_EQ(fiche->Zoom(), 100);
    EXPECT_TRUE(fiche->BoutonZoomAjuste->Down());
  }
}

// The placement of the preview is kept per orientation in the registry stand-in, both roots in a
// temporary folder: closing saves it, the next preview of that orientation opens there, and the
// other orientation keeps its own computed size, centred on the main window.
TEST(FicheApercuImp, PlacementGardeParOrientation) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QByteArray ancienMachine = qgetenv("ORB_REGISTRE_MACHINE");
  const QByteArray ancienUtilisateur = qgetenv("ORB_REGISTRE_UTILISATEUR");
  qputenv("ORB_REGISTRE_MACHINE", dossier.filePath("machine").toUtf8());
  qputenv("ORB_REGISTRE_UTILISATEUR", dossier.filePath("utilisateur").toUtf8());
  Registre::InitialiserRegistreApplication(TypeVersion({3, 2, 7}, QStringLiteral("Controleur")), 10);
  struct Restauration {
    QByteArray Machine, Utilisateur;
    ~Restauration() {
      Registre::LibererRegistreApplication();
      qputenv("ORB_REGISTRE_MACHINE", Machine);
      qputenv("ORB_REGISTRE_UTILISATEUR", Utilisateur);
    }
  } restauration{ancienMachine, ancienUtilisateur};

  QMainWindow principale;
  principale.setGeometry(100, 50, 1000, 800);
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursSouris());
  const auto ouvrir = [&](TRapportEssaiApercu& ARapport) {
    std::unique_ptr<TFicheApercuImp> fiche(static_cast<TFicheApercuImp*>(ClasseFiche<TFicheApercuImp>()(nullptr)));
    fiche->SetVmSkinData(&skin);
    fiche->FenetrePrincipale = &principale;
    fiche->AffecterRapport(RapportEssai(ARapport));
    fiche->show();
    return fiche;
  };
  auto portrait = CreerRapportEssaiApercu(1, true, TGenreCibleApercu::Imprimante);
  auto paysage = CreerRapportEssaiApercu(1, false, TGenreCibleApercu::Imprimante);
  const QRect place(40, 30, 700, 500);
  {
    auto fiche = ouvrir(*portrait);
    fiche->setGeometry(place);
    fiche->close();
  }
  ObjRegistre::TRegistre registre;
  EXPECT_EQ(registre.LireUserClef(Registre::CleApplication() + QStringLiteral("Windows\\Print"),
                                  QStringLiteral("TFicheApercuImppoPortrait")),
            QStringLiteral("0;30;40;530;740"));
  EXPECT_EQ(registre.LireUserClef(Registre::CleApplication() + QStringLiteral("Windows\\Print"),
                                  QStringLiteral("TFicheApercuImppoLandscape")),
            QString());
  EXPECT_EQ(ouvrir(*portrait)->geometry(), place);
  // Nothing saved for landscape: its computed size, centred on the main window.
  EXPECT_EQ(ouvrir(*paysage)->geometry(), QRect(175, 110, 850, 680));
}

TEST(FicheApercuImp, ZoomEtPages) {
  ApercuEssai e(5, TGenreCibleApercu::Imprimante);
  TFicheApercuImp& f = *e.Fiche;
  // The fitted zoom makes the sheet as high as the scroll box (to the percent), the fitted width
  // as wide.
  const int ajuste = f.Zoom();
  const QSize boite = f.ScrollBox1->maximumViewportSize();
  EXPECT_LT(ajuste, 100);
  EXPECT_LE(f.RectangleFeuille().height(), boite.height());
  EXPECT_GE(f.RectangleFeuille().height(), boite.height() * (ajuste - 1) / (ajuste + 1));
  f.BoutonZoomLargeur->Click();
  EXPECT_GT(f.Zoom(), ajuste);
  EXPECT_LE(f.RectangleFeuille().width(), boite.width());
  EXPECT_GE(f.RectangleFeuille().width(), boite.width() * (f.Zoom() - 1) / (f.Zoom() + 1));
  f.BoutonZoom100->Click();
  EXPECT_EQ(f.Zoom(), 100);
  // At 100 % an A4 page is 210 mm wide on a 96-dpi screen.
  EXPECT_EQ(f.RectanglePage().width(), 794);
  EXPECT_EQ(f.Image1->width(), f.RectangleFeuille().right() + 1 + 10);

  struct CasZoom {
    const char* Saisie;  // typed in the zoom field, or "+" / "-" for the buttons
    int Zoom;
    bool Plus, Moins;
    bool Signale;
  };
  const CasZoom cas[] = {{"150%", 150, true, true, false}, {"15", 20, true, false, false},
                         {"+", 40, true, true, false},     {"230", 230, false, true, false},
                         {"+", 240, false, true, false},   {"abc", 240, false, true, true},
                         {"30%", 30, true, false, false},  {"-", 20, true, false, false},
                         {"221", 221, false, true, false}, {"220", 220, true, true, false}};
  for (const CasZoom& c : cas) {
    e.Signalements.clear();
    const QString s = QString::fromUtf8(c.Saisie);
    if (s == QStringLiteral("+"))
      f.BoutonZoomPlus->Click();
    else if (s == QStringLiteral("-"))
      f.BoutonZoomMoins->Click();
    else
      Saisir(f.EditZoom, s);
    EXPECT_EQ(f.Zoom(), c.Zoom) << c.Saisie;
    EXPECT_EQ(f.BoutonZoomPlus->isEnabled(), c.Plus) << c.Saisie;
    EXPECT_EQ(f.BoutonZoomMoins->isEnabled(), c.Moins) << c.Saisie;
    EXPECT_EQ(e.Signalements, c.Signale ? QStringList{QStringLiteral("abc : Nombre entier attendu !")} : QStringList())
        << c.Saisie;
    if (!c.Signale) {
      EXPECT_EQ(f.EditZoom->text(), QString::number(c.Zoom) + QStringLiteral("%"));
      EXPECT_EQ(f.PanelZoom->Caption, QStringLiteral(" ") + QString::number(c.Zoom) + QStringLiteral("%"));
    }
  }

  struct CasPage {
    const char* Saisie;
    int Page;
    bool Signale;
  };
  const CasPage pages[] = {{"Page 7", 5, false}, {"2", 2, false},      {"0", 1, false},
                           {"7", 5, false},      {"Page 3", 3, false}, {"trois", 3, true}};
  for (const CasPage& c : pages) {
    e.Signalements.clear();
    Saisir(f.EditPage, QString::fromUtf8(c.Saisie));
    EXPECT_EQ(f.PageCourante(), c.Page) << c.Saisie;
    EXPECT_EQ(f.EditPage->text(), QStringLiteral("Page ") + QString::number(c.Page)) << c.Saisie;
    EXPECT_EQ(f.PanelPage->Caption, QStringLiteral(" Page %1 sur 5").arg(c.Page));
    EXPECT_EQ(f.BoutonPageSuiv->isEnabled(), c.Page < 5);
    EXPECT_EQ(f.BoutonPremierePage->isEnabled(), c.Page > 1);
    EXPECT_EQ(e.Signalements.size(), c.Signale ? 1 : 0) << c.Saisie;
  }
}

TEST(FicheApercuImp, NavigationClavierMoletteEtMiniatures) {
  ApercuEssai e(4, TGenreCibleApercu::Imprimante);
  TFicheApercuImp& f = *e.Fiche;
  f.BoutonDernierePage->Click();
  EXPECT_EQ(f.PageCourante(), 4);
  f.BoutonPagePrec->Click();
  EXPECT_EQ(f.PageCourante(), 3);
  f.BoutonPremierePage->Click();
  EXPECT_EQ(f.PageCourante(), 1);
  f.BoutonPagePrec->Click();
  EXPECT_EQ(f.PageCourante(), 1);

  // Keys reach the form first, wherever the focus is.
  const std::pair<Qt::Key, int> touches[] = {{Qt::Key_PageDown, 2}, {Qt::Key_Right, 3},  {Qt::Key_Down, 4},
                                             {Qt::Key_Down, 4},     {Qt::Key_PageUp, 3}, {Qt::Key_Left, 2},
                                             {Qt::Key_Up, 1}};
  for (const auto& [touche, page] : touches) {
    QTest::keyClick(f.ScrollBox1, touche);
    EXPECT_EQ(f.PageCourante(), page) << touche;
  }

  // The wheel: over the page, towards the user zooms in; over the thumbnails it turns pages.
  const auto molette = [](QWidget* AWidget, int ADelta) {
    QWheelEvent roue(QPointF(5, 5), AWidget->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, ADelta), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(AWidget, &roue);
    return roue.isAccepted();
  };
  f.BoutonZoom100->Click();
  EXPECT_TRUE(molette(f.Image1, -120));
  EXPECT_EQ(f.Zoom(), 120);
  molette(f.ScrollBox1->viewport(), 120);
  EXPECT_EQ(f.Zoom(), 100);
  molette(f.Miniatures, -120);
  EXPECT_EQ(f.PageCourante(), 2);
  molette(f.Miniatures, 120);
  EXPECT_EQ(f.PageCourante(), 1);

  // One thumbnail row per page, as high as the column is wide; a click shows its page.
  EXPECT_EQ(f.Miniatures->height(), 4 * f.Miniatures->width());
  QTest::mouseClick(f.Miniatures, Qt::LeftButton, {}, QPoint(20, 2 * f.Miniatures->width() + 10));
  EXPECT_EQ(f.PageCourante(), 3);
  EXPECT_TRUE(f.ScrollBox1->hasFocus());

  // Dragging the page scrolls it.
  f.EditZoom->setText(QStringLiteral("200"));
  emit f.EditZoom->editingFinished();
  QApplication::processEvents();
  ASSERT_GT(f.ScrollBarVert->maximum(), 0);
  f.ScrollBarVert->setValue(300);
  f.ScrollBarHor->setValue(f.ScrollBarHor->maximum() / 2);
  const int h0 = f.ScrollBarHor->value();
  QTest::mousePress(f.Image1, Qt::LeftButton, {}, QPoint(400, 400));
  QMouseEvent deplacement(QEvent::MouseMove, QPointF(380, 350), f.Image1->mapToGlobal(QPointF(380, 350)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.Image1, &deplacement);
  QTest::mouseRelease(f.Image1, Qt::LeftButton, {}, QPoint(380, 350));
  EXPECT_EQ(f.ScrollBarVert->value(), 350);
  EXPECT_EQ(f.ScrollBarHor->value(), h0 + 20);
  EXPECT_EQ(f.Image1->cursor().shape(), Qt::SizeAllCursor);
}

// The blue fill of the test blocks inside the page the preview shows.
int BleusDeLaPage(TFicheApercuImp& AFiche) {
  QApplication::processEvents();
  const QImage image = AFiche.grab().toImage();
  const QRect page =
      AFiche.RectanglePage().translated(AFiche.Image1->mapTo(&AFiche, QPoint(0, 0))).intersected(image.rect());
  int bleus = 0;
  for (int y = page.top(); y <= page.bottom(); y += 2)
    for (int x = page.left(); x <= page.right(); x += 2)
      if (QColor(image.pixel(x, y)) == QColor(0xD0, 0xE0, 0xF0)) ++bleus;
  return bleus;
}

TEST(FicheApercuImp, SortieParLaCible) {
  struct Cas {
    TGenreCibleApercu Genre;
    TLancerEssai Reponse;
    bool ResteOuverte;
    int Resultat;
    std::pair<int, int> Plage;
  };
  const Cas cas[] = {{TGenreCibleApercu::Imprimante, TLancerEssai::Faux, true, 0, {1, 3}},
                     {TGenreCibleApercu::PDF, TLancerEssai::Vrai, false, 1, {1, 3}},
                     {TGenreCibleApercu::Imprimante, TLancerEssai::Interruption, false, 2, {1, 3}},
                     // The mail output frees the preview's pages and makes them again: when it
                     // fails, the preview still has pages to show.
                     {TGenreCibleApercu::Mail, TLancerEssai::Faux, true, 0, {1, 3}}};
  for (const Cas& c : cas) {
    ApercuEssai e(3, c.Genre);
    ReponseLancerEssai(*e.Rapport, c.Reponse);
    e.Fiche->AllerALaPage(2);
    // The preview is disabled while the report works: what it could do must wait.
    bool activeePendant = true;
    PendantLancerEssai(*e.Rapport, [&] { activeePendant = e.Fiche->isEnabled(); });
    e.Fiche->BoutonImprimer->click();
    EXPECT_FALSE(activeePendant);
    EXPECT_TRUE(e.Fiche->isEnabled());
    EXPECT_EQ(NombreLancerEssai(*e.Rapport), 1);
    EXPECT_EQ(PlageLancerEssai(*e.Rapport), c.Plage);
    EXPECT_EQ(e.Fiche->isVisible(), c.ResteOuverte);
    if (!c.ResteOuverte) {
      EXPECT_EQ(e.Fiche->result(), c.Resultat);
      continue;
    }
    // Still open: the page it says it shows is there and painted.
    EXPECT_EQ(e.Fiche->Source().NombrePages(), 3);
    EXPECT_EQ(e.Fiche->PanelPage->Caption, QStringLiteral(" Page 2 sur 3"));
    EXPECT_GT(BleusDeLaPage(*e.Fiche), 1000);
    e.Fiche->AllerDernierePage();
    EXPECT_EQ(e.Fiche->PageCourante(), 3);
    EXPECT_GT(BleusDeLaPage(*e.Fiche), 1000);
  }
}

// A PDF that cannot be written leaves the preview open on its pages, which a grab shows.
TEST(FicheApercuImp, EcritureDuPDFImpossible) {
  QTemporaryDir dossier;
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursSouris());
  QFile bloquant(dossier.filePath(QStringLiteral("fichier")));
  ASSERT_TRUE(bloquant.open(QIODevice::WriteOnly));
  bloquant.close();
  auto rapport = CreerRapportPDFApercu(3, dossier.filePath(QStringLiteral("fichier/dessous")));
  std::unique_ptr<TFicheApercuImp> fiche(static_cast<TFicheApercuImp*>(ClasseFiche<TFicheApercuImp>()(nullptr)));
  fiche->SetVmSkinData(&skin);
  fiche->AffecterRapport(RapportEssai(*rapport));
  fiche->SetTypeCible(TypeCibleDeGenre(TGenreCibleApercu::PDF));
  fiche->show();
  fiche->resize(900, 700);
  fiche->AllerALaPage(2);
  fiche->BoutonImprimer->click();
  EXPECT_TRUE(fiche->isVisible());
  EXPECT_EQ(fiche->Source().NombrePages(), 3);
  EXPECT_EQ(fiche->PanelPage->Caption, QStringLiteral(" Page 2 sur 3"));
  EXPECT_EQ(fiche->EditPage->text(), QStringLiteral("Page 2"));
  QApplication::processEvents();
  const QString images = QStringLiteral(ORB_BINARY_DIR) + QStringLiteral("/printing/apercu/images");
  QDir().mkpath(images);
  ASSERT_TRUE(fiche->grab().toImage().save(images + QStringLiteral("/apercu_apres_echec_pdf.png")));
  EXPECT_GT(BleusDeLaPage(*fiche), 1000);
  EXPECT_TRUE(QDir(dossier.path()).entryList({"*.pdf"}, QDir::Files).isEmpty());
}

// The arrow keys that move a field's caret stay with the field; the other page keys still turn
// the pages from there.
TEST(FicheApercuImp, FlechesDansLesChamps) {
  ApercuEssai e(5, TGenreCibleApercu::Imprimante);
  TFicheApercuImp& f = *e.Fiche;
  f.AllerALaPage(3);
  for (QLineEdit* champ : {static_cast<QLineEdit*>(f.EditPage), static_cast<QLineEdit*>(f.EditZoom)}) {
    champ->setFocus();
    const QString texte = champ->text();
    champ->setCursorPosition(int(texte.size()));
    QTest::keyClick(champ, Qt::Key_Left);
    EXPECT_EQ(f.PageCourante(), 3);
    EXPECT_EQ(champ->cursorPosition(), texte.size() - 1);
    QTest::keyClick(champ, Qt::Key_Left);
    QTest::keyClick(champ, Qt::Key_Right);
    EXPECT_EQ(champ->cursorPosition(), texte.size() - 1);
    EXPECT_EQ(f.PageCourante(), 3);
    EXPECT_EQ(champ->text(), texte);
  }
  QTest::keyClick(f.EditPage, Qt::Key_Down);
  EXPECT_EQ(f.PageCourante(), 4);
  QTest::keyClick(f.EditPage, Qt::Key_PageUp);
  EXPECT_EQ(f.PageCourante(), 3);
  QTest::keyClick(f.ScrollBox1, Qt::Key_Left);  // elsewhere the arrows turn pages
  EXPECT_EQ(f.PageCourante(), 2);
}

// A page is laid out so that the scroll bars one layout brings are taken into account at once: the
// page sits 10 pixels and the non-printable margins in, the sheet around it, the image 10 pixels
// beyond; the image is centred while smaller than the box, and the cursor shows whether the page
// can be dragged, all as soon as the page is shown.
TEST(FicheApercuImp, MiseEnPageEnTroisPasses) {
  ApercuEssai e(2, TGenreCibleApercu::Imprimante, true,
                [](TRapportEssaiApercu& R) { MargesNonImprimablesEssai(R, 0.5, 0.3); });
  TFicheApercuImp& f = *e.Fiche;
  QApplication::processEvents();
  // 0.5 cm and 0.3 cm at 300 dpi (59 and 35 pixels) on a 96-dpi screen.
  const QPoint marges(19, 11);
  struct Cas {
    const char* Nom;
    std::function<void()> Action;
  };
  const Cas cas[] = {
      {"100 %", [&] { f.BoutonZoom100->Click(); }},
      {"ajustée", [&] { f.BoutonZoomAjuste->Click(); }},
      {"200 %", [&] { Saisir(f.EditZoom, QStringLiteral("200")); }},
      {"largeur", [&] { f.BoutonZoomLargeur->Click(); }},
      {"20 %", [&] { Saisir(f.EditZoom, QStringLiteral("20")); }},
      {"page suivante à 150 %", [&] {
         Saisir(f.EditZoom, QStringLiteral("150"));
         f.AllerPageSuivante();
       }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    c.Action();
    // Nothing processed since: what the layout gives is there already.
    const QRect page = f.RectanglePage();
    EXPECT_EQ(page.topLeft(), QPoint(10, 10) + marges);
    EXPECT_EQ(f.RectangleFeuille(), page.adjusted(-marges.x(), -marges.y(), marges.x(), marges.y()));
    EXPECT_EQ(f.Image1->size(), QSize(f.RectangleFeuille().right() + 1 + 10, f.RectangleFeuille().bottom() + 1 + 10));
    const QSize vue = f.ScrollBox1->viewport()->size();
    const bool horizontale = f.Image1->width() > vue.width();
    const bool verticale = f.Image1->height() > vue.height();
    EXPECT_EQ(f.ScrollBarHor->isVisible(), horizontale);
    EXPECT_EQ(f.ScrollBarVert->isVisible(), verticale);
    EXPECT_EQ(f.Image1->cursor().shape(), horizontale || verticale ? Qt::SizeAllCursor : Qt::ArrowCursor);
    // Centred (to the pixel the box rounds to) while smaller, else at its scrolled place.
    const QPoint reste(vue.width() - f.Image1->width(), vue.height() - f.Image1->height());
    if (horizontale) {
      EXPECT_EQ(f.Image1->x(), -f.ScrollBarHor->value());
    } else {
      EXPECT_LE(std::abs(2 * f.Image1->x() - reste.x()), 1) << f.Image1->x() << " " << reste.x();
    }
    if (verticale) {
      EXPECT_EQ(f.Image1->y(), -f.ScrollBarVert->value());
    } else {
      EXPECT_LE(std::abs(2 * f.Image1->y() - reste.y()), 1) << f.Image1->y() << " " << reste.y();
    }
  }
}

TEST(FicheApercuImp, GenererSurLaCiblePDF) {
  QTemporaryDir dossier;
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursSouris());
  auto rapport = CreerRapportPDFApercu(3, dossier.path());
  std::unique_ptr<TFicheApercuImp> fiche(static_cast<TFicheApercuImp*>(ClasseFiche<TFicheApercuImp>()(nullptr)));
  fiche->SetVmSkinData(&skin);
  fiche->AffecterRapport(RapportEssai(*rapport));
  fiche->SetTypeCible(TypeCibleDeGenre(TGenreCibleApercu::PDF));
  fiche->show();
  EXPECT_EQ(fiche->BoutonImprimer->text(), QStringLiteral("Générer"));
  EXPECT_FALSE(fiche->BoutonOutilImpression->isVisible());
  EXPECT_EQ(fiche->PanelPage->Caption, QStringLiteral(" Page 1 sur 3"));
  fiche->BoutonImprimer->click();
  EXPECT_FALSE(fiche->isVisible());
  EXPECT_EQ(fiche->result(), 1);
  const QString fichier = dossier.filePath(QStringLiteral("Apercu.pdf"));
  ASSERT_TRUE(QFile::exists(fichier)) << QDir(dossier.path()).entryList().join(' ').toStdString();
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {fichier});
  ASSERT_TRUE(info.waitForFinished(60000));
  EXPECT_TRUE(
      QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))));
}

// A save dialog that answers as told and remembers what it was asked.
class ExecuteurDialogueEssai : public IExecuteurDialogueFichier {
 public:
  TypeReponseDialogueFichier Executer(const TypeDemandeDialogueFichier& ADemande, QWidget*) override {
    Demandes << ADemande;
    return Reponse;
  }
  QList<TypeDemandeDialogueFichier> Demandes;
  TypeReponseDialogueFichier Reponse;
};

// With its folder to confirm, the PDF output asks through the windows' save dialog, writes the file
// named there, remembers the folder and opens it; cancelled, it writes nothing and the preview stays.
TEST(FicheApercuImp, GenererDemandeLeDossierEtLeNom) {
  QTemporaryDir depart, choisi;
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursSouris());
  struct TDialoguesRendus {
    ~TDialoguesRendus() {
      TVmDialogueFichiers::DefinirExecuteur(nullptr);
      TVmDialogueFichiers::DefinirOuvreurRepertoire(nullptr);
    }
  } rendus;
  auto executeur = std::make_shared<ExecuteurDialogueEssai>();
  TVmDialogueFichiers::DefinirExecuteur(executeur);
  QStringList ouverts;
  TVmDialogueFichiers::DefinirOuvreurRepertoire([&](const QString& ARepertoire) {
    ouverts << ARepertoire;
    return true;
  });
  auto rapport = CreerRapportPDFApercu(2, depart.path());
  ConfirmationRepertoireEssai(*rapport, true, true);
  std::unique_ptr<TFicheApercuImp> fiche(static_cast<TFicheApercuImp*>(ClasseFiche<TFicheApercuImp>()(nullptr)));
  fiche->SetVmSkinData(&skin);
  fiche->AffecterRapport(RapportEssai(*rapport));
  fiche->SetTypeCible(TypeCibleDeGenre(TGenreCibleApercu::PDF));
  fiche->show();

  executeur->Reponse = {};  // cancelled
  fiche->BoutonImprimer->click();
  EXPECT_TRUE(fiche->isVisible());
  ASSERT_EQ(executeur->Demandes.size(), 1);
  const TypeDemandeDialogueFichier& demande = executeur->Demandes[0];
  EXPECT_EQ(demande.Type, TypeDemandeDialogueFichier::Genre::Enregistrer);
  EXPECT_EQ(demande.FichierInitial, QStringLiteral("Apercu"));
  EXPECT_EQ(demande.ExtensionParDefaut, QStringLiteral("pdf"));
  EXPECT_TRUE(demande.Options & ofOverwritePrompt);  // one file: the dialog asks before replacing it
  EXPECT_TRUE(QDir(depart.path()).entryList({"*.pdf"}, QDir::Files).isEmpty());
  EXPECT_TRUE(ouverts.isEmpty());

  executeur->Reponse.Ok = true;
  executeur->Reponse.Fichiers = {choisi.filePath(QStringLiteral("Emplois.pdf"))};
  fiche->BoutonImprimer->click();
  EXPECT_FALSE(fiche->isVisible());
  EXPECT_TRUE(QFile::exists(choisi.filePath(QStringLiteral("Emplois.pdf"))))
      << QDir(choisi.path()).entryList().join(' ').toStdString();
  EXPECT_EQ(QDir(RepertoirePDFEssai(*rapport)).canonicalPath(), QDir(choisi.path()).canonicalPath());
  ASSERT_EQ(ouverts.size(), 1);
  EXPECT_EQ(QDir(ouverts[0]).canonicalPath(), QDir(choisi.path()).canonicalPath());
}

TEST(FicheApercuImp, DialogueDesPagesAImprimer) {
  ApercuEssai e(5, TGenreCibleApercu::Imprimante);
  TFicheApercuImp& f = *e.Fiche;
  f.AllerALaPage(4);
  f.ExecuterConfiguration = [](TFicheApercuImpConfiguration& D) {
    D.show();
    EXPECT_EQ(D.Caption(), QStringLiteral("Pages à imprimer"));
    EXPECT_EQ(D.RadioBoutonPageEnCours->Caption(), QStringLiteral("Page en cours (n°4)"));
    EXPECT_EQ(D.RadioBoutonPagesChoisies->Caption(), QStringLiteral("Pages de"));
    EXPECT_EQ(D.GroupBoxSelectionPage->Caption, QStringLiteral(" Sélection de pages "));
    EXPECT_TRUE(D.RadioBoutonToutesLesPages->Checked());
    EXPECT_EQ(D.EditPremierePageImp->text(), QStringLiteral("1"));
    EXPECT_EQ(D.EditDernierePageImp->text(), QStringLiteral("5"));
    EXPECT_EQ(D.EditNombreCopies->maxLength(), 4);
    D.RadioBoutonPagesChoisies->Click();
    Saisir(D.EditPremierePageImp, QStringLiteral("0"));
    EXPECT_EQ(D.EditPremierePageImp->text(), QStringLiteral("1"));
    Saisir(D.EditPremierePageImp, QStringLiteral("2"));
    Saisir(D.EditDernierePageImp, QStringLiteral("1"));
    EXPECT_EQ(D.EditDernierePageImp->text(), QStringLiteral("5"));
    Saisir(D.EditDernierePageImp, QStringLiteral("3"));
    D.EditNombreCopies->setText(QString());
    EXPECT_EQ(D.EditNombreCopies->text(), QStringLiteral("1"));
    D.BoutonFermer->click();
    EXPECT_FALSE(D.isVisible());
  };
  f.BoutonOutilImpression->Click();
  EXPECT_EQ(std::pair(f.PremierePageSortie(), f.DernierePageSortie()), std::pair(2, 3));
  ReponseLancerEssai(*e.Rapport, TLancerEssai::Faux);
  f.BoutonImprimer->click();
  EXPECT_EQ(PlageLancerEssai(*e.Rapport), std::pair(2, 3));

  f.ExecuterConfiguration = [](TFicheApercuImpConfiguration& D) {
    D.show();
    D.RadioBoutonPageEnCours->Click();
  };
  f.BoutonOutilImpression->Click();
  EXPECT_EQ(std::pair(f.PremierePageSortie(), f.DernierePageSortie()), std::pair(4, 4));
}

TEST(FicheApercuImp, DialogueSurUnePageSeule) {
  ApercuEssai e(1, TGenreCibleApercu::Imprimante);
  bool vu = false;
  e.Fiche->ExecuterConfiguration = [&](TFicheApercuImpConfiguration& D) {
    D.show();
    vu = true;
    EXPECT_TRUE(D.RadioBoutonToutesLesPages->isEnabled());
    EXPECT_TRUE(D.EditNombreCopies->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{D.RadioBoutonPageEnCours, D.RadioBoutonPagesChoisies,
                                                      D.EditPremierePageImp, D.EditDernierePageImp, D.LabelA})
      EXPECT_FALSE(w->isEnabled());
  };
  e.Fiche->BoutonOutilImpression->Click();
  EXPECT_TRUE(vu);
  EXPECT_EQ(std::pair(e.Fiche->PremierePageSortie(), e.Fiche->DernierePageSortie()), std::pair(1, 1));
}

// The sheet takes the system's window colour, not a fixed white: what the recording leaves blank
// shows it.
TEST(FicheApercuImp, FeuilleALaCouleurDesFenetres) {
  struct TPaletteRendue {
    QPalette Avant = QGuiApplication::palette();
    ~TPaletteRendue() { QGuiApplication::setPalette(Avant); }
  } rendue;
  QPalette palette = rendue.Avant;
  const QColor fenetres(0xFF, 0xF8, 0xE0);
  palette.setColor(QPalette::Base, fenetres);
  QGuiApplication::setPalette(palette);
  ApercuEssai e(2, TGenreCibleApercu::PDF);
  TFicheApercuImp& f = *e.Fiche;
  QApplication::processEvents();
  const QImage image = f.Image1->grab().toImage();
  const QRect page = f.RectanglePage();
  ASSERT_TRUE(QRect(QPoint(0, 0), image.size()).contains(page.topLeft() + QPoint(3, 3)));
  EXPECT_EQ(QColor(image.pixel(page.topLeft() + QPoint(3, 3))), fenetres);
}

TEST(FicheApercuImp, ImageDeLaFenetre) {
  ApercuEssai e(3, TGenreCibleApercu::PDF);
  TFicheApercuImp& f = *e.Fiche;
  f.AllerALaPage(2);
  QApplication::processEvents();
  const QImage image = f.grab().toImage();
  const QString dossier = QStringLiteral(ORB_BINARY_DIR) + QStringLiteral("/printing/apercu/images");
  QDir().mkpath(dossier);
  ASSERT_TRUE(image.save(dossier + QStringLiteral("/apercu_pdf.png")));

  // The page: the sheet in the system's window colour, with the block's light blue fill inside its
  // dark frame; the thumbnails hold one.
  const QRect page = f.RectanglePage().translated(f.Image1->mapTo(&f, QPoint(0, 0)));
  ASSERT_TRUE(QRect(QPoint(0, 0), image.size()).contains(page.center()));
  const auto couleur = [&](QPoint P) { return QColor(image.pixel(P)); };
  EXPECT_EQ(couleur(page.topLeft() + QPoint(3, 3)), QGuiApplication::palette().color(QPalette::Base));
  int bleus = 0, fonces = 0;
  for (int y = page.top(); y <= page.bottom(); y += 2)
    for (int x = page.left(); x <= page.right(); x += 2) {
      const QColor c = couleur(QPoint(x, y));
      if (c == QColor(0xD0, 0xE0, 0xF0)) ++bleus;
      if (c.lightness() < 80) ++fonces;
    }
  EXPECT_GT(bleus, page.width() * page.height() / 4 / 4);
  EXPECT_GT(fonces, 50);
  const QRect miniature(f.Miniatures->mapTo(&f, QPoint(0, f.Miniatures->width())),
                        QSize(f.Miniatures->width(), f.Miniatures->width()));
  int bleusMiniature = 0;
  for (int y = miniature.top(); y <= miniature.bottom() && y < image.height(); ++y)
    for (int x = miniature.left(); x <= miniature.right(); ++x)
      if (couleur(QPoint(x, y)) == QColor(0xD0, 0xE0, 0xF0)) ++bleusMiniature;
  EXPECT_GT(bleusMiniature, 200);

  // The page-range dialog, for a look.
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursSouris());
  std::unique_ptr<TFicheApercuImpConfiguration> d(
      static_cast<TFicheApercuImpConfiguration*>(ClasseFiche<TFicheApercuImpConfiguration>()(nullptr)));
  d->SetVmSkinData(&skin);
  d->Document = TDocumentImprime{5, 1, 5, 2, 2};
  d->show();
  QApplication::processEvents();
  ASSERT_TRUE(d->grab().toImage().save(dossier + QStringLiteral("/apercu_pages_a_imprimer.png")));
}

}  // namespace
