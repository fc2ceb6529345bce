#pragma once
// TVmSkinCadreEditeur: the frame that shows a page of rich text sized to its content, read-only
// (the text of a dialog box or help sheet) or editable (while a dialog text is written), with the
// skinned scroll bars of the pack in place of the editor's own. The page size (in twips, 1/1440
// inch) sets the editor's size, and with it the frame's or the hosting dialog box's client size.
// Links open with one click, only when they are http(s) addresses, through a replaceable opener.

#include "controles_pack.h"
#include "frame.h"

#include <QMargins>
#include <QPointer>
#include <QTextEdit>
#include <QUrl>

#include <functional>

enum TVmModeEditeur { VmMVisualisation, VmMConception };
enum TVmTypeEditeur { VmAucun, VmBoite, VmInformation, VmConfirmation, VmAide };

enum TTexteUnitePage { TexteUniteCentimetres, TexteUnitePixels };

// The page header: its unit, default and actual margins, page width and height in twips.
struct TTexteEntetePage {
  TTexteUnitePage Unite = TexteUniteCentimetres;
  QMargins MargesDefaut;
  QMargins Marges;
  int LargeurPage = 0;
  int HauteurPage = 0;
  bool operator==(const TTexteEntetePage&) const = default;
};

// Pixels and twips at a resolution.
int TexteVersTwips(int APixels, int AParPouce);
int TexteVersPixels(int ATwips, int AParPouce);

// What the scroll bars show for a frame of W x H over a document D pixels high (pure).
struct TTexteAscenseurs {
  bool Vertical = false;
  bool Horizontal = false;
  int LargeurEditeur = 0;
  int HauteurEditeur = 0;
  // Vertical bar (when shown): height, page size, maximum (as the page size counts in it), large change.
  int HauteurBarre = 0;
  int PageVerticale = 0;
  int MaximumVertical = 0;
  int GrandPasVertical = 0;
  // Horizontal bar (when shown): width, page size, maximum.
  int LargeurBarre = 0;
  int PageHorizontale = 0;
  int MaximumHorizontal = 0;
};
inline constexpr int TexteEpaisseurAscenseur = 18;
TTexteAscenseurs CalculerAscenseursTexte(int ALargeurCadre, int AHauteurCadre, int AHauteurDocument,
                                         int AHauteurPageTwips);

// Opening a link: the default hands http(s) addresses to the desktop; tests put their own.
using TOuvreurLienTexte = std::function<void(const QUrl&)>;
void DefinirOuvreurLienTexte(TOuvreurLienTexte AOuvreur);
// The address a link may open: an http or https URL with a host; empty otherwise.
QUrl LienTexteOuvrable(const QString& ALien);

// The folder the RTF files named by FichierRTF are read from (default: the application's data
// folder, "FichiersRTF").
void DefinirDossierFichiersRTF(const QString& ADossier);
QString DossierFichiersRTF();

// The address a word typed in the text stands for when it is a link ("http://", "https://" or
// "www." followed by a host, trailing punctuation left out); empty otherwise. ALongueur receives
// how many characters of the word the link covers.
QString LienDetecteDansMot(const QString& AMot, int* ALongueur = nullptr);

// The rich-text editor control inside the frame. While objects can be edited (the design mode), a
// link typed in the text becomes a link as soon as the word ends, and the pictures the text holds
// are objects: a click selects one (a frame with eight handles), a handle resizes it (the corners
// keep its ratio, the sides change one dimension), a drag moves it where it is dropped in the
// text, and Delete removes it; each of these is one step of the undo history.
class TTexteEditeurRiche : public QTextEdit {
 public:
  explicit TTexteEditeurRiche(QWidget* AParent = nullptr);
  std::function<void(const QString&)> OnLien;
  std::function<void()> OnCurseur;
  bool ObjetsModifiables = false;

  // The position in the document of the selected object; -1 when none.
  int ObjetSelectionne() const { return FObjet; }
  void SelectionnerObjet(int APosition);
  // Where the object at that position is drawn, in the viewport's coordinates; empty when the
  // character there is not a picture.
  QRect RectangleObjet(int APosition) const;
  // The handles of a selected object's frame, in the order of Poignee (corners, then sides).
  enum Poignee { PgHautGauche, PgHautDroite, PgBasGauche, PgBasDroite, PgHaut, PgBas, PgGauche, PgDroite, PgAucune };
  static QRect RectanglePoignee(const QRect& AObjet, Poignee APoignee);
  static constexpr int TaillePoignee = 7;
  static constexpr int TailleMinObjet = 8;
  // Turns the word that ends before the cursor into a link when it is one.
  void DetecterLienAvantCurseur();

 protected:
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;

 private:
  int ObjetSous(const QPoint& APoint) const;
  Poignee PoigneeSous(const QPoint& APoint) const;
  void RedimensionnerObjet(const QPoint& APoint);
  void DeplacerObjet(const QPoint& APoint);

  QString FLienPresse;
  int FObjet = -1;
  // The gesture on the selected object: a handle being dragged, or the object itself.
  Poignee FPoigneeSaisie = PgAucune;
  bool FGesteModifie = false;  // the resize in progress has changed the picture already
  bool FDeplacement = false;
  QPoint FDepartGeste;
  QRect FRectangleDepart;
};

class TVmSkinCadreEditeur : public TVmFrame {
 public:
  explicit TVmSkinCadreEditeur(QWidget* AParent = nullptr);
  ~TVmSkinCadreEditeur() override;

  TVmModeEditeur Mode() const { return FMode; }
  void SetMode(TVmModeEditeur AMode);
  TVmTypeEditeur TypeEditeur() const { return FTypeEditeur; }
  void SetTypeEditeur(TVmTypeEditeur AType) { FTypeEditeur = AType; }
  QString FichierRTF() const { return FFichierRTF; }
  void SetFichierRTF(const QString& ANom);

  // The page header (nil without editor) and the rich text as RTF.
  const TTexteEntetePage* Header() const { return FEditeur ? &FEntete : nullptr; }
  void SetHeader(const TTexteEntetePage& AEntete);
  QByteArray RTFText() const;
  void SetRTFText(const QByteArray& ARtf);

  TTexteEditeurRiche* Editeur() const { return FEditeur; }
  TVmbsSkinScrollBar* ScrollBarHor() const { return FScrollBarHor; }
  TVmbsSkinScrollBar* ScrollBarVert() const { return FScrollBarVert; }

  void AjusterTailleEditeur();
  void DisposerEditeur();
  void MettreAJourAscenseurs();
  // Set by a dialog-text editor that owns the frame: the frame is not saved with its owner.
  bool PossedeParEditeur = false;

 protected:
  bool ChargerRessourceFiche() override;
  void Loaded() override;
  void resizeEvent(QResizeEvent* AEvenement) override;

 private:
  void LienClique(const QString& ALien);
  void EditeurDefile();
  void CurseurDeplace();
  int ParPouce() const;

  QPointer<TTexteEditeurRiche> FEditeur;
  QPointer<TVmbsSkinScrollBar> FScrollBarHor;
  QPointer<TVmbsSkinScrollBar> FScrollBarVert;
  TVmModeEditeur FMode = VmMVisualisation;
  TVmTypeEditeur FTypeEditeur = VmAucun;
  QString FFichierRTF;
  TTexteEntetePage FEntete;
  int FHauteurDocument = 1;
  bool FMuetVert = false;
  bool FMuetHor = false;
  bool FEnDisposition = false;
};
