#pragma once
// Drawing of list cells: three plain operations on a painter (a cell text with margins, a centred
// word-wrapped title, and the text call under both), and the column classes whose methods draw the
// usual cell contents (text, coloured text, text on a coloured background, multi-line text, a
// colour swatch, an image) with one look for every list, the cells that cannot be edited greyed.
//
// The "canvas" of a cell is the painter of the list's paint in progress: its brush is the cell's
// background (no brush: the background the list already painted), its pen the text colour, its
// font the text font. Every method leaves the painter as it found it, except the record's
// rectangle that AfficherImageGauche narrows on purpose.

#include "couleurs.h"
#include "images.h"
#include "liste_colonnes.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <limits>

class QPaintDevice;
class QPainter;
class TKrVStringList;

// The cell being drawn.
struct TypeInfosCellule {
  int Col = 0;
  int Row = 0;
  QRect Rect;
  TListKrVDrawState State = 0;
};

// The cell being edited.
struct TypeInfosEdition {
  int Col = 0;
  int Row = 0;
  TypeToucheDeValidation ToucheFinale = 0;
  bool ContinuerEdition = false;
  bool Trier = false;  // the edit calls for a new sort
};

// Font styles of a cell text, combined as bits.
using TypeStylesPoliceCellule = uint8_t;
inline constexpr TypeStylesPoliceCellule StylePoliceGras = 1, StylePoliceItalique = 2, StylePoliceSouligne = 4,
                                         StylePoliceBarre = 8;

// Text flags of the cell drawing: Qt's alignment and wrapping flags (AlignLeft, AlignHCenter,
// TextWordWrap ...).
inline constexpr int FormatCelluleParDefaut = Qt::AlignLeft | Qt::AlignTop;

// Draws the text transparently with the flags, without mnemonic processing and on a single line
// unless word wrapping is asked; a centred text whose width + 4 passes the rectangle's width + 1
// is drawn in the rectangle narrowed by 3 pixels on each side, left-aligned when single-line.
void DessinerTexte(QPainter& ACanvas, const QRect& ARect, const QString& ATexte, int AFlags);
// The rectangle and flags DessinerTexte draws with.
QRect RectangleDessinTexte(const QFont& AFont, const QRect& ARect, const QString& ATexte, int& AFlags);
// Fills the rectangle with the painter's brush, then draws the text in the rectangle narrowed by
// the horizontal margin on both sides and by the top margin at the top.
void DessinerTexteCellule(QPainter& ACanvas, const QRect& ARect, int AMargeHorizontale, int AMargeHaut,
                          const QString& ATexte, int AFlags);
// Fills the rectangle, then draws the text word-wrapped and centred both ways; a disabled text is
// embossed (the highlight colour one pixel right and down, then the shadow colour in place).
void DessinerTexteCentre(QPainter& ACanvas, const QRect& ARect, const QString& ATexte, bool AEnabled);
// The text box of DessinerTexteCentre for a measured text size.
QRect RectangleTexteCentre(const QRect& ARect, const QSize& AMesure, bool AEnabled);

// The width of a text for splitting it into lines of at most ALargeurMax pixels in the font: the
// widths of its words are kept (per font) and added with its spaces; a text whose sum comes near
// the limit (closer than the kerning between words could move it) is measured whole, so that every
// comparison with the limit answers as a whole measurement would.
// ADevice: the device drawn on (nil: the screen).
std::function<int32_t(const QString&)> MesureTexteCellule(const QFont& AFont, int ALargeurMax,
                                                          const QPaintDevice* ADevice = nullptr);
// The text split into lines of at most ALargeurMax (breaking at spaces, a word too long cut between
// characters, a paragraph at each CR LF; an empty text gives one empty line), no more than
// ANombreMaxLignes of them: the splitting stops there.
QStringList DecouperTexteCellule(const std::function<int32_t(const QString&)>& AMesure, const QString& ATexte,
                                 int ALargeurMax, qsizetype ANombreMaxLignes = std::numeric_limits<qsizetype>::max());

// Implemented by a list that gives its columns the colour of the cells that cannot be edited.
class IListeCouleurLegere {
 public:
  virtual TColor GetCouleurLegereListe() const = 0;

