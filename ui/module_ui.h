#pragma once
// Registration of the user-interface toolkit: called once from main() (and from its test main)
// after the graphic library. Declares the toolkit's resource strings.

#include "hint.h"

void EnregistrerModuleUI();

// The toolkit's grids (the list engine's and the selection list's) show their hints in AClasse:
// the application associates its grid class with a hint class once, for all of them.
void AssocierHintGrilles(TVmHintManager& AGestion, TClasseHint AClasse);
