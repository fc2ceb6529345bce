/*
 * Keeps a tree of event path elements, where each node holds subscribed callbacks and a disable
 * count, and dispatches an event path. Dispatch goes to the callbacks of the deepest existing node
 * on that path, then to those of each ancestor up to the root. Abonner creates missing nodes.
 * Desabonner and ActivationEvenement pass the nodes they change to Ranger, which frees nodes that
 * EstInutile reports as unused. While a Notifier is running, Ranger defers that freeing until the
 * outermost dispatch ends, so the upward dispatch loop never steps onto a freed node.
 * TPublisherStd builds API and Hebdo event paths from operation codes, and parses received path
 * tails back into an operation, a record number or a name.
 */
#include "publisher.h"

#include <algorithm>
#include <iterator>
#include <limits>

// ---------------------------------------------------------------------------------------------
// TNoeudEvenement

TNoeudEvenement::TNoeudEvenement(TNoeudEvenement* AParent, const QString& AContenu)
    : FContenu(AContenu),
      FParent(AParent),
      FNiveau(AParent ? AParent->FNiveau + 1 : 0),
      FHashContenu(CalculerHash(AContenu)) {}

// Quick prefilter for ChercherSuffixe: length times 2^24, plus the codes of the second-, third-
// and fourth-to-last characters, with positions before the start counting 0 and wrapping modulo
// 2^32. The last character is ignored. For "abc": 3*16777216 + 98 + 256*97 = 50356578.
uint32_t TNoeudEvenement::CalculerHash(const QString& AContenu) {
  const qsizetype n = AContenu.size();
  auto code = [&](qsizetype i) -> uint32_t { return i >= 0 && i < n ? uint32_t(AContenu.at(i).unicode()) : 0u; };
  return uint32_t(n) * (1u << 24) + code(n - 2) + 256u * code(n - 3) + 65536u * code(n - 4);
}

TNoeudEvenement* TNoeudEvenement::ChercherSuffixe(const QString& AContenu) const {
  const uint32_t h = CalculerHash(AContenu);
  // A hash match alone proves nothing, so the full string comparison confirms it.
  for (const auto& s : FSuffixes)
    if (s->FHashContenu == h && s->FContenu == AContenu) return s.get();
  return nullptr;
}

TNoeudEvenement* TNoeudEvenement::AjouterSuffixe(const QString& AContenu) {
  FSuffixes.push_back(std::make_unique<TNoeudEvenement>(this, AContenu));
  return FSuffixes.back().get();
}

// Erasing the owning unique_ptr destroys the node and its whole subtree. A pointer that is not one
// of the children is ignored.
void TNoeudEvenement::RetirerSuffixe(TNoeudEvenement* ANoeud) {
  auto it = std::find_if(FSuffixes.begin(), FSuffixes.end(), [&](const auto& s) { return s.get() == ANoeud; });
  if (it != FSuffixes.end()) FSuffixes.erase(it);
}

int TNoeudEvenement::IndexCallback(const TypeCallbackNotification& ACallback) const {
  for (std::size_t i = 0; i < FCallbacks.size(); ++i)
    if (FCallbacks[i]->Callback == ACallback) return int(i);
  return -1;
}

// ---------------------------------------------------------------------------------------------
// TPublisher

// Counts a running dispatch; when the outermost one ends, normally or by an exception, the nodes
// left without use meanwhile are tidied. Touches nothing when the publisher was destroyed.
class TPublisher::TGardeDiffusion {
 public:
  // The guard copies the shared flag so its destructor can still test it after a callback has
  // destroyed the publisher.
  explicit TGardeDiffusion(TPublisher* APublisher) : FPublisher(APublisher), FVivant(APublisher->FVivant) {
    ++FPublisher->FProfondeurDiffusion;
  }
  ~TGardeDiffusion() {
    if (!*FVivant) return;
    // Only the outermost dispatch tidies; a Notifier nested inside a callback just decrements the
    // depth.
    if (--FPublisher->FProfondeurDiffusion == 0) FPublisher->RangerEnAttente();
  }
  TGardeDiffusion(const TGardeDiffusion&) = delete;
  TGardeDiffusion& operator=(const TGardeDiffusion&) = delete;

 private:
  TPublisher* FPublisher;
  std::shared_ptr<bool> FVivant;
};

// The root has no parent, empty content and level 0. FVivant is shared with guards and running
// dispatches.
TPublisher::TPublisher()
    : FRacine(std::make_unique<TNoeudEvenement>(nullptr, QString())), FVivant(std::make_shared<bool>(true)) {}

TPublisher::~TPublisher() {
  *FVivant = false;
}

