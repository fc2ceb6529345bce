#pragma once
// Publish/subscribe on event paths. A path is a list of text elements (a root such as "XICS", a
// table name, an operation such as "ApresModification", an article number); an empty list is the
// root. A subscriber attaches a callback to a path and hears every notification made on that path
// or below it, with the elements that lie below its own node. TPublisher keeps the subscriptions in
// a tree of TNoeudEvenement, one node per element, each of which can be suspended (nested);
// TPublisherStd adds the standard roots and operation names, the builders of the standard paths,
// the parsers that read back what a callback receives, and two counters that hold notifications
// back (the display inhibition of the "API" node and the blocking of the API notifications).
//
// Dispatch is safe against its callbacks: a callback may subscribe, unsubscribe itself or others,
// suspend nodes, notify again or raise. Nodes are never freed while a dispatch runs (their tidying
// waits for the outermost dispatch to end), a callback unsubscribed during the dispatch is not
// called afterwards, and a publisher destroyed by one of its callbacks ends the dispatch at once.

#include "evenements_multicast.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TPublisher;

// A subscriber's callback: an object and one of its methods, or a function identified by a token
// chosen by its owner. Two callbacks are the same subscriber when their identities are equal; the
// data pointer is the notifier's, passed through unchanged.
class TypeCallbackNotification {
 public:
  using Fonction = std::function<void(TPublisher* ASender, const QStringList& AEvenement, void* AData)>;

  TypeCallbackNotification() = default;
  template <class C, class R>
  TypeCallbackNotification(C* AObjet, R (C::*AMethode)(TPublisher*, const QStringList&, void*))
      : FCle(detail::Cle(AObjet, AMethode)) {
    if (AObjet && AMethode)
      FAppel = [AObjet, AMethode](TPublisher* s, const QStringList& e, void* d) { (AObjet->*AMethode)(s, e, d); };
  }
  TypeCallbackNotification(const void* AJeton, Fonction AFonction) : FAppel(std::move(AFonction)) {
    FCle.Objet = AJeton;
  }

  // A callback with nothing to call (no object, no method or no function).
  bool EstVide() const { return !FAppel; }
  bool operator==(const TypeCallbackNotification& B) const { return FCle == B.FCle; }
  void operator()(TPublisher* ASender, const QStringList& AEvenement, void* AData) const {
    FAppel(ASender, AEvenement, AData);
  }

 private:
  detail::CleGestionnaire FCle;
  Fonction FAppel;
};

// One node of the subscription tree: one path element, its suspension count, its children (in
// creation order, owned) and its callbacks (in subscription order, without duplicates).
class TNoeudEvenement {
 public:
  TNoeudEvenement(TNoeudEvenement* AParent, const QString& AContenu);
  TNoeudEvenement(const TNoeudEvenement&) = delete;
  TNoeudEvenement& operator=(const TNoeudEvenement&) = delete;

  // n x 2^24 + code of the second-to-last unit + 256 x the third-to-last + 65536 x the
  // fourth-to-last (0 before the first unit), in 32 bits; compared before the text.
  static uint32_t CalculerHash(const QString& AContenu);

  const QString& Contenu() const { return FContenu; }
  int32_t NbDesactivations() const { return FNbDesactivations; }
  bool EstDesactive() const { return FNbDesactivations > 0; }
  TNoeudEvenement* Parent() const { return FParent; }
  int32_t Niveau() const { return FNiveau; }
  uint32_t HashContenu() const { return FHashContenu; }
  int NbSuffixes() const { return int(FSuffixes.size()); }
  TNoeudEvenement* Suffixe(int AIndex) const { return FSuffixes.at(std::size_t(AIndex)).get(); }
  int NbCallbacks() const { return int(FCallbacks.size()); }

  // The child standing for AContenu (case-sensitive), or nullptr.
  TNoeudEvenement* ChercherSuffixe(const QString& AContenu) const;

 private:
  friend class TPublisher;

