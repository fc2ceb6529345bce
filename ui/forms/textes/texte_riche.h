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

// The rich-text editor control inside the frame.
class TTexteEditeurRiche : public QTextEdit {
 public:
  explicit TTexteEditeurRiche(QWidget* AParent = nullptr);
  std::function<void(const QString&)> OnLien;
  std::function<void()> OnCurseur;
  bool ObjetsModifiables = false;

 protected:
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;

 private:
  QString FLienPresse;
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
