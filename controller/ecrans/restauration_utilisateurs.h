#pragma once
// Restoring the user base from an older version's file.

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
// The suggested file for a year ("2011"): the folder "ORBALIS <year>" under the user's home and the file "ZevUdaOb<year>.Profils".
QString FichierSuggereRestauration(const QString& AAnnee);
// Dialog, confirmation, stop, logout, safe replace, restart. True when the operator confirmed.
bool RecupererProfilUtilisateurs(const QString& AFichierSuggere, const TContexteRestauration& AContexte);
