#pragma once
// The main window's connection settings in the registry, under
// "Software\Velmora\Orbalis\Controleur\Connexion" in both hives: the server's ports and UDP option
// and the auto-lock switch, written when the window closes.

class TVmServeurLicences;

// The saved auto-lock switch (ADefaut when none was saved).
bool LireVerrouillageAutomatiqueControleur(bool ADefaut);
// Writes the date of the save, the UDP option and port, the TCP port and the auto-lock switch,
// and removes the obsolete values.
void EnregistrerConnexionControleur(TVmServeurLicences* AServeur, bool AVerrouillageAuto);
