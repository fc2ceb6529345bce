/*
 * Implements the supervisor's password change window and a source that reads the users table for
 * it. The window moves through FEtat: 0 no known user, 1 a user found so the current password
 * opens, 2 the current password accepted and modifiable so the new fields open, 3 a new password
 * that is not empty and is confirmed, so Valider opens. ControlerEtatEdition recomputes the state
 * on each text change, and AppliquerEtat enables and clears the fields to match it.
 * VerifierAncienMotDePasse checks the current password, counts failures in a record kept for the
 * whole process and arms a pause; eventFilter triggers that check on Enter, Tab, Shift+Tab and
 * clicks. BValiderClick writes the new password through the source.
 */
#include "ecran_mot_de_passe.h"

#include "longueur_saisie.h"

#include "comparaison_textes.h"
#include "controles_pack.h"
#include "format.h"
#include "journal_evenements.h"
#include "login_chiffre.h"
#include "pile_gestion_message_simple.h"
#include "tables_utilisateurs.h"
#include "traitements_utilisateurs.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace {

// Failures and the pause they call for outlive the window: closing it and opening another one
// neither restarts the count nor cuts the wait short.
struct TEcranMdpEchecsProcessus {
  int Echecs = 0;
  std::chrono::steady_clock::time_point FinPause;
};

// A function-local static, created on first call and kept until the process ends.
TEcranMdpEchecsProcessus& EcranMdpEchecs() {
  static TEcranMdpEchecsProcessus etat;
  return etat;
}

class TSourceMotDePasseBase : public ISourceMotDePasse {
 public:
  // FTable may be null: every method then answers 0, an empty text or false.
  explicit TSourceMotDePasseBase(TXiUtilisateur* AUtilisateurs) : FTable(AUtilisateurs) {}
  uint32_t RechercherParLogin(const QString& ALogin) override {
    // A blank or whitespace-only login answers 0 without a lookup.
    return FTable && !ALogin.trimmed().isEmpty() ? FTable->RechercherParLogin(QStringView(ALogin)) : 0;
  }
  QString LoginClair(uint32_t ANumero) override { return FTable ? FTable->GetLoginParNumero(ANumero).GetValeur() : QString(); }
  bool MotDePasseEgal(uint32_t ANumero, const QString& AMotDePasse) override {
    TypeUtilisateur u;
    return FTable && FTable->EssayerLire(ANumero, u) &&
           ComparerTexteSansCasse(u.MotDePasse.GetValeur(), AMotDePasse) == 0;
  }
  bool MDPModifiable(uint32_t ANumero) override {
    TypeUtilisateur u;
    return FTable && FTable->EssayerLire(ANumero, u) && u.MDPModifiable;
  }
  TypeResultatTraitement ModifierMotDePasse(uint32_t ANumero, const QString& AMotDePasse) override {
    // Upper-cased before writing, as the fields already force capitals.
    return ModifierMotDePasseUtilisateur(ANumero, AMotDePasse.toUpper(), true);
  }

 private:
  TXiUtilisateur* FTable;
};

bool EstToucheEntreeMdp(QEvent* e) {
  // Only a key press of Return or of the keypad's Enter counts.
  if (e->type() != QEvent::KeyPress) return false;
  const int t = static_cast<QKeyEvent*>(e)->key();
  return t == Qt::Key_Return || t == Qt::Key_Enter;
}

}  // namespace

std::unique_ptr<ISourceMotDePasse> CreerSourceMotDePasse(TXiUtilisateur* AUtilisateurs) {
  return std::make_unique<TSourceMotDePasseBase>(AUtilisateurs);
}

TEcranMotDePasse::TEcranMotDePasse(QWidget* AParent) : TVmSkinFormArrondie(AParent) {}
TEcranMotDePasse::~TEcranMotDePasse() = default;

// Resets both the count and FinPause; a default time point lies in the past, so the next showEvent
// finds no pause due.
void TEcranMotDePasse::OublierEchecs() { EcranMdpEchecs() = TEcranMdpEchecsProcessus(); }

