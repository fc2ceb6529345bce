/*
 * Runs in-place editors (text, password, integer, port) over a list cell or a control's edit
 * rectangle, each for the time of a nested event loop. Each edit creates a hidden editor, opens a
 * session on a program-wide stack that saves the interrupted edit's end flags and hook and clears
 * the flags, shows the editor and turns the local loop until its flags are set. The editor sets
 * those flags itself: Escape abandons, an end key or Enter validates, and a real loss of focus
 * validates or abandons. The caller then hides the editor, reads the end key and, when the flags
 * mean success, the text or value; the session closes, restoring the outer flags, and the editor
 * is deleted. Nested edits each find their own flags through the stack.
 */
#include "liste_saisies.h"

#include "longueur_saisie.h"

#include "boucle_locale.h"
#include "exceptions.h"
#include "liste_moteur.h"
#include "pile_gestion_message_simple.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

#include <vector>

namespace {

// One running edit: its editor and the end flags of the edit it interrupted (the program-wide byte
// always holds the innermost edit's flags).
struct SaisiesSession {
  // The editor's identity, compared by address only.
  const void* Editeur;
  // The end flags of the edit that was running when this one opened.
  uint8_t EtatExterieur;
  IControleDynamiqueSaisie* CrochetExterieur;
};

std::vector<SaisiesSession>& SaisiesPile() {
  static std::vector<SaisiesSession> pile;
  return pile;
}

// The flags of the edit an editor belongs to: the program-wide byte for the innermost edit, the
// saved byte of an interrupted one otherwise.
uint8_t& SaisiesEtatDe(const void* AEditeur) {
  std::vector<SaisiesSession>& pile = SaisiesPile();
  for (size_t i = pile.size(); i-- > 0;)
    if (pile[i].Editeur == AEditeur) return i + 1 == pile.size() ? EtatFinSaisie() : pile[i + 1].EtatExterieur;
  // An editor with no running edit gets a static byte zeroed on each call, so what is written to
  // it is lost.
  static uint8_t orphelin = 0;  // an editor no edit runs (its edit has ended)
  orphelin = 0;
  return orphelin;
}

// Opens a session for an editor for the time of a scope: the flags are cleared and the editor is the
// edit hook; at the end the interrupted edit's flags and hook come back.
class SaisiesPortee {
 public:
  // Order matters: the outer flags and hook are saved before the flags are cleared and the new
  // editor becomes the hook.
  explicit SaisiesPortee(IControleDynamiqueSaisie* AEditeur, const void* AIdentite) {
    SaisiesPile().push_back({AIdentite, EtatFinSaisie(), CrochetSaisie()});
    EtatFinSaisie() = 0;
    EnregistrerCrochetSaisie(AEditeur);
  }
  ~SaisiesPortee() {
    // Sessions open and close in scope order, so the last one on the stack is this scope's.
    const SaisiesSession s = SaisiesPile().back();
    SaisiesPile().pop_back();
    EtatFinSaisie() = s.EtatExterieur;
    EnregistrerCrochetSaisie(s.CrochetExterieur);
  }
  SaisiesPortee(const SaisiesPortee&) = delete;
  SaisiesPortee& operator=(const SaisiesPortee&) = delete;
};

// The form's key preview has no equivalent here: a form sees its children's keys only through
// shortcuts, which an editor claims itself. Nothing to save.

void SaisiesMontrerException() { MontrerExceptionEnCours(); }

// Handles events until the edit's flags are set. The edit is abandoned when its editor goes, when
// the editor it showed is hidden (its window closed under it), and when the program stops (the
// stop then goes on to the loops outside).
void SaisiesBoucle(QWidget* AEditeur, const std::function<void()>& AApresMessage = {}) {
  QPointer<QWidget> editeur(AEditeur);
  // Hiding counts as losing the editor only if it was visible when the loop began; an editor given
  // an empty rectangle stays hidden and is not abandoned for it.
  const bool visible = AEditeur->isVisible();
  const auto perdu = [&editeur, visible] { return editeur.isNull() || (visible && !editeur->isVisible()); };
  TBoucleLocale boucle;
  do {
    bool arret = false;
    try {
      // The flags of this edit, even while another one runs inside it.
      arret = !boucle.Executer([&] { return perdu() || SaisiesEtatDe(editeur.data()) != 0; });
    } catch (...) {
      // An exception escaping the event handling flags the edit and is shown; the non-zero flags
      // then end the loop.
      EtatFinSaisie() |= fsException;
      SaisiesMontrerException();
    }
    if (arret || perdu()) {
      EtatFinSaisie() |= fsAbandonner;
      break;
    }
    // The after-message step may clear the flags (the integer bounds check does), so the loop
    // keeps turning.
    if (AApresMessage) AApresMessage();
  } while (EtatFinSaisie() == 0);
}

bool SaisiesTexteVide(const QLineEdit* AEdit) { return AEdit->text().isEmpty(); }

// The focus went to another window, of this program or another one (a message popping up, a box,
// the user's switching), or to a popup: that ends nothing; the edit goes on when it comes back.
bool SaisiesPerteSansEffet(const QFocusEvent* AEvent) {
  // Only these two reasons are ignored; any other focus loss counts as leaving the editor.
  return AEvent->reason() == Qt::PopupFocusReason || AEvent->reason() == Qt::ActiveWindowFocusReason;
}

template <typename E>
void SaisiesTerminer(E* AEditeur, bool AValider) {
  uint8_t& etat = SaisiesEtatDe(AEditeur);
  // A required editor left empty is abandoned even when asked to validate; a validation is marked
  // as ended by key with no key recorded.
  if (!AValider || (AEditeur->Obligatoire && SaisiesTexteVide(AEditeur)))
    etat |= fsAbandonner;
  else
    etat |= fsValider | fsParTouche | fsSansTouche;
}

template <typename E>
void SaisiesSortie(E* AEditeur) {
  uint8_t& etat = SaisiesEtatDe(AEditeur);
  const bool videObligatoire = AEditeur->Obligatoire && SaisiesTexteVide(AEditeur);
  // On focus loss with no flags yet the edit validates, or abandons when required and empty; an
  // edit already validated without a key is turned into an abandon if it is now required and
  // empty.
  if (etat == 0)
    etat = videObligatoire ? static_cast<uint8_t>(fsAbandonner)
                           : static_cast<uint8_t>(fsValider | fsParTouche | fsSansTouche);
  else if ((etat & fsSansTouche) && videObligatoire)
    etat = fsAbandonner;
}

QRect SaisiesRectCellule(TKrVStringList* AListe, int ACol, int ARow) {
  // A missing list gives an empty rectangle, which makes Afficher hide the editor.
  if (AListe == nullptr) return {};
  return AListe->Liste.CellRect(ACol, ARow);
}

}  // namespace

