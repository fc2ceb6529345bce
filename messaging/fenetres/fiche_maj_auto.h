#pragma once
// The update window: the version the service offers (or that the program is up to date), the
// link to the update's notes, the download with its progress, and the switch of the check at
// start-up. The downloaded package is checked by the update core and kept in a private folder:
// the window hands it to the administrator, who installs it; nothing is ever run from here.
//
// A failed download stays on screen: the reason in the progress label, "Fermer" enabled.

#include "case_a_cocher.h"
#include "chaines_ressources.h"
#include "controles_pack.h"
#include "fiche_parametres_internet.h"
#include "forme_arrondie.h"
#include "mise_a_jour_automatique.h"
#include "version.h"

#include <QLabel>

#include <functional>

ORB_CHAINE_RESSOURCE(FicheSkinMAJAuto_RS_Titre, "FicheSkinMAJAuto", "Titre", "Mise à jour automatique");
ORB_CHAINE_RESSOURCE(FicheSkinMAJAuto_RS_Alerte, "FicheSkinMAJAuto", "Alerte",
                     "Me prévenir des mises à jour disponibles lors du lancement du logiciel");
ORB_CHAINE_RESSOURCE(FicheSkinMAJAuto_RS_Telecharger, "FicheSkinMAJAuto", "Telecharger", "Télécharger la mise à jour");
ORB_CHAINE_RESSOURCE(FicheSkinMAJAuto_RS_Installer, "FicheSkinMAJAuto", "Installer", "Installer la mise à jour");
ORB_CHAINE_RESSOURCE(FicheSkinMAJAuto_RS_Fermer, "FicheSkinMAJAuto", "Fermer", "Fermer");
ORB_CHAINE_RESSOURCE(FicheSkinMAJAuto_RS_Lien, "FicheSkinMAJAuto", "Lien",
                     "Voir les améliorations apportées par cette mise à jour");
ORB_CHAINE_RESSOURCE(FicheSkinMAJAuto_RS_IndicationMenu, "FicheSkinMAJAuto", "IndicationMenu",
                     " La mise à jour est toujours possible à partir de la commande \"Assistance > Mettre à jour\".");
ORB_CHAINE_RESSOURCE(FicheSkinMAJAuto_RS_EnCours, "FicheSkinMAJAuto", "EnCours", "Téléchargement de la mise à jour");
ORB_CHAINE_RESSOURCE(FicheSkinMAJAuto_RS_Termine, "FicheSkinMAJAuto", "Termine", "Téléchargement terminé.");
ORB_CHAINE_RESSOURCE(FicheSkinMAJAuto_RS_PaquetDisponible_S, "FicheSkinMAJAuto", "PaquetDisponible",
                     "La mise à jour téléchargée a été vérifiée et enregistrée dans le fichier :\r\n%s\r\n\r\n"
                     "Elle doit être installée par l'administrateur de ce poste.");

class TFicheSkinMAJAuto : public TVmSkinFormArrondie {
 public:
  // Mode 3: no update is available.
  static constexpr int ModeAucuneMiseAJour = 3;

  explicit TFicheSkinMAJAuto(QWidget* AParent = nullptr);
  void Initialiser() override;

  // What the window shows; the "same version" mode when no update is available.
  void Remplir(const TypeFicheMaj& AFiche);
  int Mode() const { return FMode; }
  void SetMode(int AMode);

  // The click on "Télécharger la mise à jour": the download through Telecharger.
  void OnClickLancerTelech();
  // The download's states: started (both buttons disabled), finished, failed (the reason shown,
  // "Fermer" enabled), progress (the gauge in percent, 0 for an unknown total).
  void DebutTelechargement();
  void FinTelechargement();
  void EchecTelechargement(const QString& AMessage);
  void Progression(qint64 AFait, qint64 ATotal);
  bool TelechargementOK() const { return FTelechargementOK; }

  // Downloads and checks the package, answering its path (raises on failure).
  std::function<QString()> Telecharger;
  // The switch's box, written at once when clicked.
  std::function<void(bool AActive)> OnMouseUpAlerteMaj;
  std::function<void(const QString& AUrl)> OnOuvrirLien;

  QLabel* LabelVersionDisponible = nullptr;
  QLabel* LabelDateMaj = nullptr;
  QLabel* LienHypertexte = nullptr;
  QLabel* LabelIndicationMenuAssistance = nullptr;
  QLabel* lbProgression = nullptr;
  TVmbsSkinGauge* VmbsSkinGauge = nullptr;
  TVmSkinCheckBox* CBAlerteMaj = nullptr;
  QWidget* PanelBouton = nullptr;
  TVmbsSkinButton* BtnFermer = nullptr;
  TVmbsSkinButton* btnAnnuler = nullptr;

 protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

 private:
  void Disposer();
  int FMode = 0;
  bool FTelechargementOK = false;
  QString FUrlDetail;
};

// The interlocutor of the update core on these windows: the window for the answer, message boxes,
// and the verified package shown to the administrator.
TypeInterlocuteurMaj InterlocuteurMajFenetres(const TypeMessageFenetreMessagerie& AMessage = &MessageFenetreMessagerie);

// The menu command, by application kind: kinds 0 and 5 (the controller) ask for any higher
// version than 10.0.5.3, kinds 3 and 7 to 127 do nothing, the others ask for the exact version.
bool LancerMiseAJourManuelle(QObject* ASender, const TypeVersion& AVersion, int AGenreApplication = 5,
                             const TypeInterlocuteurMaj& AInterlocuteur = InterlocuteurMajFenetres());