 protected:
  ~IListeCouleurLegere() = default;
};

inline constexpr TColor RenduCouleurGrise = 0x808080;  // clGray
inline constexpr TColor RenduCouleurBlanche = 0xFFFFFF;

class TVmInfoColonneClientGraphique : public TInfoColonne {
 public:
  using TInfoColonne::TInfoColonne;

  // The colour of the cells that cannot be edited.
  virtual TColor GetCouleurNonEditable() const { return RenduCouleurGrise; }

  // The list widget showing the column (found among the application's lists when not set) and the
  // painter of its paint in progress (nil outside a paint).
  TKrVStringList* ListeGraphique() const;
  void SetListeGraphique(TKrVStringList* AListe);
  QPainter* Canvas() const;

  static void InitialiserParametresCellule(TypeInfosCellule& AInfosCellule, int ACol, int ARow, const QRect& ARect,
                                           TListKrVDrawState AState);
  static void RestituerParametresCellule(QRect& ARect, const TypeInfosCellule& AInfosCellule);
  static void InitialiserParametresEdition(TypeInfosEdition& AInfosEdition, int ACol, int ARow,
                                           TypeToucheDeValidation AToucheFinale, bool AContinuerEdition,
                                           bool ATrier);
  static void RestituerParametresEdition(TypeToucheDeValidation& AToucheFinale, bool& AContinuerEdition,
                                         const TypeInfosEdition& AInfosEdition);

  void AfficherTitre(const QRect& ARect, const QString& AChaine) const;
  void AfficherTitreEnCouleurSurFondEnCouleur(const QRect& ARect, const QString& AChaine, TColor ACouleurTexte,
                                              TColor ACouleurFond) const;
  void AfficherCouleur(const TypeInfosCellule& AInfosCellule, TColor ACouleur) const;
  void AfficherChaine(const TypeInfosCellule& AInfosCellule, bool ACouleurNonEditable, const QString& ATexte,
                      int AFormat = FormatCelluleParDefaut) const;
  void AfficherChaineEnCouleur(const TypeInfosCellule& AInfosCellule, bool ACouleurNonEditable,
                               TColor ACouleurTexte, bool AConditionCouleurTxt, const QString& ATexte,
                               int AFormat = FormatCelluleParDefaut) const;
  void AfficherChaineSurFondDeCouleur(const TypeInfosCellule& AInfosCellule, bool ACouleurNonEditable,
                                      TColor ACouleurFond, bool AConditionCouleurFond, const QString& ATexte,
                                      int AFormat, TypeStylesPoliceCellule AStyleFont) const;
  // The lines of the text split to the column's width − 4 (breaking at spaces), line i drawn i row
  // heights below the cell's top; nothing is drawn outside the cell.
  void AfficherChaineMultiLigne(const TypeInfosCellule& AInfosCellule, bool ACouleurNonEditable,
                                const QString& ATexte, int AFormat = FormatCelluleParDefaut) const;
  void AfficherImage(const TypeInfosCellule& AInfosCellule, bool ACouleurNonEditable, const TGraphique* AImage) const;
  void AfficherImageGauche(TypeInfosCellule& AInfosCellule, bool ACouleurNonEditable, const TGraphique* AImage) const;

 protected:
  // The painter of the paint in progress; raises when there is none (drawing outside a paint).
  QPainter& CanvasCourant() const;
  bool ListeActive() const;
  void AppliquerFondNonEditable(QPainter& ACanvas, const TypeInfosCellule& AInfosCellule,
                                bool ACouleurNonEditable) const;

 private:
  mutable QPointer<TKrVStringList> FListeGraphique;
};

// A column whose non-editable colour comes from the skin of the list that shows it: the list's
// light colour; white outside a list that gives one.
class TVmInfoColonneSkinnee : public TVmInfoColonneClientGraphique {
 public:
  using TVmInfoColonneClientGraphique::TVmInfoColonneClientGraphique;
  TColor GetCouleurNonEditable() const override;
};

// Draws a picture (its transparent colour masked out when it is transparent) at a point.
void DessinerGraphique(QPainter& ACanvas, const QPoint& APosition, const TGraphique& AImage);
