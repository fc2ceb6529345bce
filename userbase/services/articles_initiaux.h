#pragma once
// The initial articles of a user base, and the instantiator through which the controller builds
// its user base.
//
// A user base always holds a super user ("SPR"), a guest ("INV") and an administration group; a
// new controller base also gets the groups "Modification" and "Consultation". Each time a base has
// been read or created, the container runs the initial-article managers of its tables: they look
// the articles up, create those that are missing (unless asked only to look them up), note their
// numbers in the tables (NumeroSuperUtilisateur, NumeroInvite, NumeroGroupeAdministration) and
// protect them against modification and deletion.
//
// - TGestionnaireUtilisateursInitiaux (users): the super user is the first user of genre
//   GU_SuperUtilisateur, the guest the first of genre GU_Invite. Nobody may authorise the creation
//   of the first super user, so the program creates him itself, through the table, as the user
//   service would; the guest is created through the user service of the base's local proxies,
//   acting as that super user. Both keep an empty password, which the file format requires: the
//   manager of the base warns in the journal at every opening while the super user's password is
//   empty.
// - TGestionnaireGroupesUtilisateursInitiaux (groups): the administration group is the first group
//   of authorisation GA_Admin, else the group named "Administration", else a new GA_Admin group of
//   that name with every right from 1 to 255, made through the group service as the super user.
// - TGestionnaireGroupesUtilisateursInitiauxOb (the controller's groups): when the groups table
//   was empty before, also finds or creates "Modification" (GA_Modif) and "Consultation"
//   (GA_Consult) with their default rights.
//
// A failure of one step is journalled and the next step goes on. An article re-created in a base
// that already held articles of its table (a damaged or edited file) is journalled as a repair.
// VerifierArticlesInitiaux tells whether a base has its super user and its administration group;
// the controller refuses to start on a base that lacks either, with a journal entry.
//
// TInstanciateurBaseUTIServeur gives every base it builds the local proxies of the user-base
// services (TProxiesServicesLocauxUTI) and publishes them on the interlocutor numbered 8, the one
// through which the base's changes are broadcast (nil while none is registered).
// TInstanciateurBaseUTIObControleur builds the controller's base: the container in mode 1, the
// network base with the product "ORBALIS", the controller's interventions and the managers above.
//
// Main thread only.

#include "base_xi.h"
#include "chaines_ressources.h"
#include "droits_utilisateurs.h"
#include "enregistrements_utilisateurs.h"
#include "evenements_multicast.h"
#include "fichier_utilisateurs.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class TBaseXiUtilisateurs;
class TNetBaseUtilisateurs;
class TListeProxiesServicesInvocables;

ORB_CHAINE_RESSOURCE(Const_BaseUtilisateurs_RS_UtilisateurSuperviseur, "Const_BaseUtilisateurs",
                     "Const_BaseUtilisateurs_RS_UtilisateurSuperviseur", "Superviseur");
ORB_CHAINE_RESSOURCE(Const_BaseUtilisateurs_RS_UtilisateurInvite, "Const_BaseUtilisateurs",
                     "Const_BaseUtilisateurs_RS_UtilisateurInvite", "Invité");
ORB_CHAINE_RESSOURCE(Const_BaseUtilisateurs_RS_NomGroupeAdministration, "Const_BaseUtilisateurs",
                     "Const_BaseUtilisateurs_RS_NomGroupeAdministration", "Administration");
ORB_CHAINE_RESSOURCE(Const_BaseUtilisateurs_RS_NomGroupeModification, "Const_BaseUtilisateurs",
                     "Const_BaseUtilisateurs_RS_NomGroupeModification", "Modification");
ORB_CHAINE_RESSOURCE(Const_BaseUtilisateurs_RS_NomGroupeConsultation, "Const_BaseUtilisateurs",
                     "Const_BaseUtilisateurs_RS_NomGroupeConsultation", "Consultation");
// Journal texts (category "Base").
ORB_CHAINE_RESSOURCE(ArticlesInitiaux_RS_EchecCreation_S, "ArticlesInitiaux", "ArticlesInitiaux_RS_EchecCreation_S",
                     "Création de l'article initial %s de la base utilisateurs impossible");
ORB_CHAINE_RESSOURCE(ArticlesInitiaux_RS_ArticleRecree_S, "ArticlesInitiaux", "ArticlesInitiaux_RS_ArticleRecree_S",
                     "Article initial %s absent de la base utilisateurs : il a été recréé");
ORB_CHAINE_RESSOURCE(ArticlesInitiaux_RS_SansSuperUtilisateur, "ArticlesInitiaux",
                     "ArticlesInitiaux_RS_SansSuperUtilisateur", "La base utilisateurs n'a pas de super utilisateur");
ORB_CHAINE_RESSOURCE(ArticlesInitiaux_RS_SansGroupeAdministration, "ArticlesInitiaux",
                     "ArticlesInitiaux_RS_SansGroupeAdministration",
                     "La base utilisateurs n'a pas de groupe d'administration");