// Walks down from the root while a child matches the path element at the node's level, and returns
// the deepest match. With ["a","x"] and only node "a" present, it returns "a".
TNoeudEvenement* TPublisher::TrouverNoeud(const QStringList& AChemin, bool AIgnorerDesactivations) const {
  TNoeudEvenement* n = FRacine.get();
  for (;;) {
    // This runs before the length test, so a disabled node blocks the lookup even when it is the
    // deepest match.
    if (!AIgnorerDesactivations && n->FNbDesactivations > 0) return nullptr;
    if (n->FNiveau >= AChemin.size()) return n;
    TNoeudEvenement* s = n->ChercherSuffixe(AChemin.at(n->FNiveau));
    if (!s) return n;
    n = s;
  }
}

// Non-null only when every element of the path already has a node.
const TNoeudEvenement* TPublisher::NoeudExact(const QStringList& AChemin) const {
  const TNoeudEvenement* n = TrouverNoeud(AChemin, true);
  return n->FNiveau == AChemin.size() ? n : nullptr;
}

TNoeudEvenement* TPublisher::CreerNoeuds(TNoeudEvenement* ADepart, const QStringList& AChemin) {
  TNoeudEvenement* n = ADepart;
  while (n->FNiveau < AChemin.size()) {
    const QString& e = AChemin.at(n->FNiveau);
    TNoeudEvenement* s = n->ChercherSuffixe(e);
    n = s ? s : n->AjouterSuffixe(e);
  }
  return n;
}

// Empty callbacks are refused, and so is a callback already on that exact node; missing nodes
// along the path are created.
bool TPublisher::Abonner(const QStringList& AChemin, const TypeCallbackNotification& ACallback) {
  if (ACallback.EstVide()) return false;
  TNoeudEvenement* n = CreerNoeuds(FRacine.get(), AChemin);
  if (n->IndexCallback(ACallback) >= 0) return false;
  auto e = std::make_shared<TNoeudEvenement::TEntreeCallback>();
  e->Callback = ACallback;
  n->FCallbacks.push_back(std::move(e));
  return true;
}

bool TPublisher::AbonnerATout(const TypeCallbackNotification& ACallback) {
  return Abonner(QStringList(), ACallback);
}

bool TPublisher::Desabonner(const QStringList& AChemin, const TypeCallbackNotification& ACallback) {
  TNoeudEvenement* n = TrouverNoeud(AChemin, true);
  bool retire = false;
  for (auto it = n->FCallbacks.begin(); it != n->FCallbacks.end();) {
    if ((*it)->Callback == ACallback) {
      (*it)->Actif = false;
      it = n->FCallbacks.erase(it);
      retire = true;
    } else {
      ++it;
    }
  }
  if (retire) Ranger(n);
  return retire;
}

bool TPublisher::AbonnerOuDesabonner(bool AAbonner, const QStringList& AChemin,
                                     const TypeCallbackNotification& ACallback) {
  return AAbonner ? Abonner(AChemin, ACallback) : Desabonner(AChemin, ACallback);
}

// Nodes are kept and not tidied; only their callbacks are dropped and deactivated.
void TPublisher::ViderAbonnes() {
  std::vector<TNoeudEvenement*> pile{FRacine.get()};
  while (!pile.empty()) {
    TNoeudEvenement* n = pile.back();
    pile.pop_back();
    for (const auto& e : n->FCallbacks) e->Actif = false;
    n->FCallbacks.clear();
    for (const auto& s : n->FSuffixes) pile.push_back(s.get());
  }
}

void TPublisher::Notifier(const QStringList& AChemin, void* AData) {
  const QStringList chemin = AChemin;  // a callback may change the caller's list
  TNoeudEvenement* n = TrouverNoeud(chemin, false);
  if (!n) return;
  // The local copy keeps the flag readable after a callback destroys the publisher.
  const std::shared_ptr<bool> vivant = FVivant;
  TGardeDiffusion garde(this);
  for (; n; n = n->FParent) {
    if (n->FCallbacks.empty()) continue;
    // Iterating a copy lets callbacks subscribe or unsubscribe on this node without invalidating
    // the loop.
    const std::vector<std::shared_ptr<TNoeudEvenement::TEntreeCallback>> instantane = n->FCallbacks;
    // A node at level 2 reached by ["api","T","AvantCreation","5"] receives ["AvantCreation","5"];
    // the root receives the whole path.
    const QStringList dessous = chemin.mid(n->FNiveau);
    for (const auto& e : instantane) {
      if (!e->Actif) continue;
      e->Callback(this, dessous, AData);
      if (!*vivant) return;
    }
  }
}