bool ValiderSurEntree(int ATouche, Qt::KeyboardModifiers, bool, bool, uint8_t& AToucheFinale) {
  // Modifiers and the cursor position are not looked at: Return and Enter both answer end key 1.
  if (ATouche != Qt::Key_Return && ATouche != Qt::Key_Enter) return false;
  AToucheFinale = 1;
  return true;
}

bool ValiderSurEntreeOuTabulation(int ATouche, Qt::KeyboardModifiers AShift, bool ADebut, bool AFin,
                                  uint8_t& AToucheFinale) {
  // Tab answers end key 2; every other key is left to the Enter rule.
  if (ATouche == Qt::Key_Tab) {
    AToucheFinale = 2;
    return true;
  }
  return ValiderSurEntree(ATouche, AShift, ADebut, AFin, AToucheFinale);
}

void MontrerExceptionEnCours() {
  QString message;
  try {
    // Rethrows the exception being handled, so this must only be called from inside a catch
    // handler.
    throw;
  } catch (const std::exception& e) {
    message = MessageException(e);
  } catch (...) {
    message = QStringLiteral("Exception");
  }
  try {
    // An empty message shows nothing; without the simple message stack the message goes to the
    // log, and any failure while showing it is swallowed.
    if (message.isEmpty()) return;
    if (GetPileGestionMessageSimple())
      AfficherMessageSimple(true, message, QString(), GMS_InformationOk, GMS_BoutonFermer);
    else
      qCritical("%s", qUtf8Printable(message));
  } catch (...) {
  }
}