void TEcranMotDePasse::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  SetCaption(LireChaine(RS_TitreMotDePasse));
  SetFermer(true);
  SetMaximiser(false);
  QWidget* client = Client();
  FPanel3 = new QWidget(client);
  FPanel4 = new QWidget(client);
  const QString textes[4] = {LireChaine(RS_CodeUtilisateur), LireChaine(RS_AncienMotDePasse),
                             LireChaine(RS_NouveauMotDePasse), LireChaine(RS_ConfirmationNouveau)};
  PUserName = new TVmbsSkinEdit(FPanel3);
  POldPassword = new TVmbsSkinPasswordEdit(FPanel3);
  PNewPassword = new TVmbsSkinPasswordEdit(FPanel3);
  PConfirmation = new TVmbsSkinPasswordEdit(FPanel3);
  QLineEdit* champs[4] = {PUserName, POldPassword, PNewPassword, PConfirmation};
  for (int i = 0; i < 4; ++i) {
    FLabels[i] = new QLabel(textes[i] + QStringLiteral(" :"), FPanel3);
    // Rows 48 pixels apart, each field 17 below its label: for i = 2 the label sits at y 104 and
    // the field at 121.
    FLabels[i]->setGeometry(10, 8 + i * 48, 181, 16);
    champs[i]->setGeometry(10, 25 + i * 48, 181, 21);
    champs[i]->installEventFilter(this);
    QObject::connect(champs[i], &QLineEdit::textChanged, this, [this] { ControlerEtatEdition(); });
  }
  PUserName->setReadOnly(false);
  // Passwords are typed in capitals, and no longer than a stored password holds: a longer one is
  // refused with the limit said (never cut), so what was typed and confirmed is what the base keeps.
  LimiterLongueurSaisie(PUserName, 32);
  for (QLineEdit* c : {static_cast<QLineEdit*>(POldPassword), static_cast<QLineEdit*>(PNewPassword),
                       static_cast<QLineEdit*>(PConfirmation)}) {
    LimiterLongueurSaisie(c, int(TypeMotDePasseCrypte::Capacite));
    // textEdited fires only for the user's edits, so the setText below does not call this again;
    // the cursor is restored because setText moves it to the end.
    QObject::connect(c, &QLineEdit::textEdited, c, [c](const QString& t) {
      if (t != t.toUpper()) {
        const int pos = c->cursorPosition();
        c->setText(t.toUpper());
        c->setCursorPosition(pos);
      }
    });
  }
  // Any edit of the current password withdraws its acceptance, which drops the state to 1 and
  // clears the new fields.
  QObject::connect(POldPassword, &QLineEdit::textChanged, this, [this] {
    FAncienAccepte = false;
    ControlerEtatEdition();
  });
  BAnnuler = new TVmbsSkinButton(FPanel4);
  BAnnuler->setText(LireChaine(RS_Annuler));
  BAnnuler->SetModalResult(QDialog::Rejected);
  BAnnuler->setGeometry(20, 6, 75, 25);
  QObject::connect(BAnnuler, &QAbstractButton::clicked, this, [this] { reject(); });
  BValider = new TVmbsSkinButton(FPanel4);
  BValider->setText(LireChaine(RS_Valider));
  BValider->setGeometry(106, 6, 75, 25);
  BValider->setEnabled(false);
  QObject::connect(BValider, &QAbstractButton::clicked, this, [this] { BValiderClick(); });
  setTabOrder(POldPassword, PUserName);
  setTabOrder(PUserName, PNewPassword);
  setTabOrder(PNewPassword, PConfirmation);
  // Client area 201 x 249.
  const QRect r = RectangleClient();
  resize(width() - r.width() + 201, height() - r.height() + 249);
  // The fields' panel takes 213 pixels of the client height and the buttons' panel the last 36.
  FPanel3->setGeometry(0, 0, 201, 249 - 36);
  FPanel4->setGeometry(0, 249 - 36, 201, 36);
  // Default pause 1000 << min(n - 1, 5): 1000 ms for the first failure, 2000 for the second, 4000
  // for the third, and 32000 from the sixth on.
  if (!DelaiApresEchec) DelaiApresEchec = [](int AEchecs) { return 1000 << std::min(AEchecs - 1, 5); };
}

void TEcranMotDePasse::Message(const QString& ATexte) {
  if (OnMessage)
    OnMessage(ATexte);
  else
    AfficherMessageSimple(true, ATexte, QString(), GMS_Information, 0);
}

