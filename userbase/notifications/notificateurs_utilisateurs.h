#pragma once
// The change notifiers and the change orders of the user base.
//
// Every change that the services make to users, groups, server profiles and assignments is
// announced on one of four process-wide lists (the online-service accounts have none). A handler
// is an object and one of its methods (or a plain function object with a subscription token); it
// receives the kind of change, the Ident of the changed article (never its local number) and the
// table in which it changed. The same handler may be subscribed twice; unsubscribing removes the
// first entry of the same object and the same method, so that an object never takes another
// object's subscription away. RAII subscriptions (TAbonnementChangement) unsubscribe themselves.
//
// Announcements follow the transaction of the user base: NotifierChangementXxx queues the call on
// the current transaction of the base that holds the table, and the handlers run only after the
// outermost commit, in order; a rollback or a simulation drops them. Without a transaction they
// run at once. A handler reads the article when it runs: an article modified after its creation or
// after an earlier modification in the same outermost transaction is announced once, by the first
// of these announcements (its kind; the article as committed), unless a deletion of it came between. A handler that raises is written to the event journal and the others still run:
// a failing subscriber never undoes nor interrupts a service that has done its work.
//
// The change orders (TOrdreModificationUtilisateur, ...GroupeUtilisateurs, ...AffectationUtilisateur,
// ...ProfilServeur) carry one announcement to the peers: after the generic order part, the kind
// (32-bit signed), the Ident, and unless the change is a deletion the record's fields, references
// as Idents. Their class names are part of the protocol. A user order carries the login and the
// password carriers: it answers IOrdreConnexionChiffreeRequise, by which the transport knows to send
// it over encrypted frames only.
//
// What a change order does when it runs: on a copy of the user base that follows the controller
// (a base of tables whose mode is not 1), it applies the change to that copy as it is, between the
// network table's before- and after-change hooks, in one transaction, and announces it there. On
// the controller's own base (mode 1) a change order never writes into the tables: it is handed to
// the application hook (DefinirApplicationOrdresModification), which would apply it through the
// services and their rules under the acting user, in one transaction. No hook is installed by the
// controller: with no hook installed, the controller refuses every change order from a peer
// (EExceptionOrdreModificationRefuse, "... refusé : il doit passer par les services"); peers change
// the controller's base only by calling its services.
//
// At shut-down the module's finaliser empties the four lists and removes the hook.
//
// Main thread only; the lists have no lock (they are copied before each round of calls, so a
// handler may subscribe or unsubscribe).

#include "chaines_ressources.h"
#include "enregistrements_utilisateurs.h"
#include "exceptions.h"
#include "formatteur.h"
#include "interface.h"
#include "ordre_reseau.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

class TBaseXi;
class TXiUtilisateur;
class TXiGroupeUtilisateurs;
class TXiProfilServeur;
class TXiAffectationUtilisateur;
class TOrdreModificationBaseUtilisateurs;

ORB_CHAINE_RESSOURCE(NotificateursUtilisateurs_RS_EchecAbonne_S, "NotificateursUtilisateurs",
                     "NotificateursUtilisateurs_RS_EchecAbonne_S",
                     "Échec d'un abonné aux changements de la base utilisateurs : %s");
ORB_CHAINE_RESSOURCE(OrdresModificationBaseUtilisateurs_RS_Refuse_S, "OrdresModificationBaseUtilisateurs",
                     "OrdresModificationBaseUtilisateurs_RS_Refuse_S",
                     "Ordre de modification de la base utilisateurs %s refusé : il doit passer par les services");
ORB_CHAINE_RESSOURCE(OrdresModificationBaseUtilisateurs_RS_GenreInvalide_D, "OrdresModificationBaseUtilisateurs",
                     "OrdresModificationBaseUtilisateurs_RS_GenreInvalide_D",
                     "Genre de modification invalide (%d)");

// A change order refused by this copy of the base.
ORB_DECLARER_EXCEPTION(EExceptionOrdreModificationRefuse, Exception)

// ---------------------------------------------------------------------------------------------
// Handler types: (kind of change, Ident of the changed article, table)

