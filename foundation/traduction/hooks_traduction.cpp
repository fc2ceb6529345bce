/*
 * Keeps the translation area's single start-up state and routes LireChaine through ChaineRoutee.
 * ChaineRoutee turns a string's module and identifier into its catalogue number and asks the
 * dictionary for that number in the program's module. InitialiserTraduction loads the default
 * locale's module once, catches any exception, and routes only when a module loaded.
 */
#include "hooks_traduction.h"

#include "chaines_ressources.h"
#include "changement_de_langue.h"
#include "traduction.h"

#include <QFileInfo>

namespace {

TypeEtatTraduction& Etat() {
  static TypeEtatTraduction etat = TypeEtatTraduction::ET_NonInitialise;
  return etat;
}

constexpr int LongueurMaximaleChaineParNumero = 1024;

std::optional<QString> ChaineRoutee(const QString& AModule, const QString& AIdentifiant) {
  const uint16_t numero = TCatalogueChaines::NumeroRessource(AModule, AIdentifiant);
  // Number 0 means the catalogue has no such string, so no routed text is given for it.
  if (numero == 0) return std::nullopt;
  return TSingletonDictionnaireTraductions::ChercherRessource(numero, HandleModuleExecutable);
}

}  // namespace

TypeEtatTraduction EtatTraduction() { return Etat(); }

void RouterChainesRessources(bool AActif) { DefinirTraduction(AActif ? TypeTraductionChaine(&ChaineRoutee) : nullptr); }

void InitialiserTraduction() {
  if (Etat() != TypeEtatTraduction::ET_NonInitialise) return;
  bool charge = false;
  try {
    charge = TChangementDeLangue::ChargerModuleDeRessourcesLocale(QString(), nullptr);
  } catch (...) {
    charge = false;
  }
  if (charge) RouterChainesRessources(true);
  // Every path leaves ET_NonInitialise, so later calls return at the first check even when no
  // module loaded.
  Etat() = charge ? TypeEtatTraduction::ET_Route : TypeEtatTraduction::ET_SansModule;
}

TypeHandleModule ChargerModuleRessourcesParDefaut(const QString& ANomFichier) {
  try {
    if (!TChangementDeLangue::ChargerModuleDeRessourcesLocale(QString(), nullptr)) return 0;
  } catch (...) {
    return 0;
  }
  const TypeHandleModule h = TModulesRessources::ModuleRessources(HandleModuleExecutable);
  // The program still being its own resource module means no language module is attached to it.
  if (h == HandleModuleExecutable) return 0;
  // The files are compared through QFileInfo, so two spellings of one path count as the same file.
  return QFileInfo(TModulesRessources::NomFichier(h)) == QFileInfo(ANomFichier) ? h : 0;
}

QString ChargerChaineParNumero(uint16_t ANumero) {
  const TypeChaineRessource* c = TCatalogueChaines::ChercherParNumero(ANumero);
  return c ? QString::fromUtf8(c->Texte).left(LongueurMaximaleChaineParNumero) : QString();
}
