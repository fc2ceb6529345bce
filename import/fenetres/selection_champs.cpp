/*
 * The frame shows the import model as a list whose columns draw themselves through lambdas that
 * read TModeleGrilleImport on every paint, so the list stores no cell text. Presses and keys reach
 * ClicSouris and Touche first through the list's AvantPression and AvantTouche hooks. Each change
 * goes to the model and then Afficher rebuilds every column. The field menu is rebuilt from the
 * model's menu tree on each click in the last header row, and FElements maps its actions back to
 * the model's elements. The column choice dialog is created by ChoisirColonnes, filled from the
 * source, and shown at the button; on OK the model takes the chosen columns. Model columns are
 * 0-based, list column widths are addressed from 1, and model rows count from 1 at the first data
 * row.
 */
#include "selection_champs.h"

#include "controles_pack.h"
#include "fenetres_import_commun.h"
#include "gestion_skin.h"
#include "liste_aides.h"
#include "liste_moteur.h"
#include "menu_popup.h"
#include "rendu_colonnes.h"
#include "services_interface_utilisateur.h"
#include "skin_data.h"
#include "sources_texte.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace {

// Height of the message strip under the list, which gets the rest: a frame 300 high gives a list
// 280 high and the strip at y 280.
constexpr int SelectionChampsHauteurMessage = 20;
// Text color of flagged cells and of flagged menu items.
constexpr TColor SelectionChampsRouge = 0x0000FF;
// Modal results of the column choice. AfficherA compares against the OK value, and a result of 0
// means the dialog has not been answered yet.
constexpr int SelectionChampsResultatOK = 1;
constexpr int SelectionChampsResultatAnnule = 2;

// Function-local static holding the observer set by DefinirObservateurChoixColonnes, shared by
// every frame. While it is empty, AfficherA falls back to exec.
std::function<void(TFicheImportSelectionChamps*)>& SelectionChampsObservateur() {
  static std::function<void(TFicheImportSelectionChamps*)> observateur;
  return observateur;
}

// A column drawn by its owner.
class SelectionChampsColonne : public TVmInfoColonneClientGraphique {
 public:
  using TVmInfoColonneClientGraphique::TVmInfoColonneClientGraphique;
  // Drawing callbacks for body and title cells. When one is unset, or the list gives no canvas,
  // that cell is left undrawn.
  std::function<void(QPainter&, int ACol, int ARow, const QRect&)> Cellule;
  std::function<void(QPainter&, int ACol, int ARow, const QRect&)> Titre;

  void DessinerCellule(int ACol, int ARow, QRect& ARect, TListKrVDrawState) override {
    if (QPainter* canvas = Canvas(); canvas != nullptr && Cellule) Cellule(*canvas, ACol, ARow, ARect);
  }
  void DessinerCelluleTitre(int ACol, int ARow, QRect& ARect, TListKrVDrawState) override {
    if (QPainter* canvas = Canvas(); canvas != nullptr && Titre) Titre(*canvas, ACol, ARow, ARect);
  }
};

// The painter state is saved and restored so the brush, pen and font set here don't carry over to
// the list's later drawing. The text is inset 2 pixels from the cell's left and top.
void SelectionChampsTexte(QPainter& ACanvas, const QRect& ARect, TColor AFond, TColor ATexte, bool AGras, bool AItalique,
                          const QString& AChaine) {
  ACanvas.save();
  ACanvas.setBrush(VersQColor(AFond));
  ACanvas.setPen(VersQColor(ATexte));
  QFont police = ACanvas.font();
  police.setBold(AGras);
  police.setItalic(AItalique);
  ACanvas.setFont(police);
  DessinerTexteCellule(ACanvas, ARect, 2, 2, AChaine, Qt::AlignLeft | Qt::AlignTop);
  ACanvas.restore();
}

// Whether a press there starts sizing a column in the list (the list's own rule: within 3 pixels
// of a column's right border, in the title rows); the grid then leaves the press to the list.
bool SelectionChampsBordColonne(const TKrVListeColonnes& AListe, QPoint APoint) {
  // Without goColSizing, or without any fixed title row, no press can size a column.
  if (!(AListe.Options() & goColSizing) || AListe.FixedRows() == 0) return false;
  const QRect titre = AListe.CellRect(AListe.LeftCol(), AListe.FixedRows() - 1);
  // Only presses from the top of the list down to the bottom of the last title row, plus one line
  // width, count.
  if (APoint.y() < 0 || APoint.y() > titre.bottom() + AListe.ListLineWidth()) return false;
  // Tolerance is 3 pixels, or half the line width when that is wider than 6. A width of 10 gives
  // 5, and a width of 4 gives 3.
  const int demi = std::max(3, AListe.ListLineWidth() > 6 ? AListe.ListLineWidth() / 2 : 3);
  for (int col = AListe.FixedCols(); col < AListe.ColCount(); ++col) {
    const QRect r = AListe.CellRect(col, 0);
    // The border sits one pixel past the column's right edge, plus half the line width. A right
    // edge at 99 with a line width of 1 puts it at 100, so presses at x 97 to 103 size the column.
    // Columns with an empty rectangle are skipped.
    if (!r.isEmpty() && std::abs(APoint.x() - (r.right() + 1 + AListe.ListLineWidth() / 2)) <= demi) return true;
  }
  return false;
}

