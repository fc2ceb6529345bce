#pragma once
// The in-place editors: a borderless edit opened over a cell of a list or over a rectangle of any
// control, which takes the keyboard while the caller waits for it in a local event loop, the rest
// of the application running on. The loop ends as soon as one of the end flags (fin_saisie.h) is
// set: by a key the key callback accepts, Enter, Escape, the loss of the focus to another control
// (Tab in a text edit among them), or TerminerSaisieEnCours from outside. The focus going to another
// window (a box, a message, another program) ends nothing. The edit is abandoned when the program
// stops or when its editor's window is closed under it. An edit succeeds when it is validated and
// not abandoned; only then is the value passed by reference changed.
//
// Edits may nest (an edit started from a timer while another runs): each one keeps its own end
// flags on a stack of sessions, so the inner edit never takes over the outer one's flags. The editor
// is hidden when its loop ends and freed afterwards; the edit hook names it for the whole edit.

#include "chaines_ressources.h"
#include "edit_entier.h"
#include "fin_saisie.h"

#include <QLineEdit>
#include <QRect>

#include <cstdint>
#include <functional>

class TKrVStringList;

ORB_CHAINE_RESSOURCE(Saisies_RS_ErreurMinMaxEntier, "Saisies", "Saisies_RS_ErreurMinMaxEntier",
                     "Le nombre saisi doit être compris entre %d et %d.");
ORB_CHAINE_RESSOURCE(Saisies_RS_TitreEntreeInvalide, "Saisies", "Saisies_RS_TitreEntreeInvalide",
                     "Saisie incorrecte");
void DeclarerChainesSaisies();

// The key callback: given the key, its modifiers, whether the caret is at the start (resp. the end)
// of the text with nothing selected, and the out end key; answers true when the key ends the edit.
using TProcToucheFinSaisie = std::function<bool(int ATouche, Qt::KeyboardModifiers AShift, bool ADebut, bool AFin,
                                                uint8_t& AToucheFinale)>;
// Enter (end key 1) ends the edit.
bool ValiderSurEntree(int ATouche, Qt::KeyboardModifiers AShift, bool ADebut, bool AFin, uint8_t& AToucheFinale);
// Tab (end key 2) or Enter (1) ends the edit.
bool ValiderSurEntreeOuTabulation(int ATouche, Qt::KeyboardModifiers AShift, bool ADebut, bool AFin,
                                  uint8_t& AToucheFinale);

// A control hosting an editor outside a list gives the editor's rectangle (kind 0 text, 2 integer).
class IControleFacadeEdition {
 public:
  virtual bool GetRectEdition(int AGenre, QRect& ARect) = 0;

 protected:
  ~IControleFacadeEdition() = default;
};

// What the text and integer editors share, over their edit class B (a QLineEdit): hidden and
// borderless at first; Escape abandons; a key the key callback accepts or Enter validates, unless
// the editor is compulsory and empty; the focus, on coming, selects all with AutoSelect (else
// nothing) and, on going, ends the edit.
template <class B>
class TChampsSaisieDynamique : public B, public IControleDynamiqueSaisie {
 public:
  explicit TChampsSaisieDynamique(QWidget* AParent);
  bool Obligatoire = false;
  TProcToucheFinSaisie ToucheFin;
  uint8_t ToucheFinale = 0;
  bool AutoSelect = false;

  bool EnCoursDeSaisie() const override { return true; }
  void TerminerSaisie(bool AValider) override;
  bool EstVisible() const override { return this->isVisible(); }
  // Places the editor over the rectangle (an empty one hides it) and gives it the focus.
  void Afficher(const QRect& ARect);

 protected:
  // Whether the caret stands at the start (resp. the end) of the text with nothing selected, for
  // the key callback; neither by default.
  virtual void PositionCurseur(bool& ADebut, bool& AFin) const;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;
  void focusInEvent(QFocusEvent* AEvent) override;
};

// The text editor (or password editor).
class TChampsSaisieSimple : public TChampsSaisieDynamique<QLineEdit> {
 public:
  using TChampsSaisieDynamique<QLineEdit>::TChampsSaisieDynamique;

 protected:
  bool event(QEvent* AEvent) override;
  void PositionCurseur(bool& ADebut, bool& AFin) const override;
};

