#pragma once
// Declares the texts of the controller's tools to the translation catalogue.

void DeclarerChainesOutilsControleur();
