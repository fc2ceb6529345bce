#include "module_ui.h"

#include "jeux_couleurs.h"

#include <QtGlobal>

void EnregistrerModuleUI() {
  // The glyph bitmaps live in the library's own resources.
  Q_INIT_RESOURCE(orb_ui_images);
  DeclarerChainesJeuxCouleurs();
}
