// The rich-text frame: scroll bars shown exactly when the text is taller than the frame, with the
// editor narrowed by their thickness; RTF files named by FichierRTF read from the folder only;
// links opened on one click when they are http(s) addresses, and only then; in design mode, links
// typed in the text detected as the word ends, and pictures selected, resized, moved and deleted.

#include "impression_qt_essai.h"
#include "texte_riche.h"
#include "texte_rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a frame with no parent and shows it, since isVisible() on the scroll bars stays false for
// a widget never shown; the unique_ptr deletes the frame when the test ends.
std::unique_ptr<TVmSkinCadreEditeur> CadreAffiche() {
  std::unique_ptr<TVmSkinCadreEditeur> cadre(CreerFrame<TVmSkinCadreEditeur>(nullptr));
  cadre->show();
  return cadre;
}

// Builds 10-point (\fs20) RTF with one paragraph per line; the last line gets no \par, so 3 gives
// "ligne 0\par ligne 1\par ligne 2" and no empty paragraph follows the last line.
QByteArray Lignes(int ANombre) {
  QByteArray rtf = "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}\\fs20 ";
  for (int i = 0; i < ANombre; ++i) rtf += "ligne " + QByteArray::number(i) + (i + 1 < ANombre ? "\\par " : "");
  return rtf + '}';
}

TEST(TexteRiche, AscenseursSelonLaHauteurDuTexte) {
  auto cadre = CadreAffiche();
  // The default frame is 422 x 288 pixels; LargeurPage is that width in twips, 1440 per inch at 96
  // pixels per inch, so 422 * 15 = 6330.
  EXPECT_EQ(cadre->size(), QSize(422, 288));
  EXPECT_EQ(cadre->Header()->LargeurPage, 422 * 1440 / 96);
  // Lines of the frame's font until one more would not fit.
  cadre->SetRTFText(Lignes(1));
  // A one-line document's height is the line height; 288 / ligne, rounded down, is how many lines
  // fit, e.g. 18 for a 16-pixel line.
  const int ligne = int(cadre->Editeur()->document()->size().height());
  ASSERT_GT(ligne, 0);
  const int tiennent = 288 / ligne;
  struct Cas {
    int lignes;
    bool barres;
  };
  // The cases sit on each side of the limit: one line and exactly tiennent lines need no bars, one
  // more line needs both, and three times as many still does.
  for (const Cas& c : {Cas{1, false}, Cas{tiennent, false}, Cas{tiennent + 1, true}, Cas{3 * tiennent, true}}) {
    cadre->SetRTFText(Lignes(c.lignes));
    // The layout is redone explicitly after each new text, so visibility and sizes are read once
    // the frame has placed its bars and editor.
    cadre->DisposerEditeur();
    EXPECT_EQ(cadre->ScrollBarVert()->isVisible(), c.barres) << c.lignes;
    EXPECT_EQ(cadre->ScrollBarHor()->isVisible(), c.barres) << c.lignes;
    const int epaisseur = c.barres ? TexteEpaisseurAscenseur : 0;
    // With bars, the editor loses their thickness on both axes; without them, it fills the whole
    // frame.
    EXPECT_EQ(cadre->Editeur()->size(), QSize(422 - epaisseur, 288 - epaisseur)) << c.lignes;
    if (c.barres) {
      // The vertical bar runs down the right edge and the horizontal one along the bottom; each
      // stops 18 pixels short, so the two never overlap in the corner.
      EXPECT_EQ(cadre->ScrollBarVert()->geometry(), QRect(422 - 18, 0, 18, 288 - 18));
      EXPECT_EQ(cadre->ScrollBarHor()->geometry(), QRect(0, 288 - 18, 422 - 18, 18));
      // Moving the bar scrolls the editor.
      cadre->ScrollBarVert()->setValue(cadre->ScrollBarVert()->maximum());
      EXPECT_GT(cadre->Editeur()->verticalScrollBar()->value(), 0);
      EXPECT_EQ(cadre->Editeur()->verticalScrollBar()->value(), cadre->ScrollBarVert()->value());
    }
  }
}