  struct TEntreeCallback {
    TypeCallbackNotification Callback;
    bool Actif = true;  // cleared when the entry is removed, so that a running dispatch skips it
  };

  TNoeudEvenement* AjouterSuffixe(const QString& AContenu);
  void RetirerSuffixe(TNoeudEvenement* ANoeud);
  int IndexCallback(const TypeCallbackNotification& ACallback) const;
  bool EstInutile() const {
    return FParent && FNbDesactivations == 0 && FCallbacks.empty() && FSuffixes.empty();
  }

  QString FContenu;
  int32_t FNbDesactivations = 0;
  TNoeudEvenement* FParent = nullptr;
  int32_t FNiveau = 0;
  uint32_t FHashContenu = 0;
  std::vector<std::unique_ptr<TNoeudEvenement>> FSuffixes;
  std::vector<std::shared_ptr<TEntreeCallback>> FCallbacks;
};

class TPublisher {
 public:
  TPublisher();
  virtual ~TPublisher();
  TPublisher(const TPublisher&) = delete;
  TPublisher& operator=(const TPublisher&) = delete;

  // Subscribes at the exact path, creating the missing nodes; false when the callback was
  // already subscribed there (or has nothing to call).
  bool Abonner(const QStringList& AChemin, const TypeCallbackNotification& ACallback);
  // Subscribes at the root: the callback hears every notification.
  bool AbonnerATout(const TypeCallbackNotification& ACallback);
  // Removes the callback from the exact node of the path, or from the deepest existing node of it
  // when the exact one does not exist, suspensions ignored; answers whether something was removed.
  bool Desabonner(const QStringList& AChemin, const TypeCallbackNotification& ACallback);
  bool AbonnerOuDesabonner(bool AAbonner, const QStringList& AChemin, const TypeCallbackNotification& ACallback);
  // Removes every callback of every node; the nodes stay.
  void ViderAbonnes();
  // Calls, from the node of the path (or the deepest existing one) up to the root, the callbacks
  // of each node with the path elements below that node; nothing when a suspended node lies on
  // the way. A callback's exception ends the dispatch and reaches the caller.
  void Notifier(const QStringList& AChemin, void* AData);
  // Activating subtracts 1 from the suspension count of the exact node, suspending adds 1; the
  // node is created when missing.
  void ActivationEvenement(const QStringList& AChemin, bool AActiver);

  const TNoeudEvenement* Racine() const { return FRacine.get(); }
  // The exact node of the path, or nullptr (suspensions ignored; for inspection).
  const TNoeudEvenement* NoeudExact(const QStringList& AChemin) const;

 protected:
  // The node of the path or the deepest existing node of it; nullptr when a suspended node lies
  // on the way, unless AIgnorerDesactivations.
  TNoeudEvenement* TrouverNoeud(const QStringList& AChemin, bool AIgnorerDesactivations) const;

 private:
  class TGardeDiffusion;

  TNoeudEvenement* CreerNoeuds(TNoeudEvenement* ADepart, const QStringList& AChemin);
  void Ranger(TNoeudEvenement* ANoeud);
  void RangerMaintenant(TNoeudEvenement* ANoeud);
  void RangerEnAttente();

  std::unique_ptr<TNoeudEvenement> FRacine;
  int FProfondeurDiffusion = 0;
  std::vector<TNoeudEvenement*> FARanger;  // nodes to tidy once the outermost dispatch ends
  std::shared_ptr<bool> FVivant;           // false once the destructor has started
};

// Standard roots.
inline const QString cRacineApplication = QStringLiteral("APPLICATION");
inline const QString cRacineBase = QStringLiteral("BASE");
inline const QString cRacineXics = QStringLiteral("XICS");
inline const QString cRacineParamBase = QStringLiteral("PARAMBASE");
inline const QString cRacineApi = QStringLiteral("API");
inline const QString cRacineHebdo = QStringLiteral("HEBDO");
inline const QString cRacineRessource = QStringLiteral("RESSOURCE");

