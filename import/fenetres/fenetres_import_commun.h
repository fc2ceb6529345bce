#pragma once
// What the two import windows share: the screen they refresh after an import, the wait window of a
// run, the format files' filter and their open/save dialogs, the controls both build alike, the
// creation of their windows, and the texts both windows show. (Session values and window
// placements are the toolkit's registry ones, placement_fenetres.h.)
//
// Main thread only.

#include "case_a_cocher.h"
#include "chaines_ressources.h"
#include "gestion_skin.h"
#include "progression.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class QDialog;
class QLabel;
class TVmbsSkinButton;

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

// The wait window of an import run, shown at once, hidden and freed by its holder: a gauge that a
// source fills as it goes (its maximum the lines or entries to read), with the count of those read,
// refreshed at most twice a second; the text says what is being done.
//
// The progression it gives the source (Progression) also serves the peers while the run goes on,
// between two batches of records, as the deletion of many users does: at a call of the source made
// while no transaction of the user base is open (the run's batch has just been committed, at most
// every 200 ms), once IntervalleServicePairsImport ms have passed since the last time, the wait
// window is told where the run is and the event loop runs what is waiting, the connections' orders
// and the timers included; input still waits (the wait window is modal). While a batch is open the
// event loop does not turn (the wait window is told nothing), so that a peer's change never makes
// the run commit a batch early, which would cost the run and the peer a sync of the disk each; it
// is answered after the batch, within its 200 ms, its own change on the disk when it is told.
inline constexpr int IntervalleServicePairsImport = 40;
class TAttenteImport {
 public:
  explicit TAttenteImport(const QString& ATexte = QString());
  ~TAttenteImport();
  TAttenteImport(const TAttenteImport&) = delete;
  TAttenteImport& operator=(const TAttenteImport&) = delete;
  IProgression* Progression() const { return FServie.get(); }

 private:
  TRef<IProgression> FProgression;
  TRef<IProgression> FServie;
  std::function<void()> FActualiser;
};
// Tests look at each import's wait window just before it goes (the count it reached).
void DefinirObservateurAttenteImport(std::function<void(IProgression*)> AObservateur);

class TImport;
class TSourceImport;
// A run that the program's stop ended before the end of its source: the import journal says how
// many lines were imported, how many were read and after which the run stopped (ASource's name of
// the record read last), with the source's name. Nothing for a run that went to its end.
void JournaliserImportInterrompu(const TImport& AImport, TSourceImport& ASource, const QString& ANomSource);
// A run that a failure ended (AErreur, the run's exception) at the record AArret (its source's name
// for it, empty before any): the import journal says where it stopped, how many lines were imported
// (their changes kept), how many were read, and that nothing was kept after the last line imported,
// with the source's name and the failure. Answers that sentence, for the box that shows the failure.
QString JournaliserImportEnEchec(const TImport& AImport, const QString& ANomSource, const QString& AArret,
                                 const std::exception_ptr& AErreur);
// The reports of the imports the window's lock stopped, kept (oldest first) for whoever unlocks
// it next; taking them empties the list.
QStringList PrendreRapportsImportsVerrouilles();

// Shows the report of an import in an information box titled ATitre; a report longer than a few
// lines (lines named one by one) is shown in a box with a text that scrolls.
void AfficherRapportImport(const QString& ARapport, const QString& ATitre);

// Shows an import window modally and answers its result; with an observer set (tests), the window
// is shown, given to the observer, and closed with Cancel when the observer left it open.
int ExecuterFicheImport(QDialog* AFiche);
void DefinirObservateurFichesImport(std::function<void(QDialog*)> AObservateur);

// Creates a window of class F through the skin manager (directly without one); the caller owns it
// (it is not freed when closed). Null when the skin manager made something else.
template <class F>
std::unique_ptr<F> CreerFicheImport() {
  QWidget* cree = nullptr;
  if (const TRef<IGestionSkin> gestion = GetGestionSkin())
    cree = gestion->CreerFiche(ClasseFiche<F>(), nullptr, 1);
  else
    cree = ClasseFiche<F>()(nullptr);
  std::unique_ptr<QWidget> possede(cree);
  auto* fiche = dynamic_cast<F*>(cree);
  if (fiche == nullptr) return nullptr;
  possede.release();
  fiche->setAttribute(Qt::WA_DeleteOnClose, false);
  return std::unique_ptr<F>(fiche);
}

