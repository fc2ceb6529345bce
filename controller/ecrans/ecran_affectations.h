#pragma once
// The assignments screen: on the left the plannings the operator administers, on the right every
// user profile followed by the users assigned to it on the selected planning. A click on a profile
// row opens the pick list of users to assign; a user dragged onto another profile (or onto a user
// of it) moves there; the delete command removes a user's assignment on the planning after a
// confirmation. Every change goes through the user-base treatments, then the screen rebuilds its
// rows. Main thread only.

#include "frame.h"
#include "regles_ecrans.h"
#include "traitements_utilisateurs.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TGraphique;
class TVmSkinListe;
class TVmSkinPanelTitre;

// One row of the right list.
struct TypeLigneEcranAffectations {
  TypeLigneAffectation Genre = TypeLigneAffectation::Aucune;
  uint32_t Numero = 0;  // the profile's or the user's article number
  uint32_t Groupe = 0;  // the profile of the row (its own for a profile row)
  QString Code;         // profile: its name; user: the clear login
  QString Nom;          // user: the display name
};

// Where the screen reads (by default the user base's tables).
struct TSourceAffectations {
  // The plannings the operator administers, in the order of their names (all for the supervisor).
  std::function<std::vector<uint32_t>(uint32_t AOperateur)> PlanningsAdministres;
  std::function<QString(uint32_t APlanning)> NomPlanning;
  // Every user profile by name, each followed by its users on the planning by login (the super
  // user and the guest never appear).
  std::function<std::vector<TypeLigneEcranAffectations>(uint32_t APlanning)> Lignes;
  std::function<bool(uint32_t AGroupe)> GroupeAdmin;
  std::function<bool(uint32_t AUtilisateur)> AdminPotentiel;
  // The assignment of a user on a planning, 0 when none.
  std::function<uint32_t(uint32_t AUtilisateur, uint32_t APlanning)> Affectation;
};

struct TTraitementsAffectations {
  std::function<TypeResultatTraitement(uint32_t AUtilisateur, uint32_t AGroupe, uint32_t APlanning)> Affecter;
  std::function<TypeResultatTraitement(uint32_t AAffectation)> Supprimer;
  // The pick list of users to assign to a profile on a planning (true when validated).
  std::function<bool(QWidget* AListe, uint32_t AGroupe, uint32_t APlanning)> Choisir;
};

class TFicheListesAffectationUtilisateurs : public TVmSkinFrame {
 public:
  explicit TFicheListesAffectationUtilisateurs(QWidget* AParent = nullptr);

  TSourceAffectations Source;
  TTraitementsAffectations Traitements;
  // The connected user's article number, read at each action.
  std::function<uint32_t()> Operateur;
  std::function<void(const QString& AMessage, const QString& ATitre)> Message;
  std::function<bool(const QString& AMessage)> Confirmer;

  void Actualiser();
  void ListeProfilsServeurSurSelection();
  void ListeProfilsUtilEtUtilSurSelection();
  bool ListeProfilsUtilEtUtilSurRequeteSuppression(int ALigne) const;
  void ListeProfilsUtilEtUtilSurSuppression();
  // The press and the release of the mouse on the right list (viewport coordinates).
  void PressionDroite(const QPoint& APosition);
  void RelachementDroite(const QPoint& APosition);

  uint32_t PlanningSelectionne() const { return FPlanningSelectionne; }
  uint32_t ProfilSelectionne() const { return FProfilSelectionne; }
  const std::vector<TypeLigneEcranAffectations>& Lignes() const { return FLignes; }
  // The data row (from 1) under a point of the right list's viewport, 0 when none.
  int LigneSousPointeur(const QPoint& APosition) const;

  TVmSkinPanelTitre* TitreListeProfils = nullptr;
  TVmSkinListe* ListeProfilsServeur = nullptr;
  TVmSkinPanelTitre* PanelTitreUtilisateurs = nullptr;
  TVmSkinListe* ListeProfilsUtilEtUtil = nullptr;
  QWidget* PanelGauche = nullptr;
  QWidget* PanelDroit = nullptr;

 protected:
  bool ChargerRessourceFiche() override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  void ConfigurerListes();
  void Disposer();
  const TypeLigneEcranAffectations* Ligne(int ALigne) const;
  // The refusal a treatment answered, in an information box (nothing for a success or nothing to do).
  void SignalerRefus(const TypeResultatTraitement& AResultat);

  std::vector<uint32_t> FPlannings;
  std::vector<TypeLigneEcranAffectations> FLignes;
  uint32_t FPlanningSelectionne = 0;
  uint32_t FProfilSelectionne = 0;
  int FLignePressee = 0;
  bool FPlanningLigneChoisie = false;
  // The "add" glyph drawn on the profile rows.
  std::shared_ptr<TGraphique> FImageAjout;
};
