#pragma once
// Declares the texts of the messaging services to the translation catalogue.

void DeclarerChainesMessagerie();