TEST(TexteRiche, CalculDesAscenseurs) {
  // 400 x 300 over a document of 600: both bars, page 282 x 300 / 600.
  const TTexteAscenseurs a = CalculerAscenseursTexte(400, 300, 600, 4500);
  EXPECT_TRUE(a.Vertical && a.Horizontal);
  EXPECT_EQ(a.LargeurEditeur, 382);
  EXPECT_EQ(a.HauteurEditeur, 282);
  EXPECT_EQ(a.HauteurBarre, 282);
  EXPECT_EQ(a.PageVerticale, 141);
  EXPECT_EQ(a.MaximumVertical, 600 + 141 - 282);
  EXPECT_EQ(a.GrandPasVertical, 4500);
  EXPECT_EQ(a.LargeurBarre, 382);
  // Horizontally, both the range and the page are the full frame width of 400.
  EXPECT_EQ(a.MaximumHorizontal, 400);
  EXPECT_EQ(a.PageHorizontale, 382 * 400 / 382);
  // A document exactly as tall as the frame, 300 of 300, needs no bar, so the editor keeps the
  // whole 400 x 300.
  const TTexteAscenseurs b = CalculerAscenseursTexte(400, 300, 300, 4500);
  EXPECT_FALSE(b.Vertical || b.Horizontal);
  EXPECT_EQ(b.LargeurEditeur, 400);
  EXPECT_EQ(b.HauteurEditeur, 300);
}