// Every label of the message strip uses Arial 8 point, like the list.
QLabel* SelectionChampsLabel(QWidget* AParent, const char* ANom) {
  auto* label = new QLabel(AParent);
  label->setObjectName(QString::fromLatin1(ANom));
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  label->setFont(police);
  return label;
}

}  // namespace

void DeclarerChainesSelectionChamps() {
  // Declares the five strings read below through LireChaine with the string catalogue.
  TCatalogueChaines::Declarer({&FrameImportSelectionChamps_RS_ChampsObligatoires, &FicheImportSelectionChamps_RS_Titre,
                               &FicheImportSelectionChamps_RS_ChampsAImporter, &FicheImportSelectionChamps_RS_Annuler,
                               &FicheImportSelectionChamps_RS_Valider});
}

// ---- the grid's list

void TListeGrilleImport::PresserDecale(const QMouseEvent& AEvenement, int ADecalage) {
  // The press is copied with its local, scene and global positions moved down by ADecalage, and
  // with the same button, buttons and modifiers.
  const QPointF d(0, ADecalage);
  QMouseEvent decale(AEvenement.type(), AEvenement.position() + d, AEvenement.scenePosition() + d,
                     AEvenement.globalPosition() + d, AEvenement.button(), AEvenement.buttons(), AEvenement.modifiers());
  // The base handler is called directly, so the shifted press does not go through AvantPression a
  // second time.
  TKrVStringList::mousePressEvent(&decale);
}

void TListeGrilleImport::mousePressEvent(QMouseEvent* AEvenement) {
  // A hook returning true has consumed the press, and the list never sees it.
  if (AvantPression && AvantPression(AEvenement)) return;
  TKrVStringList::mousePressEvent(AEvenement);
}

void TListeGrilleImport::keyPressEvent(QKeyEvent* AEvenement) {
  if (AvantTouche && AvantTouche(AEvenement)) return;
  TKrVStringList::keyPressEvent(AEvenement);
}

