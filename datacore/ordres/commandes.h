#pragma once
// Commands that inform peers: notifications, composite commands (orders that travel and run
// together, owned by the composite), notification batches, and the modification commands, each
// applying one change to one named network data object of a base. Bases journal modification
// commands and may hand them, after a commit, to a notification sender that sends them to the peers
// in batches through interlocutor 1.
//
// A modification command class is also known by a short alias ("MA", "MP"): the class's meta
// information and the alias's reach each other through a pair of mutual links, so that neither
// holds a counted reference to the other.

#include "chaines_ressources.h"
#include "donnee_reseau.h"
#include "exceptions.h"
#include "formats_commandes.h"
#include "ordre_reseau.h"
#include "proxies_services.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

ORB_CHAINE_RESSOURCE(SCommandeComposeeSynchrone, "Ordres", "SCommandeComposeeSynchrone",
                     "Une commande composée ne peut être envoyée qu'en mode asynchrone");
ORB_CHAINE_RESSOURCE(SPasDeContexteDonnee_S, "Ordres", "SPasDeContexteDonnee_S",
                     "Aucun contexte pour retrouver la donnée réseau %s");
ORB_CHAINE_RESSOURCE(SDonneeReseauInconnue_S, "Ordres", "SDonneeReseauInconnue_S", "Donnée réseau inconnue : %s");
ORB_CHAINE_RESSOURCE(SCommandeSansDonnee, "Ordres", "SCommandeSansDonnee",
                     "Commande de modification sans donnée réseau");
ORB_CHAINE_RESSOURCE(STempsNotification_DD, "Ordres", "STempsNotification_DD",
                     "Temps passé à notifier les clients de %d modifications : %d ms");

// The number of the interlocutor that modification commands and notification batches address.
inline constexpr int32_t NumeroInterlocuteurNotifications = 1;

// Marker of the modification commands and of the batches of them.
class ICommandeModification : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{95EC139C-9C47-4EE7-B5EA-D108B419A72D}");

 protected:
  ~ICommandeModification() = default;
};

// On a modification command class's meta information: the alias's meta information.
class IAvecAliasCommande : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{F820CAB7-61CB-4359-88EE-9530DA93E395}");
  virtual TRef<IMetaInfo> GetAlias() = 0;

 protected:
  ~IAvecAliasCommande() = default;
};

// On an alias's meta information: the command class's meta information.
class IAliasCommande : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{DD33E7A4-1156-4ADD-8829-CD02BA0ED3C7}");
  virtual TRef<IMetaInfo> GetCommande() = 0;

 protected:
  ~IAliasCommande() = default;
};

// ---------------------------------------------------------------------------------------------

class TNotificationReseau : public TCommandeReseau {
  ORB_CLASSE(TNotificationReseau)
 public:
  using TCommandeReseau::TCommandeReseau;

 protected:
  ~TNotificationReseau() override = default;
};

// Orders that travel and run together. Request: the order's request, the number of orders, then
// each order in object form through the same format; response: nothing at all. Because the
// response carries nothing, a composite is never sent synchronously: with the synchronous
// behaviour its result is an error and nothing is sent, and a remote run never asks for an answer.
class TCommandeReseauComposee : public TCommandeReseau {
  ORB_CLASSE(TCommandeReseauComposee)
 public:
  explicit TCommandeReseauComposee(bool ALibererAZero = false) : TCommandeReseau(ALibererAZero) {}
  TCommandeReseauComposee(bool AToujoursSynchrone, IInterlocuteur* AInterlocuteur);
  explicit TCommandeReseauComposee(IInterlocuteur* AInterlocuteur) : TCommandeReseauComposee(false, AInterlocuteur) {}

  // Appends an order, which the composite then owns.
  void Ajouter(TOrdrePossede AOrdre);
  int32_t NombreOrdres() const { return int32_t(FOrdres.size()); }
  TOrdreReseau* GetOrdre(int32_t AIndice) const { return FOrdres.at(std::size_t(AIndice)).get(); }

  // Runs each order locally, in order; nil when every one answered nil, else a TErreur with an
  // empty message holding their results. An exception in one stops the rest.
  void Traiter(TRef<IResultat>& AResultat) override;

  void SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TCommandeReseauComposee() override = default;
  bool ComportementAdmis(TypeComportement AClasseComportement, TRef<IResultat>& ARefus) const override;

 private:
  std::vector<TOrdrePossede> FOrdres;
};

class TNotificationsReseau : public TCommandeReseauComposee, public ICommandeModification {
  ORB_INTERFACES(TCommandeReseauComposee, ICommandeModification)
  ORB_CLASSE(TNotificationsReseau)
 public:
  using TCommandeReseauComposee::TCommandeReseauComposee;

 protected:
  ~TNotificationsReseau() override = default;
};

