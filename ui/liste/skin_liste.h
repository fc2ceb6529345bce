#pragma once
// TVmSkinListe: the list control of the screens. A rounded panel around the list widget
// (TKrVStringList, in skinned mode) with the toolkit's chrome: a bar on the right (tool buttons,
// level buttons, extra buttons, a skinned scroll bar in pixels), a bar at the bottom (the selection
// and row counters, extra buttons, a scroll bar in pixels), a thin sort band at the top where one or
// two sort cursors slide over the column titles, and a free-text zone shown in the empty area under
// the rows. It answers IKrvListe by forwarding to its inner list, and passes the inner list's
// events on under the same names with itself as the sender (the edition continuation, its end and
// the end of a creation pass the inner list).
//
// Every child is placed by hand from pure functions (DisposerSkinListe, DisposerBarreListe); the
// scroll bars' arithmetic is pure too (CalculerPlageBarreListe, PositionBarreListe,
// ElementDePositionBarreListe).

#include "arrondi.h"
#include "bouton_image.h"
#include "liste_moteur.h"
#include "rendu_colonnes.h"
#include "skin_liste_interface.h"
#include "skinnable.h"

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QLabel;
class TVmbsSkinScrollBar;
class TVmSkinListe;

// ---- layout of the control
struct TEntreeDispositionSkinListe {
  int Largeur = 0;
  int Hauteur = 0;
  bool BarreDroite = false;
  bool BarreBas = false;
  bool BandeTri = false;
};

struct TDispositionSkinListe {
  QRect BandeTri;     // empty when hidden
  QRect BarreDroite;  // empty when hidden
  QRect BarreBas;     // empty when hidden
  QRect Liste;
  bool CoinArrondi = false;  // the bottom-right corner, only with both bars
};

TDispositionSkinListe DisposerSkinListe(const TEntreeDispositionSkinListe& AEntree);

// ---- layout inside a bar: the elements one after the other from 1, each followed by its gap; a
// vertical bar's elements are squares of the bar's width - 2, a horizontal bar's are its height - 2
// high and their own length long (a square when 0). The scroll bar fills the rest.
struct TElementBarreListe {
  bool Visible = true;
  int Longueur = 0;
  int Ecart = 1;
};

struct TDispositionBarreListe {
  std::vector<QRect> Elements;  // empty rectangles for hidden elements
  QRect Barre;
};

TDispositionBarreListe DisposerBarreListe(bool AVerticale, QSize ATaille, const std::vector<TElementBarreListe>& AElements);

// ---- scroll bars in pixels over the scrolling columns (rows): their sizes, the line width, and
// the visible extent for them.
struct TPlageBarreListe {
  int Min = 1;
  int Max = 1;
  int Page = 1;
  bool Active = false;
};

TPlageBarreListe CalculerPlageBarreListe(const std::vector<int>& ATailles, int ALigne, int AEtendueVisible);
// The position when the first ADefiles elements are scrolled out of view.
int PositionBarreListe(const std::vector<int>& ATailles, int ALigne, int ADefiles);
// The element (0-based among the scrolling ones) a thumb position brings to the start.
int ElementDePositionBarreListe(const std::vector<int>& ATailles, int ALigne, int APosition,
                                const TPlageBarreListe& APlage);