bool TListeGrilleImport::viewportEvent(QEvent* AEvenement) {
  // Every event other than a tool-tip request follows the list's normal handling.
  if (AEvenement->type() != QEvent::ToolTip) return TKrVStringList::viewportEvent(AEvenement);
  auto* aide = static_cast<QHelpEvent*>(AEvenement);
  const TListCoord k = Liste.MouseCoord(aide->pos().x(), aide->pos().y());
  // Tips come only from data rows, through the list's cell hint, which the frame answers from the
  // model's Indication. Title rows give an empty text, which hides any tip still shown.
  const QString texte = k.Y >= Liste.FixedRows() ? Liste.GetHintCellule(k.X, k.Y) : QString();
  if (texte.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(aide->globalPos(), texte, viewport());
  // Returning true keeps the base class from showing a tip of its own.
  return true;
}

// ---- the frame

TFrameImportSelectionChamps::TFrameImportSelectionChamps(QWidget* AParent) : TVmSkinFrame(AParent) {
  setObjectName(QStringLiteral("FrameImportSelectionChamps"));
}

TFrameImportSelectionChamps::~TFrameImportSelectionChamps() = default;

// Builds the widget tree: a background holding the visualisation panel, which holds the list panel
// and then the list, plus the message panel. Disposer runs at the end because the geometry can
// only be set once every child exists.
bool TFrameImportSelectionChamps::ChargerRessourceFiche() {
  auto* fond = new QWidget(this);
  fond->setObjectName(QStringLiteral("PanelFondVisualisation"));
  FPanelVisualisation = new QWidget(fond);
  FPanelVisualisation->setObjectName(QStringLiteral("PanelVisualisation"));
  FPanelListe = new QWidget(FPanelVisualisation);
  FPanelListe->setObjectName(QStringLiteral("PanelListeVisualisation"));
  FListe = new TListeGrilleImport(FPanelListe);
  FListe->setObjectName(QStringLiteral("AffListe"));
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  FListe->setFont(police);
  // Rows 17 pixels high, matching the Arial 8 point font.
  FListe->Liste.SetDefaultRowHeight(17);
  // Tab moves the selected column instead of the focus.
  FListe->Liste.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goTabs);
  FListe->setFocusPolicy(Qt::StrongFocus);
  // These hooks route presses and keys to ClicSouris and Touche before the list handles them.
  FListe->AvantPression = [this](QMouseEvent* AEvenement) { return ClicSouris(AEvenement); };
  FListe->AvantTouche = [this](QKeyEvent* AEvenement) { return Touche(AEvenement); };
  // The list's deletion (a column's press dragged out of the list) removes the selected column,
  // whose name the dragged ghost shows.
  FListe->SurSuppression = [this](TKrVStringList*) { SupprimerColonneSelectionnee(); };
  FListe->SurAccederInfoFantome = [this](TKrVStringList*, int, int) {
    // The dragged ghost shows the selected column's name, or nothing when the selection is outside
    // the model's columns.
    return FColonneSelectionnee >= 0 && FColonneSelectionnee < int(FModele.Colonnes().size())
               ? FModele.Colonnes()[FColonneSelectionnee]
               : QString();
  };
  FListe->Liste.OnKrVHint = [this](TKrVListeColonnes*, int ACol, int ARow) {
    // Turns a list row into a model row counted from 1: with 2 fixed rows, list row 2 is model row
    // 1.
    return FModele.Indication(ACol, ARow - FListe->Liste.FixedRows() + 1);
  };
  FListe->Liste.SurTailleColonneChangee = [this](TKrVListeColonnes* AListe, int ANumero) {
    // A width the user drags is stored under the column's name, so it survives the rebuild done by
    // Afficher. List column number 1 is model column 0, and numbers outside the model's columns
    // are ignored.
    if (ANumero >= 1 && ANumero <= FModele.Colonnes().size())
      FModele.MemoriserLargeur(FModele.Colonnes()[ANumero - 1], AListe->GetLargeurColParNum(ANumero));
  };
  FPanelMessage = new QWidget(fond);
  FPanelMessage->setObjectName(QStringLiteral("PanelMessage"));
  FLabelObligatoires = SelectionChampsLabel(FPanelMessage, "LabelChampsObligatoires");
  FLabelObligatoires->setText(LireChaine(FrameImportSelectionChamps_RS_ChampsObligatoires));
  FLabelErreur = SelectionChampsLabel(FPanelMessage, "LabelMessageErreur");
  FLabelErreur->setStyleSheet(QStringLiteral("color: red"));
  FMenu = new TVmSkinPopupMenu(this);
  FMenu->setObjectName(QStringLiteral("PopupChoixColonne"));
  FMenu->PopupComponent = FListe;
  FMenu->OnCustomText = [this](QAction* AAction) {
    // Text, color and weight of each menu item come from the model's state for the element mapped
    // to that action. An action missing from FElements keeps its own text, color 0 and normal
    // weight.
    const TypeElementMenuChamps* e = FElements.value(AAction);
    return e != nullptr ? FModele.EtatElement(*e).Texte : AAction->text();
  };
  FMenu->OnCustomFontColorNonSelected = [this](QAction* AAction) -> TColor {
    const TypeElementMenuChamps* e = FElements.value(AAction);
    return e != nullptr && FModele.EtatElement(*e).Rouge ? SelectionChampsRouge : TColor(0);
  };
  FMenu->OnCustomStyleColorNonSelected = [this](QAction* AAction) {
    const TypeElementMenuChamps* e = FElements.value(AAction);
    return e != nullptr && FModele.EtatElement(*e).Surligne ? QFont::Bold : QFont::Normal;
  };
  connect(FMenu, &QMenu::triggered, this, [this](QAction* AAction) { ChoisirElementMenu(AAction); });
  FBoutonColonnes = new TVmbsSkinButton(FPanelListe);
  FBoutonColonnes->setObjectName(QStringLiteral("BtnChoixColonnes"));
  // The column choice button is 20 by 20 and stays hidden until ActiverSelectionColonnes shows it.
  FClef = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("ClefPourListe"));
  FBoutonColonnes->SetGlyph(FClef->Image);
  FBoutonColonnes->resize(20, 20);
  FBoutonColonnes->hide();
  connect(FBoutonColonnes, &QPushButton::clicked, this, [this] { ChoisirColonnes(); });
  // The sort-cursor graphic drawn in the last header row of each column.
  FTriCurseur = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("TriCurseur"));
  OnPostInitSkinData = [this](TVmbsSkinData* ASkinData) {
    // The skin's colors reach the list once skin data is initialised.
    AppliquerCouleursSkinData(FListe, ASkinData->SkinJeuxCouleurs(), true);
  };
  resize(400, 300);
  Disposer();
  return true;
}

void TFrameImportSelectionChamps::Disposer() {
  // A resize that comes before ChargerRessourceFiche has built the children does nothing.
  if (FListe == nullptr) return;
  const QSize t = size();
  if (auto* fond = findChild<QWidget*>(QStringLiteral("PanelFondVisualisation"), Qt::FindDirectChildrenOnly))
    fond->setGeometry(0, 0, t.width(), t.height());
  // The list keeps everything above the message strip, never less than 0 pixels.
  const int hauteurListe = std::max(0, t.height() - SelectionChampsHauteurMessage);
  FPanelVisualisation->setGeometry(0, 0, t.width(), hauteurListe);
  FPanelListe->setGeometry(0, 0, t.width(), hauteurListe);
  FListe->setGeometry(0, 0, t.width(), hauteurListe);
  // The button sits at the list's top-left corner. ActiverSelectionColonnes raises it above the
  // list.
  FBoutonColonnes->move(2, 2);
  FPanelMessage->setGeometry(0, hauteurListe, t.width(), SelectionChampsHauteurMessage);
  FLabelObligatoires->adjustSize();
  FLabelObligatoires->move(4, 3);
  FLabelErreur->adjustSize();
  // The error text starts 5 pixels right of the mandatory-fields label. Afficher resizes it
  // whenever the text changes.
  FLabelErreur->move(FLabelObligatoires->x() + FLabelObligatoires->width() + 5, 3);
}

