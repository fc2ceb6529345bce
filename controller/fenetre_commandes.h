#pragma once
// The main window's menu commands and the screens of its security tab, over the tools and the
// messaging windows. Every command goes through the window's lock rule and, for those reserved to
// the supervisor, the access check (TFormServeurLicences::ExecuterCommande).
//
// The screens of the other tabs come from their own modules, which register their factories with
// TFormServeurLicences::DefinirFabriqueEcran before the window is made.

#include <QString>

#include <functional>

class QWidget;
class TParametreSecuriteClientServeur;

// The running application's security settings (nil before the server's first activation).
using TypeAccesSecuriteControleur = std::function<TParametreSecuriteClientServeur*()>;

void InstallerCommandesFenetreControleur(QWidget* AFenetre, TypeAccesSecuriteControleur ASecurite);
// The user-base screens (user profiles, assignments) and the connection-settings screen on their
// displays, with the window's operator and server (also done by InstallerCommandesFenetreControleur).
void InstallerEcransBaseUtilisateurs(QWidget* AFenetre);
// The factories of this module withdrawn with the window (they hold its server and core).
void RetirerCommandesFenetreControleur();

// "Ouvrir le journal d'évènements du contrôleur ORBALIS": the journal's page opened by the desktop's
// program for it; when none takes it (or the journal cannot be read), a box says where the
// journal's file is.
void AfficherJournalEvenementsControleur();
// How the desktop opens a local file: true when a program took it. Nil (the default): the desktop
// services of the platform (xdg-open on this one).
using TypeOuvertureDocumentBureau = std::function<bool(const QString& AChemin)>;
void DefinirOuvertureDocumentBureau(TypeOuvertureDocumentBureau AOuverture);
