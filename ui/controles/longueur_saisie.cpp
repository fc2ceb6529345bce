/*
 * Attaches one validator to a line edit that refuses whole any text over a length limit and, once
 * asked, any text holding a control character. Each refusal adds one to a counter kept as a
 * property of the edit, then shows a hint below the edit on the next turn of the event loop.
 * LimiterLongueurSaisie installs or removes that validator. RefuserCaracteresControle reuses the
 * installed one or adds one with no limit, so it must come after LimiterLongueurSaisie, which
 * replaces the validator. The readers find the limit through the validator's type and the counts
 * through the properties.
 */
#include "longueur_saisie.h"

#include "chaines_utilitaires.h"
#include "format.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QValidator>

namespace {

// The counters are dynamic properties of the edit, so they can be read without reaching the
// validator.
const char* const ProprieteRefus = "orbRefusLongueur";
const char* const ProprieteRefusControle = "orbRefusControle";

// Refuses any text longer than the limit (0: no limit of ours) and, when asked, any text holding a
// control character; the edit then keeps its former text (a validator's refusal undoes the change
// that caused it).
class TValidateurLongueur : public QValidator {
 public:
  TValidateurLongueur(QLineEdit* AEdit, int AMax, std::function<void()> ASurRefus)
      : QValidator(AEdit), FEdit(AEdit), FMax(AMax), FSurRefus(std::move(ASurRefus)) {}
  int Max() const { return FMax; }
  void SetSansControle() { FSansControle = true; }

  State validate(QString& ATexte, int&) const override {
    if (FMax > 0 && ATexte.size() > FMax) {
      Signaler(ProprieteRefus, TexteLongueurMaximale(FMax));
      return Invalid;
    }
    if (FSansControle && ContientCaractereControle(ATexte)) {
      Signaler(ProprieteRefusControle, LireChaine(Saisies_RS_CaractereControle));
      return Invalid;
    }
    return Acceptable;
  }

 private:
  void Signaler(const char* APropriete, const QString& AIndication) const {
    if (!FEdit) return;
    // An unset property reads as 0 through toInt, so the first refusal stores 1.
    FEdit->setProperty(APropriete, FEdit->property(APropriete).toInt() + 1);
    // After the edit has undone the change: the hint under the edit, where the eye is.
    QPointer<QLineEdit> edit = FEdit;
    const std::function<void()> surRefus = FSurRefus;
    // A zero-delay timer with the edit as context runs after the edit has undone the change. Qt
    // drops the call if the edit is destroyed first, and the QPointer check inside covers the same
    // case.
    QTimer::singleShot(0, edit, [edit, AIndication, surRefus] {
      if (!edit) return;
      if (edit->isVisible())
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), AIndication, edit, QRect(), 4000);
      if (surRefus) surRefus();
    });
  }

  QPointer<QLineEdit> FEdit;
  int FMax;
  bool FSansControle = false;
  std::function<void()> FSurRefus;
};

}  // namespace

void DeclarerChainesLongueurSaisie() {
  TCatalogueChaines::Declarer({&Saisies_RS_LongueurMaximale_D.Singulier, &Saisies_RS_LongueurMaximale_D.Pluriel,
                               &Saisies_RS_CaractereControle});
}

QString TexteLongueurMaximale(int ALongueurMax) {
  return FormatNombre(Saisies_RS_LongueurMaximale_D, int64_t(ALongueurMax));
}

void LimiterLongueurSaisie(QLineEdit* AEdit, int ALongueurMax, std::function<void()> ASurRefus) {
  if (AEdit == nullptr) return;
  // Qt's own limit would cut before our check sees the text.
  AEdit->setMaxLength(32767);
  AEdit->setProperty(ProprieteRefus, 0);
  // Without a limit the edit keeps no validator at all, which also drops a control-character
  // refusal set up earlier; hence the order the header asks for.
  if (ALongueurMax <= 0 || ALongueurMax >= 32767) {
    AEdit->setValidator(nullptr);
    return;
  }
  AEdit->setValidator(new TValidateurLongueur(AEdit, ALongueurMax, std::move(ASurRefus)));
}

void RefuserCaracteresControle(QLineEdit* AEdit) {
  if (AEdit == nullptr) return;
  AEdit->setProperty(ProprieteRefusControle, 0);
  // validator() returns a const pointer; the cast lets the flag be set on the validator
  // LimiterLongueurSaisie installed. Any other validator is replaced by one with limit 0, meaning
  // no length check.
  auto* validateur = dynamic_cast<TValidateurLongueur*>(const_cast<QValidator*>(AEdit->validator()));
  if (!validateur) {
    AEdit->setMaxLength(32767);
    validateur = new TValidateurLongueur(AEdit, 0, nullptr);
    AEdit->setValidator(validateur);
  }
  validateur->SetSansControle();
}

int NombreRefusCaractereControle(const QLineEdit* AEdit) {
  return AEdit ? AEdit->property(ProprieteRefusControle).toInt() : 0;
}

int LongueurMaxSaisie(const QLineEdit* AEdit) {
  const auto* v = AEdit ? dynamic_cast<const TValidateurLongueur*>(AEdit->validator()) : nullptr;
  return v ? v->Max() : 0;
}

int NombreRefusLongueur(const QLineEdit* AEdit) { return AEdit ? AEdit->property(ProprieteRefus).toInt() : 0; }