// The controls of the import windows: an Arial 8 label sized to its text (bold, and blue with
// ABleu), a button 22 pixels high, a check box or radio button sized to its caption on its
// parent's colour.
QLabel* CreerLabelImport(QWidget* AParent, const char* ANom, const QString& ATexte, bool AGras = false, bool ABleu = false);
// The resize grip of the window's bottom right corner ("RetaillageFenetre", magenta transparent).
QLabel* CreerPoigneeRetaillage(QWidget* AParent);
TVmbsSkinButton* CreerBoutonImport(QWidget* AParent, const char* ANom, const QString& ATexte, int ALargeur = 80);
template <class C>
C* CreerCaseImport(QWidget* AParent, const char* ANom, const QString& ATexte) {
  auto* c = new C(AParent);
  c->setObjectName(QString::fromLatin1(ANom));
  c->SetCaption(ATexte);
  c->SetAutoSize(true);
  c->SetParentColor(true);
  return c;
}

// The message of an exception that escaped an import step (empty for an unknown one), and the
// information box that shows it.
QString MessageErreurImport(const std::exception_ptr& AErreur);
// AComplement, when given, follows the message after an empty line (what the run kept).
void AfficherErreurImport(const std::exception_ptr& AErreur, const QString& ATitre = QString(),
                          const QString& AComplement = QString());

// The format file dialogs, opened in the folder of ANom and answering the chosen file in ANom;
// false when cancelled. Saving over an existing file other than the current format's own file
// (AFichierCourant) asks first, and a refusal counts as cancelled.
bool ChoisirFormatAOuvrir(QWidget* AParent, QString& ANom);
bool ChoisirFormatAEnregistrer(QWidget* AParent, QString& ANom, const QString& AFichierCourant);

// "Fichiers de format d'import (*.xml)|*.xml".
QString FiltreFormatsImport();
// The file name without folder and extension.
QString NomCourtFormat(const QString& AFichier);

// The counts of an interrupted import, each in the form its number asks ("1 ligne importée sur 1 lue").
ORB_CHAINE_NOMBRE(FicheImport_RS_LignesImportees_D, "FicheImport", "FicheImport_RS_LignesImportees_D",
                  "%d ligne importée", "%d lignes importées");
ORB_CHAINE_NOMBRE(FicheImport_RS_LignesLues_D, "FicheImport", "FicheImport_RS_LignesLues_D", "%d lue", "%d lues");
ORB_CHAINE_RESSOURCE(FicheImport_RS_ImportInterrompu, "FicheImport", "FicheImport_RS_ImportInterrompu",
                     "Import interrompu par l'arrêt de l'application : %s sur %s, arrêt après « %s » de %s");
ORB_CHAINE_RESSOURCE(FicheImport_RS_ImportInterrompuVerrouillage, "FicheImport", "FicheImport_RS_ImportInterrompuVerrouillage",
                     "Import interrompu par le verrouillage de la fenêtre : %s sur %s, arrêt après « %s » de %s");
ORB_CHAINE_RESSOURCE(FicheImport_RS_ImportInterrompuErreur, "FicheImport", "FicheImport_RS_ImportInterrompuErreur",
                     "Import interrompu par une erreur à « %s » de %s : %s sur %s ; rien n'a été gardé après « %s »");
ORB_CHAINE_RESSOURCE(FicheImport_RS_ImportInterrompuErreurSansLigne, "FicheImport",
                     "FicheImport_RS_ImportInterrompuErreurSansLigne",
                     "Import interrompu par une erreur à « %s » de %s : aucune ligne importée sur %s");
ORB_CHAINE_RESSOURCE(FicheImport_RS_ImportInterrompuErreurAvantLignes, "FicheImport",
                     "FicheImport_RS_ImportInterrompuErreurAvantLignes",
                     "Import interrompu par une erreur avant la première ligne de %s : aucune ligne importée");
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
ORB_CHAINE_NOMBRE(FicheImport_RS_LignesNonImportees, "FicheImport", "FicheImport_RS_LignesNonImportees",
                  "%d ligne n'a pas pu être lue ou était incomplète et n'a pas été importée",
                  "%d lignes n'ont pas pu être lues ou étaient incomplètes et n'ont pas été importées");
ORB_CHAINE_RESSOURCE(FicheImport_RS_ImportEnCours, "FicheImport", "FicheImport_RS_ImportEnCours", "Import en cours...");
void DeclarerChainesFenetresImport();
