#pragma once
// The import of a whole user base into the live one. Another user base writes itself as a stream
// (the manager's whole-base stream); IServiceImportBaseUtilisateurs merges it into this base:
// groups matched by name, users matched by login, assignments rebuilt through the numbers of the
// groups and users that were taken over. Creations and changes go through the user-base services
// and their rules, so that they are checked and announced as any other change.
//
// TFluxSerialisable is the stream as it travels in a service call: a memory stream that is also a
// serialisable object (its content as one length-prefixed block, then its position as 64 bits).
// Its interfaces are not counted: the stream belongs to whoever made it. TTranslateurCle keeps,
// table by table, the correspondence between the article numbers of the imported base and those
// of the live base.
//
// The import runs in the transaction of its call: an unreadable stream, or one holding an article
// the read refused, raises and changes nothing.
// A refusal of one article (a name, a login, a rule of the services) leaves that article out, with
// whatever it had changed, and the import goes on; the counts give what was done, and each article
// left out is journalled with its reason. Only an administrator (or the super user) may import;
// passwords are taken only when the super user imports, and the users an administrator created
// without theirs (empty passwords) are journalled in one entry once the import is kept.
// Main thread only.

#include "formatteur.h"
#include "meta_info.h"
#include "objet_serialisable.h"
#include "resultat.h"
#include "service_invocable.h"
#include "transaction_appel_service.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>

class TBaseXiUtilisateurs;
class TXi;

// The largest stream content read back from a peer (the largest frame's body).
inline constexpr int64_t TailleMaximaleFluxSerialisable = 0xC800000;

// ---------------------------------------------------------------------------------------------
// The serialisable stream

class TFluxSerialisable : public QBuffer,
                          public TObject,
                          public TAvecInterface,
                          public IFSComplet,
                          public IAvecMetaInfoClasse {
 public:
  // Empty, opened for reading and writing. The Boolean is the virtual constructor's and is not
  // used: the stream is never freed through its interfaces.
  explicit TFluxSerialisable(bool ALibererAZero = false);
  // A copy of the bytes, at position 0.
  explicit TFluxSerialisable(const QByteArray& AOctets);
  ~TFluxSerialisable() override = default;

  static const TDescripteurClasse DescripteurClasse;
  virtual TClasse ClassType() const { return &DescripteurClasse; }

  // Counting does nothing.
  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  IInterface* InterfaceObjet() override { return static_cast<IFSComplet*>(this); }

  // The whole content as one block (32-bit length, then the bytes; the position is kept), then
  // the position as a 64-bit integer.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // Replaces the content by the block read, then sets the position (brought back within the
  // content). A block longer than TailleMaximaleFluxSerialisable or than what the formatter holds,
  // and a formatter that ends early, raise EReadError.
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  TRef<IMetaInfoClasse> GetMetaInfoClasse() override;

  // Class operations: the factory TInstanciateurFluxSerialisable under IInstanciateur, added only
  // when the meta information has no IInstanciateur yet.
  static void DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo);
  static TRef<IMetaInfoClasse> DeclarerMetaInfoClasse(TClasse AClasse);
};

// Makes an empty TFluxSerialisable (its creator owns it).
class TInstanciateurFluxSerialisable : public TCustomInstanciateur {
 public:
  explicit TInstanciateurFluxSerialisable(TClasse AClasse) : TCustomInstanciateur(AClasse) {}
  TObject* Instancier() override;

 protected:
  ~TInstanciateurFluxSerialisable() override = default;
};

// The class type of TFluxSerialisable parameters.
const TypeInfoType& TypeInfoTFluxSerialisable();

// A TFluxSerialisable parameter's value holds the stream as its TObject part (not owned).
template <>
struct TConversionValeur<TFluxSerialisable*> {
  static TValeurParametre Vers(TFluxSerialisable* AVariable, const TypeInfoType*) {
    return TValeurParametre::DepuisObjet(static_cast<TObject*>(AVariable), false);
  }
  static void Depuis(const TValeurParametre& AValeur, TFluxSerialisable*& AVariable, const TypeInfoType*) {
    AVariable = dynamic_cast<TFluxSerialisable*>(AValeur.EnObjet());
  }
};

// ---------------------------------------------------------------------------------------------
// Article numbers of one base to those of another

class TTranslateurCle {
 public:
  // The pair (source, target) for the table of that key; a second pair for the same source
  // replaces the first.
  void Ajouter(const QString& ACleTable, uint32_t ASource, uint32_t ACible);
  // True, with the target, when the source number of that table is known.
  bool Chercher(const QString& ACleTable, uint32_t ASource, uint32_t& ACible) const;
  // Replaces the number by its target when it is known; answers whether it was.
  bool Traduire(const QString& ACleTable, uint32_t& ANumero) const;
  // The same with a table, whose class name is the key.
  void AjouterPourClasse(const TXi* ATable, uint32_t ASource, uint32_t ACible);
  bool TraduirePourClasse(const TXi* ATable, uint32_t& ANumero) const;

