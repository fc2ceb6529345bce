#pragma once
// The two pick lists of the administration screens, which change the assignments of the live user
// base at once through the screens' treatments: the administrators of a planning, chosen by
// checking users, and several users assigned at once to a planning with a given group.
//
// The rows (TXiSelec), their filling and the validations are apart from the window (TEcranSelec):
// the window shows the rows in a list and waits, in a local event loop that also ends when the
// application quits. A validation goes over every row even when some fail; the failures are shown
// in one message, written to the journal, and the validation answers false (the window stays).
// Main thread only.

#include "chaines_ressources.h"
#include "couleurs.h"
#include "forme_arrondie.h"
#include "images.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TBoucleLocale;
class TBaseXiUtilisateurs;
class TKrVStringList;
class TVmSkinListe;
class TVmbsSkinButton;
class TVmInfoColonneClientGraphique;

// One row: the user's ident, his rank in the users' sorted order, whether he is checked.
struct TypeSelec {
  uint32_t NoElement = 0;
  uint32_t NoTri = 0;
  bool EstCoche = false;
};

// The rows of a pick list, reached by rank in NoTri order (from 1) or by NoElement (unique).
class TXiSelec {
 public:
  // False (nothing added) when the element is already there.
  bool Ajouter(const TypeSelec& ASelec);
  int Nombre() const { return int(FLignes.size()); }
  // The row at rank ARang of the NoTri order, nil outside.
  TypeSelec* ParRang(int ARang);
  const TypeSelec* ParRang(int ARang) const;
  TypeSelec* ParElement(uint32_t ANoElement);
  // The rows in NoElement order.
  std::vector<TypeSelec> EnOrdreElement() const;

 private:
  void Trier() const;
  mutable std::vector<TypeSelec> FLignes;
  mutable bool FTrie = true;
};

// Texts.
ORB_CHAINE_RESSOURCE(EcranSelection_RS_Utilisateurs, "EcranSelection", "EcranSelection_RS_Utilisateurs", "Utilisateurs");
ORB_CHAINE_RESSOURCE(EcranSelection_RS_Valider, "EcranSelection", "EcranSelection_RS_Valider", "Valider");
ORB_CHAINE_RESSOURCE(EcranSelection_RS_Fermer, "EcranSelection", "EcranSelection_RS_Fermer", "Fermer");
ORB_CHAINE_RESSOURCE(EcranSelection_RS_Code, "EcranSelection", "EcranSelection_RS_Code", "Code");
ORB_CHAINE_RESSOURCE(EcranSelection_RS_Nom, "EcranSelection", "EcranSelection_RS_Nom", "Nom");
ORB_CHAINE_RESSOURCE(EcranSelection_RS_AucunAdministrateurDisponible, "EcranSelection",
                     "EcranSelection_RS_AucunAdministrateurDisponible", "Pas d'administrateur disponible.");
ORB_CHAINE_RESSOURCE(EcranSelection_RS_AucunUtilisateurDisponible, "EcranSelection",
                     "EcranSelection_RS_AucunUtilisateurDisponible", "Pas d'utilisateur disponible.");
ORB_CHAINE_RESSOURCE(EcranSelection_RS_AffectationImpossible, "EcranSelection", "EcranSelection_RS_AffectationImpossible",
                     "Affectation impossible !");
ORB_CHAINE_RESSOURCE(EcranSelection_RS_EchecsAffectation, "EcranSelection", "EcranSelection_RS_EchecsAffectation",
                     "Certaines affectations n'ont pas pu être enregistrées :");
// Declares the texts above to the translation catalogue.
void DeclarerChainesChoixUtilisateurs();

// ---- the rows and the validations, without a window

// The candidates to administer the planning; false without the administration group (then the
// rows stay empty).
bool RemplirAdministrateurs(TBaseXiUtilisateurs* ABase, uint32_t APlanning, TXiSelec& ASelec);
// The users that can be assigned to the planning with the group.
void RemplirUtilisateursAAffecter(TBaseXiUtilisateurs* ABase, uint32_t AGroupe, uint32_t APlanning, TXiSelec& ASelec);
// Checked rows become administrators of the planning, unchecked ones stop being; false when the
// administration group has gone or a change failed (each failure in AEchecs).
bool AppliquerAdministrateurs(TBaseXiUtilisateurs* ABase, uint32_t APlanning, const TXiSelec& ASelec,
                              QStringList& AEchecs);