TEST(TexteRiche, FichierRTFLuDuDossierSeulement) {
  // QTemporaryDir deletes the folder and its files when the test ends.
  QTemporaryDir dossier;
  ASSERT_TRUE(QDir(dossier.path()).mkdir(QStringLiteral("FichiersRTF")));
  const QString rtf = dossier.filePath(QStringLiteral("FichiersRTF"));
  // Sets the folder where FichierRTF names are looked up; it is reset to an empty string at the
  // end, so later tests start without it.
  DefinirDossierFichiersRTF(rtf);
  // An ASSERT inside the lambda returns from the lambda only, not from the test; a failed open
  // leaves the file unwritten, and the later checks fail instead.
  const auto ecrire = [](const QString& AChemin, const QByteArray& AContenu) {
    QFile f(AChemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AContenu);
  };
  // Three files: a valid one inside the folder, a valid one beside the folder, and one inside the
  // folder that is not RTF.
  ecrire(rtf + QStringLiteral("/Aide.rtf"), "{\\rtf1 Texte de l'aide}");
  ecrire(dossier.filePath(QStringLiteral("Dehors.rtf")), "{\\rtf1 hors du dossier}");
  ecrire(rtf + QStringLiteral("/Abime.rtf"), "pas du RTF");
  struct Cas {
    QString nom;
    QString garde;
    QString texte;
  };
  // Both modes must behave alike: a name is kept only when its file inside the folder was read.
  for (TVmModeEditeur mode : {VmMVisualisation, VmMConception}) {
    // Only the bare name "Aide" is accepted; a missing file, a "../" escape, an absolute path into
    // the folder and a broken file all leave the name empty and the editor blank.
    for (const Cas& c :
         {Cas{QStringLiteral("Aide"), QStringLiteral("Aide"), QStringLiteral("Texte de l'aide")},
          Cas{QStringLiteral("Absent"), QString(), QString()}, Cas{QStringLiteral("../Dehors"), QString(), QString()},
          Cas{rtf + QStringLiteral("/Aide"), QString(), QString()},
          Cas{QStringLiteral("Abime"), QString(), QString()}}) {
      auto cadre = CadreAffiche();
      cadre->SetMode(mode);
      cadre->SetFichierRTF(c.nom);
      EXPECT_EQ(cadre->FichierRTF(), c.garde) << c.nom.toStdString();
      EXPECT_EQ(cadre->Editeur()->toPlainText(), c.texte) << c.nom.toStdString();
    }
  }
  // Reading the file never writes it.
  QFile f(rtf + QStringLiteral("/Aide.rtf"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("{\\rtf1 Texte de l'aide}"));
  DefinirDossierFichiersRTF(QString());
}

TEST(TexteRiche, LiensOuvrables) {
  struct Cas {
    const char* lien;
    bool ouvert;
  };
  // The accepted links are http or https addresses, in any letter case, with a host; every refused
  // one still contains "http:" after another scheme, in a query or fragment, or alone, so a
  // substring match would let them through.
  const Cas cas[] = {
      {"http://exemple.fr", true},
      {"https://exemple.fr/a?b=c", true},
      {"HTTP://EXEMPLE.FR", true},
      {"file:///tmp/x.sh?http:", false},
      {"C:\\evil.exe#http:", false},
      {"javascript:alert(1)//http:", false},
      {"http:", false},
      {"mailto:a@b.fr?http:", false},
      {"", false},
  };
  for (const Cas& c : cas) EXPECT_EQ(LienTexteOuvrable(QString::fromLatin1(c.lien)).isValid(), c.ouvert) << c.lien;
}

TEST(TexteRiche, UnClicSurUnLienLOuvreSIlEstHttp) {
  std::vector<QUrl> ouverts;
  // The opener is replaced by a recorder, so nothing is launched; the lambda refers to the local
  // vector, so it is cleared with nullptr before that vector goes out of scope.
  DefinirOuvreurLienTexte([&](const QUrl& AUrl) { ouverts.push_back(AUrl); });
  for (const char* lien : {"https://exemple.fr/page", "file:///tmp/x.sh?http:"}) {
    ouverts.clear();
    auto cadre = CadreAffiche();
    // The HYPERLINK field shows LIENLIENLIEN at 20 points (\fs40), anchored to the address.
    cadre->SetRTFText("{\\rtf1\\fs40 {\\field{\\*\\fldinst{HYPERLINK \"" + QByteArray(lien) +
                      "\"}}{\\fldrslt{LIENLIENLIEN}}}}");
    QTextEdit* editeur = cadre->Editeur();
    const QTextBlock bloc = editeur->document()->firstBlock();
    const QPointF coin = editeur->document()->documentLayout()->blockBoundingRect(bloc).topLeft();
    // 20 pixels right of and 10 below the block's top-left corner falls on the large link text;
    // the ASSERT confirms the anchor is there before the click, so a missed click is not mistaken
    // for a refusal.
    const QPoint point = (coin + QPointF(20, 10)).toPoint();
    ASSERT_EQ(editeur->anchorAt(point), QString::fromLatin1(lien));
    QTest::mouseClick(editeur->viewport(), Qt::LeftButton, {}, point);
    // Only the https address is opened, once and unchanged; the file: address stays unopened
    // although the click hit it.
    if (QString::fromLatin1(lien).startsWith(QLatin1String("https"))) {
      ASSERT_EQ(ouverts.size(), 1u);
      EXPECT_EQ(ouverts[0], QUrl(QString::fromLatin1(lien)));
    } else {
      EXPECT_TRUE(ouverts.empty());
    }
  }
  DefinirOuvreurLienTexte(nullptr);
}

TEST(TexteRiche, MotsReconnusCommeLiens) {
  struct Cas {
    const char* mot;
    const char* adresse;  // empty: not a link
    // The number of characters of the word that form the link, 0 when there is none.
    int longueur;
  };
  const Cas cas[] = {
      {"http://exemple.fr", "http://exemple.fr", 17},
      {"https://exemple.fr/a?b=c", "https://exemple.fr/a?b=c", 24},
      {"www.velmora.fr", "http://www.velmora.fr", 14},
      {"WWW.Velmora.fr.", "http://WWW.Velmora.fr", 14},
      {"http://exemple.fr),", "http://exemple.fr", 17},
      {"bonjour", "", 0},
      {"http://", "", 0},
      {"www.", "", 0},
      {"ftp://exemple.fr", "", 0},
      {"javascript:alert(1)", "", 0},
      {"http://sanspoint", "", 0},
  };
  for (const Cas& c : cas) {
    // Starting from -1 shows that the length is written even when no link is found, as 0.
    int longueur = -1;
    EXPECT_EQ(LienDetecteDansMot(QString::fromLatin1(c.mot), &longueur), QString::fromLatin1(c.adresse)) << c.mot;
    EXPECT_EQ(longueur, c.longueur) << c.mot;
  }
}

// The links of the document: text and address of each anchored run.
QStringList LiensDuDocument(const QTextDocument& ADocument) {
  // Walks every fragment of every block; adjacent characters with the same anchor format share one
  // fragment, so each link appears once, as text=address.
  QStringList r;
  for (QTextBlock b = ADocument.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor())
        r << it.fragment().text() + QStringLiteral("=") + it.fragment().charFormat().anchorHref();
  return r;
}

TEST(TexteRiche, LiensDetectesEnConceptionSeulement) {
  auto cadre = CadreAffiche();
  // Detection works only in design mode, so the mode is set before typing.
  cadre->SetMode(VmMConception);
  TTexteEditeurRiche* e = cadre->Editeur();
  e->setFocus();
  // Links are detected as each word ends: the space after the www word, and Return after the https
  // one, whose final dot stays outside the link.
  QTest::keyClicks(e, QStringLiteral("Voir www.velmora.fr et https://exemple.fr/aide."));
  QTest::keyClick(e, Qt::Key_Return);
  QTest::keyClicks(e, QStringLiteral("bonjour http://sanspoint fin"));
  QTest::keyClick(e, Qt::Key_Space);
  EXPECT_EQ(LiensDuDocument(*e->document()),
            (QStringList{"www.velmora.fr=http://www.velmora.fr", "https://exemple.fr/aide=https://exemple.fr/aide"}));
  // What follows a link is plain text.
  EXPECT_FALSE(e->currentCharFormat().isAnchor());
  const QString dossier = QStringLiteral(ORB_BINARY_DIR "/ui/captures");
  QDir().mkpath(dossier);
  // Saves a capture under the build folder; the test checks only that the save succeeds.
  EXPECT_TRUE(cadre->grab().save(dossier + QStringLiteral("/texte_riche_liens_detectes.png")));
  // Detection changes formats only: the typed characters, trailing dot and line break included,
  // are left as typed.
  EXPECT_TRUE(e->document()->toPlainText().startsWith(QStringLiteral("Voir www.velmora.fr et https://exemple.fr/aide.\n")));
  // A detected link opens on one click, in design mode as well.
  std::vector<QUrl> ouverts;
  DefinirOuvreurLienTexte([&](const QUrl& AUrl) { ouverts.push_back(AUrl); });
  QTextCursor c(e->document());
  // "Voir " is 5 characters, so position 7 lies inside the www link, and the centre of the cursor
  // rectangle there is a point on the link.
  c.setPosition(7);
  const QPoint point = e->cursorRect(c).center();
  ASSERT_EQ(e->anchorAt(point), QStringLiteral("http://www.velmora.fr"));
  QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, point);
  DefinirOuvreurLienTexte(nullptr);
  ASSERT_EQ(ouverts.size(), 1u);
  EXPECT_EQ(ouverts[0], QUrl(QStringLiteral("http://www.velmora.fr")));

  // Shown only: nothing is typed, nothing detected.
  auto lecture = CadreAffiche();
  lecture->SetRTFText("{\\rtf1 texte}");
  QTest::keyClicks(lecture->Editeur(), QStringLiteral(" www.velmora.fr "));
  EXPECT_TRUE(LiensDuDocument(*lecture->Editeur()->document()).isEmpty());
}