using TypeNotifierChangementUtilisateurs = std::function<void(TypeGenreModif aCommande, uint32_t aIdentUtil,
                                                              TXiUtilisateur* aUtil)>;
using TypeNotifierChangementGroupesUtilisateurs =
    std::function<void(TypeGenreModif aCommande, uint32_t aIdentGroupe, TXiGroupeUtilisateurs* AGroupeUtilisateur)>;
using TypeNotifierChangementProfilsServeurs =
    std::function<void(TypeGenreModif aCommande, uint32_t aIdentProfil, TXiProfilServeur* aProfil)>;
using TypeNotifierChangementAffectationsUtilisateurs = std::function<void(
    TypeGenreModif aCommande, uint32_t aIdentAffectation, TXiAffectationUtilisateur* aAffectation)>;

// The identity of a subscriber: its object and the bytes of its method pointer.
struct TIdentiteAbonne {
  const void* Objet = nullptr;
  QByteArray Methode;
  bool operator==(const TIdentiteAbonne&) const = default;

  template <class M>
  static TIdentiteAbonne De(const void* AObjet, M AMethode) {
    static_assert(std::is_member_function_pointer_v<M>);
    TIdentiteAbonne identite;
    identite.Objet = AObjet;
    identite.Methode = QByteArray(reinterpret_cast<const char*>(&AMethode), int(sizeof(M)));
    return identite;
  }
};

// One list of handlers of tables TTable, in subscription order.
template <class TTable>
class TListeNotificateursChangement {
 public:
  using TypeGestionnaire = std::function<void(TypeGenreModif, uint32_t, TTable*)>;

  // Appends the handler (the same may be appended twice); answers its token.
  uint64_t Abonner(const TIdentiteAbonne& AIdentite, TypeGestionnaire AGestionnaire) {
    FEntrees.push_back({AIdentite, ++FDernierJeton, std::move(AGestionnaire)});
    return FDernierJeton;
  }
  // Removes the first entry of that object and method; false when none matches.
  bool Desabonner(const TIdentiteAbonne& AIdentite) {
    for (auto it = FEntrees.begin(); it != FEntrees.end(); ++it)
      if (it->Identite == AIdentite) {
        FEntrees.erase(it);
        return true;
      }
    return false;
  }
  // Removes the entry of that token; false when none has it.
  bool Desabonner(uint64_t AJeton) {
    for (auto it = FEntrees.begin(); it != FEntrees.end(); ++it)
      if (it->Jeton == AJeton) {
        FEntrees.erase(it);
        return true;
      }
    return false;
  }
  void Vider() { FEntrees.clear(); }
  int32_t Nombre() const { return int32_t(FEntrees.size()); }

  // Calls every handler in order (over a copy of the list); a handler that raises is journalled
  // and the others are still called.
  void Appeler(TTable* ATable, TypeGenreModif AGenre, uint32_t AIdent) const;

 private:
  struct TEntree {
    TIdentiteAbonne Identite;
    uint64_t Jeton;
    TypeGestionnaire Gestionnaire;
  };
  std::vector<TEntree> FEntrees;
  uint64_t FDernierJeton = 0;
};

// The four process-wide lists (emptied by ViderNotificateursUtilisateurs, which the finaliser
// registered by EnregistrerNotificateursUtilisateurs calls at shut-down).
TListeNotificateursChangement<TXiUtilisateur>& ListeChangementUtilisateurs();
TListeNotificateursChangement<TXiGroupeUtilisateurs>& ListeChangementGroupesUtilisateurs();
TListeNotificateursChangement<TXiProfilServeur>& ListeChangementProfilsServeurs();
TListeNotificateursChangement<TXiAffectationUtilisateur>& ListeChangementAffectationsUtilisateurs();
void ViderNotificateursUtilisateurs();

// Writes the failure of a handler to the event journal (category "Base").
void JournaliserEchecAbonne(const QString& AMessage);

