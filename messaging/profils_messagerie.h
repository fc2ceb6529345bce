#pragma once
// Mail profiles: named SMTP server settings that the site's administrator defines once on the
// controller, for the other programs and the settings window to take the server part of their
// mail settings from.
//
// TGestionProfilsMessagerie keeps them in the controller's XML settings file, section
// "PROFILSMESSAGERIE" (version 1), one "PROFIL" per profile; the password is stored only
// scrambled, as hexadecimal text. Each change rewrites the section and saves the file (atomically,
// through the settings-file service); a change whose save fails is undone in memory too, and raises.
//
// TServiceProfilsMessagerie publishes the same operations to the peers (IServiceProfilsMessagerie).
// Who calls decides what happens: a change needs the super user or an administrator as acting
// user, and is journalled under "Sécurité", like a refusal; the passwords go only to the
// controller itself and to server peers (which send mails with them), blank to anyone else.
//
// Main thread only.

#include "chaines_ressources.h"
#include "interface.h"
#include "parametres_internet.h"
#include "service_invocable.h"

#include <QDomElement>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class IPersistanceParametresApplicatif;
class TListeProxiesServicesInvocables;

ORB_CHAINE_RESSOURCE(GestionProfilsMessagerie_RS_NomExistant_S, "ImplGestionProfilsMessagerie",
                     "GestionProfilsMessagerie_RS_NomExistant_S", "Un profil de messagerie existe déjà avec ce nom (%s)");
ORB_CHAINE_RESSOURCE(GestionProfilsMessagerie_RS_TexteInvalide_S, "ImplGestionProfilsMessagerie",
                     "GestionProfilsMessagerie_RS_TexteInvalide_S",
                     "Le profil de messagerie contient un caractère qui ne peut pas être enregistré (%s)");
ORB_CHAINE_RESSOURCE(ServiceProfilsMessagerie_RS_ModificationRefusee, "ImplService_ProfilsMessagerie",
                     "ServiceProfilsMessagerie_RS_ModificationRefusee",
                     "Modification des profils de messagerie refusée : il faut être administrateur");
ORB_CHAINE_RESSOURCE(ServiceProfilsMessagerie_RS_Ajout_S, "ImplService_ProfilsMessagerie",
                     "ServiceProfilsMessagerie_RS_Ajout_S", "Profil de messagerie ajouté : %s");
ORB_CHAINE_RESSOURCE(ServiceProfilsMessagerie_RS_Modification_S, "ImplService_ProfilsMessagerie",
                     "ServiceProfilsMessagerie_RS_Modification_S", "Profil de messagerie modifié : %s");
ORB_CHAINE_RESSOURCE(ServiceProfilsMessagerie_RS_Suppression_S, "ImplService_ProfilsMessagerie",
                     "ServiceProfilsMessagerie_RS_Suppression_S", "Profil de messagerie supprimé : %s");
ORB_CHAINE_RESSOURCE(ServiceProfilsMessagerie_RS_Refus_S, "ImplService_ProfilsMessagerie",
                     "ServiceProfilsMessagerie_RS_Refus_S", "Modification d'un profil de messagerie refusée : %s");

inline const QString SectionProfilsMessagerie = QStringLiteral("PROFILSMESSAGERIE");

struct TypeProfilMessagerie {
  QString Identifiant;  // a GUID in text form, in braces, given when the profile is added
  QString Nom;          // unique without regard to case
  TypeParametresSmtp Parametres;  // only the server part is kept
  bool operator==(const TypeProfilMessagerie&) const = default;
};
using TArrayProfilMessagerie = std::vector<TypeProfilMessagerie>;

// The type descriptions peers use for these records (the original layout: 60 and 52 bytes).
extern const TypeInfoType TypeInfoTypeParametresSmtp;
extern const TypeInfoType TypeInfoTypeProfilMessagerie;
extern const TypeInfoType TypeInfoTArrayProfilMessagerie;

// The stored form of one profile, and back (fields of the server part only).
void EcrireProfilMessagerie(QDomElement& AProfil, const TypeProfilMessagerie& ADonnees);
TypeProfilMessagerie LireProfilMessagerie(const QDomElement& AProfil);

class IGestionProfilsMessagerie : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{D09363FC-8294-4D66-A265-3EEFB0E4EA25}");
  virtual void Charger() = 0;
  virtual TArrayProfilMessagerie RecupererListe() = 0;
  virtual void AjouterProfil(const TypeProfilMessagerie& AProfil) = 0;
  virtual void ModifierProfil(const QString& AIdentifiant, const TypeProfilMessagerie& AProfil) = 0;
  virtual void SupprimerProfil(const QString& AIdentifiant) = 0;

 protected:
  ~IGestionProfilsMessagerie() = default;
};