// ---- the parts
class TVmAscenseurListe : public QWidget {
 public:
  TVmAscenseurListe(TVmSkinListe* AListe, Qt::Orientation AOrientation);
  TVmbsSkinScrollBar* Barre() const { return FBarre; }
  // The extra buttons still alive (a caller may free one), in their order.
  std::vector<TVmFlatBoutonImage*> BoutonsSupplementaires();
  void InsererBouton(TVmFlatBoutonImage* ABouton, int APosition);
  bool Glissement() const { return FGlissement; }
  // Whether the bar has anything to show.
  virtual bool AQuelqueChose() const = 0;
  virtual void Disposer() = 0;
  // Scrolls the list by the bar's arrow or page action (one column or row, or what is visible).
  void DefilerListe(int AAction);
  // Pulls the list's top-left cell back when it lies beyond its furthest position, then sets the
  // range of the bar's axis (columns for the horizontal bar, rows for the vertical one) and its
  // position.
  void MajPlage();
  // The bar's position from the list's first column (row) shown.
  void SuivrePosition();
  TPlageBarreListe Plage() const { return FPlage; }

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void AppliquerPlage(const TPlageBarreListe& APlage);
  // The thumb dragged to APosition: the list's first column (row) follows.
  void Glisser(int APosition);
  // The bar's axis of the inner list.
  bool Horizontal() const;
  std::vector<int> Tailles(const TKrVStringList& AListe) const;
  int Trait(const TKrVStringList& AListe) const;
  int Fixes(const TKrVStringList& AListe) const;
  int Premier(const TKrVStringList& AListe) const;
  void DefinirPremier(TKrVStringList& AListe, int APremier) const;
  TVmSkinListe* FListe;
  TVmbsSkinScrollBar* FBarre;
  std::vector<QPointer<TVmFlatBoutonImage>> FExtras;
  bool FGlissement = false;
  TPlageBarreListe FPlage;
  bool FReglage = false;
};

class TVmAscenseurHListe : public TVmAscenseurListe {
 public:
  explicit TVmAscenseurHListe(TVmSkinListe* AListe);
  bool AQuelqueChose() const override;
  void Disposer() override;
  QLabel* LabelSelection() const { return FSelection; }
  QLabel* LabelExtraction() const { return FExtraction; }

 private:
  QLabel* FSelection;
  QLabel* FExtraction;
};

class TVmAscenseurVListe : public TVmAscenseurListe {
 public:
  explicit TVmAscenseurVListe(TVmSkinListe* AListe);
  bool AQuelqueChose() const override;
  void Disposer() override;
};

class TCurseurTri : public QWidget {
 public:
  TCurseurTri(TVmSkinListe* AListe, int ANumero, QWidget* AParent);
  int Numero() const { return FNumero; }
  QLabel* Image() const { return FImage; }
  QLabel* Libelle() const { return FLibelle; }
  void SetImage(const QImage& AImage);
  void SetLibelle(const QString& ATexte);
  // Image and label side by side, vertically centred in the given height.
  void Ajuster(int AHauteur);

 protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  TVmSkinListe* FListe;
  int FNumero;
  QLabel* FImage;
  QLabel* FLibelle;
  bool FGlisse = false;
  int FDecalage = 0;
};

// The published face of a counter label.
class TInfosLibelle {
 public:
  TInfosLibelle(TVmSkinListe* AListe, QLabel* ALabel) : FListeMere(AListe), FLabel(ALabel) {}
  Qt::Alignment Alignment() const;
  void SetAlignment(Qt::Alignment A);
  QFont Font() const;
  void SetFont(const QFont& AFont);
  QString Caption() const;
  void SetCaption(const QString& ATexte);
  int Width() const;
  void SetWidth(int ALargeur);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AVisible);
  bool Automatique() const { return FAutomatique; }
  void SetAutomatique(bool A) { FAutomatique = A; }
  bool Autosize() const { return FAutosize; }
  void SetAutosize(bool A);
  QString Hint() const;
  void SetHint(const QString& A);
  QLabel* Label() const { return FLabel; }

 private:
  TVmSkinListe* FListeMere;
  QLabel* FLabel;
  bool FVisible = true;
  bool FAutomatique = true;
  bool FAutosize = false;
};