// The rows at the ranks (from 1) are assigned to the planning with the group; false when one
// failed (each failure in AEchecs).
bool AffecterSelection(TBaseXiUtilisateurs* ABase, uint32_t AGroupe, uint32_t APlanning, const TXiSelec& ASelec,
                       const std::vector<int>& ARangs, QStringList& AEchecs);
// Shows the failures in one message and writes them to the journal.
void SignalerEchecsAffectation(const QStringList& AEchecs);

// Where the window goes beside its anchor (screen coordinates), from where it stands.
QPoint PlacerEcranSelection(const QSize& AFenetre, const QPoint& AActuelle, const QRect& AAncre, const QSize& AEcran);

// ---- the window

class TEcranSelec : public TVmSkinFormArrondie {
 public:
  explicit TEcranSelec(QWidget* AParent = nullptr);
  ~TEcranSelec() override;
  void Initialiser() override;

  // The skinned list of the window, and the list inside it.
  TVmSkinListe* ListeSelection() const { return FListeSkin; }
  TKrVStringList* ListeInterne() const { return FListe; }
  QWidget* PanelBoutons() const { return FPanelBoutons; }
  TVmbsSkinButton* BoutonAnnuler() const { return FAnnuler; }
  TVmbsSkinButton* BoutonValider() const { return FValider; }
  TXiSelec& ListeSelecCourante() { return FSelec; }
  const TGraphique* Coche() const { return FCoche.get(); }

  // The administrators' columns (check, login, name) or the users' (login, name); the client width
  // follows the columns.
  void PreparerAdministrateurs(TBaseXiUtilisateurs* ABase, uint32_t APlanning);
  void PreparerUtilisateurs(TBaseXiUtilisateurs* ABase, uint32_t AGroupe, uint32_t APlanning);

  // The validation: true lets the window hide.
  std::function<bool()> Validation;
  void BoutonValiderClick();
  // The cell edit request on a row (grid column and row).
  void DemanderEdition(int ACol, int ARow);
  // The data row current for the drawing (rank from 1), nil outside the rows.
  const TypeSelec* LigneCourante() const;
  // The ranks of the selected rows.
  std::vector<int> RangsSelectionnes() const;

  // Shows the window beside the anchor and waits for its answer (1 validated, 2 otherwise).
  int AfficherEtAttendre(const QRect& AAncre);
  void done(int AResultat) override;

 protected:
  void resizeEvent(QResizeEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  void Disposer();
  void AjusterLargeurAuxColonnes();
  TVmSkinListe* FListeSkin = nullptr;
  TKrVStringList* FListe = nullptr;  // the skinned list's inner list
  QWidget* FPanelBoutons = nullptr;
  TVmbsSkinButton* FAnnuler = nullptr;
  TVmbsSkinButton* FValider = nullptr;
  std::unique_ptr<TGraphique> FCoche;
  TXiSelec FSelec;
  int FLigneCourante = 0;
  // Where a Shift-click's run starts: the row of the last click without Shift (0: none).
  unsigned FAncre = 0;
  std::function<void(int ARang)> FEdition;
  TBoucleLocale* FBoucle = nullptr;
  int FResultat = 0;
};

// The administrators of the planning, the window beside the control (at its left unless ADroite);
// true when the user validated.
bool ChoisirAdministrateurPlanning(QWidget* AControle, uint32_t APlanning, bool ADroite);
// Users assigned to the planning with the group, the window over the list control; true when the
// user validated.
bool ChoisirUtilisateursAAffecter(QWidget* AListe, uint32_t AGroupe, uint32_t APlanning);

// Called with the window made by the two operations above, before it waits (tests answer it).
void DefinirObservateurEcranSelec(std::function<void(TEcranSelec*)> AObservateur);
