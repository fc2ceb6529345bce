#pragma once
// The list widget: a scroll area that paints its own cells (liste_peinture.h) from the owner's data
// cursor, with the structure and the columns of TKrVListeColonnes, and the user's handling of
// records:
//  - selection of data rows (a set of records, not cells) by click, Shift click (range), Ctrl click
//    (toggle), the keyboard and a type-ahead search, always under the owner's request events;
//  - deletion by dragging a row out of the list, and a move drag (Ctrl+Alt), with a ghost window
//    that follows the pointer and shows by its colour what the release would do;
//  - column resizing and moving by the titles;
//  - in-place editing: a press on the creation row creates records column after column in the
//    editing order, a double click on a data cell modifies the record cell after cell; each column's
//    edition callback opens an in-place editor (liste_saisies.h) and answers the key that ended it.
//
// Every event is a std::function called only when set; a request event that is not set allows the
// action. The sender is the list. The owner's callbacks may delete the list: the list never touches
// itself after such a callback.
//
// Clocks and delays are injectable: Horloge (milliseconds) is read at the press and at every mouse
// move, so a test moves the clock and sends a move instead of waiting.

#include "fantome.h"
#include "liste_peinture.h"
#include "skin_liste_interface.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QPointer>
#include <QTimer>

#include <functional>

class QMenu;
class TVmbsSkinScrollBar;
struct TJeuxCouleurs;

// The editing modes.
enum TModeEditionListe : int { meAucun = 0, meCreation = 2, meSuppression = 4, meModification = 8, meDeplacement = 64 };

class TKrVStringList : public QAbstractScrollArea, public IKrvListe {
 public:
  explicit TKrVStringList(QWidget* AParent = nullptr);
  ~TKrVStringList() override;

  // The structure (counts, sizes, options, top-left and current cells, selection, geometry) and the
  // named columns. Change counts and options through it, then call Actualiser().
  TKrVListeColonnes Liste;
  // What the painting asks of the owner (the data cursor, OnDrawCell, SurAfficherInfos) and its
  // colours. SurAfficherInfos also fires after every selection change.
  TKrVPeintureListe Peinture;

  // Master switch of creation, modification and deletion by the user.
  bool Editable = true;
  // The drag ghost follows the row under the pointer (with SurAccederInfoFantome).
  bool ShowKrvLigne = false;
  // Title hints shown by a right press on a title cell (hint: OnKrVHint of the columns, or the
  // column's title hint); over such a cell the cursor is HintCursor, elsewhere NormalCursor.
  bool ShowKrVHint = false;
  QCursor NormalCursor;
  QCursor HintCursor;

  // Milliseconds, for the drag delays and the type-ahead buffer (a steady clock unless replaced).
  std::function<qint64()> Horloge;
  int DelaiSuppression = 400;  // ms from a press to the deletion ghost
  int DelaiDeplacement = 10;   // ms from a Ctrl+Alt press to the move ghost
  int DelaiRecherche = 1000;   // ms after which the type-ahead buffer starts again