// The published face of the free-text zone.
class TInfosZoneLibre {
 public:
  TInfosZoneLibre(TVmSkinListe* AListe, QWidget* APanel, QLabel* ALabel)
      : FListeMere(AListe), FPanel(APanel), FLabel(ALabel) {}
  Qt::Alignment Alignment() const;
  void SetAlignment(Qt::Alignment A);
  Qt::Alignment Layout() const;
  void SetLayout(Qt::Alignment A);
  QFont Font() const;
  void SetFont(const QFont& AFont);
  QString Caption() const;
  void SetCaption(const QString& ATexte);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AVisible);
  QString Hint() const;
  void SetHint(const QString& A);
  TColor CouleurFond() const { return FCouleurFond; }
  void SetCouleurFond(TColor ACouleur);
  QWidget* Panel() const { return FPanel; }
  QLabel* Label() const { return FLabel; }

 private:
  TVmSkinListe* FListeMere;
  QWidget* FPanel;
  QLabel* FLabel;
  bool FVisible = false;
  TColor FCouleurFond = 0xFFFFFF;
};

// Shows the list again when released, when it was visible at its creation.
class TRestaurationVisibilite {
 public:
  explicit TRestaurationVisibilite(QWidget* AControle) : FControle(AControle) {}
  ~TRestaurationVisibilite();
  TRestaurationVisibilite(const TRestaurationVisibilite&) = delete;
  TRestaurationVisibilite& operator=(const TRestaurationVisibilite&) = delete;

 private:
  QPointer<QWidget> FControle;
};

using TTypeTris = std::set<int>;  // sorts 1..2