void TFrameImportSelectionChamps::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFrame::resizeEvent(AEvenement);
  Disposer();
}

void TFrameImportSelectionChamps::PlacerDans(QWidget* AParent) {
  // The frame fills its parent and watches the parent's resizes through eventFilter so it keeps
  // filling it.
  setParent(AParent);
  setGeometry(AParent->rect());
  AParent->installEventFilter(this);
  show();
}

// Deletion happens once control returns to the event loop, so the call can come from inside one of
// the frame's own handlers.
void TFrameImportSelectionChamps::Liberer() { deleteLater(); }

void TFrameImportSelectionChamps::Effacer() {
  // The grid is left empty and hidden, with one row and no selection, until the next Afficher
  // shows it again.
  FListe->hide();
  FListe->Liste.ViderColonnes();
  FListe->Liste.SetRowCount(1);
  FPanelMessage->hide();
  FColonneSelectionnee = -1;
}

void TFrameImportSelectionChamps::SetSurChangement(std::function<void()> ANotification) {
  // One copy of the notification is kept by the frame and the other is handed to the model.
  FSurChangement = ANotification;
  FModele.SetSurChangement(std::move(ANotification));
}

void TFrameImportSelectionChamps::ActiverSelectionColonnes() {
  FModele.ActiverSelectionColonnes();
  // AvecSuppression lets the list delete a column dragged out of it. SansSelection is added to the
  // list's current options.
  FListe->Liste.SetKrVOptions(FListe->Liste.KrVOptions() | AvecSuppression | SansSelection);
  FBoutonColonnes->show();
  // Raised so the button stays drawn over the list that shares its panel.
  FBoutonColonnes->raise();
}

void TFrameImportSelectionChamps::InitialiserSourceTexte(TViewImportSimulation* AVue, TViewImportExportTable* AViewTable,
                                                         TImport* AImport, TCorrespondanceImport* AReference,
                                                         bool ARecharger) {
  FInitialise = true;
  // Held while the model loads and the grid is rebuilt.
  const TAttenteImport attente;
  FModele.InitialiserSourceTexte(AVue, AViewTable, AImport, AReference, ARecharger);
  Afficher();
}

void TFrameImportSelectionChamps::InitialiserSourceAvecSelection(TViewImportSimulation* AVue, TViewImportExportTable* AViewTable,
                                                                 TSourceImport* ASource, TImport* AImport,
                                                                 TCorrespondanceImport* ACorrespondance,
                                                                 TCorrespondanceImport* AReference) {
  FInitialise = true;
  const TAttenteImport attente;
  FModele.InitialiserSourceAvecSelection(AVue, AViewTable, ASource, AImport, ACorrespondance, AReference);
  Afficher();
}

// The grid from the model: one column per source column, the header rows, one row per record.
void TFrameImportSelectionChamps::Afficher() {
  TKrVListeColonnes& l = FListe->Liste;
  // The top row is remembered so the scroll position can be restored after the rebuild.
  const int hautAvant = l.TopRow();
  FListe->hide();
  l.ViderColonnes();
  const int nbColonnes = int(FModele.Colonnes().size());
  for (int c = 0; c < nbColonnes; ++c) {
    // Each column is named after the model's column. Its width of 50 is replaced by
    // AppliquerLargeurs.
    auto colonne = std::make_unique<SelectionChampsColonne>(FModele.Colonnes()[c], 50);
    colonne->SetListeGraphique(FListe);
    colonne->Titre = [this](QPainter& ACanvas, int ACol, int ARow, const QRect& ARect) {
      // The last header row holds the field name. The sort cursor is drawn there only when a
      // mapping exists, 25 pixels from the cell's right edge and 4 from its top.
      const bool derniere = ARow == FModele.NbLignesEntete() - 1;
      SelectionChampsTexte(ACanvas, ARect, FListe->Peinture.FixedColor, FListe->Peinture.CouleurTitre, true, false,
                           FModele.TexteEntete(ACol, ARow));
      if (derniere && FTriCurseur && FModele.GetCorrespondance() != nullptr)
        DessinerGraphique(ACanvas, QPoint(ARect.right() + 1 - 25, ARect.top() + 4), *FTriCurseur);
    };
    colonne->Cellule = [this](QPainter& ACanvas, int ACol, int ARow, const QRect& ARect) {
      // Same row conversion as the hint: the first data row is model row 1.
      const int ligne = ARow - FListe->Liste.FixedRows() + 1;
      const TypeStyleCelluleGrille style = FModele.StyleCellule(ACol, ligne);
      const TKrVPeintureListe& p = FListe->Peinture;
      TColor fond = style.Inactive ? p.FixedColor : p.Color;
      TColor texte = style.Rouge ? SelectionChampsRouge : p.CouleurTexte;
      // The selected column gets the selection background. Its text takes the selection color
      // unless the model flags it red, which keeps red.
      if (ACol == FColonneSelectionnee) {
        fond = p.CouleurSelection;
        if (!style.Rouge) texte = p.CouleurTexteSelection;
      }
      SelectionChampsTexte(ACanvas, ARect, fond, texte, style.Gras, style.Italique, FModele.TexteCellule(ACol, ligne));
    };
    l.AjouterInfoColonne(std::move(colonne));
  }
  const int entete = FModele.NbLignesEntete();
  // With no columns there are no records. At least one body row is kept under the header rows: 2
  // header rows and 0 records give 3 rows, 2 of them fixed.
  const int lignes = nbColonnes > 0 ? FModele.NbLignes() : 0;
  l.SetRowCount(entete + std::max(1, lignes));
  l.SetFixedRows(entete);
  l.SetNbLignes(lignes);
  AppliquerLargeurs();
  // The scroll position is restored only if that row is still a data row.
  if (hautAvant >= l.FixedRows() && hautAvant < l.RowCount()) l.SetTopRow(hautAvant);
  // Pulls the selection back after columns are removed. With no columns left it becomes -1.
  if (FColonneSelectionnee >= nbColonnes) FColonneSelectionnee = nbColonnes - 1;
  FLabelErreur->setText(FModele.MessageManquants());
  FLabelErreur->adjustSize();
  FPanelMessage->show();
  FListe->show();
  FListe->viewport()->update();
  // Focus is taken only while the frame is visible.
  if (isVisible()) FListe->setFocus();
}