void SignalerExceptionSaisie() {
  // Outside any edit the flags are left alone.
  if (!SaisiesPile().empty()) EtatFinSaisie() |= fsException;
}

void DeclarerChainesSaisies() {
  TCatalogueChaines::Declarer({&Saisies_RS_ErreurMinMaxEntier, &Saisies_RS_TitreEntreeInvalide});
}

void MasquerSaisie(QLineEdit* AEdit, QChar ACaractere) {
  if (AEdit == nullptr) return;
  AEdit->setEchoMode(QLineEdit::Password);
  // Password echo, with the mask character given to the style sheet by its code.
  AEdit->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(ACaractere.unicode()));
}

int NombreSaisiesEnCours() { return static_cast<int>(SaisiesPile().size()); }

// ---- the editors

template <class B>
TChampsSaisieDynamique<B>::TChampsSaisieDynamique(QWidget* AParent) : B(AParent) {
  // Editors start hidden and frameless; Afficher shows them.
  this->hide();
  this->setFrame(false);
}

template <class B>
void TChampsSaisieDynamique<B>::TerminerSaisie(bool AValider) {
  SaisiesTerminer(this, AValider);
}

template <class B>
void TChampsSaisieDynamique<B>::Afficher(const QRect& ARect) {
  // An empty rectangle hides the editor and gives it no focus.
  if (ARect.isEmpty()) {
    this->hide();
    return;
  }
  this->setGeometry(ARect);
  this->show();
  this->raise();
  if (this->isEnabled()) this->setFocus(Qt::OtherFocusReason);
}

template <class B>
void TChampsSaisieDynamique<B>::PositionCurseur(bool& ADebut, bool& AFin) const {
  // The base editor reports no cursor position, so end-key callbacks always see false for both.
  ADebut = false;
  AFin = false;
}

template <class B>
void TChampsSaisieDynamique<B>::focusInEvent(QFocusEvent* AEvent) {
  B::focusInEvent(AEvent);
  // Coming back from another window or a popup, the editor keeps its selection.
  if (SaisiesPerteSansEffet(AEvent)) return;
  // A real return of focus selects the whole text with AutoSelect and clears the selection
  // otherwise.
  if (AutoSelect)
    this->selectAll();
  else
    this->deselect();
}

template <class B>
void TChampsSaisieDynamique<B>::keyPressEvent(QKeyEvent* AEvent) {
  try {
    uint8_t& etat = SaisiesEtatDe(this);
    const int k = AEvent->key();
    // Escape abandons at once, before any end-key callback can claim it.
    if (k == Qt::Key_Escape) {
      etat |= fsAbandonner;
      AEvent->accept();
      return;
    }
    bool debut = false;
    bool fin = false;
    PositionCurseur(debut, fin);
    // The callback works on a copy; ToucheFinale changes only when the end is accepted.
    uint8_t finale = ToucheFinale;
    if (ToucheFin && ToucheFin(k, AEvent->modifiers(), debut, fin, finale)) {
      // A required editor left empty stays open and swallows the end key.
      if (!(Obligatoire && this->text().isEmpty())) {
        ToucheFinale = finale;
        etat |= fsValider | fsParTouche;
      }
      AEvent->accept();
      return;
    }
    // Enter without an end-key callback that claims it validates but records no end key.
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      if (!(Obligatoire && this->text().isEmpty())) etat |= fsValider;
      AEvent->accept();
      return;
    }
    B::keyPressEvent(AEvent);
  } catch (...) {
    // An error inside key handling flags the edit, which ends its loop, then shows the message.
    SignalerExceptionSaisie();
    SaisiesMontrerException();
  }
}

template <class B>
void TChampsSaisieDynamique<B>::focusOutEvent(QFocusEvent* AEvent) {
  B::focusOutEvent(AEvent);
  // Once the caller has hidden the editor its focus loss is ignored, so the flags it read stay as
  // they were.
  if (!this->isVisible() || SaisiesPerteSansEffet(AEvent)) return;
  SaisiesSortie(this);
}

