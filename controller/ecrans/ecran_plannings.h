#pragma once
// The plannings screen: the list of the user base's plannings (server profiles) with their state,
// base, workstation, administrators and TCP port, and below it the panel of the data server that
// serves the selected planning. An administrator of a planning renames it, drops its workstation,
// chooses its administrators and changes its port; every change goes through the user-base
// treatments, then the screen refreshes. The operator is the window's connected user, read again
// at each action. Main thread only.

#include "frame.h"
#include "regles_ecrans.h"
#include "traitements_utilisateurs.h"
#include "version.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class TGraphique;
class TVmSkinListe;
class TVmCustomSkinPanel;
class TVmSkinPanelTitre;

// One planning as the screen shows it.
struct TypePlanningEcran {
  uint32_t Numero = 0;
  QString Nom;
  QString BaseAssociee;  // full path
  QString PosteHote;
  uint32_t AdresseHote = 0;  // IPv4, network order
  bool Charge = false;
  bool EnService = false;
  QString PortTcp;
  QString Administrateurs;  // clear logins, ", "
};

// The data server serving a planning, for the panel below the list.
struct TypeServeurPlanning {
  QString HeureConnexion;  // formatted; empty when the planning is not in service
  QString Adresse;         // "a.b.c.d:port"
  QString Version;         // four numbers
};

struct TSourcePlannings {
  // The plannings in the order of their names.
  std::function<std::vector<uint32_t>()> Plannings;
  std::function<bool(uint32_t APlanning, TypePlanningEcran& APlanningLu)> Lire;
  // The operator's kind for a planning (supervisor, administrator of it, other) and clear login.
  std::function<TypeOperateurEcran(uint32_t AOperateur, uint32_t APlanning)> GenreOperateur;
  std::function<QString(uint32_t AOperateur)> Login;
  // Another planning than APlanning has this name (this port text).
  std::function<bool(const QString& ANom, uint32_t APlanning)> NomUtilise;
  std::function<bool(const QString& APort, uint32_t APlanning)> PortUtilise;
  // The connected data server of the planning; false when none.
  std::function<bool(uint32_t APlanning, TypeServeurPlanning& AServeur)> Serveur;
};

struct TTraitementsPlannings {
  std::function<TypeResultatTraitement(uint32_t APlanning, const QString& ANom)> Renommer;
  std::function<TypeResultatTraitement(uint32_t APlanning, const QString& APort)> ModifierPort;
  std::function<TypeResultatTraitement(uint32_t APlanning)> SupprimerPoste;
  // The pick list of the planning's administrators (true when validated).
  std::function<bool(QWidget* AListe, uint32_t APlanning)> ChoisirAdministrateurs;
};

class TFrameListeProfilsServeur : public TVmSkinFrame {
 public:
  explicit TFrameListeProfilsServeur(QWidget* AParent = nullptr);

  TSourcePlannings Source;
  TTraitementsPlannings Traitements;
  std::function<uint32_t()> Operateur;
  std::function<void(const QString& AMessage, const QString& ATitre)> Message;
  std::function<bool(const QString& AMessage, const QString& ATitre)> Confirmer;
  // The in-place editors of a cell (name, port): the entry, or nothing when abandoned.
  std::function<std::optional<QString>(int ACol, int ARow, const QString& AInitial)> EditeurNom;
  std::function<std::optional<QString>(int ACol, int ARow, const QString& AInitial)> EditeurPort;
  // The text of a data server's version in the selected planning's panel: four numbers and no
  // product name, as the application information writes a version (the window gives the product's
  // own form); by default the four numbers joined by ".".
  std::function<QString(const TypeVersion& AVersion)> TexteVersion;

  void Actualiser();
  // The list's request before an edit of a cell (grid coordinates), then the edit itself.
  bool ListeProfilsSurRequeteModification(int ACol, int ARow);
  void Editer(int ACol, int ARow);
  void ListeProfilsSurSelection();
  // The text of a cell (grid coordinates).
  QString TexteCellule(int ACol, int ARow) const;
  // The hint of a cell: its text, the base's full path for "Base de données".
  QString TexteBulle(int ACol, int ARow) const;
  // Whether a cell is drawn on the light colour, and in italics.
  bool CelluleClaire(int ACol, int ARow) const;
  bool LigneItalique(int ARow) const;

  TVmCustomSkinPanel* PanelPrincipal = nullptr;
  TVmSkinPanelTitre* PanelTitreListe = nullptr;
  QLabel* Label1 = nullptr;
  TVmSkinListe* ListeProfils = nullptr;
  TVmCustomSkinPanel* KrVPanelInfos = nullptr;
  TVmSkinPanelTitre* LabelServeurSelectionne = nullptr;
  QLabel* LabelTitreConnexion = nullptr;
  QLabel* LabelHeureConnexion = nullptr;
  QLabel* LabelTitreOridinateurHote = nullptr;
  QLabel* LabelAdresseHote = nullptr;
  QLabel* LabelTitreApplication = nullptr;
  QLabel* LabelVersionApplication = nullptr;

 protected:
  bool ChargerRessourceFiche() override;
  void resizeEvent(QResizeEvent* AEvenement) override;

 private:
  void ConfigurerListe();
  void ActualiserPanneau();
  void Disposer();
  std::optional<TypePlanningEcran> Planning(int ARow) const;
  TypeColonnePlannings ColonneDe(int ACol) const;
  // The refusal a treatment answered, in an information box (nothing for a success or nothing to do).
  void SignalerRefus(const TypeResultatTraitement& AResultat);

  // The picture of a planning's state, "PlanningPublie" or "PlanningCharge", from the image cache
  // (the screen's own copy without one).
  const TGraphique* ImageEtat(bool AEnService);

  std::vector<uint32_t> FPlannings;
  TypeCelluleBulle FBulle;
  std::shared_ptr<TGraphique> FImagesEtat[2];
};
