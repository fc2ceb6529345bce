#pragma once
// The controller's connection settings (the server's ports and UDP option, the auto-lock switch of
// the main window) under the main window's registry component, "Software\Velmora\Orbalis\Controleur",
// subkey "Connexion", in both hives; read at the server's creation, written when the window closes
// and when the connection-settings screen goes.

#include <QString>

class IOperationsServeur;

// The main window's registry component.
inline const QString CleComposantFenetreControleur = QStringLiteral("Software\\Velmora\\Orbalis\\Controleur");

// Puts the server's ports back to their defaults and reads the saved settings into it (the most
// recently saved hive first); the saved auto-lock switch is returned (ADefaut when none was saved).
bool ChargerConnexionControleur(IOperationsServeur& AServeur, bool ADefaut);
// Writes the date of the save, the UDP option and port, the TCP port and the auto-lock switch in
// both hives, and removes the obsolete values (nothing without a server); when neither hive could
// take them, the journal and standard error say so.
void EnregistrerConnexionControleur(IOperationsServeur* AServeur, bool AVerrouillageAuto);