// Applies one change to one named network data object of a base (not owned). Request: the order's
// request, then the object's name, which the reader resolves through the formatter's serialisation
// context. A concrete class gives MetaInfoAlias() and defines its descriptor with
// ORB_DEFINIR_COMMANDE_MODIFICATION.
class TCommandeModification : public TNotificationReseau,
                              public ICommandeModification,
                              public IFSFichierCommandes,
                              public IFSFichierCommandesPlusFormat,
                              public IFSFichierCommandesAvantArticleNetXiSerialise {
  ORB_INTERFACES(TNotificationReseau, ICommandeModification, IFSFichierCommandes, IFSFichierCommandesPlusFormat,
                 IFSFichierCommandesAvantArticleNetXiSerialise)
  ORB_CLASSE(TCommandeModification)
 public:
  explicit TCommandeModification(bool ALibererAZero = false) : TNotificationReseau(ALibererAZero) {}
  // The interlocutor is the one numbered 1 in the interlocutor manager (none without manager).
  explicit TCommandeModification(TCustomNetDonnee* ADonnee);

  TCustomNetDonnee* GetDonnee() const { return FDonnee; }

  // The data object applies the command and gives the result.
  void Traiter(TRef<IResultat>& AResultat) override;

  void SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  // Journal forms: the current one (the name), the older one with a format text and a Boolean
  // before the name, the oldest with a Boolean before the name (what comes before is ignored).
  void SerialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserCommandePlusFormat(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserCommandeAvantArticleNetXiSerialise(IFormatter* AFormateur,
                                                     TypeClasseFormatSerialisation AFormat) override;

  // The alias's meta information of this command's class.
  virtual TRef<IMetaInfo> GetMetaInfoAlias() const = 0;

  // Once per class: the mutual alias links between the class's meta information AMeta and AAlias.
  static TRef<IMetaInfoClasse> LierAlias(const TRef<IMetaInfoClasse>& AMeta, const TRef<IMetaInfo>& AAlias);

 protected:
  ~TCommandeModification() override = default;

  // Reads a name and finds the data object through the formatter's context.
  void LireDonnee(IFormatter* AFormateur);

 private:
  TCustomNetDonnee* FDonnee = nullptr;
};

// The class operation DeclarerMetaInfoClasse of a modification command class T: the serialisable
// declaration, then the alias links.
template <class T>
TRef<IMetaInfoClasse> DeclarerMetaInfoCommandeModification(TClasse AClasse) {
  return TCommandeModification::LierAlias(DeclarerMetaInfoClasseSerializable<T>(AClasse), T::MetaInfoAlias());
}

// Defines the descriptor of a concrete modification command class.
#define ORB_DEFINIR_COMMANDE_MODIFICATION(T, Parent)                                             \
  const TDescripteurClasse T::DescripteurClasse{#T, &Parent::DescripteurClasse, &ConstruireObjet<T>, \
                                                nullptr, &DeclarerMetaInfoCommandeModification<T>};

// The delegates through which the two meta informations answer each other.
class TDelegueAvecAliasCommande : public TObjetInterfacable, public IAvecAliasCommande {
  ORB_INTERFACES(TObjetInterfacable, IAvecAliasCommande)
 public:
  explicit TDelegueAvecAliasCommande(const TRef<ILienInterfaces>& ALienAlias)
      : TObjetInterfacable(true), FLienAlias(ALienAlias) {}
  TRef<IMetaInfo> GetAlias() override;

 protected:
  ~TDelegueAvecAliasCommande() override = default;

 private:
  TRef<ILienInterfaces> FLienAlias;
};

class TDelegueAliasCommande : public TObjetInterfacable, public IAliasCommande {
  ORB_INTERFACES(TObjetInterfacable, IAliasCommande)
 public:
  explicit TDelegueAliasCommande(const TRef<ILienInterfaces>& ALienCommande)
      : TObjetInterfacable(true), FLienCommande(ALienCommande) {}
  TRef<IMetaInfo> GetCommande() override;

 protected:
  ~TDelegueAliasCommande() override = default;

 private:
  TRef<ILienInterfaces> FLienCommande;
};

// ---------------------------------------------------------------------------------------------
// The notification sender

// Sends committed modification commands to the peers in batches (TNotificationsReseau through
// interlocutor 1, asynchronously). The queue is first in, first out, and owns the commands until
// they leave.
class TEnvoyeurNotifications {
 public:
  TEnvoyeurNotifications(uint8_t AOptionsEnvoi, int32_t ASeuil, int32_t ATaillePaquet);
  TEnvoyeurNotifications(const TEnvoyeurNotifications&) = delete;
  TEnvoyeurNotifications& operator=(const TEnvoyeurNotifications&) = delete;

  // Queues the commands; whenever the queue holds more than the threshold, a batch of the batch
  // size leaves. Out of a group, everything left then leaves and the statistics are written.
  void AjouterCommandes(std::vector<TOrdrePossede> ACommandes);
  // Size 1: one command alone. Any other size: one batch of up to ATaille + 1 commands (0: all).
  void EnvoyerPaquetNotifications(int32_t ATaille);
  void DebutGroupe();
  // Sends everything, ends the group, writes the statistics.
  void FinGroupe();

  bool EnGroupe() const { return FGroupe; }
  int32_t NombreEnAttente() const { return int32_t(FFile.size()); }
  int32_t NombreEnvoyees() const { return FNombreEnvoyees; }

  // The developer trace of the statistics.
  static constexpr const char* NomTrace = "LenteursImportKrV";

 private:
  void EcrireStatistiques();

  uint8_t FOptionsEnvoi;
  std::deque<TOrdrePossede> FFile;
  int32_t FSeuil;
  int32_t FTaillePaquet;
  bool FGroupe = false;
  int32_t FNombreEnvoyees = 0;
  int64_t FTempsTotalMs = 0;
};
