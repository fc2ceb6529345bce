// The rich-text frame: scroll bars shown exactly when the text is taller than the frame, with the
// editor narrowed by their thickness; RTF files named by FichierRTF read from the folder only;
// links opened on one click when they are http(s) addresses, and only then.

#include "impression_qt_essai.h"
#include "texte_riche.h"
#include "texte_rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<TVmSkinCadreEditeur> CadreAffiche() {
  std::unique_ptr<TVmSkinCadreEditeur> cadre(CreerFrame<TVmSkinCadreEditeur>(nullptr));
  cadre->show();
  return cadre;
}

QByteArray Lignes(int ANombre) {
  QByteArray rtf = "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}\\fs20 ";
  for (int i = 0; i < ANombre; ++i) rtf += "ligne " + QByteArray::number(i) + (i + 1 < ANombre ? "\\par " : "");
  return rtf + '}';
}

TEST(TexteRiche, AscenseursSelonLaHauteurDuTexte) {
  auto cadre = CadreAffiche();
  EXPECT_EQ(cadre->size(), QSize(422, 288));
  EXPECT_EQ(cadre->Header()->LargeurPage, 422 * 1440 / 96);
  // Lines of the frame's font until one more would not fit.
  cadre->SetRTFText(Lignes(1));
  const int ligne = int(cadre->Editeur()->document()->size().height());
  ASSERT_GT(ligne, 0);
  const int tiennent = 288 / ligne;
  struct Cas {
    int lignes;
    bool barres;
  };
  for (const Cas& c : {Cas{1, false}, Cas{tiennent, false}, Cas{tiennent + 1, true}, Cas{3 * tiennent, true}}) {
    cadre->SetRTFText(Lignes(c.lignes));
    cadre->DisposerEditeur();
    EXPECT_EQ(cadre->ScrollBarVert()->isVisible(), c.barres) << c.lignes;
    EXPECT_EQ(cadre->ScrollBarHor()->isVisible(), c.barres) << c.lignes;
    const int epaisseur = c.barres ? TexteEpaisseurAscenseur : 0;
    EXPECT_EQ(cadre->Editeur()->size(), QSize(422 - epaisseur, 288 - epaisseur)) << c.lignes;
    if (c.barres) {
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
  EXPECT_EQ(a.MaximumHorizontal, 400);
  EXPECT_EQ(a.PageHorizontale, 382 * 400 / 382);
  const TTexteAscenseurs b = CalculerAscenseursTexte(400, 300, 300, 4500);
  EXPECT_FALSE(b.Vertical || b.Horizontal);
  EXPECT_EQ(b.LargeurEditeur, 400);
  EXPECT_EQ(b.HauteurEditeur, 300);
}

TEST(TexteRiche, FichierRTFLuDuDossierSeulement) {
  QTemporaryDir dossier;
  ASSERT_TRUE(QDir(dossier.path()).mkdir(QStringLiteral("FichiersRTF")));
  const QString rtf = dossier.filePath(QStringLiteral("FichiersRTF"));
  DefinirDossierFichiersRTF(rtf);
  const auto ecrire = [](const QString& AChemin, const QByteArray& AContenu) {
    QFile f(AChemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AContenu);
  };
  ecrire(rtf + QStringLiteral("/Aide.rtf"), "{\\rtf1 Texte de l'aide}");
  ecrire(dossier.filePath(QStringLiteral("Dehors.rtf")), "{\\rtf1 hors du dossier}");
  ecrire(rtf + QStringLiteral("/Abime.rtf"), "pas du RTF");
  struct Cas {
    QString nom;
    QString garde;
    QString texte;
  };
  for (TVmModeEditeur mode : {VmMVisualisation, VmMConception}) {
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
  DefinirOuvreurLienTexte([&](const QUrl& AUrl) { ouverts.push_back(AUrl); });
  for (const char* lien : {"https://exemple.fr/page", "file:///tmp/x.sh?http:"}) {
    ouverts.clear();
    auto cadre = CadreAffiche();
    cadre->SetRTFText("{\\rtf1\\fs40 {\\field{\\*\\fldinst{HYPERLINK \"" + QByteArray(lien) +
                      "\"}}{\\fldrslt{LIENLIENLIEN}}}}");
    QTextEdit* editeur = cadre->Editeur();
    const QTextBlock bloc = editeur->document()->firstBlock();
    const QPointF coin = editeur->document()->documentLayout()->blockBoundingRect(bloc).topLeft();
    const QPoint point = (coin + QPointF(20, 10)).toPoint();
    ASSERT_EQ(editeur->anchorAt(point), QString::fromLatin1(lien));
    QTest::mouseClick(editeur->viewport(), Qt::LeftButton, {}, point);
    if (QString::fromLatin1(lien).startsWith(QLatin1String("https"))) {
      ASSERT_EQ(ouverts.size(), 1u);
      EXPECT_EQ(ouverts[0], QUrl(QString::fromLatin1(lien)));
    } else {
      EXPECT_TRUE(ouverts.empty());
    }
  }
  DefinirOuvreurLienTexte(nullptr);
}

}  // namespace