void TPublisher::ActivationEvenement(const QStringList& AChemin, bool AActiver) {
  // TrouverNoeud returns the deepest existing node, and CreerNoeuds adds the rest, so the counter
  // always lands on the exact path node.
  TNoeudEvenement* n = CreerNoeuds(TrouverNoeud(AChemin, true), AChemin);
  // The count is net, so a path stays disabled until each disable is matched by an enable.
  if (AActiver)
    --n->FNbDesactivations;
  else
    ++n->FNbDesactivations;
  Ranger(n);
}

void TPublisher::Ranger(TNoeudEvenement* ANoeud) {
  // During dispatch, the node is queued once instead of freed, because Notifier may still climb
  // through it by FParent.
  if (FProfondeurDiffusion > 0) {
    if (std::find(FARanger.begin(), FARanger.end(), ANoeud) == FARanger.end()) FARanger.push_back(ANoeud);
    return;
  }
  RangerMaintenant(ANoeud);
}

// Climbs and frees while nodes are unused. Each node is dropped from FARanger before it is freed,
// so the pending list never holds a freed pointer.
void TPublisher::RangerMaintenant(TNoeudEvenement* ANoeud) {
  TNoeudEvenement* n = ANoeud;
  while (n && n->EstInutile()) {
    TNoeudEvenement* parent = n->FParent;
    FARanger.erase(std::remove(FARanger.begin(), FARanger.end(), n), FARanger.end());
    parent->RetirerSuffixe(n);  // frees n
    n = parent;
  }
}

void TPublisher::RangerEnAttente() {
  while (!FARanger.empty()) {
    TNoeudEvenement* n = FARanger.back();
    FARanger.pop_back();
    RangerMaintenant(n);
  }
}

// ---------------------------------------------------------------------------------------------
// Operation texts

namespace {

const QString cTextesOperation[] = {
    QStringLiteral("NotifGenerique"),    QStringLiteral("AvantCreation"),     QStringLiteral("ApresCreation"),
    QStringLiteral("AvantModification"), QStringLiteral("ApresModification"), QStringLiteral("AvantSuppression"),
    QStringLiteral("ApresSuppression"),
};
const QString cTextesOperationOuverture[] = {
    QStringLiteral("NotifAvantOuverture"),
    QStringLiteral("NotifApresOuverture"),
    QStringLiteral("NotifAvantFermeture"),
    QStringLiteral("NotifApresFermeture"),
};
const QString cTextesOperationAPIHebdo[] = {
    QStringLiteral("NotifAnnulation"),
    QStringLiteral("NotifApModifSubst"),
    QStringLiteral("NotifAvSupprSubst"),
    QStringLiteral("NotifApSupprSubst"),
};

// Any code outside the table's range yields an empty QString.
template <std::size_t N>
QString TexteDe(const QString (&ATextes)[N], int32_t AValeur) {
  return AValeur >= 0 && std::size_t(AValeur) < N ? ATextes[AValeur] : QString();
}

}  // namespace

QString TexteOperation(TypeOperation AOperation) {
  return TexteDe(cTextesOperation, AOperation);
}
QString TexteOperationOuverture(TypeOperationOuverture AOperation) {
  return TexteDe(cTextesOperationOuverture, AOperation);
}
QString TexteOperationAPIHebdo(TypeOperationAPIHebdo AOperation) {
  return TexteDe(cTextesOperationAPIHebdo, AOperation);
}

// ---------------------------------------------------------------------------------------------
// TPublisherStd

bool TPublisherStd::GetBlocageApi() const {
  return FCompteurBlocageApi > 0;
}

// With a generic operation and record 5, the path is [cRacineApi, objet, operation text, "5"]. The
// operation text is left out only when both the operation is generic and the record is 0.
QStringList TPublisherStd::EvenementApi(const QString& AObjetRef, TypeOperation AOperation, int32_t AArticle) {
  QStringList r{cRacineApi, AObjetRef};
  if (AOperation != cNotifGenerique || AArticle != 0) r << TexteOperation(AOperation);
  if (AArticle != 0) r << QString::number(AArticle);
  return r;
}

QStringList TPublisherStd::EvenementApi(const QStringList& AElements) {
  return QStringList{cRacineApi} + AElements;
}

void TPublisherStd::NotifierApi(const QString& AObjetRef, TypeOperation AOperation, void* AData, int32_t AArticle) {
  if (BlocageApi()) return;
  Notifier(EvenementApi(AObjetRef, AOperation, AArticle), AData);
}

QStringList TPublisherStd::EvenementApiHebdo(TypeOperationAPIHebdo AOperation, int32_t ANumero) {
  QStringList r{cRacineHebdo, TexteOperationAPIHebdo(AOperation)};
  if (ANumero != 0) r << QString::number(ANumero);
  return r;
}