// The editors exist only for these two bases.
template class TChampsSaisieDynamique<QLineEdit>;
template class TChampsSaisieDynamique<TVmEditEntier>;

// ---- the text editor

void TChampsSaisieSimple::PositionCurseur(bool& ADebut, bool& AFin) const {
  const bool rien = !hasSelectedText();
  // Start and end hold only with no selection: an empty text is at both ends at once.
  ADebut = rien && cursorPosition() == 0;
  AFin = rien && cursorPosition() == text().size();
}

bool TChampsSaisieSimple::event(QEvent* AEvent) {
  // Enter, Escape, Left and Right are the editor's own; Tab is left to the window: the focus moves
  // on and its loss ends the edit, with no end key.
  if (AEvent->type() == QEvent::ShortcutOverride) {
    const int k = static_cast<QKeyEvent*>(AEvent)->key();
    // Accepting the override keeps window shortcuts from taking these keys, so they reach
    // keyPressEvent.
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape || k == Qt::Key_Left || k == Qt::Key_Right) {
      AEvent->accept();
      return true;
    }
  }
  return QLineEdit::event(AEvent);
}

// ---- the edits

bool EditerTexteDansRect(QWidget* AParent, const QRect& ARect, int ALongueurMax, bool AAutoSelect, bool AObligatoire,
                         TProcToucheFinSaisie AToucheFin, bool AVerifierVideEnSortie, uint8_t& AToucheFinale,
                         QString& ATexte, bool ASansCaractereControle) {
  if (AParent == nullptr) return false;
  QPointer<TChampsSaisieSimple> editeur = new TChampsSaisieSimple(AParent);
  bool reussi = false;
  {
    // The editor serves both as the hook and as the identity by which it later finds its flags.
    SaisiesPortee session(editeur.data(), editeur.data());
    LimiterLongueurSaisie(editeur.data(), ALongueurMax);
    if (ASansCaractereControle) RefuserCaracteresControle(editeur.data());
    editeur->setText(ATexte);
    editeur->setCursorPosition(0);
    editeur->AutoSelect = AAutoSelect;
    editeur->Obligatoire = AObligatoire;
    // Without an end-key callback, Enter and Return end the edit with key 1.
    editeur->ToucheFin = AToucheFin ? std::move(AToucheFin) : TProcToucheFinSaisie(ValiderSurEntree);
    editeur->Afficher(ARect);
    SaisiesBoucle(editeur.data());
    uint8_t& etat = EtatFinSaisie();
    // The editor may have been deleted during the loop; then nothing is read and the edit fails.
    if (editeur) {
      editeur->hide();
      AToucheFinale = editeur->ToucheFinale;
      // This check undoes a focus-loss validation of a required editor that was emptied.
      if (AVerifierVideEnSortie && (etat & fsSansTouche) && editeur->Obligatoire && editeur->text().isEmpty())
        etat = fsAbandonner;
      if (SaisieReussie(etat)) {
        ATexte = editeur->text();
        reussi = true;
      }
    }
  }
  // The editor is deleted only after the session has restored the outer flags.
  delete editeur.data();
  return reussi;
}

bool EditerCelluleTexte(TKrVStringList* AListe, int ACol, int ARow, int ALongueurMax, bool AAutoSelect,
                        bool AObligatoire, TProcToucheFinSaisie AToucheFin, uint8_t& AToucheFinale, QString& ATexte,
                        bool ASansCaractereControle) {
  if (AListe == nullptr) return false;
  // Cell edits check the empty-on-exit rule; control edits pass false and skip it.
  return EditerTexteDansRect(AListe->viewport(), SaisiesRectCellule(AListe, ACol, ARow), ALongueurMax, AAutoSelect,
                             AObligatoire, std::move(AToucheFin), true, AToucheFinale, ATexte, ASansCaractereControle);
}