QImage Vignette() {
  // A 40 x 30 picture, blue with a red top-left quarter, so the captures show its orientation and
  // stretch.
  QImage image(QSize(40, 30), QImage::Format_RGB32);
  image.fill(QColor(0x20, 0x80, 0xC0));
  QPainter p(&image);
  p.fillRect(QRect(0, 0, 20, 15), QColor(0xE0, 0x40, 0x20));
  return image;
}

// A frame in design mode holding "Avant " + a 40 x 30 picture + " après la vignette".
std::unique_ptr<TVmSkinCadreEditeur> CadreAvecVignette(TVmModeEditeur AMode) {
  // The picture is registered as a resource named "vignette" before an image format refers to it.
  // The format sets no width or height, so the picture is drawn at its natural 40 x 30, and
  // TailleObjet reads 0 x 0 until a resize. "Avant " is 6 characters, so the picture sits at
  // position 6.
  auto cadre = CadreAffiche();
  cadre->SetMode(AMode);
  QTextDocument* d = cadre->Editeur()->document();
  d->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("vignette")), Vignette());
  QTextCursor c(d);
  c.insertText(QStringLiteral("Avant "));
  QTextImageFormat f;
  f.setName(QStringLiteral("vignette"));
  c.insertImage(f);
  c.insertText(QStringLiteral(" après la vignette"));
  return cadre;
}