  // The number of tables that have at least one pair.
  int32_t NombreTables() const { return int32_t(FTables.size()); }

 private:
  std::map<QString, std::map<uint32_t, uint32_t>> FTables;
};

// ---------------------------------------------------------------------------------------------
// The service

// Journal texts of the articles left out (with the reason as detail), and the refusal of a call
// without stream.
ORB_CHAINE_RESSOURCE(ImplServiceUTI_Import_RS_GroupeIgnore_S, "ImplServiceUTI_Import",
                     "ImplServiceUTI_Import_RS_GroupeIgnore_S", "Groupe utilisateurs %s non importé");
ORB_CHAINE_RESSOURCE(ImplServiceUTI_Import_RS_UtilisateurIgnore_S, "ImplServiceUTI_Import",
                     "ImplServiceUTI_Import_RS_UtilisateurIgnore_S", "Utilisateur %s non importé");
ORB_CHAINE_RESSOURCE(ImplServiceUTI_Import_RS_AffectationIgnoree, "ImplServiceUTI_Import",
                     "ImplServiceUTI_Import_RS_AffectationIgnoree", "Affectation non importée");
ORB_CHAINE_RESSOURCE(ImplServiceUTI_Import_RS_DelaiInvalide_D, "ImplServiceUTI_Import",
                     "ImplServiceUTI_Import_RS_DelaiInvalide_D", "Délai de déconnexion invalide : %d");
// Journalled once an import by an administrator who may not set passwords is kept: the users it
// created have an empty password.
ORB_CHAINE_NOMBRE(ImplServiceUTI_Import_RS_CreesSansMotDePasse_D, "ImplServiceUTI_Import",
                  "ImplServiceUTI_Import_RS_CreesSansMotDePasse_D",
                  "%d utilisateur importé sans son mot de passe : mot de passe vide",
                  "%d utilisateurs importés sans leur mot de passe : mot de passe vide");
ORB_CHAINE_RESSOURCE(ImplServiceUTI_Import_RS_FluxAbsent, "ImplServiceUTI_Import",
                     "ImplServiceUTI_Import_RS_FluxAbsent", "Aucune base utilisateurs à importer");

class IServiceImportBaseUtilisateurs : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{03638431-D4AB-4983-9913-2CD19A3CC7D0}");
  // Merges the base written in the stream into the live base. ACreer: groups and users missing
  // here are created; AMettreAJour: those found here take the imported values. Answers nil. An
  // unreadable stream, a missing stream and an acting user who may not import raise.
  virtual TRef<IResultat> RecupererDonnees(TFluxSerialisable* AFluxBaseUtilisateurs, bool ACreer, bool AMettreAJour,
                                           uint32_t& ANbGroupesUtilisateursCrees,
                                           uint32_t& ANbGroupesUtilisateursModifies, uint32_t& ANbUtilisateursCrees,
                                           uint32_t& ANbUtilisateursModifies) = 0;

 protected:
  ~IServiceImportBaseUtilisateurs() = default;
};

// The calling side.
class TClientServiceImportBaseUtilisateurs : public TConcentrateurType<IServiceImportBaseUtilisateurs> {
 public:
  using TConcentrateurType::TConcentrateurType;
  TRef<IResultat> RecupererDonnees(TFluxSerialisable* AFluxBaseUtilisateurs, bool ACreer, bool AMettreAJour,
                                   uint32_t& ANbGroupesUtilisateursCrees, uint32_t& ANbGroupesUtilisateursModifies,
                                   uint32_t& ANbUtilisateursCrees, uint32_t& ANbUtilisateursModifies) override;

 protected:
  ~TClientServiceImportBaseUtilisateurs() override = default;
};

// The declaration of the interface (one stdcall method).
const TDeclarationInterface& DeclarationServiceImportBaseUtilisateurs();

class TServiceImportBaseUtilisateurs : public TServiceBaseUtilisateurs, public IServiceImportBaseUtilisateurs {
  ORB_INTERFACES(TServiceBaseUtilisateurs, IServiceImportBaseUtilisateurs)
 public:
  TServiceImportBaseUtilisateurs(TListeProxiesServicesInvocables* AListe, TBaseXiUtilisateurs* ABaseXiUTI)
      : TServiceBaseUtilisateurs(AListe, ABaseXiUTI) {}

  TRef<IResultat> RecupererDonnees(TFluxSerialisable* AFluxBaseUtilisateurs, bool ACreer, bool AMettreAJour,
                                   uint32_t& ANbGroupesUtilisateursCrees, uint32_t& ANbGroupesUtilisateursModifies,
                                   uint32_t& ANbUtilisateursCrees, uint32_t& ANbUtilisateursModifies) override;

 protected:
  ~TServiceImportBaseUtilisateurs() override = default;
  // An automatic proxy of the interface, client mask 16.
  void DeclarerProxies() override;
};

void EnregistrerImportBaseUtilisateurs();
