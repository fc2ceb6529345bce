#include "longueur_saisie.h"

#include "format.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QValidator>

namespace {

const char* const ProprieteRefus = "orbRefusLongueur";

// Refuses any text longer than the limit; the edit then keeps its former text (a validator's
// refusal undoes the change that caused it).
class TValidateurLongueur : public QValidator {
 public:
  TValidateurLongueur(QLineEdit* AEdit, int AMax, std::function<void()> ASurRefus)
      : QValidator(AEdit), FEdit(AEdit), FMax(AMax), FSurRefus(std::move(ASurRefus)) {}
  int Max() const { return FMax; }

  State validate(QString& ATexte, int&) const override {
    if (ATexte.size() <= FMax) return Acceptable;
    Signaler();
    return Invalid;
  }

 private:
  void Signaler() const {
    if (!FEdit) return;
    FEdit->setProperty(ProprieteRefus, FEdit->property(ProprieteRefus).toInt() + 1);
    // After the edit has undone the change: the hint under the edit, where the eye is.
    QPointer<QLineEdit> edit = FEdit;
    const int max = FMax;
    const std::function<void()> surRefus = FSurRefus;
    QTimer::singleShot(0, edit, [edit, max, surRefus] {
      if (!edit) return;
      if (edit->isVisible())
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), TexteLongueurMaximale(max), edit,
                           QRect(), 4000);
      if (surRefus) surRefus();
    });
  }

  QPointer<QLineEdit> FEdit;
  int FMax;
  std::function<void()> FSurRefus;
};

}  // namespace

void DeclarerChainesLongueurSaisie() { TCatalogueChaines::Declarer({&Saisies_RS_LongueurMaximale_D}); }

QString TexteLongueurMaximale(int ALongueurMax) {
  return Format(LireChaine(Saisies_RS_LongueurMaximale_D), int64_t(ALongueurMax));
}

void LimiterLongueurSaisie(QLineEdit* AEdit, int ALongueurMax, std::function<void()> ASurRefus) {
  if (AEdit == nullptr) return;
  // Qt's own limit would cut before our check sees the text.
  AEdit->setMaxLength(32767);
  AEdit->setProperty(ProprieteRefus, 0);
  if (ALongueurMax <= 0 || ALongueurMax >= 32767) {
    AEdit->setValidator(nullptr);
    return;
  }
  AEdit->setValidator(new TValidateurLongueur(AEdit, ALongueurMax, std::move(ASurRefus)));
}

int LongueurMaxSaisie(const QLineEdit* AEdit) {
  const auto* v = AEdit ? dynamic_cast<const TValidateurLongueur*>(AEdit->validator()) : nullptr;
  return v ? v->Max() : 0;
}

int NombreRefusLongueur(const QLineEdit* AEdit) { return AEdit ? AEdit->property(ProprieteRefus).toInt() : 0; }