QSize TailleObjet(const QTextDocument& ADocument, int APosition) {
  // The const_cast is there because QTextCursor takes a non-const document; this cursor only
  // reads.
  QTextCursor c(const_cast<QTextDocument*>(&ADocument));
  // A cursor's charFormat is that of the character before it, so APosition + 1 reads the object at
  // APosition.
  c.setPosition(APosition + 1);
  const QTextImageFormat f = c.charFormat().toImageFormat();
  // Width and height are 0 when the format sets neither.
  return QSize(int(f.width()), int(f.height()));
}

void Glisser(QWidget* AVue, QPoint ADe, QPoint AA) {
  // The press, a midway move, the final move and the release reach the view as one continuous
  // drag.
  QTest::mousePress(AVue, Qt::LeftButton, {}, ADe);
  QTest::mouseMove(AVue, (ADe + AA) / 2);
  QTest::mouseMove(AVue, AA);
  QTest::mouseRelease(AVue, Qt::LeftButton, {}, AA);
}

TEST(TexteRiche, ObjetsSelectionnesRedimensionnesDeplacesSupprimes) {
  auto cadre = CadreAvecVignette(VmMConception);
  TTexteEditeurRiche* e = cadre->Editeur();
  QWidget* vue = e->viewport();
  // Position 6 holds the picture's object replacement character; position 0 is the letter A, which
  // has no object rectangle.
  const int position = 6;
  const QRect objet = e->RectangleObjet(position);
  ASSERT_EQ(objet.size(), QSize(40, 30));
  EXPECT_TRUE(e->RectangleObjet(0).isEmpty());

  // A click on the picture selects it.
  QTest::mouseClick(vue, Qt::LeftButton, {}, objet.center());
  EXPECT_EQ(e->ObjetSelectionne(), position);
  vue->repaint();
  const QString dossier = QStringLiteral(ORB_BINARY_DIR "/ui/captures");
  QDir().mkpath(dossier);
  EXPECT_TRUE(cadre->grab().save(dossier + QStringLiteral("/texte_riche_objet_selectionne.png")));

  // A corner keeps the ratio: dragged 40 pixels right, the picture doubles.
  const auto poignee = [&](TTexteEditeurRiche::Poignee P) {
    return TTexteEditeurRiche::RectanglePoignee(e->RectangleObjet(position), P).center();
  };
  QPoint coin = poignee(TTexteEditeurRiche::PgBasDroite);
  // A corner keeps 4:3: 40 pixels right makes the width 80, and the height follows to 60 whatever
  // the 5 pixels down.
  Glisser(vue, coin, coin + QPoint(40, 5));
  EXPECT_EQ(TailleObjet(*e->document(), position), QSize(80, 60));
  EXPECT_EQ(e->RectangleObjet(position).size(), QSize(80, 60));
  // A side changes one dimension.
  QPoint droite = poignee(TTexteEditeurRiche::PgDroite);
  // The right side changes the width only: +20 gives 100, and the 7 pixels down are ignored.
  Glisser(vue, droite, droite + QPoint(20, 7));
  EXPECT_EQ(TailleObjet(*e->document(), position), QSize(100, 60));
  QPoint bas = poignee(TTexteEditeurRiche::PgBas);
  // The bottom side changes the height only: -20 gives 40, and the 3 pixels sideways are ignored.
  Glisser(vue, bas, bas + QPoint(3, -20));
  EXPECT_EQ(TailleObjet(*e->document(), position), QSize(100, 40));
  // Never below the smallest size.
  coin = poignee(TTexteEditeurRiche::PgBasDroite);
  // Dragging the corner 300 pixels up and left would make the size negative; it stops at
  // TailleMinObjet on each side.
  Glisser(vue, coin, coin - QPoint(300, 300));
  EXPECT_GE(TailleObjet(*e->document(), position).width(), TTexteEditeurRiche::TailleMinObjet);
  EXPECT_GE(TailleObjet(*e->document(), position).height(), TTexteEditeurRiche::TailleMinObjet);
  // One undo cancels the whole clamped drag, back to 100 x 40.
  e->undo();
  EXPECT_EQ(TailleObjet(*e->document(), position), QSize(100, 40));
  vue->repaint();
  EXPECT_TRUE(cadre->grab().save(dossier + QStringLiteral("/texte_riche_objet_agrandi.png")));

  // Dragged onto the end of the text, the picture moves there, whole.
  QTextCursor fin(e->document());
  fin.movePosition(QTextCursor::End);
  // Two pixels right of the end cursor, so the drop lands after the last character.
  const QPoint arrivee = e->cursorRect(fin).center() + QPoint(2, 0);
  Glisser(vue, e->RectangleObjet(position).center(), arrivee);
  const QString texte = e->document()->toPlainText();
  // The picture leaves position 6, which leaves two spaces side by side, and becomes the last
  // character, at 24 here; it stays selected and 100 x 40.
  EXPECT_EQ(texte, QStringLiteral("Avant  après la vignette") + QChar(QChar::ObjectReplacementCharacter));
  const int nouvelle = int(texte.size()) - 1;
  EXPECT_EQ(e->ObjetSelectionne(), nouvelle);
  EXPECT_EQ(TailleObjet(*e->document(), nouvelle), QSize(100, 40));
  // One step back puts it where it was.
  e->undo();
  EXPECT_EQ(e->document()->toPlainText().indexOf(QChar(QChar::ObjectReplacementCharacter)), position);
  // Redo restores the moved state, so the Delete below acts on the picture at the end.
  e->redo();

  // Delete removes the selected picture, and only it.
  QTest::mouseClick(vue, Qt::LeftButton, {}, e->RectangleObjet(nouvelle).center());
  ASSERT_EQ(e->ObjetSelectionne(), nouvelle);
  QTest::keyClick(e, Qt::Key_Delete);
  EXPECT_EQ(e->document()->toPlainText(), QStringLiteral("Avant  après la vignette"));
  EXPECT_EQ(e->ObjetSelectionne(), -1);
}

