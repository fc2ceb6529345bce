#pragma once
// What the application object asks of the window, in plain declarations, so that the core is built
// without the toolkit's headers.

#include <QString>

#include <functional>

class QWidget;
class TNoyauServeurLicences;
class TVmServeurLicences;

// The skin manager (its two colour sets) registered, then the main window made over the core and the
// server; nil when it cannot be made.
QWidget* CreerFenetreControleur(TNoyauServeurLicences& ANoyau, TVmServeurLicences* AServeur);
void MontrerFenetreControleur(QWidget* AFenetre);
// What the window calls once it closed (the program's stop).
void DefinirFermetureFenetreControleur(QWidget* AFenetre, std::function<void()> ASurFermeture);
void TerminerActivationFenetreControleur(QWidget* AFenetre, bool AService);
void MettreAJourEtatFenetreControleur(QWidget* AFenetre);
void RafraichirFenetreControleur(QWidget* AFenetre);
// The window freed, then the skin manager withdrawn.
void LibererFenetreControleur(QWidget* AFenetre);
void AfficherMessagesEnAttenteControleur();
// Before the inactivity lock: the input in progress is asked to end and the secondary windows close.
void AvantVerrouillageFenetreControleur(QWidget* AFenetre);
void AfficherMessageFenetreControleur(const QString& AMessage);
// Registers the toolkit's module and the window's texts.
void EnregistrerModulesFenetreControleur();