  // ---- events
  using TEvenement = std::function<void(TKrVStringList* Sender)>;
  using TRequete = std::function<bool(TKrVStringList* Sender, TListCoord Cellule)>;
  TEvenement SurSelection;
  TRequete SurRequeteSelection, SurRequeteSuppression, SurRequeteDeplacement, SurRequeteModification,
      SurRequeteCreation;
  std::function<bool(TKrVStringList* Sender)> SurCreation;  // false when unset
  TEvenement SurModification;
  TEvenement SurSuppression;
  std::function<void(TKrVStringList* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> SurDeplacement;
  std::function<QString(TKrVStringList* Sender, int ACol, int ARow)> SurAccederInfoFantome;
  std::function<void(TKrVStringList* Sender, TColor& CouleurFond, TColor& CouleurForme)> SurAccederCouleursFantome;
  // Type-ahead: answers a data-row number from 1, or a negative value for no match.
  std::function<int(TKrVStringList* Sender, const QString& Chaine)> SurParseur;
  // The offset (columns, rows) from the edited cell to the next one; unset: the default rules.
  std::function<void(TKrVStringList* Sender, TListCoord Cellule, TypeToucheDeValidation ToucheFinale,
                     TListCoord& OffsetSuivant)>
      SurContinuerEdition;
  TEvenement SurTerminerEdition;
  std::function<bool(TKrVStringList* Sender)> SurTerminerCreation;  // true when unset
  TEvenement OnClick, OnDblClick, OnTopLeftChanged, OnRowCountChanged, OnMouseEnter, OnMouseLeave,
      OnColWidthsChanged, OnRowHeightsChanged;
  std::function<void(TKrVStringList* Sender, int AFrom, int ATo)> OnColumnMoved, OnRowMoved;
  std::function<void(TKrVStringList* Sender, int ACol, int ARow, bool& CanSelect)> OnSelectCell;
  std::function<void(TKrVStringList* Sender, TListCoord OldTopLeft, TListCoord NewTopLeft)> OnPreTopLeftChanged;
  // Before the popup menu opens (a right click over a selected data row): Handled stops it.
  std::function<void(TKrVStringList* Sender, QPoint MousePos, bool& Handled)> OnContextPopup;
  // The popup menu (not owned).
  QPointer<QMenu> PopupMenu;

  // ---- operations
  // A single border (a sunken 2-pixel frame) or none; the scroll bars shown when needed or never.
  void SetBordureSimple(bool ASimple);
  void SetScrollBars(Qt::Orientations ABarres);
  // After a change of counts, sizes or options made through Liste: scroll range and repaint.
  void Actualiser();
  // RowCount := n + FixedRows; the top row := the data row APremierVisible when above 0; mode 2
  // scrolls to the selection.
  void SetNbLignes(int n, int AMode = 0, int APremierVisible = 0) override;
  void SetTopRow(int ARow) override;
  void SetLeftCol(int ACol) override;
  void AfficherSelection() override;
  void SetSelection(const std::vector<unsigned>& AValeurs);
  void InvaliderLigne(int ARow) override;
  QRect CellRectEcran(int ACol, int ARow) const;
  // The custom selection colour in skinned mode, else the highlight colour.
  TColor GetCouleurSelection() const { return Peinture.CouleurSelection; }
  // The skinned mode's colours from a colour set (beyond the cells: light; lines: medium 1; titles:
  // dark); the selection and creation text colours are the caller's.
  void AppliquerCouleursSkin(const TJeuxCouleurs& AJeu);
  // The form or frame a list belongs to (nil for a sender that is not a list).
  static QWidget* GetClientGraphique(QObject* ASender);
  // The default creation rule, for an owner's SurContinuerEdition to fall back on.
  void ContinuerEditionColonneSuivante(TKrVStringList* Sender, TListCoord Cellule, TypeToucheDeValidation ToucheFinale,
                                       TListCoord& OffsetSuivant);

  // The user's selection changes: the rules, the repaint of the rows that changed, SurSelection then
  // SurAfficherInfos.
  void SelectionnerSeule(int ARow);
  void SelectionnerPlage(int ARow);
  // Selects the rows from AAncre to ARow (grid rows, either order) that may be selected.
  void SelectionnerEntre(int AAncre, int ARow);
  void Basculer(int ARow);

  // The in-place editing loops (also started by the mouse).
  void Creer(TListCoord ACellule);
  void Modifier(TListCoord ACellule);

  // State.
  int ModeEdition() const { return FMode; }
  bool EditionEnCours() const { return FEditionEnCours; }
  TListCoord CelluleModifiee() const { return FCelluleModifiee; }
  QString TamponRecherche() const { return FTampon; }
  // The drag ghost while it is shown (nil otherwise).
  TFantome* Fantome() const { return FFantome.data(); }
  // The title hint's ghost while it is open (nil otherwise).
  TFantome* FantomeHint() const { return FHint.data(); }
  // Whether a cell shows a title hint (title rows above the creation row only).
  bool CelluleAvecHint(TListCoord ACellule);
  QPainter* Canvas() const { return FCanvas; }
  TVmbsSkinScrollBar* BarreVerticale() const { return FBarreV; }

  // What a screen asks of any list (skin_liste_interface.h).
  ORB_IKRVLISTE_MOTEUR

  // ---- the engine's operations an heir may change
  virtual bool AccepteEditionEnPlace() const;
  virtual bool DemandeCreation();
  virtual void ModificationCommencee();
  virtual void SuppressionConfirmee();
  virtual void DeplacementTermine(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y);
  virtual bool PeutSupprimer(TListCoord ACellule);
  virtual bool PeutDeplacer(TListCoord ACellule);
  virtual bool PeutSelectionner(TListCoord ACellule);
  virtual bool PeutCreer(TListCoord ACellule);
  virtual bool PeutModifier(TListCoord ACellule);
  virtual void TopLeftChanging(TListCoord AAncien, TListCoord ANouveau);
  virtual void ContinuationEdition(TListCoord ACellule, TypeToucheDeValidation AToucheFinale, TListCoord& AOffset);
  virtual void EditionTerminee();
  virtual bool LigneCreeeTerminee();
  virtual void ColonneDeplacee(int AFrom, int ATo);
  virtual void LigneDeplacee(int AFrom, int ATo);
  virtual bool SelectCell(int ACol, int ARow);
  virtual void TopLeftChanged();
  // After any change of a column width (the columns took it first), of a row height, of the row
  // count: the scroll range, the repaint (an open ghost closes on a width change), the event.
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  virtual void RowCountChanged();
  virtual void EditerUneCellule(TInfoColonne* AColonne, int ACol, int ARow, bool& AContinuer,
                                TypeToucheDeValidation& AToucheFinale);

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  void focusInEvent(QFocusEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;
  void enterEvent(QEnterEvent* AEvent) override;
  void contextMenuEvent(QContextMenuEvent* AEvent) override;
  void scrollContentsBy(int, int) override {}
  bool focusNextPrevChild(bool ANext) override;

 private:
  void ChangerSelection(const std::set<unsigned>& ANouvelle);
  std::set<unsigned> Selection() const;
  void MajBarres();
  void ActionBarre(Qt::Orientation AOrientation, int AAction);
  void ChangerTopLeft(TListCoord ANouveau);
  void DeplacerCourante(TListCoord ACellule, bool AGarderAncre);
  void DeclencherFantome();
  void PlacerFantomeDrag(QPoint AEcran);
  void FermerFantome();
  void SuspendreHints();
  void ReprendreHints();
  void TerminerDrag(QMouseEvent* AEvent);
  bool EditerCellule(int ACol, int ARow, bool& AContinuer, TypeToucheDeValidation& AToucheFinale);
  int ZoneTailleColonne(QPoint APoint) const;
  int ZoneTailleLigne(QPoint APoint) const;
  void OuvrirHint(TListCoord ACellule, QPoint AEcran);
  void PlacerHint(TListCoord ACellule, QPoint AEcran);
  void FermerHint();
  qint64 Maintenant() const;

  QPainter* FCanvas = nullptr;
  TVmbsSkinScrollBar* FBarreV = nullptr;
  TVmbsSkinScrollBar* FBarreH = nullptr;
  bool FMajBarres = false;
  int FMode = meAucun;
  bool FEditionEnCours = false;
  TListCoord FCelluleModifiee{-1, -1};
  TListCoord FCelluleBlanche{-1, -1};
  // The drag timer: the pressed cell, the press point (screen) and its time.
  QTimer FMinuterie;
  bool FMinuterieActive = false;
  TListCoord FCellulePressee{-1, -1};
  QPoint FPointPresse;
  qint64 FInstantPresse = 0;
  int FDelai = 0;
  QPointer<TFantome> FFantome;
  TListCoord FCelluleFantome{-1, -1};
  // Hints suspended while a ghost is up.
  bool FHintsSuspendus = false;
  QString FHintSauve;
  // Column sizing and moving by the titles: the grid column and the current x.
  enum { egNormal, egTailleColonne, egDeplacementColonne, egTailleLigne, egDeplacementLigne } FEtatGrille = egNormal;
  int FColonneGeree = -1;
  int FXGere = 0;
  int FYGere = 0;
  // The title hint's ghost and its cell.
  QPointer<TFantome> FHint;
  TListCoord FCelluleHint{-1, -1};
  // Type-ahead.
  QString FTampon;
  qint64 FInstantTampon = 0;
  int FCransMolette = 0;

 public:
  // ---- hooks of a built-in cell editor, which this list does not use (its editors are the
  // columns'): the keyboard drops every key the grid refuses.
  virtual bool EditeurAccepteTouche(QChar ATouche);
  virtual bool GrilleAccepteTouche(int ATouche, Qt::KeyboardModifiers AShift);
  virtual bool EditeurPeutModifier();
  virtual int LimiteEditeur();

  // ---- the range selection of a press on a data cell (with goRangeSelect, no drag ghost pending):
  // the anchor follows the pointer over the data cells and, while the pointer is outside the data
  // area, steps one cell towards it every DelaiDefilement ms, the view following.
  enum TDirectionsDefilement : int { ddGauche = 1, ddDroite = 2, ddHaut = 4, ddBas = 8 };
  virtual void DefilementMinute(int ADirections);
  int DelaiDefilement = 60;
  bool SelectionSourisEnCours() const { return FSelectionSouris; }

 private:
  void PasDefilement();
  void ArreterSelectionSouris();
  void ChangerDecalageColonne(int ADecalage);
  bool FSelectionSouris = false;
  QTimer FMinuterieDefilement;
  QPoint FPointDefilement;
  qint64 FInstantDefilement = 0;
};