TEST(TexteRiche, UnRedimensionnementEstUnSeulPasDAnnulation) {
  auto cadre = CadreAvecVignette(VmMConception);
  TTexteEditeurRiche* e = cadre->Editeur();
  QWidget* vue = e->viewport();
  const int position = 6;
  QTest::mouseClick(vue, Qt::LeftButton, {}, e->RectangleObjet(position).center());
  ASSERT_EQ(e->ObjetSelectionne(), position);
  const QSize avant = TailleObjet(*e->document(), position);
  // The mouse passes through several sizes on its way: the whole gesture is one step back.
  const QPoint droite =
      TTexteEditeurRiche::RectanglePoignee(e->RectangleObjet(position), TTexteEditeurRiche::PgDroite).center();
  // Four moves of 10 pixels pass through widths 50, 60, 70 and 80 before the release at +40.
  QTest::mousePress(vue, Qt::LeftButton, {}, droite);
  for (int pas = 1; pas <= 4; ++pas) QTest::mouseMove(vue, droite + QPoint(10 * pas, 0));
  QTest::mouseRelease(vue, Qt::LeftButton, {}, droite + QPoint(40, 0));
  // The right handle gives a width of 40 + 40 = 80 and leaves the height at 30.
  ASSERT_EQ(TailleObjet(*e->document(), position), QSize(80, 30));
  // A single undo returns the format to what it held before, here no size, and the drawn rectangle
  // to the natural 40 x 30.
  e->undo();
  EXPECT_EQ(TailleObjet(*e->document(), position), avant);
  EXPECT_EQ(e->RectangleObjet(position).size(), QSize(40, 30));
}