// The integer editor.
class TChampsSaisieEntier : public TChampsSaisieDynamique<TVmEditEntier> {
 public:
  using TChampsSaisieDynamique<TVmEditEntier>::TChampsSaisieDynamique;
};

// Called by the application's exception guard (and by the editors' own handlers) when an exception
// reached the event loop: the edit in progress ends, without success (end flag 4).
void SignalerExceptionSaisie();
// Shows the exception being handled (inside a catch block) the usual way: through the message
// service, or in the log without one.
void MontrerExceptionEnCours();
// The number of edits running (nested ones included).
int NombreSaisiesEnCours();

// The text edit over a rectangle of a parent control. ASansCaractereControle: a text holding a
// control character (a tab, a line break pasted) is refused whole, with a hint.
bool EditerTexteDansRect(QWidget* AParent, const QRect& ARect, int ALongueurMax, bool AAutoSelect, bool AObligatoire,
                         TProcToucheFinSaisie AToucheFin, bool AVerifierVideEnSortie, uint8_t& AToucheFinale,
                         QString& ATexte, bool ASansCaractereControle = false);
bool EditerCelluleTexte(TKrVStringList* AListe, int ACol, int ARow, int ALongueurMax, bool AAutoSelect,
                        bool AObligatoire, TProcToucheFinSaisie AToucheFin, uint8_t& AToucheFinale, QString& ATexte,
                        bool ASansCaractereControle = false);
// Ends the edit in progress first; when one was running answers false at once.
bool EditerTexteControleEdition(QWidget* AControle, int ALongueurMax, bool AAutoSelect, bool AObligatoire,
                                TProcToucheFinSaisie AToucheFin, uint8_t& AToucheFinale, QString& ATexte);
// Shows every character of the edit as ACaractere, whatever the font holds (left to itself, the
// style picks a bullet or "*" by the font).
void MasquerSaisie(QLineEdit* AEdit, QChar ACaractere);
// What the in-place password editor shows for each character, and the pack's password edit.
inline constexpr char16_t CaractereMasqueCellule = u'*';
inline constexpr char16_t CaractereMasqueMotDePasse = u'\u25CF';
// Every character shown as "*".
bool EditerCelluleMotDePasse(TKrVStringList* AListe, int ACol, int ARow, int ALongueurMax, bool AObligatoire,
                             TProcToucheFinSaisie AToucheFin, uint8_t& AToucheFinale, QString& ATexte);

// The integer edit: a value outside the bounds is refused with the message (the given text, or the
// bounds' message) and the edit goes on with the text selected.
struct TParametresSaisieEntier {
  bool NegatifAutorise = false;
  int32_t Minimum = 0;
  int32_t Maximum = 0;
  bool AutoSelect = false;
  bool Obligatoire = false;
  TProcToucheFinSaisie ToucheFin;
  bool AvecTexteIndefini = false;
  QString Message;
  bool VideAutorise = false;
};
bool EditerEntierDansRect(QWidget* AParent, const QRect& ARect, const TParametresSaisieEntier& AParametres,
                          uint8_t& AToucheFinale, int32_t& AValeur, bool* AEstVide = nullptr);
bool EditerCelluleEntier(TKrVStringList* AListe, int ACol, int ARow, const TParametresSaisieEntier& AParametres,
                         uint8_t& AToucheFinale, int32_t& AValeur);
bool EditerEntierControleEdition(QWidget* AControle, const TParametresSaisieEntier& AParametres,
                                 uint8_t& AToucheFinale, int32_t& AValeur);

// The port edit: a service name (names allowed) or a number, then the port rules (ControlerPort).
// Protocol 0 UDP, 1 TCP.
bool EditerPort(QWidget* AParent, const QRect& ARect, QString& ATexte, int AProtocole, bool ANomsAutorises,
                uint8_t& AToucheFinale);
bool EditerCellulePort(TKrVStringList* AListe, int ACol, int ARow, QString& ATexte, int AProtocole,
                       bool ANomsAutorises, uint8_t& AToucheFinale);
bool EditerPortDansRect(QWidget* AParent, const QRect& ARect, QString& ATexte, int AProtocole, bool ANomsAutorises,
                        uint8_t& AToucheFinale);
