#include "fin_saisie.h"

#include <utility>

namespace {

IControleDynamiqueSaisie*& FinSaisieCrochet() {
  static IControleDynamiqueSaisie* crochet = nullptr;
  return crochet;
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

void EnregistrerCrochetSaisie(IControleDynamiqueSaisie* ACrochet) { FinSaisieCrochet() = ACrochet; }

IControleDynamiqueSaisie* CrochetSaisie() { return FinSaisieCrochet(); }

bool SaisieEnCours() {
  const IControleDynamiqueSaisie* crochet = FinSaisieCrochet();
  return crochet != nullptr && crochet->EnCoursDeSaisie();
}

void DefinirTestSaisieEnCours(std::function<bool()> ATest) { FinSaisieTest() = std::move(ATest); }

bool TerminerSaisieEnCours(bool AAbandon) {
  const std::function<bool()>& test = FinSaisieTest();
  const bool enCours = test ? test() : SaisieEnCours();
  if (!enCours) return false;
  uint8_t& etat = EtatFinSaisie();
  etat |= fsValider;
  if (AAbandon)
    etat |= fsAbandonner;
  else
    etat |= fsParTouche | fsSansTouche;
  return true;
}
