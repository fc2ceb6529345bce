#include "fenetre_application.h"

#include "dictionnaire_extensions.h"
#include "fenetre_services.h"

TApplicationControleurFenetre::TApplicationControleurFenetre() { SetAvecFenetre(true); }

TApplicationControleurFenetre::~TApplicationControleurFenetre() = default;

void TApplicationControleurFenetre::CreerFenetre() {
  FFenetre = CreerFenetreControleur(Noyau(), Serveur());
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
  LibererFenetreControleur(FFenetre);
  FFenetre = nullptr;
}

void TApplicationControleurFenetre::RafraichirSurInactivite() { AfficherMessagesEnAttenteControleur(); }

void TApplicationControleurFenetre::SignalerAutreControleur(const QString& AMessage) {
  TApplicationControleur::SignalerAutreControleur(AMessage);
  MettreAJourEtatFenetreControleur(FFenetre);
  AfficherMessageFenetreControleur(AMessage);
}

void TApplicationControleurFenetre::SurEtatServeur() { MettreAJourEtatFenetreControleur(FFenetre); }

void TApplicationControleurFenetre::SurChangementServeur() { RafraichirFenetreControleur(FFenetre); }
