// The skinned list: titles, 30 records of which two are selected, the sort band with two labelled
// cursors, the right bar (key, pencil, bin, statistics, three levels and the scroll bar) and the
// bottom bar (counters and scroll bar) with the rounded corner; then a short list with its free
// zone under the rows and no bar.

#include "galerie.h"

#include "frame.h"
#include "gestion_skin.h"
#include "skin_liste.h"

#include <QPainter>
#include <QTest>

#include <memory>

namespace {

// Gives the list four columns. Each column's title drawer writes its name, and its cell drawer
// writes "Fiche <counter + 1>.<column + 1>". The counter is ACurseur, which the two callbacks
// below move as the list walks its records. It is captured by reference, so it must live as long
// as the list paints.
void GalerieSkinListeColonnes(TVmSkinListe& AListe, int& ACurseur) {
  const char* titres[] = {"Nom", "Prénom", "Salle", "Groupe"};
  const int largeurs[] = {90, 80, 60, 70};
  for (int i = 0; i < 4; ++i) {
    const QString titre = QString::fromUtf8(titres[i]);
    AListe.AjouterColonne(
        titre, largeurs[i],
        [&AListe, titre](TKrVListeColonnes*, int, int, QRect& r, TListKrVDrawState) {
          AListe.GetCanvasListe()->drawText(r.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, titre);
        },
        {},
        [&AListe, &ACurseur, i](TKrVListeColonnes*, int, int, QRect& r, TListKrVDrawState) {
          AListe.GetCanvasListe()->drawText(r.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                            QStringLiteral("Fiche %1.%2").arg(ACurseur + 1).arg(i + 1));
        });
  }
  // On reaching the first record to draw at coordinate k, the counter becomes k.Y less the fixed
  // rows. For example, with one fixed row, k.Y = 3 gives a counter of 2, drawn as "Fiche 3.x".
  AListe.SurAccederAuPremier = [&AListe, &ACurseur](TListCoord k) {
    ACurseur = k.Y - AListe.FixedRows();
    return true;
  };
  // Each step to the next record adds one to the counter, and the comma expression still returns
  // true.
  AListe.SurAvancer = [&ACurseur](TListCoord) { return ++ACurseur, true; };
  AListe.SetFixedCols(0);
}

bool PageSkinListe(const ContexteGalerie& c) {
  std::unique_ptr<TVmSkinFrame> frame(CreerFrame<TVmSkinFrame>(nullptr));
  frame->setWindowFlags(Qt::FramelessWindowHint);
  frame->resize(388, 248);
  auto* liste = new TVmSkinListe(frame.get());
  int curseur = 0;
  GalerieSkinListeColonnes(*liste, curseur);
  liste->SetNbLignes(30);
  liste->SetScrollBars(Qt::Vertical | Qt::Horizontal);
  liste->SetAvecBoutonCle(true);
  liste->SetAvecBoutonCrayon(true);
  liste->SetAvecBoutonPoubelle(true);
  liste->SetAvecBoutonStat(true);
  liste->SetNombreNiveaux(3);
  liste->SetNombreTris(2);
  liste->SetLibelleParNumTri(1, QStringLiteral("1"));
  liste->SetLibelleParNumTri(2, QStringLiteral("2"));
  liste->SetNomColParNumTri(1, QStringLiteral("Nom"));
  liste->SetNomColParNumTri(2, QStringLiteral("Salle"));
  // Rows 2 and 3 are selected so that the picture shows the selected look on two adjacent records.
  liste->SelectionnerLigne(2);
  liste->SelectionnerLigne(3);
  liste->setGeometry(4, 4, 380, 240);

  // The short list is built in the same frame but hidden for the first picture. With two records
  // and no scroll bars, it leaves room under its rows for the free zone's caption.
  auto* courte = new TVmSkinListe(frame.get());
  int curseurCourte = 0;
  GalerieSkinListeColonnes(*courte, curseurCourte);
  courte->SetNbLignes(2);
  courte->SetScrollBars({});
  courte->LibelleExtraction().SetVisible(false);
  courte->LibelleSelection().SetVisible(false);
  courte->LibelleZoneLibre().SetCaption(QStringLiteral("Aucune autre fiche dans cette liste"));
  courte->LibelleZoneLibre().SetVisible(true);
  courte->hide();

  // The skin is applied once to the whole frame after both lists exist, so the hidden short list
  // is skinned before it is shown.
  c.Gestion->AppliquerSkin(frame.get(), c.Numero);
  frame->show();
  if (!QTest::qWaitForWindowExposed(frame.get())) return false;
  // The short wait processes pending events, so queued paints run before the grab.
  QTest::qWait(30);
  // 0.5 is the least share. Enregistrer writes it into the index only for set 0.
  bool ok = c.Enregistrer(*frame, QStringLiteral("skin_liste"), 0.5);

  // The long list is hidden and the short one takes its place. Writing "&& ok" after the call
  // keeps an earlier failure while still taking the second picture.
  liste->hide();
  courte->setGeometry(4, 4, 380, 240);
  courte->show();
  QTest::qWait(30);
  ok = c.Enregistrer(*frame, QStringLiteral("skin_liste_zone_libre"), 0.6) && ok;
  return ok;
}

}  // namespace

ORB_PAGE_GALERIE("skin_liste", PageSkinListe);