enum TypeOperation : int32_t {
  cNotifGenerique,
  cNotifAvantCreation,
  cNotifApresCreation,
  cNotifAvantModification,
  cNotifApresModification,
  cNotifAvantSuppression,
  cNotifApresSuppression,
};

enum TypeOperationOuverture : int32_t {
  cNotifAvantOuverture,
  cNotifApresOuverture,
  cNotifAvantFermeture,
  cNotifApresFermeture,
};

enum TypeOperationAPIHebdo : int32_t {
  cNotifAnnulationCours,
  cNotifApresModifSubstitut,
  cNotifAvantSupprSubstitut,
  cNotifApresSupprSubstitut,
};

// The path texts of the operations; an empty text for a value outside the enumeration.
QString TexteOperation(TypeOperation AOperation);
QString TexteOperationOuverture(TypeOperationOuverture AOperation);
QString TexteOperationAPIHebdo(TypeOperationAPIHebdo AOperation);

class TPublisherStd : public TPublisher {
 public:
  TPublisherStd() = default;

  // True while the API notifications are blocked.
  virtual bool GetBlocageApi() const;
  bool BlocageApi() const { return GetBlocageApi(); }

  // "API", the object, then the operation's text when the operation or the article is not 0,
  // then the article in decimal when it is not 0.
  static QStringList EvenementApi(const QString& AObjetRef, TypeOperation AOperation, int32_t AArticle = 0);
  // "API" followed by the given elements.
  static QStringList EvenementApi(const QStringList& AElements);
  // Notify EvenementApi's path, unless BlocageApi.
  void NotifierApi(const QString& AObjetRef, TypeOperation AOperation, void* AData, int32_t AArticle = 0);

  // "HEBDO", the operation's text, then the number in decimal when it is not 0.
  static QStringList EvenementApiHebdo(TypeOperationAPIHebdo AOperation, int32_t ANumero);
  // "HEBDO", the operation's text, then both numbers, always.
  static QStringList EvenementApiHebdo(TypeOperationAPIHebdo AOperation, int32_t ANumero, int32_t ANumero2);
  void NotifierApiHebdo(TypeOperationAPIHebdo AOperation, int32_t ANumero, void* AData);
  void NotifierApiHebdo(TypeOperationAPIHebdo AOperation, int32_t ANumero, void* AData, int32_t ANumero2);

  // The operation whose text equals the element exactly; cNotifGenerique when none does.
  static TypeOperation QuelleOperation(const QString& AMorceauEvt);
  // The element read as a decimal integer (an optional sign and digits only, in 32 bits); 0 when
  // it is not one.
  static int32_t QuelArticle(const QString& AMorceauEvt);

  // Parsers of the elements a callback receives; a missing element gives cNotifGenerique, 0 or an
  // empty name.
  static int32_t Article(const QStringList& AEvenement);
  static TypeOperation OpEtArticle(const QStringList& AEvenement, int32_t& AArticle);
  static TypeOperation NetXiOpEtArticle(const QStringList& AEvenement, int32_t& AArticle, QString& ANom);
  static TypeOperation OpEtParametre(const QStringList& AEvenement, QString& ANomParametre);

  // Nested suspension of the "API" node: the first call suspends it, the matching last
  // DesinhiberAffichage activates it again; DesinhiberAffichage at 0 does nothing.
  void InhiberAffichage();
  void DesinhiberAffichage();
  // Nested blocking of NotifierApi and NotifierApiHebdo: their notifications are dropped, not
  // deferred; DebloquerApi never takes the counter below 0.
  void BloquerApi();
  void DebloquerApi();

  int32_t CompteurInhibationAffichage() const { return FCompteurInhibationAffichage; }
  int32_t CompteurBlocageApi() const { return FCompteurBlocageApi; }

 private:
  int32_t FCompteurInhibationAffichage = 0;
  int32_t FCompteurBlocageApi = 0;
};