void TFrameImportSelectionChamps::AppliquerLargeurs() {
  TKrVListeColonnes& l = FListe->Liste;
  QFont gras = FListe->font();
  gras.setBold(true);
  const QFontMetrics mesureGras(gras);
  // Widths are measured in the bold header font, and the model picks each width from this measure
  // and the list's width.
  const auto mesure = [&mesureGras](const QString& ATexte) { return int32_t(mesureGras.horizontalAdvance(ATexte)); };
  // The width-change callback is detached while widths are set here, so the code's own widths are
  // not stored as user widths. It is restored afterwards.
  auto rappel = std::move(l.SurTailleColonneChangee);
  for (int c = 0; c < int(FModele.Colonnes().size()); ++c)
    l.SetLargeurColParNum(c + 1, FModele.LargeurColonne(c, mesure, FListe->width()));
  l.SurTailleColonneChangee = std::move(rappel);
}

// Walks the model's element tree recursively, turning separators, submenus with the same styling
// callbacks, and leaf items into menu entries. The addresses of AElements' items go into
// FElements, so those elements must outlive the menu's use.
void TFrameImportSelectionChamps::AjouterElements(QMenu* AMenu, const std::vector<TypeElementMenuChamps>& AElements) {
  for (const TypeElementMenuChamps& e : AElements) {
    if (e.EstSeparateur) {
      AMenu->addSeparator();
      continue;
    }
    if (!e.Enfants.empty()) {
      auto* sous = new TVmSkinPopupMenu(AMenu);
      sous->setTitle(e.Libelle);
      sous->OnCustomText = FMenu->OnCustomText;
      sous->OnCustomFontColorNonSelected = FMenu->OnCustomFontColorNonSelected;
      sous->OnCustomStyleColorNonSelected = FMenu->OnCustomStyleColorNonSelected;
      // Submenu titles are mapped too, so their text and style follow the model.
      // ChoisirElementMenu ignores them.
      FElements.insert(sous->menuAction(), &e);
      AjouterElements(sous, e.Enfants);
      AMenu->addMenu(sous);
      continue;
    }
    auto* item = new TVmMenuItem(e.Libelle, AMenu);
    FElements.insert(item, &e);
    AMenu->addAction(item);
  }
}

void TFrameImportSelectionChamps::ConstruireMenu() {
  // The map is cleared before any action goes, so no lookup reaches a removed action. Only actions
  // FMenu owns are scheduled for deletion.
  FElements.clear();
  for (QAction* a : FMenu->actions()) {
    FMenu->removeAction(a);
    if (a->parent() == FMenu) a->deleteLater();
  }
  AjouterElements(FMenu, FModele.Menu());
  // Colors are applied after the items exist.
  FMenu->PrendreCouleurs();
}

void TFrameImportSelectionChamps::PreparerMenuChamps(int AColonne) {
  // The clicked column is kept for ChoisirElementMenu, which applies the chosen item to it.
  FColonneCliquee = AColonne;
  ConstruireMenu();
}

void TFrameImportSelectionChamps::ChoisirElementMenu(QAction* AAction) {
  const TypeElementMenuChamps* e = FElements.value(AAction);
  // Unmapped actions, submenu titles and a missing clicked column all leave the model unchanged.
  if (e == nullptr || !e->Enfants.empty() || FColonneCliquee < 0) return;
  const TAttenteImport attente;
  // The "ignore" item maps the column to an empty field name. Any other item maps it to the
  // element's NomRef.
  FModele.ChoisirChamp(FColonneCliquee, e->EstIgnore ? QString() : e->NomRef);
  Afficher();
}

