#pragma once
// What the two import windows share: the screen they refresh after an import, the wait window of a
// run, the format files' filter, and the texts both windows show. (Session values and window
// placements are the toolkit's registry ones, placement_fenetres.h.)
//
// Main thread only.

#include "chaines_ressources.h"

#include <QString>

#include <functional>

class QDialog;
class QWidget;
class TFichePatience;

// A screen that shows data an import may have changed.
class IActualisable {
 public:
  virtual void Actualiser() = 0;

 protected:
  ~IActualisable() = default;
};

// The name a window's placement is remembered under ("Windows" of the registry): its class name,
// "T" followed by its object name.
QString ClassePlacementImport(const QWidget* AFenetre);

// The wait window of an import run (mode 32: a gauge), shown at once; freed by its holder.
class TAttenteImport {
 public:
  TAttenteImport();
  ~TAttenteImport();
  TAttenteImport(const TAttenteImport&) = delete;
  TAttenteImport& operator=(const TAttenteImport&) = delete;
  TFichePatience* Fiche() const { return FFiche; }

 private:
  TFichePatience* FFiche = nullptr;
};

// Shows an import window modally and answers its result; with an observer set (tests), the window
// is shown, given to the observer, and closed with Cancel when the observer left it open.
int ExecuterFicheImport(QDialog* AFiche);
void DefinirObservateurFichesImport(std::function<void(QDialog*)> AObservateur);

// "Fichiers de format d'import (*.xml)|*.xml".
QString FiltreFormatsImport();
// The file name without folder and extension.
QString NomCourtFormat(const QString& AFichier);

ORB_CHAINE_RESSOURCE(FicheImport_RS_TypeDonnees, "FicheImport", "FicheImport_RS_TypeDonnees", "Type de données à importer :");
ORB_CHAINE_RESSOURCE(FicheImport_RS_FormatImport, "FicheImport", "FicheImport_RS_FormatImport", "Format d'import :");
ORB_CHAINE_RESSOURCE(FicheImport_RS_Ouvrir, "FicheImport", "FicheImport_RS_Ouvrir", "Ouvrir");
ORB_CHAINE_RESSOURCE(FicheImport_RS_Enregistrer, "FicheImport", "FicheImport_RS_Enregistrer", "Enregistrer");
ORB_CHAINE_RESSOURCE(FicheImport_RS_ToutVisualiser, "FicheImport", "FicheImport_RS_ToutVisualiser", "Visualiser toutes les données");
ORB_CHAINE_RESSOURCE(FicheImport_RS_FermerApresImport, "FicheImport", "FicheImport_RS_FermerApresImport",
                     "Fermer automatiquement cette fenêtre une fois l'import terminé");
ORB_CHAINE_RESSOURCE(FicheImport_RS_Fermer, "FicheImport", "FicheImport_RS_Fermer", "Fermer");
ORB_CHAINE_RESSOURCE(FicheImport_RS_Importer, "FicheImport", "FicheImport_RS_Importer", "Importer");
ORB_CHAINE_RESSOURCE(FicheImport_RS_RapportImport, "FicheImport", "FicheImport_RS_RapportImport", "Rapport d'import");
ORB_CHAINE_RESSOURCE(FicheImport_RS_FichiersFormat, "FicheImport", "FicheImport_RS_FichiersFormat", "Fichiers de format d'import");
ORB_CHAINE_RESSOURCE(FicheImport_RS_RemplacerFormat, "FicheImport", "FicheImport_RS_RemplacerFormat",
                     "Voulez-vous vraiment remplacer ce fichier par le nouveau format ?");
ORB_CHAINE_RESSOURCE(FicheImport_RS_EnregistrerAvantDeQuitter, "FicheImport", "FicheImport_RS_EnregistrerAvantDeQuitter",
                     "Avant de quitter, voulez-vous enregistrer ce format d'import ?");
ORB_CHAINE_RESSOURCE(FicheImport_RS_PasDeFichier, "FicheImport", "FicheImport_RS_PasDeFichier",
                     "Aucun fichier à importer n'est ouvert : choisissez d'abord le fichier.");
ORB_CHAINE_RESSOURCE(FicheImport_RS_LignesNonImportees, "FicheImport", "FicheImport_RS_LignesNonImportees",
                     "%d ligne(s) n'ont pas pu être lues ou étaient incomplètes et n'ont pas été importées");
void DeclarerChainesFenetresImport();
