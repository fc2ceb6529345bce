#pragma once
// The user-profiles screen: the profiles with their kind on the left (creation, renaming, kind
// switch and deletion in the list), and on the right, for the selected profile, its categories of
// rights, the check boxes of the chosen category and its automatic disconnection. Every change goes
// through the user-base treatments, then the screen rebuilds itself from the tables. Main thread
// only.

#include "droits_profils.h"
#include "frame.h"
#include "traitements_utilisateurs.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class TVmSkinListe;
class TPanneauDroitsProfils;
class TVmbsSkinEdit;
class TVmCustomCheckBox;
class TVmSkinGroupBox;
class TVmSkinPanelTitre;

// Where the screen reads the profiles (by default the user base's tables).
struct TSourceProfilsUtilisateurs {
  // The profiles' article numbers in the order of their names.
  std::function<std::vector<uint32_t>()> ProfilsParNom;
  std::function<bool(uint32_t ANumero, TypeGroupeUtilisateurs& AGroupe)> Lire;
  std::function<bool(uint32_t ANumero)> SansAffectation;
  // The profile with that name, 0 when none.
  std::function<uint32_t(const QString& ANom)> RechercherParNom;
};

// The changes the screen asks for (by default the user-base treatments).
struct TTraitementsProfilsUtilisateurs {
  std::function<TypeResultatTraitement(const QString& ANom)> Creer;
  std::function<TypeResultatTraitement(uint32_t ANumero, const QString& ANom)> Renommer;
  std::function<TypeResultatTraitement(uint32_t ANumero, TypeGenreAutorisation AGenre)> ModifierAutorisations;
  std::function<TypeResultatTraitement(uint32_t ANumero, const QByteArray& ADroits)> ModifierDroits;
  std::function<TypeResultatTraitement(uint32_t ANumero, bool AActive, int32_t ADelai)> ModifierDeconnexion;
  std::function<TypeResultatTraitement(uint32_t ANumero)> Supprimer;
};

class TFicheProfilsUtilisateurs : public TVmSkinFrame {
 public:
  explicit TFicheProfilsUtilisateurs(QWidget* AParent = nullptr);

  // Set before Construire (the defaults read and change the user base).
  TSourceProfilsUtilisateurs Source;
  TTraitementsProfilsUtilisateurs Traitements;
  // The connected user's clear login, read at each action ("SPR" is the supervisor).
  std::function<QString()> LoginOperateur;
  // Information boxes and Yes/No questions (by default the message service).
  std::function<void(const QString& AMessage, const QString& ATitre)> Message;
  std::function<bool(const QString& AMessage)> Confirmer;
  // The in-place editors: the name (nullopt when abandoned) and the delay in minutes.
  std::function<std::optional<QString>(int ARow, const QString& AInitial)> EditeurNom;
  std::function<std::optional<int32_t>(int32_t AMinutes)> EditeurDelai;

  void Actualiser();

  // The handlers of the lists and controls, also called by the tests.
  void ListeProfilsUtilisateursSurSelection();
  void ListeCategorieSurSelection();
  // The answer the list needs before a row is edited or deleted.
  bool ListeProfilsUtilisateursSurRequeteModification(int ARow);
  void ListeProfilsUtilisateursSurSuppression();
  // The name cell (creation row: ARow == 1) and the kind cell of a row.
  void EditerNom(int ARow, bool ACreation);
  void EditerType(int ARow);
  void CBDeconnexionAutomatiqueClick();
  void EditDelaiDeconnexionEdit();

  uint32_t NumeroProfilCourant() const { return FNumeroProfilCourant; }
  uint8_t CategorieCourante() const { return FCategorieCourante; }
  // The profile of a data row (from 1), 0 when none.
  uint32_t ProfilDeLigne(int ALigne) const;
  // The lists' selections as data rows (from 1), and the selection of one row.

  TVmSkinPanelTitre* TitreListeProfils = nullptr;
  TVmSkinListe* ListeProfilsUtilisateurs = nullptr;
  TVmSkinPanelTitre* PanelTitreAutorisations = nullptr;
  QWidget* PanelGauche = nullptr;
  QWidget* PanelDroit = nullptr;
  QWidget* PanelDetailsAutorisations = nullptr;
  TVmSkinListe* ListeCategorie = nullptr;
  TPanneauDroitsProfils* Droits = nullptr;
  TVmSkinGroupBox* GBDeconnexionAutomatique = nullptr;
  TVmCustomCheckBox* CBDeconnexionAutomatique = nullptr;
  TVmbsSkinEdit* EditDelaiDeconnexion = nullptr;
  QLabel* LabelFinDeconnexionAutomatique = nullptr;

 protected:
  bool ChargerRessourceFiche() override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  bool EstSuperviseur() const;
  bool LireCourant(TypeGroupeUtilisateurs& AGroupe) const;
  void ConfigurerListes();
  void SetNombreLignes(TVmSkinListe* AListe, int ANombre);
  void Disposer();
  void DessinerProfil(int ACol, int ARow, const QRect& ARect, bool ASelection);
  void DessinerCategorie(int ARow, const QRect& ARect, bool ASelection);
  void InformationProfils(const QString& AMessage, const QString& ATitre = QString());
  // The refusal a treatment answered (nothing for a success or nothing to do).
  void SignalerRefusProfils(const TypeResultatTraitement& AResultat);

  uint32_t FNumeroProfilCourant = 0;
  uint8_t FCategorieCourante = 0;
  std::vector<uint32_t> FProfils;
};
