#pragma once
// Registration of the user-interface toolkit: called once from main() (and from its test main)
// after the graphic library. Declares the toolkit's resource strings.
void EnregistrerModuleUI();