// A subscription that unsubscribes itself when it dies (movable, not copyable).
class TAbonnementChangement {
 public:
  TAbonnementChangement() = default;
  explicit TAbonnementChangement(std::function<void()> ADesabonner) : FDesabonner(std::move(ADesabonner)) {}
  TAbonnementChangement(TAbonnementChangement&& AAutre) noexcept : FDesabonner(std::move(AAutre.FDesabonner)) {
    AAutre.FDesabonner = nullptr;
  }
  TAbonnementChangement& operator=(TAbonnementChangement&& AAutre) noexcept {
    if (this != &AAutre) {
      Terminer();
      FDesabonner = std::move(AAutre.FDesabonner);
      AAutre.FDesabonner = nullptr;
    }
    return *this;
  }
  TAbonnementChangement(const TAbonnementChangement&) = delete;
  TAbonnementChangement& operator=(const TAbonnementChangement&) = delete;
  ~TAbonnementChangement() { Terminer(); }
  // Unsubscribes now (nothing when already done).
  void Terminer() {
    if (FDesabonner) {
      auto desabonner = std::move(FDesabonner);
      FDesabonner = nullptr;
      desabonner();
    }
  }
  bool Actif() const { return static_cast<bool>(FDesabonner); }

 private:
  std::function<void()> FDesabonner;
};

// ---------------------------------------------------------------------------------------------
// Subscription, for each list X: an object and its method, or a function object (its token).
// NotifierChangementX(table, kind, Ident, base): ABase is the base of tables that holds the table
// (nil: the registered user base when it holds the table); its current transaction receives the
// announcement. A table of no known base announces at once.

#define ORB_NOTIFICATEUR_CHANGEMENT(X, TTable, Liste)                                                     \
  template <class C>                                                                                    \
  void AbonnerChangement##X(C* AObjet, void (C::*AMethode)(TypeGenreModif, uint32_t, TTable*)) {       \
    Liste().Abonner(TIdentiteAbonne::De(AObjet, AMethode),                                              \
                    [AObjet, AMethode](TypeGenreModif AGenre, uint32_t AIdent, TTable* ATable) {        \
                      (AObjet->*AMethode)(AGenre, AIdent, ATable);                                      \
                    });                                                                                 \
  }                                                                                                     \
  template <class C>                                                                                    \
  void DesabonnerChangement##X(C* AObjet, void (C::*AMethode)(TypeGenreModif, uint32_t, TTable*)) {    \
    Liste().Desabonner(TIdentiteAbonne::De(AObjet, AMethode));                                          \
  }                                                                                                     \
  TAbonnementChangement AbonnerChangement##X(TypeNotifierChangement##X AGestionnaire);                 \
  void NotifierChangement##X(TTable* ATable, TypeGenreModif AGenre, uint32_t AIdent, TBaseXi* ABase = nullptr);

ORB_NOTIFICATEUR_CHANGEMENT(Utilisateurs, TXiUtilisateur, ListeChangementUtilisateurs)
ORB_NOTIFICATEUR_CHANGEMENT(GroupesUtilisateurs, TXiGroupeUtilisateurs, ListeChangementGroupesUtilisateurs)
ORB_NOTIFICATEUR_CHANGEMENT(ProfilsServeurs, TXiProfilServeur, ListeChangementProfilsServeurs)
ORB_NOTIFICATEUR_CHANGEMENT(AffectationsUtilisateurs, TXiAffectationUtilisateur,
                            ListeChangementAffectationsUtilisateurs)
#undef ORB_NOTIFICATEUR_CHANGEMENT

// ---------------------------------------------------------------------------------------------
// Orders that must travel over encrypted frames only

// Answered by an order that carries credentials or the whole base: the transport sends it only on
// a connection whose frames are encrypted, and drops it for any other (the network side honours it).
class IOrdreConnexionChiffreeRequise : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{B3E1A6C2-5D47-4F0B-9E21-7C84D0F3A915}");

 protected:
  ~IOrdreConnexionChiffreeRequise() = default;
};

// True when AOrdre answers IOrdreConnexionChiffreeRequise (itself or through its transport
// interface).
bool ConnexionChiffreeRequise(TOrdreReseau* AOrdre);

// ---------------------------------------------------------------------------------------------
// Change orders

