#include "fenetre_application.h"

#include "dictionnaire_extensions.h"
#include "fenetre_commandes.h"
#include "fenetre_outils.h"
#include "fenetre_services.h"
#include "information_application.h"
#include "placement_fenetres.h"

#include <QGuiApplication>

TApplicationControleurFenetre::TApplicationControleurFenetre() {
  SetAvecFenetre(true);
  InstallerOutilsInterfaceFenetre();
}

TApplicationControleurFenetre::~TApplicationControleurFenetre() { RetirerOutilsInterfaceFenetre(); }

void TApplicationControleurFenetre::Initialiser() {
  TApplicationControleur::Initialiser();
  if (CompteurInitialisation() != 1) return;
  // The windows' placements and the remembered bases, under the program's per-user key.
  if (const TRef<IInformationApplication> information = GetInformationApplication())
    Registre::InitialiserRegistreApplication(information->GetVersion(), 10);
}

void TApplicationControleurFenetre::Terminer() {
  const bool dernier = CompteurInitialisation() == 1;
  TApplicationControleur::Terminer();
  if (dernier) Registre::LibererRegistreApplication();
}

void TApplicationControleurFenetre::CreerFenetre() {
  // The platform application carries the program's name ("Contrôleur ORBALIS").
  QGuiApplication::setApplicationDisplayName(TitreApplication());
  FFenetre = CreerFenetreControleur(Noyau(), Serveur());
  InstallerCommandesFenetreControleur(FFenetre, [this] { return Securite(); });
  const TRef<IControleurActiviteUtilisateur> activite = GetService<IControleurActiviteUtilisateur>();
  if (auto* controleur = dynamic_cast<TControleurActiviteUtilisateurControleur*>(activite.get()))
    controleur->AvantVerrouillage = [this] { AvantVerrouillageFenetreControleur(FFenetre); };
}

void TApplicationControleurFenetre::MontrerFenetre() { MontrerFenetreControleur(FFenetre); }

void TApplicationControleurFenetre::TerminerActivationFenetre() {
  TerminerActivationFenetreControleur(FFenetre, EstLanceCommeServiceNT());
}

void TApplicationControleurFenetre::LibererFenetre() {
  const TRef<IControleurActiviteUtilisateur> activite = GetService<IControleurActiviteUtilisateur>();
  if (auto* controleur = dynamic_cast<TControleurActiviteUtilisateurControleur*>(activite.get()))
    controleur->AvantVerrouillage = nullptr;
  Noyau().SetConfirmationIdentite(nullptr);
  RetirerCommandesFenetreControleur();
  LibererFenetreControleur(FFenetre);
  FFenetre = nullptr;
}

void TApplicationControleurFenetre::RafraichirSurInactivite() { AfficherMessagesEnAttenteControleur(); }

void TApplicationControleurFenetre::SignalerAutreControleur(const QString& AMessage) {
  TApplicationControleur::SignalerAutreControleur(AMessage);
  MettreAJourEtatFenetreControleur(FFenetre);
  AfficherMessageFenetreControleur(AMessage);
}

void TApplicationControleurFenetre::SignalerErreurReseau(const QString& AMessage) {
  TApplicationControleur::SignalerErreurReseau(AMessage);
  AfficherMessageFenetreControleur(AMessage);
}

void TApplicationControleurFenetre::SurEtatServeur() { MettreAJourEtatFenetreControleur(FFenetre); }

void TApplicationControleurFenetre::SurChangementServeur() { RafraichirFenetreControleur(FFenetre); }
