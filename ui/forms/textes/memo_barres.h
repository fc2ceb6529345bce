#pragma once
// TVmSkinMemoScrollBars: the toolkit's multi-line text entry. A rounded skinned panel holds a
// borderless memo (TMemoArrondi) and two skinned scroll bars in place of the memo's own, kept in
// step with the text. The memo limits the number of lines and of characters per line (in visual
// lines when wrapping), and its length (a line break counts two characters); pasting goes through
// one place (insertFromMimeData, which also receives the middle-button paste): a paste inserts what
// the length leaves room for, and a paste refused for its line's length changes nothing; its context
// menu is the toolkit's.

#include "arrondi.h"
#include "controles_pack.h"
#include "menu_popup.h"
#include "skinnable.h"
#include "chaines_ressources.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <functional>
#include <memory>

ORB_CHAINE_RESSOURCE(VmSkinMemoScrollBars_RS_MsgMaxLignes, "VmSkinMemoScrollBars",
                     "VmSkinMemoScrollBars_RS_MsgMaxLignes", "lignes maximum.");
ORB_CHAINE_RESSOURCE(VmSkinMemoScrollBars_RS_MsgMaxCaracParLigne, "VmSkinMemoScrollBars",
                     "VmSkinMemoScrollBars_RS_MsgMaxCaracParLigne", "caractères maximum par ligne.");
ORB_CHAINE_RESSOURCE(VmSkinMemoScrollBars_RS_MsgCollageImpossible, "VmSkinMemoScrollBars",
                     "VmSkinMemoScrollBars_RS_MsgCollageImpossible",
                     "Collage impossible : le nombre de caractères du presse-papier excède celui autorisé sur une "
                     "ligne.");