void TEcranMotDePasse::showEvent(QShowEvent* AEvenement) {
  TVmSkinFormArrondie::showEvent(AEvenement);
  // FMiseAJour keeps the text changes made here from recomputing the state halfway through.
  FMiseAJour = true;
  FEtat = 0;
  FAncienAccepte = false;
  // When a user "SPR" exists, its login is filled in and the field locked; otherwise the operator
  // types a code.
  const uint32_t spr = FSource ? FSource->RechercherParLogin(QStringLiteral("SPR")) : 0;
  PUserName->setText(spr ? FSource->LoginClair(spr) : QString());
  PUserName->setEnabled(spr == 0);
  FMiseAJour = false;
  ControlerEtatEdition();
  AppliquerEtat();
  // Tries start over with each window, but FEchecs carries on from the process-wide count.
  FEssaisRestants = 3;
  FEchecs = EcranMdpEchecs().Echecs;
  // Rounded up so a remainder below one millisecond still pauses; a pause left by an earlier
  // window keeps the current password disabled until it ends.
  const auto reste = std::chrono::ceil<std::chrono::milliseconds>(EcranMdpEchecs().FinPause - std::chrono::steady_clock::now());
  if (reste.count() > 0) {
    FEnPause = true;
    POldPassword->setEnabled(false);
    QTimer::singleShot(reste, this, [this] { FinPause(); });
  }
  if (PUserName->isEnabled())
    PUserName->setFocus();
  else
    POldPassword->setFocus();
}

void TEcranMotDePasse::ControlerEtatEdition() {
  // Skipped while fields are set by code (clearing a field fires textChanged) and before
  // Initialiser has built the fields.
  if (FMiseAJour || !PUserName) return;
  const int avant = FEtat;
  FEtat = 0;
  FNumeroUtilisateur = FSource && !PUserName->text().isEmpty() ? FSource->RechercherParLogin(PUserName->text()) : 0;
  if (FNumeroUtilisateur) {
    FEtat = 1;
    if (FAncienAccepte && FSource->MDPModifiable(FNumeroUtilisateur)) {
      FEtat = 2;
      if (!PNewPassword->text().isEmpty() && PConfirmation->text() == PNewPassword->text()) FEtat = 3;
    }
  }
  // Fields are touched only when the state actually changes.
  if (FEtat != avant) AppliquerEtat();
}

void TEcranMotDePasse::AppliquerEtat() {
  FMiseAJour = true;
  POldPassword->setEnabled(FEtat >= 1 && !FEnPause);
  PNewPassword->setEnabled(FEtat >= 2);
  PConfirmation->setEnabled(FEtat >= 2);
  BValider->setEnabled(FEtat >= 3);
  for (QLineEdit* c : {static_cast<QLineEdit*>(POldPassword), static_cast<QLineEdit*>(PNewPassword),
                       static_cast<QLineEdit*>(PConfirmation)})
    if (!c->isEnabled() && !(c == POldPassword && FEnPause)) c->clear();
  FMiseAJour = false;
}

bool TEcranMotDePasse::VerifierAncienMotDePasse() {
  // A check asked during a pause or after the last try counts nothing.
  if (FEnPause || FEssaisRestants <= 0) return false;
  const bool bon = FNumeroUtilisateur && FSource->MotDePasseEgal(FNumeroUtilisateur, POldPassword->text()) &&
                   FSource->MDPModifiable(FNumeroUtilisateur);
  if (bon) {
    OublierEchecs();
    FAncienAccepte = true;
    ControlerEtatEdition();
    return true;
  }
  // Each failure raises the process-wide count, whose rank chooses the pause: a second failure,
  // even in a new window, waits 2000 ms.
  FEchecs = ++EcranMdpEchecs().Echecs;
  --FEssaisRestants;
  const int delai = DelaiApresEchec(FEchecs);
  EcranMdpEchecs().FinPause = std::chrono::steady_clock::now() + std::chrono::milliseconds(delai);
  JournaliserDesQuePossible(QStringLiteral("Sécurité"), LireChaine(PrioriteEchecSecurite),
                            Format(LireChaine(RS_JournalEchecMdp), FEchecs));
  Message(LireChaine(RS_MdpActuelIncorrect));
  // The third failure of this window closes it; the pause stays recorded for the next window.
  if (FEssaisRestants <= 0) {
    reject();
    return false;
  }
  FEnPause = true;
  POldPassword->setEnabled(false);
  // The timer is bound to the window, so it does not fire once the window is destroyed.
  QTimer::singleShot(delai, this, [this] { FinPause(); });
  return false;
}

void TEcranMotDePasse::FinPause() {
  FEnPause = false;
  // The field reopens only when the state still calls for it.
  POldPassword->setEnabled(FEtat >= 1);
  POldPassword->selectAll();
  POldPassword->setFocus();
}

