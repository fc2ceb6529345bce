/*
 * Holds the program-wide state of in-place edits in function-local statics: the registered editor,
 * one waiting action, and the replaceable test. Registering a different editor or nullptr posts
 * the waiting action, and ApresFinSaisie posts at once when no editor is registered.
 * TerminerSaisieEnCours only sets the flags in EtatFinSaisie, which the running editor watches.
 */
#include "fin_saisie.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace {

IControleDynamiqueSaisie*& FinSaisieCrochet() {
  static IControleDynamiqueSaisie* crochet = nullptr;
  return crochet;
}

// The action kept by ApresFinSaisie and the editor whose end it waits for.
struct FinSaisieAttente {
  std::function<void()> Action;
  const IControleDynamiqueSaisie* Crochet = nullptr;
};

FinSaisieAttente& FinSaisieApres() {
  static FinSaisieAttente attente;
  return attente;
}

void FinSaisiePoster(std::function<void()> AAction) {
  QCoreApplication* application = QCoreApplication::instance();
  // Nothing is posted without an application or with an empty action. A zero-delay timer runs the
  // action at the event loop's next pass.
  if (application == nullptr || !AAction) return;
  QTimer::singleShot(0, application, std::move(AAction));
}

std::function<bool()>& FinSaisieTest() {
  static std::function<bool()> test;
  return test;
}

}  // namespace

uint8_t& EtatFinSaisie() {
  static uint8_t etat = 0;
  return etat;
}

void EnregistrerCrochetSaisie(IControleDynamiqueSaisie* ACrochet) {
  FinSaisieCrochet() = ACrochet;
  FinSaisieAttente& attente = FinSaisieApres();
  // The action is taken out before posting, so it runs once. Registering the same editor again
  // leaves it waiting.
  if (attente.Action && ACrochet != attente.Crochet) FinSaisiePoster(std::exchange(attente.Action, nullptr));
}

IControleDynamiqueSaisie* CrochetSaisie() { return FinSaisieCrochet(); }

bool SaisieEnCours() {
  const IControleDynamiqueSaisie* crochet = FinSaisieCrochet();
  return crochet != nullptr && crochet->EnCoursDeSaisie();
}

void ApresFinSaisie(std::function<void()> AAction) {
  FinSaisieAttente& attente = FinSaisieApres();
  // With no editor registered, any earlier waiting action is dropped and the new one posted at
  // once.
  if (FinSaisieCrochet() == nullptr) {
    attente.Action = nullptr;
    FinSaisiePoster(std::move(AAction));
    return;
  }
  attente.Action = std::move(AAction);
  attente.Crochet = FinSaisieCrochet();
}

void DefinirTestSaisieEnCours(std::function<bool()> ATest) { FinSaisieTest() = std::move(ATest); }

bool TerminerSaisieEnCours(bool AAbandon) {
  const std::function<bool()>& test = FinSaisieTest();
  const bool enCours = test ? test() : SaisieEnCours();
  if (!enCours) return false;
  uint8_t& etat = EtatFinSaisie();
  // Flags are ORed onto those already set: an abandon gives 1 | 2 = 3, a validation 1 | 8 | 16 =
  // 25.
  etat |= fsValider;
  if (AAbandon)
    etat |= fsAbandonner;
  else
    etat |= fsParTouche | fsSansTouche;
  return true;
}
