#pragma once
// The program's event journals: created in the application's data folder, registered in the
// service locator as IJournauxEvenements with the product's categories, and made the destination of
// the messages that a program without a screen cannot show.

#include "chaines_ressources.h"
#include "journal_evenements.h"

#include <QString>

class TApplicationVelmora;

// Registers a new TJournaux whose file journal lives in ADossierDonnees (normally the
// application's DossierDonneesApplication()), creates its journals and routes the screenless
// messages and the reports of the settings and options files into category "Application".
// Raises EListError when a journal service is already registered.
void InscrireJournauxEvenements(const QString& ADossierDonnees);
// Resets the registered journals and declares the product's categories, in order, with their
// display texts; nothing without the service.
void DeclarerCategoriesJournaux();
// Both of the above: the journals of a program that has no product application object.
void EnregistrerJournauxEvenements(const QString& ADossierDonnees);
void EnregistrerJournauxEvenements(const TApplicationVelmora& AApplication);
// Gives the screenless messages back to the process's log and removes the service.
void SupprimerJournauxEvenements();
// Declares the categories' resource strings (module registration).
void DeclarerChainesJournauxProduit();

// One event of category "Application" (level 0: always written); nothing without the service.
void JournaliserEvenementApplication(const QString& APriorite, const QString& AInfos,
                                     const QString& ADetail = QString());
// An error of the application (priority "Anomalie").
void JournaliserErreurApplication(const QString& AInfos, const QString& ADetail = QString());

// The product's categories, declared in this order.
ORB_CHAINE_RESSOURCE(ApplicationOb_RS_Application, "ApplicationOb", "ApplicationOb_RS_Application", "Application");
ORB_CHAINE_RESSOURCE(ApplicationOb_RS_Base, "ApplicationOb", "ApplicationOb_RS_Base", "Base de données");
ORB_CHAINE_RESSOURCE(ApplicationOb_RS_Archivage, "ApplicationOb", "ApplicationOb_RS_Archivage", "Archivage");
ORB_CHAINE_RESSOURCE(ApplicationOb_RS_Sauvegarde, "ApplicationOb", "ApplicationOb_RS_Sauvegarde", "Sauvegarde");
ORB_CHAINE_RESSOURCE(ApplicationOb_RS_Import, "ApplicationOb", "ApplicationOb_RS_Import", "Import");
ORB_CHAINE_RESSOURCE(ApplicationOb_RS_Export, "ApplicationOb", "ApplicationOb_RS_Export", "Export");
ORB_CHAINE_RESSOURCE(ApplicationOb_RS_Securite, "ApplicationOb", "ApplicationOb_RS_Securite", "Sécurité");