class TOrdreModificationBaseUtilisateurs : public TCommandeReseau {
  ORB_CLASSE(TOrdreModificationBaseUtilisateurs)
 public:
  explicit TOrdreModificationBaseUtilisateurs(bool ALibererAZero = false) : TCommandeReseau(ALibererAZero) {}
  TOrdreModificationBaseUtilisateurs(IInterlocuteur* AInterlocuteur, TypeGenreModif AGenre, uint32_t AIdent);

  TypeGenreModif GenreModif() const { return FGenreModif; }
  void SetGenreModif(TypeGenreModif AValeur) { FGenreModif = AValeur; }
  uint32_t IdentArticle() const { return FIdentArticle; }
  void SetIdentArticle(uint32_t AValeur) { FIdentArticle = AValeur; }
  // The kind as the network table's change kind (same ordinals).
  int32_t GetGenreModif() const { return int32_t(FGenreModif); }

  // The order's request, the kind, the Ident, then (unless a deletion) the record. Reading refuses
  // a kind out of range.
  void SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  // Applies the change to this copy of the user base (see the top of this file). The result is
  // empty.
  void Traiter(TRef<IResultat>& AResultat) override;

  // On the follower copy: applies the change to the table of this order as it is and announces it;
  // ANumero is the local number of IdentArticle (0 for a creation, and for an Ident unknown here).
  // False when the table refused. Users, groups and profiles skip a modification or deletion of
  // an unknown Ident; an assignment modification is attempted with ANumero as it is, and the table
  // refuses article 0 (its status tells so).
  virtual bool AppliquerCopie(TypeGenreModif AGenre, uint32_t ANumero) = 0;
  // The name of the network table of this order's kind of article.
  virtual QString NomNetTable() const = 0;

 protected:
  ~TOrdreModificationBaseUtilisateurs() override = default;

  virtual void EcrireArticle(IFormatter* AFormateur) = 0;
  virtual void LireArticle(IFormatter* AFormateur) = 0;
  // The record the order carries (for the network table's hooks).
  virtual const void* Article() const = 0;

  TypeGenreModif FGenreModif = GM_Creation;
  uint32_t FIdentArticle = 0;
};

class TOrdreModificationUtilisateur : public TOrdreModificationBaseUtilisateurs,
                                      public IOrdreConnexionChiffreeRequise {
  ORB_INTERFACES(TOrdreModificationBaseUtilisateurs, IOrdreConnexionChiffreeRequise)
  ORB_CLASSE(TOrdreModificationUtilisateur)
 public:
  explicit TOrdreModificationUtilisateur(bool ALibererAZero = false)
      : TOrdreModificationBaseUtilisateurs(ALibererAZero) {}
  // The record is copied; its account number is turned into the account's Ident through the
  // registered user base (0 when it has none).
  TOrdreModificationUtilisateur(IInterlocuteur* AInterlocuteur, TypeGenreModif AGenre, uint32_t AIdent,
                                const TypeUtilisateur& AUtilisateur);

  const TypeUtilisateur& Utilisateur() const { return FUtilisateur; }
  // The Ident of the user's account as it travels.
  uint32_t IdentTessaly() const { return FIdentTessaly; }
  void SetIdentTessaly(uint32_t AValeur) { FIdentTessaly = AValeur; }

  TRef<IInterface> GetInterfaceTransport() override;
  bool AppliquerCopie(TypeGenreModif AGenre, uint32_t ANumero) override;
  QString NomNetTable() const override;

 protected:
  ~TOrdreModificationUtilisateur() override = default;
  void EcrireArticle(IFormatter* AFormateur) override;
  void LireArticle(IFormatter* AFormateur) override;
  const void* Article() const override { return &FUtilisateur; }

 private:
  TypeUtilisateur FUtilisateur;
  uint32_t FIdentTessaly = 0;
};

class TOrdreModificationGroupeUtilisateurs : public TOrdreModificationBaseUtilisateurs {
  ORB_CLASSE(TOrdreModificationGroupeUtilisateurs)
 public:
  explicit TOrdreModificationGroupeUtilisateurs(bool ALibererAZero = false)
      : TOrdreModificationBaseUtilisateurs(ALibererAZero) {}
  TOrdreModificationGroupeUtilisateurs(IInterlocuteur* AInterlocuteur, TypeGenreModif AGenre, uint32_t AIdent,
                                       const TypeGroupeUtilisateurs& AGroupe);

