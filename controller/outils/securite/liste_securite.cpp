/*
 * Wires the skinned list to the security screens through callbacks. The constructor hooks the
 * list's deletion, sort and creation events. SetColonnes then adds each column with title,
 * creation, cell and editing procedures that read their text from OnTexteCreation, OnCellule and
 * OnTexteInitialEdition. Grid rows are fixed rows first (title, then the optional creation row)
 * followed by data rows. Every method converts between grid rows and data rows numbered from 0 by
 * subtracting or adding FixedRows(). Creation entry goes cell by cell through EditerCreation, with
 * OnEditionCellule deciding whether it moves on.
 */
#include "liste_securite.h"

#include "fin_saisie.h"
#include "liste_geometrie.h"
#include "liste_saisies.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>

namespace {
// TColor holds red in its low byte, then green, then blue; 0xFFFFFF gives white and 0x0000FF gives
// red.
QColor CouleurListeSecurite(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
}  // namespace

TListeSecurite::TListeSecurite(QWidget* AParent) : TVmSkinListe(AParent) {
  // One fixed row for the titles; SetAvecLigneCreation adds the second.
  SetFixedRows(1);
  SetDefaultRowHeight(HauteurLigne);
  // Creation and deletion start off; SetCreationPermise and SetSuppressionPermise switch them on.
  SetKrVOptions(0);
  SetScrollBars(Qt::Vertical);
  SetShowKrVHint(true);
  SurSuppression = [this](QObject*) {
    const int l = LigneSelectionnee();
    // The selected row is checked against the data rows before the handler gets it, so
    // OnSuppression only sees an existing row.
    if (l >= 0 && l < NombreLignes() && OnSuppression) OnSuppression(l);
  };
  SurTrierColonnes = [this](QObject*, const TTypeTris&) {
    if (FTriEnCours || !OnTriColonne) return;
    // The handler lays the columns again and may name the sort column itself: no new notification.
    FTriEnCours = true;
    OnTriColonne(NomColTri(1));
    FTriEnCours = false;
  };
  // The creation event answers false: the entry goes through the cells' editors.
  SurCreation = [](QObject*) { return false; };
}

void TListeSecurite::SetColonnes(const std::vector<TypeColonneListeSecurite>& AColonnes) {
  FColonnes = AColonnes;
  // The first sort column's name is read before the columns are cleared, then given back to the
  // sort once the new columns exist.
  const QString tri = NomColTri(1);
  const bool ancien = FTriEnCours;
  // The re-laying must not notify a sort change; the previous flag is restored afterwards, so a
  // call from inside OnTriColonne keeps its own guard.
  FTriEnCours = true;
  ViderColonnes();
  for (int i = 0; i < int(AColonnes.size()); ++i) {
    const TypeColonneListeSecurite& c = AColonnes[std::size_t(i)];
    AjouterColonne(
        c.Identifiant, c.Largeur,
        [this, i](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState) {
          // Without the right to create, the list draws its creation row with the title procedure.
          if (ARow > 0 && AvecLigneCreation())
            DessinerCreation(ARect);
          else
            DessinerTitre(i, ARect);
        },
        [this](TKrVListeColonnes*, int, int, QRect& ARect, TListKrVDrawState) { DessinerCreation(ARect); },
        [this, i](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState) {
          DessinerCellule(i, ARow, ARect);
        },
        [this, i](TKrVListeColonnes*, int ACol, int ARow, TypeToucheDeValidation& ATouche, bool& AContinuer) {
          EditerCreation(i, ACol, ARow, ATouche, AContinuer);
        },
        c.Aide);
  }
  // The name is only set again when the list has a sort.
  if (!tri.isEmpty() && NombreTris() > 0) SetNomColParNumTri(1, tri);
  FTriEnCours = ancien;
  ListeInterne()->viewport()->update();
}

void TListeSecurite::SetNombreLignes(int ANombre) {
  // A negative count is held at 0.
  SetNbLignes(std::max(0, ANombre));
  ListeInterne()->Actualiser();
}

// For example, with the creation row there are 2 fixed rows, so 7 grid rows hold 5 data rows.
int TListeSecurite::NombreLignes() const { return std::max(0, RowCount() - FixedRows()); }

// Switching the creation row shifts every data row down or up by one grid row.
void TListeSecurite::SetAvecLigneCreation(bool AValeur) { SetFixedRows(AValeur ? 2 : 1); }

void TListeSecurite::SetCreationPermise(bool AValeur) {
  SetKrVOptions(AValeur ? (KrVOptions() | AvecCreation) : (KrVOptions() & ~TKrVOptions(AvecCreation)));
  ListeInterne()->viewport()->update();
}

void TListeSecurite::SetSuppressionPermise(bool AValeur) {
  SetKrVOptions(AValeur ? (KrVOptions() | AvecSuppression) : (KrVOptions() & ~TKrVOptions(AvecSuppression)));
}

bool TListeSecurite::CreationPermise() const { return KrVOptions() & AvecCreation; }
bool TListeSecurite::SuppressionPermise() const { return KrVOptions() & AvecSuppression; }

int TListeSecurite::LigneSelectionnee() const {
  if (GetNbLignesSelectionnees() < 1) return -1;
  // The selection holds data rows numbered from 1.
  return int(GetLigneSelectionnee(1)) - 1;
}

void TListeSecurite::SetLigneSelectionnee(int ALigne) {
  // An index outside the data rows clears the selection, and the list is repainted so no row stays
  // highlighted.
  if (ALigne < 0 || ALigne >= NombreLignes()) {
    ViderSelection();
    ListeInterne()->viewport()->update();
    return;
  }
  // The data row becomes a grid row by adding the fixed rows.
  ListeInterne()->SelectionnerSeule(ALigne + FixedRows());
}

int TListeSecurite::LargeurColonnes() const {
  int l = 0;
  for (const auto& c : FColonnes) l += c.Largeur;
  return l;
}

// The width comes from the toolkit's total, not from LargeurColonnes.
void TListeSecurite::AjusterLargeur() { resize(GetLargeurTotaleColonnes(), height()); }

void TListeSecurite::DessinerTitre(int ACol, const QRect& ARect) {
  QPainter* p = ListeInterne()->Canvas();
  if (!p || ACol >= int(FColonnes.size())) return;
  p->save();
  QFont f = p->font();
  f.setBold(true);
  p->setFont(f);
  p->setPen(Qt::black);
  p->drawText(ARect, Qt::AlignCenter, FColonnes[std::size_t(ACol)].Titre);
  p->restore();
}

void TListeSecurite::DessinerCreation(const QRect& ARect) {
  QPainter* p = ListeInterne()->Canvas();
  if (!p) return;
  // One text across every column: each cell draws its own part of it.
  const int gauche = ListeInterne()->CellRect(0, FixedRows() - 1).left();
  const QRect toute(gauche, ARect.top(), LargeurColonnes(), ARect.height());
  p->save();
  p->setClipRect(ARect);
  QFont f = p->font();
  f.setBold(true);
  p->setFont(f);
  // The text is greyed when creation is not allowed or the control is disabled.
  p->setPen(CreationPermise() && isEnabled() ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
  p->drawText(toute, Qt::AlignCenter, OnTexteCreation ? OnTexteCreation() : QString());
  p->restore();
}

void TListeSecurite::DessinerCellule(int ACol, int ARow, const QRect& ARect) {
  QPainter* p = ListeInterne()->Canvas();
  // Fixed rows have no cell description; they are drawn by the title and creation procedures.
  const int ligne = ARow - FixedRows();
  if (!p || ligne < 0) return;
  const TypeCelluleListeSecurite cel = OnCellule ? OnCellule(ACol, ligne) : TypeCelluleListeSecurite();
  // The selection numbers data rows from 1, hence the +1.
  const bool choisie = EstLigneSelectionnee(unsigned(ligne + 1));
  p->save();
  p->fillRect(ARect, choisie ? QColor(0x00, 0x78, 0xD7) : CouleurListeSecurite(cel.Fond));
  QFont f = p->font();
  f.setBold(cel.Gras);
  f.setItalic(cel.Italique);
  p->setFont(f);
  p->setPen(choisie ? QColor(Qt::white) : CouleurListeSecurite(cel.Couleur));
  // The text is inset 2 pixels on each side of the cell.
  p->drawText(ARect.adjusted(2, 0, -2, 0), int(cel.Alignement), cel.Texte);
  p->restore();
}

void TListeSecurite::EditerCreation(int ACol, int AColGrille, int ARow, TypeToucheDeValidation& AToucheFinale, bool& AContinuer) {
  AContinuer = false;
  // Entry only runs on the last fixed row, which is the creation row when one exists, and only
  // while creation is allowed.
  if (ARow != FixedRows() - 1 || !CreationPermise()) return;
  QString texte = OnTexteInitialEdition ? OnTexteInitialEdition(ACol) : QString();
  uint8_t touche = 0;
  // The editor runs until the entry ends, and the list may be destroyed meanwhile; the guarded
  // pointer detects that before any member is touched.
  QPointer<TListeSecurite> moi(this);
  const bool valide =
      EditerCelluleTexte(ListeInterne(), AColGrille, ARow, 15, false, false, ValiderSurEntree, touche, texte);
  if (!moi) return;
  AToucheFinale = touche;
  if (!valide) {
    if (OnAbandonEdition) OnAbandonEdition();
    ListeInterne()->InvaliderLigne(ARow);
    return;
  }
  // The entry continues to the next cell only when a handler exists and accepts the text.
  AContinuer = OnEditionCellule && OnEditionCellule(ACol, texte);
  if (moi) ListeInterne()->InvaliderLigne(ARow);
}

void TListeSecurite::CommencerCreation() {
  if (!AvecLigneCreation() || !CreationPermise() || !isEnabled() || FColonnes.empty()) return;
  ListeInterne()->setFocus();
  // The entry starts on the first non-fixed column of the creation row.
  ListeInterne()->Creer({ListeInterne()->FixedCols(), FixedRows() - 1});
}

QLineEdit* TListeSecurite::Editeur() {
  // The editor is only returned while it is a visible line edit, so callers get nil between
  // entries.
  auto* e = dynamic_cast<QLineEdit*>(CrochetSaisie());
  return e && e->isVisible() ? e : nullptr;
}