class TVmSkinListe : public TVmCustomPanelArrondi,
                     public TRelaisSkinnable,
                     public IKrvListe,
                     public IListeCouleurLegere {
 public:
  explicit TVmSkinListe(QWidget* AParent = nullptr);
  ~TVmSkinListe() override;

  // The inner list (screens do not touch it: it is here for the toolkit and the tests).
  TKrVStringList* ListeInterne() const { return FListe; }
  TVmAscenseurVListe* BarreDroite() const { return FBarreV; }
  TVmAscenseurHListe* BarreBas() const { return FBarreH; }
  QWidget* BandeTri() const { return FBandeTri; }
  TCurseurTri* CurseurTri(int n) const { return (n == 1 || n == 2) ? FCurseurs[n - 1] : nullptr; }
  TVmCustomSkinnable& VmSkinInformations() { return FSkin; }

  // ---- the skinned list's own properties
  int NombreTris() const { return FNombreTris; }
  void SetNombreTris(int n);
  TInfosLibelle& LibelleExtraction() { return *FInfosExtraction; }
  TInfosLibelle& LibelleSelection() { return *FInfosSelection; }
  TInfosZoneLibre& LibelleZoneLibre() { return *FInfosZone; }
  bool AvecBoutonCle() const { return FBoutons[0] != nullptr; }
  void SetAvecBoutonCle(bool A) { SetAvecBouton(0, A); }
  bool AvecBoutonCrayon() const { return FBoutons[1] != nullptr; }
  void SetAvecBoutonCrayon(bool A) { SetAvecBouton(1, A); }
  bool AvecBoutonPoubelle() const { return FBoutons[2] != nullptr; }
  void SetAvecBoutonPoubelle(bool A) { SetAvecBouton(2, A); }
  bool AvecBoutonDeploiement() const { return FBoutons[3] != nullptr; }
  void SetAvecBoutonDeploiement(bool A) { SetAvecBouton(3, A); }
  bool EstDeployee() const { return FBoutons[3] != nullptr && FBoutons[3]->Down(); }
  void SetEstDeployee(bool A);
  bool AvecBoutonStat() const { return FBoutons[4] != nullptr; }
  void SetAvecBoutonStat(bool A) { SetAvecBouton(4, A); }
  bool EstStatistique() const { return FBoutons[4] != nullptr && FBoutons[4]->Down(); }
  void SetEstStatistique(bool A);
  TVmFlatBoutonImage* BoutonOutil(int i) const { return (i >= 0 && i < 5) ? FBoutons[i] : nullptr; }
  int NombreNiveaux() const { return static_cast<int>(FNiveaux.size()); }
  void SetNombreNiveaux(int n);
  int NiveauCourant() const { return FNiveauCourant; }
  void SetNiveauCourant(int n);
  bool AvecBoutonSansCumul() const { return FSansCumul != nullptr && FSansCumul->isVisibleTo(FBarreV); }
  void SetAvecBoutonSansCumul(bool A);
  // Level button i (0-based, the first created); level 5 is the no-accumulation button.
  TVmFlatBoutonImage* BoutonNiveau(int i) const;
  QString LibelleCreationCourt() const;
  void SetLibelleCreationCourt(const QString& A);
  QString LibelleCreationLong() const;
  void SetLibelleCreationLong(const QString& A);
  QString LibelleTri(int n) const { return GetLibelleParNumTri(n); }
  QString NomColTri(int n) const { return GetNomColParNumTri(n); }
  Qt::Orientations ScrollBars() const;
  void SetScrollBars(Qt::Orientations ABarres);
  bool Enabled() const;
  void SetEnabled(bool A);
  bool TabStop() const { return focusPolicy() & Qt::TabFocus; }
  void SetTabStop(bool A) { setFocusPolicy(A ? Qt::StrongFocus : Qt::NoFocus); }

  // ---- events of its own
  using TEvenementSkinListe = std::function<void(QObject* Sender)>;
  using TTrisChangesEvent = std::function<void(QObject* Sender, const TTypeTris& TrisChanges)>;
  TEvenementSkinListe OnBoutonCleClick, OnBoutonCrayonClick, OnBoutonPoubelleClick, OnBoutonDeploiementClick,
      OnBoutonStatClick, OnBoutonNiveauClick;
  TTrisChangesEvent SurTrierColonnes, SurInverserTri;
  std::function<QString(QObject* Sender, int AColonne, int ALigne, QString& ANomCol, int& ALargeurSup)> SurAccederHint;
  std::function<bool(QObject* Sender, int aNumLigne, const QString& aNomCol)> SurAutoriserHint;

  // ---- the inner list's events, passed on
  TEvenementSkinListe OnClick, OnDblClick, OnMouseEnter, OnMouseLeave, OnTopLeftChanged, OnRowCountChanged,
      OnColWidthsChanged, OnRowHeightsChanged, SurSelection, SurSuppression, SurModification, SurTerminerEdition;
  std::function<void(QObject* Sender, int AKey, Qt::KeyboardModifiers AShift)> OnKeyDown;
  std::function<void(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseDown, OnMouseUp,
      OnMouseMove;
  std::function<void(int ACol, int ARow, QRect& ARect, TListKrVDrawState AState)> OnDrawCell;
  std::function<void(QObject* Sender, TListCoord OldTopLeft, TListCoord NewTopLeft)> OnPreTopLeftChanged;
  std::function<void(QObject* Sender, int AFrom, int ATo)> OnColumnMoved, OnRowMoved;
  std::function<void(QObject* Sender, int ACol, int ARow, bool& CanSelect)> OnSelectCell;
  std::function<QString(QObject* Sender, int ACol, int ARow)> OnKrVHint;
  std::function<void(QObject* Sender, int ANumero)> SurTailleColonneChangee;
  std::function<void()> SurAfficherInfos, SurSauverPointeurs, SurRestaurerPointeurs;
  std::function<bool(TListCoord)> SurAccederAuPremier, SurAvancer;
  std::function<bool(QObject* Sender, TListCoord Cellule)> SurRequeteSelection, SurRequeteSuppression,
      SurRequeteDeplacement, SurRequeteModification, SurRequeteCreation;
  std::function<bool(QObject* Sender)> SurCreation;
  std::function<int(QObject* Sender, const QString& Chaine)> SurParseur;
  std::function<void(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> SurDeplacement;
  std::function<QString(QObject* Sender, int ACol, int ARow)> SurAccederInfoFantome;
  std::function<void(QObject* Sender, TColor& CouleurFond, TColor& CouleurForme)> SurAccederCouleursFantome;
  std::function<void(QObject* Sender, TListCoord Cellule, TypeToucheDeValidation ToucheFinale,
                     TListCoord& OffsetSuivant)>
      SurContinuerEdition;
  std::function<bool(QObject* Sender)> SurTerminerCreation;

  // ---- operations of its own
  // Empties the columns; with AMasquer, a visible list is hidden until the restorer is released.
  void ViderColonnes(bool AMasquer, std::unique_ptr<TRestaurationVisibilite>& ARestauration);
  TVmFlatBoutonImage* AjouterBoutonAscenseur(bool AVertical, int APosition);
  int GetLargeurTotaleColonnes() const;
  int GetLargeurColIdealeParNum(int n) const;
  int GetLargeurColIdealeParNom(const QString& ANom) const;
  int LargeurColIdealeParNum(int n) const { return GetLargeurColIdealeParNum(n); }
  int LargeurColIdealeParNom(const QString& ANom) const { return GetLargeurColIdealeParNom(ANom); }
  QString GetLibelleParNumTri(int n) const;
  void SetLibelleParNumTri(int n, const QString& ATexte);
  QString GetNomColParNumTri(int n) const;
  void SetNomColParNumTri(int n, const QString& ANom);
  QString GetHintBoutonNiveau(int ANiveau) const;
  void SetHintBoutonNiveau(int ANiveau, const QString& ATexte);
  QPainter* GetCanvasListe() const { return FListe->Canvas(); }
  // The light colour of the skin data of the skinned list that owns a list (grey without skin
  // data); white for a list outside a skinned list.
  static TColor GetCouleurLegereListe(const TKrVStringList* AListe);
  TColor GetCouleurLegereListe() const override;

  // Gives a column (by its number) to a sort cursor, as the user's drop or by program.
  void DonnerColonneTri(int ANumeroTri, int ANumCol, bool ADepotUtilisateur);
  // A double click on a cursor's image: that sort alone is announced as changed.
  void DoubleCliqueCurseur(int ANumeroTri);
  // A click on the sort band at a band abscissa (with two sorts the menu opens; AChoix, when given,
  // answers the menu's choice instead: 1, 2, or 0 for none).
  void CliquerBandeTri(int AX, std::function<int(QMenu*)> AChoix = {});
  // The column number under a band abscissa (0 when none).
  int ColonneSousAbscisseBande(int AX) const;
  // Whether the free zone shows now.
  bool ZoneLibreAffichee() const;

  // Places everything again (after any change of a bar, the sort band or the columns).
  void Disposer();
  void MajPlages();
  void MajCompteurs();
  void PlacerZoneLibre();
  void PlacerCurseursTri();
  void VerifierCurseursTri();
  void AppliquerSkin(TVmbsSkinData* ASkinData);
  // The cell hints for a point of the inner list's viewport (what a mouse move does).
  void GererHintCellule(QPoint APoint);
  QString HintCourant() const { return FHintCourant; }

  // ---- IKrvListe, forwarded
  int ColCount() const override { return FListe->ColCount(); }
  void SetColCount(int n) override;
  int RowCount() const override { return FListe->RowCount(); }
  void SetRowCount(int n) override { FListe->SetRowCount(n); }
  int FixedCols() const override { return FListe->FixedCols(); }
  void SetFixedCols(int n) override { FListe->SetFixedCols(n); }
  int FixedRows() const override { return FListe->FixedRows(); }
  void SetFixedRows(int n) override { FListe->SetFixedRows(n); }
  int RightFixedCols() const override { return FListe->RightFixedCols(); }
  void SetRightFixedCols(int n) override { FListe->SetRightFixedCols(n); }
  int DefaultColWidth() const override { return FListe->DefaultColWidth(); }
  void SetDefaultColWidth(int w) override { FListe->SetDefaultColWidth(w); }
  int DefaultRowHeight() const override { return FListe->DefaultRowHeight(); }
  void SetDefaultRowHeight(int h) override { FListe->SetDefaultRowHeight(h); }
  int DefaultMinColWidth() const override { return FListe->DefaultMinColWidth(); }
  void SetDefaultMinColWidth(int m) override { FListe->SetDefaultMinColWidth(m); }
  int ColWidths(int i) const override { return FListe->ColWidths(i); }
  void SetColWidths(int i, int w) override { FListe->SetColWidths(i, w); }
  int RowHeights(int i) const override { return FListe->RowHeights(i); }
  void SetRowHeights(int i, int h) override { FListe->SetRowHeights(i, h); }
  int ListLineWidth() const override { return FListe->ListLineWidth(); }
  void SetListLineWidth(int w) override { FListe->SetListLineWidth(w); }
  TListOptions Options() const override { return FListe->Options(); }
  void SetOptions(TListOptions AOptions) override { FListe->SetOptions(AOptions); }
  TKrVOptions KrVOptions() const override { return FListe->KrVOptions(); }
  void SetKrVOptions(TKrVOptions AOptions) override { FListe->SetKrVOptions(AOptions); }
  int TopRow() const override { return FListe->TopRow(); }
  void SetTopRow(int ARow) override { FListe->SetTopRow(ARow); }
  int LeftCol() const override { return FListe->LeftCol(); }
  void SetLeftCol(int ACol) override { FListe->SetLeftCol(ACol); }
  void SetNbLignes(int n, int AMode = 0, int APremierVisible = 0) override {
    FListe->SetNbLignes(n, AMode, APremierVisible);
  }
  QRect CellRect(int ACol, int ARow) const override { return FListe->CellRect(ACol, ARow); }
  TListCoord MouseCoord(int x, int y) const override { return FListe->MouseCoord(x, y); }
  void InvaliderLigne(int ARow) override { FListe->InvaliderLigne(ARow); }
  int AjouterInfoColonne(std::unique_ptr<TInfoColonne> AColonne) override;
  int AjouterColonne(const QString& ANom, int ALargeur, TKrVDrawCellProc ATitre = {}, TKrVDrawCellProc ACreation = {},
                     TKrVDrawCellProc ACellule = {}, TKrVEditCellProc AEdition = {},
                     const QString& AHintTitre = {}) override;
  void ViderColonnes() override {
    std::unique_ptr<TRestaurationVisibilite> r;
    ViderColonnes(false, r);
  }
  int GetNbColonnes() const override { return FListe->GetNbColonnes(); }
  void SetColonneOrdreEdition(int AColonne, int APosition) override {
    FListe->SetColonneOrdreEdition(AColonne, APosition);
  }
  void SetHintTitreParRangAffiche(int r, const QString& ATexte) override {
    FListe->SetHintTitreParRangAffiche(r, ATexte);
  }
  QString GetNomColParAbscisse(int x) const override { return FListe->GetNomColParAbscisse(x); }
  int GetAbscisseColParNom(const QString& ANom) const override { return FListe->GetAbscisseColParNom(ANom); }
  int GetNumColParRangAffiche(int r) const override { return FListe->GetNumColParRangAffiche(r); }
  int GetNumColParRang(int r) const override { return FListe->GetNumColParRang(r); }
  int GetRangColParNom(const QString& ANom) const override { return FListe->GetRangColParNom(ANom); }
  void SetRangColParNom(const QString& ANom, int r) override { FListe->SetRangColParNom(ANom, r); }
  int GetNumColParNom(const QString& ANom) const override { return FListe->GetNumColParNom(ANom); }
  int GetRangAfficheColParNum(int n) const override { return FListe->GetRangAfficheColParNum(n); }
  int GetRangColParNum(int n) const override { return FListe->GetRangColParNum(n); }
  void SetRangColParNum(int n, int r) override { FListe->SetRangColParNum(n, r); }
  int GetLargeurColParNum(int n) const override { return FListe->GetLargeurColParNum(n); }
  void SetLargeurColParNum(int n, int w) override { FListe->SetLargeurColParNum(n, w); }
  int GetLargeurColMMParNum(int n) const override { return FListe->GetLargeurColMMParNum(n); }
  void SetLargeurColMMParNum(int n, int w) override { FListe->SetLargeurColMMParNum(n, w); }
  int GetLargeurColParNom(const QString& ANom) const override { return FListe->GetLargeurColParNom(ANom); }
  void SetLargeurColParNom(const QString& ANom, int w) override { FListe->SetLargeurColParNom(ANom, w); }
  QString GetNomColParNum(int n) const override { return FListe->GetNomColParNum(n); }
  void SetNomColParNum(int n, const QString& ANom) override { FListe->SetNomColParNum(n, ANom); }
  QString GetNomColParRangAffiche(int r) const override { return FListe->GetNomColParRangAffiche(r); }
  bool GetColVisibleParNum(int n) const override { return FListe->GetColVisibleParNum(n); }
  void SetColVisibleParNum(int n, bool AVisible) override;
  bool GetColVisibleParNom(const QString& ANom) const override { return FListe->GetColVisibleParNom(ANom); }
  void SetColVisibleParNom(const QString& ANom, bool AVisible) override {
    SetColVisibleParNum(GetNumColParNom(ANom), AVisible);
  }
  bool GetColDispoParNum(int n) const override { return FListe->GetColDispoParNum(n); }
  void SetColDispoParNum(int n, bool ADispo) override { FListe->SetColDispoParNum(n, ADispo); }
  bool GetColDispoParNom(const QString& ANom) const override { return FListe->GetColDispoParNom(ANom); }
  void SetColDispoParNom(const QString& ANom, bool ADispo) override { FListe->SetColDispoParNom(ANom, ADispo); }
  bool GetColEditableParNum(int n) const override { return FListe->GetColEditableParNum(n); }
  void SetColEditableParNum(int n, bool AEditable) override { FListe->SetColEditableParNum(n, AEditable); }
  bool GetColEditableParNom(const QString& ANom) const override { return FListe->GetColEditableParNom(ANom); }
  void SetColEditableParNom(const QString& ANom, bool AEditable) override {
    FListe->SetColEditableParNom(ANom, AEditable);
  }
  bool SelectionnerLigne(unsigned k) override { return FListe->SelectionnerLigne(k); }
  bool DeselectionnerLigne(unsigned k) override { return FListe->DeselectionnerLigne(k); }
  bool EstLigneSelectionnee(unsigned k) const override { return FListe->EstLigneSelectionnee(k); }
  unsigned GetLigneSelectionnee(int i) const override { return FListe->GetLigneSelectionnee(i); }
  int GetNbLignesSelectionnees() const override { return FListe->GetNbLignesSelectionnees(); }
  void ViderSelection() override { FListe->ViderSelection(); }
  void AfficherSelection() override { FListe->AfficherSelection(); }

  // The remaining forwarded settings of the inner list.
  bool Editable() const { return FListe->Editable; }
  void SetEditable(bool A) { FListe->Editable = A; }
  bool ShowKrvLigne() const { return FListe->ShowKrvLigne; }
  void SetShowKrvLigne(bool A) { FListe->ShowKrvLigne = A; }
  bool ShowKrVHint() const { return FListe->ShowKrVHint; }
  void SetShowKrVHint(bool A) { FListe->ShowKrVHint = A; }
  TColor FixedColor() const { return FListe->Peinture.FixedColor; }
  void SetFixedColor(TColor A);
  TColor CreateColor() const { return FListe->Peinture.CreateColor; }
  void SetCreateColor(TColor A);
  TCreateBitmap CreateBitmap() const { return FListe->Peinture.CreateBitmap; }
  void SetCreateBitmap(TCreateBitmap A);
  bool DefaulTKrVDrawing() const { return FListe->Peinture.DefaulTKrVDrawing; }
  void SetDefaulTKrVDrawing(bool A) { FListe->Peinture.DefaulTKrVDrawing = A; }
  bool BorderStyle() const { return FBordure; }
  void SetBorderStyle(bool ASimple);
  QCursor NormalCursor() const { return FListe->NormalCursor; }
  void SetNormalCursor(const QCursor& A) { FListe->NormalCursor = A; }
  QCursor HintCursor() const { return FListe->HintCursor; }
  void SetHintCursor(const QCursor& A) { FListe->HintCursor = A; }
  // The popup menu (not owned): it opens only for a right click over a selected row.
  QMenu* PopupMenu() const { return FListe->PopupMenu; }
  void SetPopupMenu(QMenu* AMenu) { FListe->PopupMenu = AMenu; }
  QCursor Cursor() const { return FListe->cursor(); }
  void SetCursor(const QCursor& A) { FListe->setCursor(A); }

 protected:
  // For a descendant with its own inner list class: it calls Construire() at the end of its own
  // constructor, so that the factory below answers its class.
  TVmSkinListe(QWidget* AParent, bool AConstruire);
  void Construire();
  // The factory of the inner list (a descendant may answer another list class).
  virtual TKrVStringList* CreerListe();
  // The creation row's background and text colours.
  virtual TColor CouleurFondCreation() const { return 0xFFFFFF; }
  virtual TColor CouleurTexteCreation() const { return FListe->Peinture.CouleurTexteCreation; }

  bool event(QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  friend class TCurseurTri;
  void BrancherEvenements();
  void SetAvecBouton(int i, bool A);
  void ClicBouton(int i);
  void ClicNiveau(int ATag);
  void Notifier(int ANumeroTri, bool AChange);
  void ChoisirColonneTri(int ANumeroTri, int ANumCol, bool AExclureAutre, bool ADepotUtilisateur);
  QImage Recolorer(const QImage& AMaitre) const;
  void RecolorerImages();
  int DebutColonneDansBande(int ANumCol) const;
  void GlisserCurseur(TCurseurTri* ACurseur, int AXBande);
  void DeposerCurseur(TCurseurTri* ACurseur, int AXBande);
  void ReconstruireMenuTri();

  TKrVStringList* FListe = nullptr;
  QWidget* FBandeTri = nullptr;
  TVmAscenseurVListe* FBarreV = nullptr;
  TVmAscenseurHListe* FBarreH = nullptr;
  std::unique_ptr<TInfosLibelle> FInfosExtraction, FInfosSelection;
  std::unique_ptr<TInfosZoneLibre> FInfosZone;
  int FNombreTris = 0;
  std::array<TCurseurTri*, 2> FCurseurs{nullptr, nullptr};
  std::array<int, 2> FColonnesTri{0, 0};
  std::array<QString, 2> FLibellesTri;
  TTypeTris FTypeTrisChanges;
  int FColonneCliquee = 0;
  QMenu* FMenuTri = nullptr;
  std::array<TVmFlatBoutonImage*, 5> FBoutons{};
  std::vector<TVmFlatBoutonImage*> FNiveaux;
  TVmFlatBoutonImage* FSansCumul = nullptr;
  int FNiveauCourant = 0;
  bool FDepotUtilisateur = false;
  TListCoord FCelluleHint{-1, -1};
  QString FHintCourant;
  bool FBordure = false;
  bool FDisposition = false;
  const TJeuxCouleurs* FJeu = nullptr;
  TJeuxCouleurs FJeuCourant;
  // Master pictures (in the reference set) of the tool buttons, levels and cursors.
  std::vector<std::pair<QWidget*, QImage>> FMaitres;
  QImage FMaitreCurseur;
};