void TFrameImportSelectionChamps::SupprimerColonneSelectionnee() {
  // Columns can be removed only in column-choice mode and with a column selected.
  if (!FModele.SelectionColonnes() || FColonneSelectionnee < 0) return;
  FModele.SupprimerColonne(FColonneSelectionnee);
  Afficher();
}

void TFrameImportSelectionChamps::DefinirObservateurChoixColonnes(std::function<void(TFicheImportSelectionChamps*)> AObservateur) {
  SelectionChampsObservateur() = std::move(AObservateur);
}

void TFrameImportSelectionChamps::ChoisirColonnes() {
  auto* source = dynamic_cast<TSourceImportAvecSelection*>(FModele.Source());
  // Works only with a source that offers a selection and with a view. The dialog is destroyed when
  // the method returns.
  if (source == nullptr || FModele.Vue() == nullptr) return;
  const std::unique_ptr<TFicheImportSelectionChamps> fiche = CreerFicheImport<TFicheImportSelectionChamps>();
  if (!fiche) return;
  fiche->Remplir(FModele.Vue()->FormatImport(), *source, FModele.Reference());
  // The dialog opens at the button's rectangle in screen coordinates.
  const QRect ancre(FBoutonColonnes->mapToGlobal(QPoint(0, 0)), FBoutonColonnes->size());
  // A cancelled choice leaves the model and the grid unchanged.
  if (!fiche->AfficherA(ancre)) return;
  FModele.ColonnesChoisies();
  Afficher();
}

void TFrameImportSelectionChamps::DeplacerSelection(int ADelta) {
  const int nb = int(FModele.Colonnes().size());
  if (nb == 0) return;
  // The selection stays inside the model's columns: -1 plus 1 gives 0, and the last column plus 1
  // stays the last.
  FColonneSelectionnee = std::clamp(FColonneSelectionnee + ADelta, 0, nb - 1);
  TKrVListeColonnes& l = FListe->Liste;
  const QRect r = l.CellRect(FColonneSelectionnee, l.FixedRows());
  // The list scrolls one column only when the new cell is hidden, or within 50 pixels of the edge
  // it moves toward. In a viewport 600 wide, moving right onto a cell whose right edge is at 570,
  // past 550, advances LeftCol by 1.
  if (r.isEmpty() || r.left() < 50 || r.right() > FListe->viewport()->width() - 50) {
    if (ADelta > 0 && (r.isEmpty() || r.right() > FListe->viewport()->width() - 50)) l.SetLeftCol(l.LeftCol() + 1);
    if (ADelta < 0 && (r.isEmpty() || r.left() < 50)) l.SetLeftCol(l.LeftCol() - 1);
  }
  FListe->viewport()->update();
}

bool TFrameImportSelectionChamps::ClicSouris(QMouseEvent* AEvenement) {
  // Only left presses are handled, and only once a source and a mapping exist. Every other press
  // goes to the list.
  if (AEvenement->button() != Qt::LeftButton || FModele.Source() == nullptr || FModele.GetCorrespondance() == nullptr)
    return false;
  TKrVListeColonnes& l = FListe->Liste;
  const QPoint pos = AEvenement->position().toPoint();
  // Presses on a column border are left to the list so it can size the column.
  if (SelectionChampsBordColonne(l, pos)) return false;
  const TListCoord k = l.MouseCoord(pos.x(), pos.y());
  if (k.X < 0 || k.X >= int(FModele.Colonnes().size()) || k.Y < 0) return false;
  // With 2 header rows this is row 1, so row 0 holds the column name and rows 2 and up hold data.
  const int derniere = FModele.NbLignesEntete() - 1;
  if (k.Y == derniere) {
    PreparerMenuChamps(k.X);
    const QRect r = l.CellRect(k.X, k.Y);
    // The menu opens just under the header cell, in screen coordinates.
    const QPoint bas = FListe->viewport()->mapToGlobal(QPoint(r.left(), r.bottom() + 1));
    FMenu->Popup(bas.x(), bas.y());
    return true;
  }
  FColonneSelectionnee = k.X;
  FListe->viewport()->update();
  // An upper header row exists only in column-choice mode, with two header rows.
  if (k.Y < derniere) {
    // The column's name above its field: the list takes it as a press on the column's data, where
    // a drag out of the list removes the column.
    FListe->PresserDecale(*AEvenement, 80);
    return true;
  }
  // On the data: the list's own press only where columns can be removed (its deletion drag).
  return !FModele.SelectionColonnes();
}

// Arrows and Tab move the column selection, Shift+Tab and Backtab backwards. Delete removes the
// selected column, but only in column-choice mode. Other keys, or any key before a source and a
// mapping exist, reach the list.
bool TFrameImportSelectionChamps::Touche(QKeyEvent* AEvenement) {
  if (FModele.Source() == nullptr || FModele.GetCorrespondance() == nullptr) return false;
  switch (AEvenement->key()) {
    case Qt::Key_Left:
    case Qt::Key_Backtab:
      DeplacerSelection(-1);
      return true;
    case Qt::Key_Right:
      DeplacerSelection(1);
      return true;
    case Qt::Key_Tab:
      DeplacerSelection(AEvenement->modifiers() & Qt::ShiftModifier ? -1 : 1);
      return true;
    case Qt::Key_Delete:
      if (!FModele.SelectionColonnes()) return false;
      // The selection is pulled back inside the current columns before removal.
      if (FColonneSelectionnee >= int(FModele.Colonnes().size())) FColonneSelectionnee = int(FModele.Colonnes().size()) - 1;
      SupprimerColonneSelectionnee();
      return true;
    default:
      return false;
  }
}

