#pragma once
// Registration of the graphic library: called once from main() (and from its test main) after the
// application library.
void EnregistrerModuleGraphique();