  const TypeGroupeUtilisateurs& Groupe() const { return FGroupe; }

  bool AppliquerCopie(TypeGenreModif AGenre, uint32_t ANumero) override;
  QString NomNetTable() const override;

 protected:
  ~TOrdreModificationGroupeUtilisateurs() override = default;
  void EcrireArticle(IFormatter* AFormateur) override;
  void LireArticle(IFormatter* AFormateur) override;
  const void* Article() const override { return &FGroupe; }

 private:
  TypeGroupeUtilisateurs FGroupe;
};

class TOrdreModificationAffectationUtilisateur : public TOrdreModificationBaseUtilisateurs {
  ORB_CLASSE(TOrdreModificationAffectationUtilisateur)
 public:
  explicit TOrdreModificationAffectationUtilisateur(bool ALibererAZero = false)
      : TOrdreModificationBaseUtilisateurs(ALibererAZero) {}
  // The record is copied; its three references are turned into Idents through the registered user
  // base.
  TOrdreModificationAffectationUtilisateur(IInterlocuteur* AInterlocuteur, TypeGenreModif AGenre, uint32_t AIdent,
                                           const TypeAffectationUtilisateur& AAffectation);

  const TypeAffectationUtilisateur& Affectation() const { return FAffectation; }
  // The Idents of the references as they travel.
  uint32_t IdentProfilServeur() const { return FIdentProfil; }
  uint32_t IdentGroupeUtilisateurs() const { return FIdentGroupe; }
  uint32_t IdentUtilisateur() const { return FIdentUtilisateur; }
  void SetIdentsReferences(uint32_t AProfil, uint32_t AGroupe, uint32_t AUtilisateur) {
    FIdentProfil = AProfil;
    FIdentGroupe = AGroupe;
    FIdentUtilisateur = AUtilisateur;
  }

  bool AppliquerCopie(TypeGenreModif AGenre, uint32_t ANumero) override;
  QString NomNetTable() const override;

 protected:
  ~TOrdreModificationAffectationUtilisateur() override = default;
  void EcrireArticle(IFormatter* AFormateur) override;
  void LireArticle(IFormatter* AFormateur) override;
  const void* Article() const override { return &FAffectation; }

 private:
  TypeAffectationUtilisateur FAffectation;
  uint32_t FIdentProfil = 0;
  uint32_t FIdentGroupe = 0;
  uint32_t FIdentUtilisateur = 0;
};

class TOrdreModificationProfilServeur : public TOrdreModificationBaseUtilisateurs {
  ORB_CLASSE(TOrdreModificationProfilServeur)
 public:
  explicit TOrdreModificationProfilServeur(bool ALibererAZero = false)
      : TOrdreModificationBaseUtilisateurs(ALibererAZero) {}
  TOrdreModificationProfilServeur(IInterlocuteur* AInterlocuteur, TypeGenreModif AGenre, uint32_t AIdent,
                                  const TypeProfilServeur& AProfil);

  const TypeProfilServeur& Profil() const { return FProfil; }

  bool AppliquerCopie(TypeGenreModif AGenre, uint32_t ANumero) override;
  QString NomNetTable() const override;

 protected:
  ~TOrdreModificationProfilServeur() override = default;
  void EcrireArticle(IFormatter* AFormateur) override;
  void LireArticle(IFormatter* AFormateur) override;
  const void* Article() const override { return &FProfil; }

 private:
  TypeProfilServeur FProfil;
};

// ---------------------------------------------------------------------------------------------
// Application of change orders on the controller's own base

// Applies one change order through the services of the user base, under the acting user, with
// their rules; raises (a French text) to refuse it. Runs inside one transaction of the user base
// opened by the order.
using TypeApplicationOrdreModification = std::function<void(TOrdreModificationBaseUtilisateurs* AOrdre)>;
// Installs (nil removes) the application hook; without one (the controller installs none),
// change orders on the controller's base are refused. Removed at shut-down.
void DefinirApplicationOrdresModification(TypeApplicationOrdreModification AApplication);
bool ApplicationOrdresModificationDefinie();

void EnregistrerNotificateursUtilisateurs();