bool TFrameImportSelectionChamps::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  // Keeps the frame filling its parent after PlacerDans. The event is still passed on.
  if (AObjet == parentWidget() && AEvenement->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return TVmSkinFrame::eventFilter(AObjet, AEvenement);
}

// ---- the column choice

TFicheImportSelectionChamps::TFicheImportSelectionChamps(QWidget* AParent) : TVmSkinFormArrondie(AParent) {
  // The row tick, plus the header's graphics for all ticked, none ticked and some ticked.
  FCoche = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("COCHEVERTE"));
  FToutCoche = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("CocheVerteAvecCadre"));
  FAucunCoche = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("CocheVideAvecCadre"));
  FPartielCoche = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("CocheGriseAvecCadre"));
}

TFicheImportSelectionChamps::~TFicheImportSelectionChamps() = default;

void TFicheImportSelectionChamps::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  setObjectName(QStringLiteral("FicheImportSelectionChamps"));
  SetCaption(LireChaine(FicheImportSelectionChamps_RS_Titre));
  // The form keeps only its close button.
  SetAide(false);
  SetConfiguration(false);
  SetMaximiser(false);
  SetFermer(true);
  FListe = CreerListeSkinArial(Client(), QStringLiteral("ListeChamps"));
  FListe->Liste.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine);
  // Presses on the list go through eventFilter, which turns clicks in the check column into ticks.
  FListe->viewport()->installEventFilter(this);
  OnPostInitSkinData = [this](TVmbsSkinData* ASkinData) {
    AppliquerCouleursSkinData(FListe, ASkinData->SkinJeuxCouleurs(), false);
  };
  for (int i = 0; i < 2; ++i) {
    // Two columns: a 17-pixel check column and a 184-pixel name column.
    auto colonne = std::make_unique<SelectionChampsColonne>(QString::number(i + 1), i == 0 ? 17 : 184);
    colonne->SetListeGraphique(FListe);
    colonne->Titre = [this, i](QPainter& ACanvas, int, int, const QRect& ARect) {
      SelectionChampsTexte(ACanvas, ARect, FListe->Peinture.FixedColor, FListe->Peinture.CouleurTitre, true, false,
                           i == 0 ? QString() : LireChaine(FicheImportSelectionChamps_RS_ChampsAImporter));
      if (i != 0) return;
      // The header graphic shows whether all, none or only some of the rows are ticked.
      const TGraphique* image = FModele.ToutCoche() ? FToutCoche.get() : FModele.AucunCoche() ? FAucunCoche.get() : FPartielCoche.get();
      DessinerGraphique(ACanvas, QPoint(ARect.left() + (ARect.width() - image->Width()) / 2, ARect.top() + 1), *image);
    };
    colonne->Cellule = [this, i](QPainter& ACanvas, int, int ARow, const QRect& ARect) {
      // Model rows start at 0 on the first data row. Rows outside the model's lines stay blank.
      const int ligne = ARow - FListe->Liste.FixedRows();
      if (ligne < 0 || ligne >= int(FModele.Lignes().size())) return;
      const TypeChampAffiche& l = FModele.Lignes()[size_t(ligne)];
      const TKrVPeintureListe& p = FListe->Peinture;
      // Table rows use the fixed color and bold text. An attribute not yet imported gets the
      // list's background color in its name cell, and other cells are white.
      TColor fond = l.EstGroupe ? p.FixedColor : RenduCouleurBlanche;
      if (i == 1 && !l.EstGroupe && !l.EstImporte) fond = p.CouleurFond;
      SelectionChampsTexte(ACanvas, ARect, fond, p.CouleurTexte, l.EstGroupe, false, i == 1 ? l.Nom : QString());
      if (i == 0 && l.Selectionne)
        DessinerGraphique(ACanvas, QPoint(ARect.left() + (ARect.width() - FCoche->Width()) / 2, ARect.top() + 1), *FCoche);
    };
    FListe->Liste.AjouterInfoColonne(std::move(colonne));
  }
  FPanelBoutons = new QWidget(Client());
  FPanelBoutons->setObjectName(QStringLiteral("PanelBoutons"));
  FAnnuler = new TVmbsSkinButton(FPanelBoutons);
  FAnnuler->setObjectName(QStringLiteral("BtnAnnuler"));
  FAnnuler->setText(LireChaine(FicheImportSelectionChamps_RS_Annuler));
  // Annuler also answers the cancel key, with the cancel result, while Valider gives OK.
  FAnnuler->SetModalResult(SelectionChampsResultatAnnule);
  FAnnuler->SetCancel(true);
  FValider = new TVmbsSkinButton(FPanelBoutons);
  FValider->setObjectName(QStringLiteral("BtnValider"));
  FValider->setText(LireChaine(FicheImportSelectionChamps_RS_Valider));
  FValider->SetModalResult(SelectionChampsResultatOK);
  FAnnuler->resize(75, 25);
  FValider->resize(75, 25);
  connect(FAnnuler, &QPushButton::clicked, this, [this] { Annuler(); });
  connect(FValider, &QPushButton::clicked, this, [this] { Valider(); });
  // Starting size. Remplir shrinks it for short lists.
  resize(250, 397);
  Disposer();
}

