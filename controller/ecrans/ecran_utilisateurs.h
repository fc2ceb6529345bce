#pragma once
// The users screen: every user of the user base but the guest, one row each in the order of their
// logins. The operator creates a user in the creation row (login, name, first name), edits the
// login, name, first name, civility, password, e-mail and telephones in place, switches the
// "may become administrator" flag and the password lock, deletes a user (always confirmed), imports
// users (directory or delimited text) and restores the base from an older version's file. Every
// change goes through the user-base treatments and the rules of regles_ecrans.h; the screen reads
// the tables only to draw and to check its rules. The operator is the window's connected user, read
// again at each action. Main thread only.

#include "fenetres_import_commun.h"
#include "frame.h"
#include "liste_colonnes.h"
#include "liste_geometrie.h"
#include "login_chiffre.h"
#include "progression.h"
#include "regles_ecrans.h"
#include "restauration_utilisateurs.h"
#include "traitements_utilisateurs.h"
#include "version.h"
#include "chaines_ressources.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A compulsory field of the users list validated empty (or with blanks only).
ORB_CHAINE_RESSOURCE(ListeUtilisateurs_RS_LoginVide, "EcrListeUtilisateurs", "ListeUtilisateurs_RS_LoginVide",
                     "L'identifiant de connexion ne peut pas être vide : saisissez-le, ou Echap pour abandonner.");
ORB_CHAINE_RESSOURCE(ListeUtilisateurs_RS_NomVide, "EcrListeUtilisateurs", "ListeUtilisateurs_RS_NomVide",
                     "Le nom ne peut pas être vide : saisissez-le, ou Echap pour abandonner.");

class QLabel;
class TGraphique;
class TVmbsSkinButton;
class TVmbsSkinComboBox;
class TVmCustomSkinPanel;
class TVmSkinListe;
class TVmSkinPanelTitre;
struct TypeUtilisateur;

// One row of the list: the user's Ident and his rank in the login order (from 1).
struct TypeAffUtilisateur {
  uint32_t IdentUtil = 0;
  uint32_t Rang = 0;
};

// The changes the screen asks for (by default the user-base treatments).
struct TTraitementsUtilisateurs {
  // A standard user with an empty civility; his number in ANumero (0 when none was made).
  std::function<TypeResultatTraitement(const QString& ANom, const QString& APrenom, const TypeLoginCrypte& ALogin,
                                       uint32_t& ANumero)>
      Creer;
  std::function<TypeResultatTraitement(uint32_t ANumero, const QString& ALogin)> ModifierLogin;
  std::function<TypeResultatTraitement(uint32_t ANumero, const QString& ATexte)> ModifierNom, ModifierPrenom,
      ModifierCivilite, ModifierEmail, ModifierTelephoneFixe, ModifierTelephonePortable;
  std::function<TypeResultatTraitement(uint32_t ANumero, bool AValeur)> ModifierAdminPotentiel, ModifierMDPModifiable;
  // Forced: also for a user whose password is locked.
  std::function<TypeResultatTraitement(uint32_t ANumero, const QString& AMotDePasse)> ModifierMotDePasse;
  std::function<TypeResultatTraitement(uint32_t ANumero)> Supprimer;
};

// The e-mail as stored: blanks and control characters cut from both ends.
QString EmailNettoyeEcran(const QString& AEmail);

class TFicheListeUtilisateurs : public TVmSkinFrame, public IActualisable {
 public:
  explicit TFicheListeUtilisateurs(QWidget* AParent = nullptr);
  ~TFicheListeUtilisateurs() override;

  // Set before Construire.
  TTraitementsUtilisateurs Traitements;
  // The connected user's clear login, read at each action ("SPR" is the supervisor).
  std::function<QString()> LoginOperateur;
  std::function<void(const QString& AMessage, const QString& ATitre)> Message;
  std::function<bool(const QString& AMessage)> Confirmer;
  // The in-place editor of a cell (a password editor when ADecision.Masque): the entry, or nullopt
  // when abandoned; AToucheFinale is tvRetour for Enter, tvAucune when the editor was left.
  std::function<std::optional<QString>(int ACol, int ARow, const TypeDecisionEcran& ADecision,
                                       TypeToucheDeValidation& AToucheFinale)>
      Editeur;
  // The text of a major version for the restore's years (" 2011" for 9).
  std::function<QString(const TypeVersion& AVersion)> TexteVersion;
  // The import windows, given this screen to refresh.
  std::function<void(IActualisable* AEcran)> ImporterLdap, ImporterAscii;
  // What the restore needs of the main window (server, logout, dialogs).
  TContexteRestauration Restauration;