// The logins of the super user and of the guest.
inline constexpr char LoginSuperUtilisateur[] = "SPR";
inline constexpr char LoginInvite[] = "INV";
// The interlocutor through which the user base's changes are broadcast.
inline constexpr int32_t NumeroInterlocuteurDiffusionUtilisateurs = 8;

// The rights of a new initial group: every right from 1 to 255 for GA_Admin, the default rights of
// the authorisation otherwise; and its DroitsKRV (empty).
TypeEnsembleDroits DroitsInitiaux(TypeGenreAutorisation AAutorisation);
QByteArray DroitsKRVInitiaux();

// ---- the managers

class TGestionnaireUtilisateursInitiaux : public TGestionnaireArticlesInitiaux {
 public:
  // ANetBase: the base whose users these are (not owned; the base owns the manager).
  explicit TGestionnaireUtilisateursInitiaux(TNetBaseUtilisateurs* ANetBase);

  // The super user, then the guest: looked up, created unless ARechercheSeule, noted, protected.
  void AssurerArticlesInitiaux(bool ARechercheSeule) override;

 protected:
  ~TGestionnaireUtilisateursInitiaux() override = default;

 private:
  TNetBaseUtilisateurs* FNetBase;
};

class TGestionnaireGroupesUtilisateursInitiaux : public TGestionnaireArticlesInitiaux {
 public:
  explicit TGestionnaireGroupesUtilisateursInitiaux(TNetBaseUtilisateurs* ANetBase);

  // The administration group: looked up, created unless ARechercheSeule, noted, protected.
  void AssurerArticlesInitiaux(bool ARechercheSeule) override;

 protected:
  ~TGestionnaireGroupesUtilisateursInitiaux() override = default;
  // The group of that name, created through the group service with its initial rights when
  // missing (ATableVide: the table had no article before, so no repair is journalled); 0 when it
  // could not be made (journalled).
  uint32_t TrouverOuCreerGroupe(const QString& ANom, TypeGenreAutorisation AAutorisation, bool ATableVide);
  TNetBaseUtilisateurs* NetBase() const { return FNetBase; }

 private:
  TNetBaseUtilisateurs* FNetBase;
};

class TGestionnaireGroupesUtilisateursInitiauxOb : public TGestionnaireGroupesUtilisateursInitiaux {
 public:
  using TGestionnaireGroupesUtilisateursInitiaux::TGestionnaireGroupesUtilisateursInitiaux;

  // Only when the table had no article before: "Modification" and "Consultation".
  void CreerArticlesParDefaut(int32_t ANombreArticlesAvant) override;

 protected:
  ~TGestionnaireGroupesUtilisateursInitiauxOb() override = default;
};

// True when the base has its super user (a user of genre GU_SuperUtilisateur) and its
// administration group; otherwise false, the reason in AErreur and in the journal.
bool VerifierArticlesInitiaux(TBaseXiUtilisateurs* ABaseXi, QString& AErreur);

// ---- the instantiators

// The server side: every base gets the local proxies of the user-base services; the publication
// target is the interlocutor numbered 8.
class TInstanciateurBaseUTIServeur : public TInstanciateurBaseUTI {
 public:
  // AGestionnaireEvenements: given to the network bases (may be nil).
  TInstanciateurBaseUTIServeur(bool APublierServices, bool AOptionSousClasse,
                               TMulticastEventsManager* AGestionnaireEvenements = nullptr);

  // CreerBaseUtilisateurs, then the local proxies over the container.
  TypeCoupleBaseXiNetBase CreerBase(int32_t ANumero) final;
  TRef<IInterlocuteur> GetCiblePublication(INetBaseFichier* ANetBase) override;

 protected:
  ~TInstanciateurBaseUTIServeur() override = default;
  // The container and the network base (both new, handed over to the caller).
  virtual TypeCoupleBaseXiNetBase CreerBaseUtilisateurs(int32_t ANumero) = 0;
  TMulticastEventsManager* GestionnaireEvenements() const { return FGestionnaireEvenements; }

 private:
  TMulticastEventsManager* FGestionnaireEvenements;
};

class TInstanciateurBaseUTIObControleur : public TInstanciateurBaseUTIServeur {
 public:
  // The controller publishes its services.
  explicit TInstanciateurBaseUTIObControleur(TMulticastEventsManager* AGestionnaireEvenements = nullptr)
      : TInstanciateurBaseUTIServeur(true, false, AGestionnaireEvenements) {}

 protected:
  ~TInstanciateurBaseUTIObControleur() override = default;
  // TBaseXiUtilisateurs (mode 1), TNetBaseUtilisateurs with "ORBALIS", the interventions
  // TInterventionsBaseUtilisateursOb, the managers of the users and of the groups.
  TypeCoupleBaseXiNetBase CreerBaseUtilisateurs(int32_t ANumero) override;
};

void EnregistrerArticlesInitiaux();
