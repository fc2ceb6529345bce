#include "fenetre_application.h"

#include "dictionnaire_extensions.h"
#include "fenetre_commandes.h"
#include "fenetre_outils.h"
#include "fenetre_services.h"
#include "fenetres_modales.h"
#include "information_application.h"
#include "placement_fenetres.h"
#include "service_nt.h"
#include "signaux.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

TApplicationControleurFenetre::TApplicationControleurFenetre() {
  SetAvecFenetre(true);
  InstallerOutilsInterfaceFenetre();
}

TApplicationControleurFenetre::~TApplicationControleurFenetre() {
  delete FFermetureModales;
  RetirerOutilsInterfaceFenetre();
}

void TApplicationControleurFenetre::Initialiser() {
  TApplicationControleur::Initialiser();
  if (CompteurInitialisation() != 1) return;
  // The windows' placements and the remembered bases, under the program's per-user key.
  if (const TRef<IInformationApplication> information = GetInformationApplication())
    Registre::InitialiserRegistreApplication(information->GetVersion(), 10);
  // A stop asked by the system (SIGTERM, SIGINT) while a box or a dialog waits for its answer in a
  // nested loop would wait for that answer: from the request on, every modal window is closed with
  // its safe answer (No, Cancel), again and again until the program ends, so that the loops
  // unwind and the stop runs in order.
  plateforme::SurveillerSignauxArret([this](int) {
    if (EstLanceCommeServiceNT())
      ServiceNTVelmora()->Arreter();
    else
      DemanderTerminaison();
    if (FFermetureModales) return;
    FFermetureModales = new QTimer(QCoreApplication::instance());
    QObject::connect(FFermetureModales, &QTimer::timeout, [this] { FermerFenetresModales(FFenetre); });
    FFermetureModales->start(100);
    QTimer::singleShot(0, FFermetureModales, [this] { FermerFenetresModales(FFenetre); });
  });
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