bool EditerTexteControleEdition(QWidget* AControle, int ALongueurMax, bool AAutoSelect, bool AObligatoire,
                                TProcToucheFinSaisie AToucheFin, uint8_t& AToucheFinale, QString& ATexte) {
  if (TerminerSaisieEnCours(false)) return false;
  auto* facade = dynamic_cast<IControleFacadeEdition*>(AControle);
  QRect rect;
  // No edit starts when the control has no edit facade or gives no rectangle.
  if (facade == nullptr || !facade->GetRectEdition(0, rect)) return false;
  return EditerTexteDansRect(AControle, rect, ALongueurMax, AAutoSelect, AObligatoire, std::move(AToucheFin), false,
                             AToucheFinale, ATexte);
}

bool EditerCelluleMotDePasse(TKrVStringList* AListe, int ACol, int ARow, int ALongueurMax, bool AObligatoire,
                             TProcToucheFinSaisie AToucheFin, uint8_t& AToucheFinale, QString& ATexte) {
  if (AListe == nullptr) return false;
  QPointer<TChampsSaisieSimple> editeur = new TChampsSaisieSimple(AListe->viewport());
  bool reussi = false;
  {
    SaisiesPortee session(editeur.data(), editeur.data());
    QPalette palette = editeur->palette();
    palette.setColor(QPalette::Text, Qt::black);
    editeur->setPalette(palette);
    editeur->setFont(AListe->Peinture.Police);
    MasquerSaisie(editeur.data(), QChar(CaractereMasqueCellule));
    LimiterLongueurSaisie(editeur.data(), ALongueurMax);
    editeur->setText(ATexte);
    // The password editor always selects its whole text when it takes the focus.
    editeur->AutoSelect = true;
    editeur->Obligatoire = AObligatoire;
    editeur->ToucheFin = AToucheFin ? std::move(AToucheFin) : TProcToucheFinSaisie(ValiderSurEntree);
    QRect rect = SaisiesRectCellule(AListe, ACol, ARow);
    // The editor's height is set to the row height, in place of the cell rectangle's.
    if (!rect.isEmpty()) rect.setHeight(AListe->Liste.RowHeights(ARow));
    editeur->Afficher(rect);
    SaisiesBoucle(editeur.data());
    if (editeur) {
      editeur->hide();
      AToucheFinale = editeur->ToucheFinale;
      if (SaisieReussie(EtatFinSaisie())) {
        ATexte = editeur->text();
        reussi = true;
      }
    }
  }
  delete editeur.data();
  return reussi;
}

bool EditerEntierDansRect(QWidget* AParent, const QRect& ARect, const TParametresSaisieEntier& AParametres,
                          uint8_t& AToucheFinale, int32_t& AValeur, bool* AEstVide) {
  if (AParent == nullptr) return false;
  QPointer<TChampsSaisieEntier> editeur = new TChampsSaisieEntier(AParent);
  bool reussi = false;
  {
    SaisiesPortee session(editeur.data(), editeur.data());
    editeur->VideAutorise = AParametres.VideAutorise;
    editeur->SetBornes(AParametres.NegatifAutorise, AParametres.Minimum, AParametres.Maximum);
    if (AParametres.AvecTexteIndefini)
      editeur->AfficherTexteIndefini();
    else
      editeur->SetValeur(AValeur);
    editeur->AutoSelect = AParametres.AutoSelect;
    editeur->Obligatoire = AParametres.Obligatoire;
    editeur->ToucheFin = AParametres.ToucheFin ? AParametres.ToucheFin : TProcToucheFinSaisie(ValiderSurEntree);
    editeur->Afficher(ARect);
    // A value outside the bounds is refused with its message and the edit goes on.
    const auto controler = [&]() {
      uint8_t& etat = EtatFinSaisie();
      if (!editeur || !SaisieReussie(etat)) return;
      if (editeur->AfficheTexteIndefini()) {
        etat = fsAbandonner;
      } else if (!editeur->ValeurDansBornes()) {
        QString message = AParametres.Message;
        if (message.isEmpty()) {
          message = LireChaine(Saisies_RS_ErreurMinMaxEntier);
          const int32_t bornes[] = {AParametres.Minimum, AParametres.Maximum};
          for (int32_t borne : bornes) {
            // Each %d is replaced in turn, the first by Minimum and the second by Maximum: with 1
            // and 99999, "%d..%d" reads "1..99999".
            const int i = message.indexOf(QStringLiteral("%d"));
            if (i >= 0) message.replace(i, 2, QString::number(borne));
          }
        }
        // The flags are cleared before the message box, so the loop's end test sees a running
        // edit.
        etat = 0;
        AfficherMessageSimple(true, message, LireChaine(Saisies_RS_TitreEntreeInvalide), 3, 8, nullptr, false, true);
        if (editeur) {
          editeur->selectAll();
          if (!editeur->hasFocus()) editeur->setFocus(Qt::OtherFocusReason);
        }
      }
    };
    SaisiesBoucle(editeur.data(), controler);
    uint8_t& etat = EtatFinSaisie();
    if (editeur) {
      editeur->hide();
      AToucheFinale = editeur->ToucheFinale;
      // For integers the empty-on-exit rule always applies.
      if ((etat & fsSansTouche) && editeur->Obligatoire && editeur->text().isEmpty()) etat = fsAbandonner;
      if (SaisieReussie(etat)) {
        AValeur = editeur->Valeur;
        if (AEstVide != nullptr) *AEstVide = editeur->EstVide();
        reussi = true;
      }
    }
  }
  delete editeur.data();
  return reussi;
}

