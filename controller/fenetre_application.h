#pragma once
// The controller's application object with its main window: the skin manager and its two colour
// sets, the skinned message boxes, the main window made over the core and the server, shown, its
// start-up activation ended (plannings tab or logo), the waiting messages shown at idle moments,
// the rival controller's warning in a message box; behind the application object, the toolkit's
// hint manager, dialog-text service, wait windows and the per-user registry of placements. The main
// window closed stops the program. Incomplete mail settings open the mail settings window before a
// sending; the start checks for an update of the program when the switch is on.

#include "chaines_ressources.h"
#include "noyau_application.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>

class QWidget;

// The start-up update check that could not be made, in the journal.
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_MajDemarrageNonFaite_S, "ApplicationControleur",
                     "ApplicationControleur_RS_MajDemarrageNonFaite_S",
                     "Recherche de mise à jour au démarrage non faite : %s");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_MajPosteNonConnecte, "ApplicationControleur",
                     "ApplicationControleur_RS_MajPosteNonConnecte", "ce poste n'est relié à aucun réseau");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_MajAdresseInconnue_S, "ApplicationControleur",
                     "ApplicationControleur_RS_MajAdresseInconnue_S", "l'adresse %s est inconnue");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_MajSansReponse_SD, "ApplicationControleur",
                     "ApplicationControleur_RS_MajSansReponse_SD",
                     "le service de mise à jour (%s) n'a pas répondu dans les %d secondes");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_MajConnexionImpossible_SS, "ApplicationControleur",
                     "ApplicationControleur_RS_MajConnexionImpossible_SS",
                     "connexion au service de mise à jour (%s) impossible : %s");

// How long the start-up update check waits, in all, for the update service to be reached before
// it gives up (the start goes on).
inline constexpr int DelaiJoignabiliteMiseAJourMs = 5000;

// Whether the update service can be reached at start-up: its host name resolves and its port
// accepts a connection, both within ADelaiMs in all (the event loop runs meanwhile). False with the
// reason (a journal text) otherwise.
bool ServiceMiseAJourJoignable(const QString& AHote, uint16_t APort, int ADelaiMs, QString* ARaison = nullptr);

// The status the program ends with when its display was lost (after its stop in order).
inline constexpr int CodeSortieAffichagePerdu = 3;

// Declares the texts of this module to the translation catalogue.
void DeclarerChainesApplicationFenetre();

class TApplicationControleurFenetre : public TApplicationControleur {
 public:
  TApplicationControleurFenetre();
  QWidget* Fenetre() const { return FFenetre; }
  void Initialiser() override;
  void Terminer() override;
  void ArretDemandeParSignal(int ASignal) override;

 protected:
  ~TApplicationControleurFenetre() override;
  // The start-up update check (the switch on, the machine connected, the service reached within
  // its delay; otherwise a journal line and the start goes on).
  bool MiseAJourAuDemarrage() override;
  void CreerFenetre() override;
  void MontrerFenetre() override;
  void TerminerActivationFenetre() override;
  void LibererFenetre() override;
  void RafraichirSurInactivite() override;
  void SignalerAutreControleur(const QString& AMessage) override;
  void SignalerErreurReseau(const QString& AMessage) override;
  void SurEtatServeur() override;
  void SurChangementServeur() override;

 private:
  // The display lost: the reason journalled, the stop in order without the widgets, the end.
  void ArreterSurPerteAffichage();

  QWidget* FFenetre = nullptr;
  bool FAffichagePerdu = false;
  // Closes the modal windows once the system asked the program to stop.
  QPointer<QTimer> FFermetureModales;
};

#include "fenetre_services.h"
