/*
 * Ties the graphical application object to the message-handler stack and the wait window.
 * CreerGestionMessageSimpleSkin picks the toolkit's handler when its factory yields one, and the
 * screenless handler otherwise.
 */
#include "application_graphique.h"

#include "dictionnaire_extensions.h"
#include "information_application.h"
#include "services_interface_utilisateur.h"

namespace {
// Empty until the toolkit calls DefinirFabriqueGestionMessageSimple.
TypeFabriqueGestionMessageSimple GFabriqueGestionMessageSimple;
}  // namespace

void DefinirFabriqueGestionMessageSimple(TypeFabriqueGestionMessageSimple AFabrique) {
  GFabriqueGestionMessageSimple = std::move(AFabrique);
}

TRef<IGestionMessageSimple> CreerGestionMessageSimpleSkin(bool AValeur) {
  if (GFabriqueGestionMessageSimple)
    if (TRef<IGestionMessageSimple> gestion = GFabriqueGestionMessageSimple(AValeur)) return gestion;
  return TRef<IGestionMessageSimple>(Creer<TGestionMessageSimpleSansInterface>());
}

void TApplicationCommuneGraphique::Initialiser() {
  // Checked at count 0, before the inherited Initialiser runs, so the stack is registered once and
  // before the platform checks that may need it.
  if (CompteurInitialisation() == 0) {
    const TRef<IPileGestionMessageSimple> pile(Creer<TPileGestionMessageSimple>(CreerGestionMessageSimpleSkin(true)));
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile);
  }
  TApplicationCommuneVelmora::Initialiser();
}

void TApplicationCommuneGraphique::Terminer() {
  // Removed at count 1, before the inherited termination.
  if (CompteurInitialisation() == 1) TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  TApplicationCommuneVelmora::Terminer();
}

void TApplicationCommuneGraphique::AfficherPatience(const QString& ATitre, const QString& ATexte) {
  const TRef<IInformationApplication> information = GetInformationApplication();
  const QString caption = information ? information->GetNomApplication() : NomApplication();
  TFichePatience* fiche = CreerFichePatience(caption, ATitre, false, false, true, true, false);
  // A null window from CreerFichePatience means nothing is shown.
  if (!fiche) return;
  // TLiberation hides and frees the window even when showing, tracing or waiting raises.
  struct TLiberation {
    TFichePatience* Fiche;
    ~TLiberation() {
      Fiche->Masquer();
      Fiche->Liberer();
    }
  } liberation{fiche};
  fiche->Afficher();
  fiche->AjouterTrace(ATexte + QStringLiteral("\r\n"));
  fiche->TerminerEtAttendre();
}
