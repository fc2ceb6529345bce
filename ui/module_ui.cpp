#include "module_ui.h"

#include "boite_dialogue.h"
#include "controles_pack.h"
#include "edit_entier.h"
#include "liste_saisies.h"
#include "gestion_skin.h"
#include "jeux_couleurs.h"
#include "messages.h"

#include <QtGlobal>

void EnregistrerModuleUI() {
  // The glyph bitmaps live in the library's own resources.
  Q_INIT_RESOURCE(orb_ui_images);
  DeclarerChainesJeuxCouleurs();
  TCatalogueChaines::Declarer({&ImplGestionSkin_RS_FichierSkinAbsent, &ImplGestionSkin_RS_JeuNonDefini});
  DeclarerChainesControlesPack();
  DeclarerChainesBoiteDeDialogue();
  DeclarerChainesMessages();
  DeclarerChainesEditEntier();
  DeclarerChainesSaisies();
}
