#include "fenetre_application.h"

#include "fenetre_services.h"

TApplicationControleurFenetre::TApplicationControleurFenetre() { SetAvecFenetre(true); }

TApplicationControleurFenetre::~TApplicationControleurFenetre() = default;

void TApplicationControleurFenetre::CreerFenetre() { FFenetre = CreerFenetreControleur(Noyau(), Serveur()); }

void TApplicationControleurFenetre::MontrerFenetre() { MontrerFenetreControleur(FFenetre); }

void TApplicationControleurFenetre::TerminerActivationFenetre() {
  TerminerActivationFenetreControleur(FFenetre, EstLanceCommeServiceNT());
}

void TApplicationControleurFenetre::LibererFenetre() {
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