void DeclarerChainesMemoBarres();

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemoArrondi : public QPlainTextEdit, public TArrondissableDelegue {
 public:
  explicit TMemoArrondi(QWidget* AParent = nullptr);
  ~TMemoArrondi() override;
  TVmCustomArrondi& Arrondi() const override { return *FArrondi; }

  int NombreMaxLignes = 0;
  int NombreMaxCaracteresParLigne = 0;
  bool InterdireEvenementColler = false;
  // 0: no limit; a line break counts two characters.
  int MaxLength = 0;
  bool WantReturns = true;
  bool WantTabs() const { return !tabChangesFocus(); }
  void SetWantTabs(bool AValeur) { setTabChangesFocus(!AValeur); }
  bool WordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
  void SetWordWrap(bool AValeur);
  TScrollStyle ScrollBars = TScrollStyle::ssNone;
  bool ScrollBarsTjsVisible = false;

  // The lines as the limits count them (visual lines when wrapping): start and length.
  struct TLigne {
    int Debut = 0;
    int Longueur = 0;
  };
  std::vector<TLigne> Lignes() const;
  int LigneDe(int APosition) const;
  // The length with line breaks counted two characters.
  int LongueurComptee() const;

  // Attaches a bar (nil detaches): its range is emptied and its changes scroll the memo.
  void AttacherBarre(TVmbsSkinScrollBar* ABarre, bool AVerticale);
  TVmbsSkinScrollBar* BarreVerticale() const { return FBarreV; }
  TVmbsSkinScrollBar* BarreHorizontale() const { return FBarreH; }
  // Brings the bars in step with the text.
  void Synchroniser();
  // The paste (also what the menu's "Coller" does).
  void Coller();

  TVmSkinPopupMenu* MenuContextuel() const { return FMenu; }
  QPointer<QMenu> PopupMenu;
  std::function<void(QObject* ASender)> OnPopup;
  // After each synchronisation (the holder lays its parts out).
  std::function<void()> ApresSynchronisation;

 protected:
  bool canInsertFromMimeData(const QMimeData* ASource) const override;
  void insertFromMimeData(const QMimeData* ASource) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;
  void contextMenuEvent(QContextMenuEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;

 private:
  void LimiterLignes();
  void Message(const QString& ATexte);

  std::unique_ptr<TVmCustomArrondi> FArrondi;
  QRegion FRegion;
  bool FMiseAJour = false;
  bool FLimitation = false;
  QPointer<TVmbsSkinScrollBar> FBarreV;
  QPointer<TVmbsSkinScrollBar> FBarreH;
  QPointer<TVmSkinPopupMenu> FMenu;
};

class TVmSkinMemoScrollBars : public TVmCustomPanelArrondi, public TRelaisSkinnable {
 public:
  explicit TVmSkinMemoScrollBars(QWidget* AParent = nullptr);
  ~TVmSkinMemoScrollBars() override;

  static constexpr int EpaisseurBarre = 16;

  TMemoArrondi* Memo() const { return FMemo; }
  TVmbsSkinScrollBar* VScroll() const { return FVScroll; }
  TVmbsSkinScrollBar* HScroll() const { return FHScroll; }

  int NombreMaxLignes() const { return FMemo->NombreMaxLignes; }
  void SetNombreMaxLignes(int V) { FMemo->NombreMaxLignes = V; }
  int NombreMaxCaracteresParLigne() const { return FMemo->NombreMaxCaracteresParLigne; }
  void SetNombreMaxCaracteresParLigne(int V) { FMemo->NombreMaxCaracteresParLigne = V; }
  bool InterdireEvenementColler() const { return FMemo->InterdireEvenementColler; }
  void SetInterdireEvenementColler(bool V) { FMemo->InterdireEvenementColler = V; }
  int MaxLength() const { return FMemo->MaxLength; }
  void SetMaxLength(int V) { FMemo->MaxLength = V; }
  bool WantReturns() const { return FMemo->WantReturns; }
  void SetWantReturns(bool V) { FMemo->WantReturns = V; }
  bool WantTabs() const { return FMemo->WantTabs(); }
  void SetWantTabs(bool V) { FMemo->SetWantTabs(V); }
  bool WordWrap() const { return FMemo->WordWrap(); }
  void SetWordWrap(bool V) { FMemo->SetWordWrap(V); }
  TColor CouleurMemo() const;
  void SetCouleurMemo(TColor ACouleur);
  Qt::Alignment Alignment() const;
  void SetAlignment(Qt::Alignment AAlignement);
  TScrollStyle ScrollBars() const { return FMemo->ScrollBars; }
  void SetScrollBars(TScrollStyle AValeur);
  bool ScrollBarsTjsVisible() const { return FMemo->ScrollBarsTjsVisible; }
  void SetScrollBarsTjsVisible(bool AValeur);
  bool ReadOnly() const { return FMemo->isReadOnly(); }
  void SetReadOnly(bool V) { FMemo->setReadOnly(V); }
  void SetName(const QString& ANom);
  QString Name() const { return FMemo->objectName(); }
  bool Enabled() const { return FMemo->isEnabled(); }
  void SetEnabled(bool V) { FMemo->setEnabled(V); }
  bool Focused() const { return FMemo->hasFocus(); }
  void SetFocus() { FMemo->setFocus(); }
  QString GetText() const { return FMemo->toPlainText(); }
  void SetText(const QString& ATexte) { FMemo->setPlainText(ATexte); }
  void Vider() { FMemo->clear(); }
  QStringList GetLines() const;

  // The memo's events, raised with this control as sender.
  using TEvenementSouris =
      std::function<void(QObject* ASender, Qt::MouseButton ABouton, Qt::KeyboardModifiers AShift, int X, int Y)>;
  using TEvenementTouche = std::function<void(QObject* ASender, int& ATouche, Qt::KeyboardModifiers AShift)>;
  std::function<void(QObject* ASender)> OnChange, OnClick, OnDblClick, OnEnter, OnExit, OnMouseEnter, OnMouseLeave;
  TEvenementTouche OnKeyDown, OnKeyUp;
  TEvenementSouris OnMouseDown, OnMouseUp, OnMouseMove;
  std::function<void(QObject* ASender)>& OnPopup() { return FMemo->OnPopup; }

  // Places the memo and the bars.
  void Disposer();

 protected:
  void resizeEvent(QResizeEvent* AEvenement) override;
  bool event(QEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  void AppliquerVisibilite();
  TVmbsSkinScrollBar* FVScroll;
  TVmbsSkinScrollBar* FHScroll;
  TMemoArrondi* FMemo;
};