void TFicheImportSelectionChamps::Disposer() {
  if (FListe == nullptr) return;
  const QSize c = Client()->size();
  // A 32-pixel button strip at the bottom. With a client width of 250, Valider sits at x 170 and
  // Annuler at x 90.
  const int panneau = 32;
  FListe->setGeometry(0, 0, c.width(), std::max(0, c.height() - panneau));
  FPanelBoutons->setGeometry(0, c.height() - panneau, c.width(), panneau);
  FValider->move(c.width() - 75 - 5, 4);
  FAnnuler->move(c.width() - 2 * 75 - 10, 4);
}

void TFicheImportSelectionChamps::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFormArrondie::resizeEvent(AEvenement);
  Disposer();
}

void TFicheImportSelectionChamps::Remplir(TypeSourceImport ATypeSource, TSourceImportAvecSelection& ASource,
                                          const TCorrespondanceImport* AReference) {
  // The source is kept so Valider can write the ticks back into it.
  FSource = &ASource;
  FModele.Remplir(ATypeSource, ASource, AReference);
  const int lignes = int(FModele.Lignes().size());
  FListe->Liste.SetNbLignes(lignes);
  if (lignes < 5) {
    // A short list: the window shrinks to a list 150 pixels high.
    const int ecart = FListe->height() - 150;
    if (ecart > 0) resize(width(), height() - ecart);
  }
  FListe->viewport()->update();
}

QPoint TFicheImportSelectionChamps::Placer(const QSize& AFenetre, const QRect& ARectangle, const QRect& AEcran) {
  QPoint p = ARectangle.topLeft();
  // The window moves up, then left, only as far as needed to end at the screen's edge. It is not
  // kept below the screen's top or right of its left. On a 1920 by 1080 screen, a 250 by 397
  // window anchored at (1800, 900) opens at (1670, 683).
  if (p.y() + AFenetre.height() > AEcran.bottom() + 1) p.setY(AEcran.bottom() + 1 - AFenetre.height());
  if (p.x() + AFenetre.width() > AEcran.right() + 1) p.setX(AEcran.right() + 1 - AFenetre.width());
  return p;
}

bool TFicheImportSelectionChamps::AfficherA(const QRect& ARectangle) {
  // The screen under the anchor is used, else the primary screen, else an 800 by 600 area.
  const QScreen* ecran = QGuiApplication::screenAt(ARectangle.topLeft());
  if (ecran == nullptr) ecran = QGuiApplication::primaryScreen();
  const QRect zone = ecran != nullptr ? ecran->geometry() : QRect(0, 0, 800, 600);
  move(Placer(size(), ARectangle, zone));
  // With an observer, the dialog is shown without waiting and the observer answers it. A result
  // still 0 afterwards counts as cancelled.
  if (SelectionChampsObservateur()) {
    show();
    SelectionChampsObservateur()(this);
    if (result() == 0) Annuler();
    hide();
    return result() == SelectionChampsResultatOK;
  }
  return exec() == SelectionChampsResultatOK;
}

void TFicheImportSelectionChamps::CliquerCoche(int ALigne) {
  // The header toggles every row. Rows counted from 1 become model rows counted from 0.
  if (ALigne <= 0)
    FModele.CliquerEntete();
  else
    FModele.CliquerLigne(ALigne - 1);
  FListe->viewport()->update();
}

void TFicheImportSelectionChamps::Valider() {
  // The ticks reach the source before the dialog closes with OK.
  if (FSource != nullptr) FModele.Valider(*FSource);
  setResult(SelectionChampsResultatOK);
  done(SelectionChampsResultatOK);
}

void TFicheImportSelectionChamps::Annuler() { done(SelectionChampsResultatAnnule); }

bool TFicheImportSelectionChamps::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  // Only a left press in the check column on an existing row is taken. It is consumed so the list
  // does not handle it.
  if (FListe != nullptr && AObjet == FListe->viewport() && AEvenement->type() == QEvent::MouseButtonPress) {
    auto* souris = static_cast<QMouseEvent*>(AEvenement);
    const QPoint pos = souris->position().toPoint();
    const TListCoord k = FListe->Liste.MouseCoord(pos.x(), pos.y());
    if (souris->button() == Qt::LeftButton && k.X == 0 && k.Y >= 0 && k.Y < FListe->Liste.RowCount()) {
      // With one fixed row, list row 0 is the header (0) and list row 1 is the first row (1).
      CliquerCoche(k.Y - FListe->Liste.FixedRows() + 1);
      return true;
    }
  }
  return TVmSkinFormArrondie::eventFilter(AObjet, AEvenement);
}
