#pragma once
// The controller's connection settings in the registry: the UDP and TCP ports of its server, the
// UDP option and the auto-lock switch of the main window, under the subkey "Connexion" of the main
// window's registry component, in both roots. The root written last wins when reading (a tie goes
// to the machine's); the values of the older versions still count when the current ones are
// missing and are deleted by the next save.

#include <QDateTime>
#include <QString>

class IOperationsServeur;
namespace VCLRegis {
class TRegistre;
}

// The subkey of the settings, appended to the component's key.
inline const QString SousCleParametresConnexion = QStringLiteral("\\Connexion");

// The value names.
inline const QString NomValeurDerniereSauvegarde = QStringLiteral("Derniere Sauvegarde");
inline const QString NomValeurActivationUdp = QStringLiteral("Activation UDP");
inline const QString NomValeurPortUdpEcoute = QStringLiteral("Port UDP Ecoute");
inline const QString NomValeurPortUdpServeur = QStringLiteral("Port UDP Serveur");
inline const QString NomValeurPremierPortTcpEcoute = QStringLiteral("Premier Port TCP Ecoute");
inline const QString NomValeurPortTcpServeur = QStringLiteral("Port TCP Serveur");
inline const QString NomValeurVerrouillageAuto = QStringLiteral("Verrouillage automatique actif");
inline const QString NomValeurIconifierControleur = QStringLiteral("Iconifier contrôleur");
// The date read when a root holds none.
inline const QString DerniereSauvegardeParDefaut = QStringLiteral("5/2/2007 00:00:00");

// The date of a "Derniere Sauvegarde" text, day first; an invalid date when unreadable.
QDateTime LireDateDerniereSauvegarde(const QString& ATexte);
// The stored text of a date ("dd/MM/yyyy hh:mm:ss").
QString TexteDateDerniereSauvegarde(const QDateTime& ADate);

// Puts the server's ports back to their defaults, then reads the settings into the server; the
// auto-lock switch comes back in AVerrouillageAuto (its value passed in is the default).
void ChargerParametresConnexion(IOperationsServeur& AServeur, bool& AVerrouillageAuto, VCLRegis::TRegistre& ARegistre);
// Writes the settings in both roots (ADate: the time written, now when invalid) and deletes the
// values of the older versions, in one change of each root's file. False when neither root could
// take them (the registry component's failure text says why): the next start reads the former ones.
bool EnregistrerParametresConnexion(IOperationsServeur& AServeur, bool AVerrouillageAuto, VCLRegis::TRegistre& ARegistre,
                                    const QDateTime& ADate = QDateTime());