class IServiceProfilsMessagerie : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{1330864F-3299-43DA-BD1D-46D3CA183B87}");
  virtual TArrayProfilMessagerie RecupererListe() = 0;
  virtual void AjouterProfil(const TypeProfilMessagerie& AProfil) = 0;
  virtual void ModifierProfil(const QString& AIdentifiant, const TypeProfilMessagerie& AProfil) = 0;
  virtual void SupprimerProfil(const QString& AIdentifiant) = 0;

 protected:
  ~IServiceProfilsMessagerie() = default;
};

const TDeclarationInterface& DeclarationServiceProfilsMessagerie();

class TGestionProfilsMessagerie : public TObjetInterfacable, public IGestionProfilsMessagerie {
  ORB_INTERFACES(TObjetInterfacable, IGestionProfilsMessagerie)
 public:
  // Loads the stored profiles.
  explicit TGestionProfilsMessagerie(IPersistanceParametresApplicatif* AParametres);

  void Charger() override;
  TArrayProfilMessagerie RecupererListe() override;
  // Raises the duplicate-name message; the copy stored gets a new identifier.
  void AjouterProfil(const TypeProfilMessagerie& AProfil) override;
  void ModifierProfil(const QString& AIdentifiant, const TypeProfilMessagerie& AProfil) override;
  void SupprimerProfil(const QString& AIdentifiant) override;

 protected:
  ~TGestionProfilsMessagerie() override = default;

 private:
  void VerifierNomUnique(const QString& ANom, const QString& AIdentifiantExclu) const;
  // The section written from the profiles held.
  void EcrireSection();
  // Saves the profiles held; when that fails they go back to AAvant and the failure is raised.
  void Enregistrer(const std::map<QString, TypeProfilMessagerie>& AAvant);

  TRef<IPersistanceParametresApplicatif> FParametres;
  std::map<QString, TypeProfilMessagerie> FProfils;
};

// Who is calling the published service, as the service needs to know it.
struct TypeAppelantProfilsMessagerie {
  bool Administrateur = false;  // the super user or an administrator acts
  bool RecoitMotsDePasse = false;  // the controller itself, or a server peer
  QString Description;           // for the journal
};
using TypeSourceAppelantProfils = std::function<TypeAppelantProfilsMessagerie()>;
// The default source: the acting user against the user base; the caller's connection, where a
// connection is open, is a server when the test given by DefinirTestServeurAppelantProfils says so
// (none given: no remote caller receives passwords).
TypeAppelantProfilsMessagerie AppelantProfilsMessagerie();
void DefinirTestServeurAppelantProfils(std::function<bool(int32_t AIdentConnexion)> ATest);

class TServiceProfilsMessagerie : public TServiceInvocable, public IServiceProfilsMessagerie {
  ORB_INTERFACES(TServiceInvocable, IServiceProfilsMessagerie)
 public:
  TServiceProfilsMessagerie(TListeProxiesServicesInvocables* AListe, IGestionProfilsMessagerie* AGestion,
                            TypeSourceAppelantProfils AAppelant = &AppelantProfilsMessagerie);

  TArrayProfilMessagerie RecupererListe() override;
  void AjouterProfil(const TypeProfilMessagerie& AProfil) override;
  void ModifierProfil(const QString& AIdentifiant, const TypeProfilMessagerie& AProfil) override;
  void SupprimerProfil(const QString& AIdentifiant) override;

 protected:
  ~TServiceProfilsMessagerie() override = default;
  void DeclarerProxies() override;

 private:
  // Who calls, when he may change the profiles; otherwise journalled and refused.
  TypeAppelantProfilsMessagerie Autoriser(const QString& ANom);
  TRef<IGestionProfilsMessagerie> FGestion;
  TypeSourceAppelantProfils FAppelant;
};

// The manager from the service locator (nil when absent).
TRef<IGestionProfilsMessagerie> GetGestionProfilsMessagerie();
// The service of a proxy list (nil when it has none).
TRef<IServiceProfilsMessagerie> GetServiceProfilsMessagerie(TListeProxiesServicesInvocables* AListe);

// At the controller's initialisation: the manager over the settings file, registered in the service
// locator, and its service published on interlocutor 8 when there is one. Undone by
// ArreterProfilsMessagerie.
void DemarrerProfilsMessagerie(IPersistanceParametresApplicatif* AParametres);
void ArreterProfilsMessagerie();