TEST(TexteRiche, UneToucheEnCoursDeGesteNeLeRomptPas) {
  // A key (a stray Escape, a letter) pressed while the picture is dragged: the text is left as it
  // was, and the drop still moves the picture, whole and alone.
  for (const Qt::Key touche : {Qt::Key_Escape, Qt::Key_A, Qt::Key_Delete}) {
    auto cadre = CadreAvecVignette(VmMConception);
    TTexteEditeurRiche* e = cadre->Editeur();
    QWidget* vue = e->viewport();
    const int position = 6;
    const QPoint depart = e->RectangleObjet(position).center();
    // The picture is selected first; the later press at the same point starts the drag from it.
    QTest::mouseClick(vue, Qt::LeftButton, {}, depart);
    ASSERT_EQ(e->ObjetSelectionne(), position);
    QTextCursor fin(e->document());
    fin.movePosition(QTextCursor::End);
    const QPoint arrivee = e->cursorRect(fin).center() + QPoint(2, 0);
    QTest::mousePress(vue, Qt::LeftButton, {}, depart);
    QTest::mouseMove(vue, (depart + arrivee) / 2);
    // The key arrives between two moves, while the button is still held down.
    QTest::keyClick(e, touche);
    QTest::mouseMove(vue, arrivee);
    QTest::mouseRelease(vue, Qt::LeftButton, {}, arrivee);
    // The expected text is the plain move result: no letter inserted, nothing deleted, the picture
    // last.
    EXPECT_EQ(e->document()->toPlainText(),
              QStringLiteral("Avant  après la vignette") + QChar(QChar::ObjectReplacementCharacter))
        << touche;
  }
}

TEST(TexteRiche, DeleteSurUnTexteRemplaceEfface) {
  // The text is replaced while a picture is selected: Delete is the text's own again, it does not
  // remove whatever now stands where the picture was.
  auto cadre = CadreAvecVignette(VmMConception);
  TTexteEditeurRiche* e = cadre->Editeur();
  QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, e->RectangleObjet(6).center());
  ASSERT_EQ(e->ObjetSelectionne(), 6);
  // setPlainText replaces the whole document while the editor still holds position 6 as its
  // selected object.
  e->setPlainText(QStringLiteral("Un autre texte"));
  // Where the handles of an empty frame would be, a drag is the text's own too.
  Glisser(e->viewport(), QPoint(1, 1), QPoint(30, 30));
  QTextCursor lettre(e->document());
  lettre.setPosition(7);
  // Position 7 reads the character at 6; it must carry no ImageWidth, so no size was written onto
  // the new text.
  EXPECT_FALSE(lettre.charFormat().hasProperty(QTextFormat::ImageWidth));
  QTextCursor debut(e->document());
  e->setTextCursor(debut);
  // Delete at the start removes only the "U".
  QTest::keyClick(e, Qt::Key_Delete);
  EXPECT_EQ(e->document()->toPlainText(), QStringLiteral("n autre texte"));
}

TEST(TexteRiche, ObjetsFigesEnVisualisation) {
  // In viewing mode, clicks and drags must leave the picture alone.
  auto cadre = CadreAvecVignette(VmMVisualisation);
  TTexteEditeurRiche* e = cadre->Editeur();
  const QRect objet = e->RectangleObjet(6);
  ASSERT_EQ(objet.size(), QSize(40, 30));
  QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, objet.center());
  EXPECT_EQ(e->ObjetSelectionne(), -1);
  // The drag starts at the picture's bottom-right corner, where a handle would be; the format
  // stays without a size and the drawn picture stays 40 x 30.
  Glisser(e->viewport(), objet.bottomRight(), objet.bottomRight() + QPoint(40, 40));
  EXPECT_EQ(TailleObjet(*e->document(), 6), QSize(0, 0));
  EXPECT_EQ(e->RectangleObjet(6).size(), QSize(40, 30));
  // Leaving the design mode drops the selection.
  cadre->SetMode(VmMConception);
  QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, objet.center());
  EXPECT_EQ(e->ObjetSelectionne(), 6);
  cadre->SetMode(VmMVisualisation);
  EXPECT_EQ(e->ObjetSelectionne(), -1);
}

}  // namespace
