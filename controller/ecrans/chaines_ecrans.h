#pragma once
// Declares the texts of the controller's administration screens to the translation catalogue.

void DeclarerChainesEcransControleur();
