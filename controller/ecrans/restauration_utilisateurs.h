#pragma once
// Restoring the whole user base from the user-base file of an older version ("*.Prs" or
// "*.Profils"), as the users screen's "Valider" button starts it: the file is chosen, the operator
// confirms, the server is stopped when it runs, the connected user is logged out (which locks the
// main window and releases the screen that called), the user-base manager replaces the base, and
// the server is started again when it was stopped, also after a failure.
//
// The work after the logout uses only the chosen file name, the user-base manager from the service
// locator and the functions of the context, copied at the start: the calling screen may be released
// by the logout. The manager's replacement keeps the live base loaded when the file cannot be
// taken, so the server always starts again over a loaded base. Main thread only.

#include <QString>

#include <functional>

struct TContexteRestauration {
  std::function<bool()> ServeurActif;            // the TCP transport runs
  std::function<void()> ArreterServeur;          // every transport, disconnection mode 3, not forced
  std::function<void()> RedemarrerServeur;       // according to its options (UDP, then TCP)
  std::function<void()> DeconnecterUtilisateur;  // the window's connected user set to none (locks it)
  // The open-file dialog; an empty answer is a cancel. Unset: the toolkit's file dialog.
  std::function<QString(const QString& ATitre, const QString& AFiltre, const QString& AFichierSuggere)> ChoisirFichier;
  std::function<void(const QString& AMessage, const QString& ATitre)> Message;   // unset: AfficherMessageSimple
  std::function<bool(const QString& AMessage)> Confirmer;                        // Yes/No; unset: AfficherMessageSimple
};

// The folder the restore's file dialog opens in: the suggested file's folder when it exists, else
// the data folder with the copies kept beside the base.
QString DossierInitialRestauration(const QString& AFichierSuggere);
// The suggested file for a year ("2011"): the folder "ORBALIS <year>" under the user's home and the file "ZevUdaOb<year>.Profils".
QString FichierSuggereRestauration(const QString& AAnnee);
// Dialog, confirmation, stop, logout, safe replace, restart. True when the operator confirmed.
bool RecupererProfilUtilisateurs(const QString& AFichierSuggere, const TContexteRestauration& AContexte);