void TEcranMotDePasse::BValiderClick() {
  if (FEtat < 3) return;
  if (PNewPassword->text().isEmpty()) {
    Message(LireChaine(RS_NouveauMdpVide));
    return;
  }
  const TypeResultatTraitement r = FSource->ModifierMotDePasse(FNumeroUtilisateur, PNewPassword->text());
  // A successful result converts to true and closes the window as accepted.
  if (r) {
    accept();
    return;
  }
  // The window stays open, saying what refused the change.
  if (r.Refuse()) Message(r.Message);
}

bool TEcranMotDePasse::AncienAVerifier() const {
  // isVisible stops a queued check from running after the window has closed.
  return FSource && FEtat >= 1 && !FAncienAccepte && !FEnPause && FEssaisRestants > 0 && isVisible();
}

void TEcranMotDePasse::QuitterAncienMotDePasse() {
  // The field was left by the mouse for another control than "Annuler" or the user code (which
  // the operator goes back to correct): the current password is
  // checked as Enter checks it; the focus stays where the click put it, or goes to the new
  // password when the click left it nowhere to type.
  if (!AncienAVerifier()) return;
  if (!VerifierAncienMotDePasse()) return;
  QWidget* focus = QApplication::focusWidget();
  if (focus != PNewPassword && focus != PConfirmation) PNewPassword->setFocus(Qt::OtherFocusReason);
}

bool TEcranMotDePasse::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  // Leaving the current password checks it, as Enter does: Tab (or Shift+Tab), a click on a field
  // that its check would open, a click on another control (but "Annuler" and the user code).
  if (AObjet == POldPassword && AEvenement->type() == QEvent::KeyPress) {
    const int touche = static_cast<QKeyEvent*>(AEvenement)->key();
    // Without a check due, Tab and Shift+Tab move the focus as usual.
    if ((touche == Qt::Key_Tab || touche == Qt::Key_Backtab) && AncienAVerifier()) {
      if (!VerifierAncienMotDePasse()) return true;
      // After an accepted check, Shift+Tab goes on to its usual previous field.
      if (touche == Qt::Key_Backtab) return false;
      PNewPassword->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  if (AObjet == POldPassword && AEvenement->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(AEvenement)->reason() == Qt::MouseFocusReason && QApplication::focusWidget() != BAnnuler &&
      QApplication::focusWidget() != PUserName) {
    // After the change of focus is over: the check may show a box.
    QMetaObject::invokeMethod(this, [this] { QuitterAncienMotDePasse(); }, Qt::QueuedConnection);
    return false;
  }
  if ((AObjet == PNewPassword || AObjet == PConfirmation) && AEvenement->type() == QEvent::MouseButtonPress) {
    auto* champ = static_cast<QWidget*>(AObjet);
    if (!champ->isEnabled() && AncienAVerifier()) {
      // The QPointer guards the field in case it is destroyed while the check's box is open.
      QPointer<QWidget> suivi(champ);
      if (VerifierAncienMotDePasse() && suivi && suivi->isEnabled()) suivi->setFocus(Qt::MouseFocusReason);
      return true;
    }
  }
  if (AObjet == PUserName && AEvenement->type() == QEvent::KeyPress) {
    // The code standing in the field before the key takes effect.
    const uint32_t n = FSource ? FSource->RechercherParLogin(PUserName->text()) : 0;
    if (n && !FSource->MDPModifiable(n)) {
      Message(LireChaine(RS_MdpNonModifiable));
      reject();
      return true;
    }
    if (EstToucheEntreeMdp(AEvenement)) {
      POldPassword->setFocus();
      return true;
    }
    return false;
  }
  // Any other event that is not Enter goes to the base filter.
  if (!EstToucheEntreeMdp(AEvenement)) return TVmSkinFormArrondie::eventFilter(AObjet, AEvenement);
  if (AObjet == POldPassword) {
    if (VerifierAncienMotDePasse()) PNewPassword->setFocus();
    return true;
  }
  if (AObjet == PNewPassword) {
    PConfirmation->setFocus();
    return true;
  }
  if (AObjet == PConfirmation) {
    // Enter in the confirmation validates in state 3; otherwise it says which of the two rules
    // fails.
    if (FEtat == 3)
      BValiderClick();
    else if (PNewPassword->text().isEmpty())
      Message(LireChaine(RS_NouveauMdpVide));
    else
      Message(LireChaine(RS_ConfirmationDifferente));
    return true;
  }
  return TVmSkinFormArrondie::eventFilter(AObjet, AEvenement);
}