  void Actualiser() override;
  // Restores the user base from an older file; true when the operator confirmed. The screen may be
  // freed (deleteLater) by the logout that the restore causes.
  bool RecupererProfil(const QString& AFichierSuggere);

  // The handlers, also called by the tests.
  void BtnValiderClick();
  void BtnImporterClick();
  void BtnImportAsciiClick();
  // The edit of a cell (grid coordinates), as the list's column callback does it.
  void EditerCellule(TypeColonneUtilisateurs AColonne, int ACol, int ARow, TypeToucheDeValidation& AToucheFinale,
                     bool& AContinuerEdition);
  void ListeUtilisateursSurContinuerEdition(TListCoord ACellule, TypeToucheDeValidation AToucheFinale,
                                            TListCoord& AOffset);
  void ListeUtilisateursSurSuppression();
  // The deletion of several users, confirmed: the screen's one way to delete many users at once.
  // They go by batches (suppression_utilisateurs.h) under the wait window, which counts them and
  // offers to stop (its button, Escape); between two batches, and only then, the wait window is
  // told and answered, and the peers are served. What was not
  // done is said (stopped, a failure of the base, a refusal), and written to the journal when the
  // deletion stopped before its end.
  void SupprimerPlusieurs(const std::vector<uint32_t>& ANumeros);
  // The wait window of such a deletion (the toolkit's by default, with its interrupt button).
  std::function<TRef<IProgression>(const QString& ATexte)> AttenteSuppression;
  // What runs between two of its batches (by default: the events of the loop, peers and the wait
  // window's button included); false stops the deletion there.
  std::function<bool()> EntreLotsSuppression;
  // The most users of one batch, and the longest it stays open.
  int32_t LotSuppression = 1000;
  std::chrono::milliseconds DureeLotSuppression{200};
  QString ListeUtilisateursSurAccederInfoFantome(int ARow) const;

  // What a cell shows (grid coordinates): its text, whether it is on the light colour, its image
  // ("COCHEVERTE", "VERROUROUGE" or empty).
  QString TexteCellule(TypeColonneUtilisateurs AColonne, int ARow) const;
  bool CelluleClaire(TypeColonneUtilisateurs AColonne, int ARow) const;
  QString ImageCellule(TypeColonneUtilisateurs AColonne, int ARow) const;
  // The grid column of a column, and the grid row of a user (0 when not listed).
  int Colonne(TypeColonneUtilisateurs AColonne) const;
  int LigneUtilisateur(uint32_t ANumero) const;
  const std::vector<TypeAffUtilisateur>& Affichage() const { return FAffichage; }
  QString LoginEnCreation() const { return FLoginEnCreation.GetValeur(); }
  QString NomEnCreation() const { return FNomEnCreation; }
  bool EstSuperviseur() const;

  TVmCustomSkinPanel* PanelPrincipal = nullptr;
  TVmSkinPanelTitre* PanelTitre = nullptr;
  TVmSkinListe* ListeUtilisateurs = nullptr;
  QWidget* PanelRecupererUtilisateurs = nullptr;
  QLabel* LabelRecupererUtilisateurs = nullptr;
  TVmbsSkinComboBox* CBVersions = nullptr;
  TVmbsSkinButton* BtnValider = nullptr;
  TVmbsSkinButton* BtnImporter = nullptr;
  TVmbsSkinButton* BtnImportAscii = nullptr;

 protected:
  bool ChargerRessourceFiche() override;
  void resizeEvent(QResizeEvent* AEvenement) override;

 private:
  void ConfigurerListe();
  void PanelPrincipalPostResize();
  // The user of a grid row (data rows from 2): his number and record; false when none.
  bool LireLigne(int ARow, uint32_t& ANumero, TypeUtilisateur& AUtilisateur) const;
  void DessinerCellule(TypeColonneUtilisateurs AColonne, int ARow, const QRect& ARect, bool ASelection);
  void InformationUtilisateurs(const QString& AMessage, const QString& ATitre = QString());
  // The refusal a treatment answered (nothing for a success or nothing to do).
  void SignalerRefusUtilisateurs(const TypeResultatTraitement& AResultat);
  // Another user than ANumero has that name and first name.
  bool NomPrenomPris(const QString& ANom, const QString& APrenom, uint32_t ANumero) const;

  std::vector<TypeAffUtilisateur> FAffichage;
  TypeLoginCrypte FLoginEnCreation;
  QString FNomEnCreation;
  std::unique_ptr<TGraphique> FImageAdministrateur;
  std::unique_ptr<TGraphique> FImageVerrou;
};
