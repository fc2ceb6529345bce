#pragma once
// Declares the texts of the messaging windows to the translation catalogue.

void DeclarerChainesMessagerieFenetres();