bool EditerCelluleEntier(TKrVStringList* AListe, int ACol, int ARow, const TParametresSaisieEntier& AParametres,
                         uint8_t& AToucheFinale, int32_t& AValeur) {
  if (AListe == nullptr) return false;
  return EditerEntierDansRect(AListe->viewport(), SaisiesRectCellule(AListe, ACol, ARow), AParametres, AToucheFinale,
                              AValeur);
}

bool EditerEntierControleEdition(QWidget* AControle, const TParametresSaisieEntier& AParametres,
                                 uint8_t& AToucheFinale, int32_t& AValeur) {
  if (TerminerSaisieEnCours(false)) return false;
  auto* facade = dynamic_cast<IControleFacadeEdition*>(AControle);
  QRect rect;
  if (facade == nullptr || !facade->GetRectEdition(2, rect)) return false;
  return EditerEntierDansRect(AControle, rect, AParametres, AToucheFinale, AValeur);
}

bool EditerPort(QWidget* AParent, const QRect& ARect, QString& ATexte, int AProtocole, bool ANomsAutorises,
                uint8_t& AToucheFinale) {
  bool reussi = false;
  // With names allowed the port is free text, required, up to 30 characters, its spaces removed;
  // otherwise an integer from 1 to 99999 that starts at 49500 when the text is not a number.
  if (ANomsAutorises) {
    QString texte = ATexte;
    reussi = EditerTexteDansRect(AParent, ARect, 30, true, true, ValiderSurEntree, false, AToucheFinale, texte);
    if (reussi) ATexte = texte.remove(QLatin1Char(' '));
  } else {
    TParametresSaisieEntier p;
    p.NegatifAutorise = false;
    p.Minimum = 1;
    p.Maximum = 99999;
    p.AutoSelect = true;
    p.Obligatoire = true;
    p.ToucheFin = ValiderSurEntree;
    int32_t valeur = ConvertirEntierDecimal(ATexte).value_or(49500);
    reussi = EditerEntierDansRect(AParent, ARect, p, AToucheFinale, valeur);
    if (reussi) ATexte = QString::number(valeur);
  }
  // A successful edit still fails when ControlerPort refuses the result, and ATexte has already
  // been replaced by then.
  return reussi && ControlerPort(ATexte, AProtocole, true);
}

bool EditerCellulePort(TKrVStringList* AListe, int ACol, int ARow, QString& ATexte, int AProtocole,
                       bool ANomsAutorises, uint8_t& AToucheFinale) {
  if (AListe == nullptr) return false;
  return EditerPort(AListe->viewport(), SaisiesRectCellule(AListe, ACol, ARow), ATexte, AProtocole, ANomsAutorises,
                    AToucheFinale);
}

bool EditerPortDansRect(QWidget* AParent, const QRect& ARect, QString& ATexte, int AProtocole, bool ANomsAutorises,
                        uint8_t& AToucheFinale) {
  return EditerPort(AParent, ARect, ATexte, AProtocole, ANomsAutorises, AToucheFinale);
}