QStringList TPublisherStd::EvenementApiHebdo(TypeOperationAPIHebdo AOperation, int32_t ANumero, int32_t ANumero2) {
  return QStringList{cRacineHebdo, TexteOperationAPIHebdo(AOperation), QString::number(ANumero),
                     QString::number(ANumero2)};
}

void TPublisherStd::NotifierApiHebdo(TypeOperationAPIHebdo AOperation, int32_t ANumero, void* AData) {
  if (BlocageApi()) return;
  Notifier(EvenementApiHebdo(AOperation, ANumero), AData);
}

void TPublisherStd::NotifierApiHebdo(TypeOperationAPIHebdo AOperation, int32_t ANumero, void* AData,
                                     int32_t ANumero2) {
  if (BlocageApi()) return;
  Notifier(EvenementApiHebdo(AOperation, ANumero, ANumero2), AData);
}

// Unknown text yields cNotifGenerique, the same result as the generic operation's own text.
TypeOperation TPublisherStd::QuelleOperation(const QString& AMorceauEvt) {
  for (int32_t i = 0; i < int32_t(std::size(cTextesOperation)); ++i)
    if (cTextesOperation[i] == AMorceauEvt) return TypeOperation(i);
  return cNotifGenerique;
}

// Accepts an optional sign followed by decimal digits only. Empty, sign-only, non-digit or
// out-of-range input returns 0, which is indistinguishable from a literal 0. "-2147483648" passes,
// while "+2147483648" fails the check at 324.
int32_t TPublisherStd::QuelArticle(const QString& AMorceauEvt) {
  qsizetype i = 0;
  bool negatif = false;
  if (i < AMorceauEvt.size() && (AMorceauEvt.at(i) == u'-' || AMorceauEvt.at(i) == u'+')) {
    negatif = AMorceauEvt.at(i) == u'-';
    ++i;
  }
  if (i >= AMorceauEvt.size()) return 0;
  int64_t v = 0;
  for (; i < AMorceauEvt.size(); ++i) {
    const char16_t c = AMorceauEvt.at(i).unicode();
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + (c - u'0');
    // Rejecting above 2^31 keeps v small while still letting the most negative int32 through.
    if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return 0;
  }
  if (negatif) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return 0;
  return int32_t(v);
}

int32_t TPublisherStd::Article(const QStringList& AEvenement) {
  return AEvenement.isEmpty() ? 0 : QuelArticle(AEvenement.at(0));
}

// Reads the tail that a callback subscribed at [cRacineApi, objet] receives: operation first,
// record number second.
TypeOperation TPublisherStd::OpEtArticle(const QStringList& AEvenement, int32_t& AArticle) {
  AArticle = AEvenement.size() > 1 ? QuelArticle(AEvenement.at(1)) : 0;
  return AEvenement.isEmpty() ? cNotifGenerique : QuelleOperation(AEvenement.at(0));
}

// Same as OpEtArticle but with a leading name element, so the operation sits at index 1 and the
// record at index 2.
TypeOperation TPublisherStd::NetXiOpEtArticle(const QStringList& AEvenement, int32_t& AArticle, QString& ANom) {
  ANom = AEvenement.isEmpty() ? QString() : AEvenement.at(0);
  AArticle = AEvenement.size() > 2 ? QuelArticle(AEvenement.at(2)) : 0;
  return AEvenement.size() > 1 ? QuelleOperation(AEvenement.at(1)) : cNotifGenerique;
}

TypeOperation TPublisherStd::OpEtParametre(const QStringList& AEvenement, QString& ANomParametre) {
  ANomParametre = AEvenement.size() > 1 ? AEvenement.at(1) : QString();
  return AEvenement.isEmpty() ? cNotifGenerique : QuelleOperation(AEvenement.at(0));
}

void TPublisherStd::InhiberAffichage() {
  // Only the 0-to-1 transition disables the API root, so nested inhibitions add a single disable
  // count. Notifier then drops every path under it.
  if (++FCompteurInhibationAffichage == 1) ActivationEvenement(QStringList{cRacineApi}, false);
}

void TPublisherStd::DesinhiberAffichage() {
  // An unmatched call is ignored so the counter never goes below zero.
  if (FCompteurInhibationAffichage == 0) return;
  if (--FCompteurInhibationAffichage == 0) ActivationEvenement(QStringList{cRacineApi}, true);
}

// NotifierApi and both NotifierApiHebdo overloads return before building a path while BlocageApi()
// reports a block.
void TPublisherStd::BloquerApi() {
  ++FCompteurBlocageApi;
}

void TPublisherStd::DebloquerApi() {
  if (FCompteurBlocageApi > 0) --FCompteurBlocageApi;
}
