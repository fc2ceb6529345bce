/*
 * Holds the records of a table, keeps their numbers and undoes changes through nested transaction
 * levels. Live articles sit in FArticles at slot number − 1, and numbers freed below the highest
 * one wait in FLibres. InitTransaction only counts a pending level; the first change materialises
 * it, backs up each modified article once per level and records creations and deletions. Commit
 * hands all of this to the enclosing level or finalises it, and Rollback restores it. Hooks can
 * refuse each change before it happens and are told after it; they also keep per-level copies.
 */
#include "table_xi.h"

#include "index_xi.h"
#include "resultat.h"

#include <algorithm>
#include <cstring>
#include <new>

// ---------------------------------------------------------------------------------------------
// TObjIntf

int32_t TObjIntf::QueryInterface(const TGUID& AIID, void** AObjet) {
  // A null out-pointer answers E_NOINTERFACE without writing anything.
  if (!AObjet) return E_NOINTERFACE;
  *AObjet = nullptr;
  return ChercherInterface(AIID, AObjet) ? S_OK : E_NOINTERFACE;
}

bool TObjIntf::ChercherInterface(const TGUID& AIID, void** AObjet) {
  // Only IInterface is recognised here.
  if (AIID == IInterface::IID) {
    *AObjet = static_cast<IInterface*>(this);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// TListeArticlesXi

void TListeArticlesXi::SetVal(int32_t APos, TArticleXi_* AArticle) {
  ORB_VERIFIER(APos >= 0 && APos < FCount, "écriture hors de la liste des articles");
  // The check reports a bad position, and this test then skips the write so nothing outside the
  // list is touched.
  if (APos < 0 || APos >= FCount) return;
  // The previous pointer is logged first, so the slot can be restored when the level is undone.
  if (FJournal) FJournal->JournaliserOperation(opSet, APos, FItems[APos]);
  FItems[APos] = AArticle;
}

// ---------------------------------------------------------------------------------------------
// EExceptionArticleInexistant


EExceptionArticleInexistant::EExceptionArticleInexistant(const TXi* ATable, uint32_t ANumero)
    : Exception(OptionDebugActive() && ATable ? ATable->NomClasse() + u' ' + LireChaine(RS_ArticleInexistant)
                                              : LireChaine(RS_ArticleInexistant)),
      FTable(ATable),
      FNumero(ANumero) {}

// ---------------------------------------------------------------------------------------------
// TXi: creation and destruction

TXi::TXi(const TypeDescripteurArticle& ADescripteur)
    : FDescripteur(ADescripteur),
      FAllocateurBackups(*ADescripteur.ClasseArticle, ADescripteur.DestructeurNecessaire, 5),
      FAllocateurArticles(*ADescripteur.ClasseArticle, ADescripteur.DestructeurNecessaire, 10),
      FAllocateurBufferTmp(std::max<int32_t>(ADescripteur.TailleDonnees, 1), 1,
                           std::max<int32_t>(ADescripteur.AlignementDonnees, int32_t(alignof(void*)))) {
  const TypeClasseObjetBrut& classe = *FDescripteur.ClasseArticle;
  // Raw aligned storage for one instance of the article class is zeroed and initialised. It
  // becomes the default article that Lire copies for missing numbers and that ArticleManquant
  // answers for modes 2 and above.
  void* emplacement = ::operator new(size_t(classe.TailleInstance), std::align_val_t(size_t(classe.Alignement)));
  std::memset(emplacement, 0, size_t(classe.TailleInstance));
  classe.Initialiser(emplacement);
  FArticleDefaut = static_cast<TArticleXi_*>(static_cast<TObject*>(emplacement));
  // Number 0 marks it as no real article.
  FArticleDefaut->FNumero = 0;
  FIndexCreation = std::make_unique<TIndexCreation_>(*this);
}

TXi::~TXi() {
  // Undoing changes only frees and copies records: nothing here is expected to raise.
  try {
    while (EstEnTransaction()) Rollback();
  } catch (...) {
    // The failure is reported rather than propagated, since a destructor must not throw.
    ORB_VERIFIER(false, "échec de l'annulation des niveaux à la destruction d'une table");
  }
  FIndexCreation.reset();
  while (!FHooks.empty()) FHooks.pop_back();
  const TypeClasseObjetBrut& classe = *FDescripteur.ClasseArticle;
  // It is destroyed through its class and freed with the same alignment it was allocated with, as
  // aligned operator delete requires.
  classe.Detruire(FArticleDefaut);
  ::operator delete(static_cast<void*>(FArticleDefaut), std::align_val_t(size_t(classe.Alignement)));
}

// Only the three counters are captured; Assigner puts them back when a level is rolled back.
std::unique_ptr<TEtatXi> TXi::CreerEtat() const {
  auto etat = std::make_unique<TEtatXi>();
  etat->FTransaction = FTransaction;
  etat->FNbTransactionsEnAttente = FNbTransactionsEnAttente;
  etat->FNombreArticles = FNombreArticles;
  return etat;
}

void TXi::Assigner(const TEtatXi& AEtat) {
  FTransaction = AEtat.FTransaction;
  FNbTransactionsEnAttente = AEtat.FNbTransactionsEnAttente;
  FNombreArticles = AEtat.FNombreArticles;
}

void TXi::AjouterHook(std::unique_ptr<THookXi> AHook) {
  // A null hook is ignored.
  if (AHook) FHooks.push_back(std::move(AHook));
}

// ---------------------------------------------------------------------------------------------
// Levels

// ---------------------------------------------------------------------------------------------
// Articles created in a level

void TCreationsNiveau::Ajouter(TArticleXi_* AArticle) {
  FListe.push_back(AArticle);
  // Positions are mapped only once Retirer has built the map for a long list.
  if (!FIndexe) return;
  try {
    FPositions[AArticle] = FListe.size() - 1;
  } catch (...) {
    // If the map cannot grow, it is dropped, and the list alone stays correct.
    OublierIndex();  // rebuilt on the next removal
  }
}

void TCreationsNiveau::PreparerReception(const TCreationsNiveau& ASource) {
  // The list is reserved before Commit's hand-over, so AjouterSansEchec's push_back cannot
  // allocate.
  FListe.reserve(FListe.size() + ASource.Nombre());
  // The index would need room for each new entry: it is dropped and rebuilt when needed.
  if (ASource.Nombre() > 0) OublierIndex();
}

void TCreationsNiveau::AjouterSansEchec(TArticleXi_* AArticle) noexcept {
  // The room was made by PreparerReception. An index built since (a removal in between) would
  // need room for the entry: it is dropped and built again when needed.
  OublierIndex();
  FListe.push_back(AArticle);
}

void TCreationsNiveau::OublierIndex() noexcept {
  FIndexe = false;
  FPositions.clear();
}

void TCreationsNiveau::Compacter() noexcept {
  // Removes the nil holes left by indexed removals; the surviving order is kept.
  FListe.erase(std::remove(FListe.begin(), FListe.end(), nullptr), FListe.end());
  FTrous = 0;
  // Every article already has its entry: the positions are updated in place, nothing allocated.
  if (FIndexe)
    for (std::size_t i = 0; i < FListe.size(); ++i) FPositions.find(FListe[i])->second = i;
}

bool TCreationsNiveau::Retirer(TArticleXi_* AArticle) noexcept {
  // The map is built lazily, skipping holes, only for lists longer than KTailleSansIndex.
  if (!FIndexe && Nombre() > KTailleSansIndex) {
    try {
      FPositions.reserve(FListe.size());
      for (std::size_t i = 0; i < FListe.size(); ++i)
        if (FListe[i]) FPositions.emplace(FListe[i], i);
      FIndexe = true;
    } catch (...) {
      OublierIndex();
    }
  }
  if (FIndexe) {
    auto it = FPositions.find(AArticle);
    if (it == FPositions.end()) return false;
    // The slot is nilled rather than erased, so the positions of the other entries stay valid.
    FListe[it->second] = nullptr;
    FPositions.erase(it);
    ++FTrous;
  } else {
    // A short list (or no room for the index): recent creations are at the end.
    auto it = std::find(FListe.rbegin(), FListe.rend(), AArticle);
    if (it == FListe.rend()) return false;
    // std::next(it).base() is the forward iterator to the same element as the reverse iterator it.
    FListe.erase(std::next(it).base());
  }
  // Compaction runs once holes are at least half the list: 5 holes among 10 entries.
  if (FTrous > 0 && FTrous * 2 >= FListe.size()) Compacter();
  return true;
}

// ---------------------------------------------------------------------------------------------

TXi* TXi::InitTransaction() {
  // No level is built yet; the cost waits for the first change, made through Materialiser.
  ++FNbTransactionsEnAttente;
  return this;
}

void TXi::Materialiser() {
  if (FNbTransactionsEnAttente == 0) return;
  auto niveau = std::make_unique<TInfosTransaction>();
  // The covered outer levels are saved in the snapshot. After three InitTransaction calls and a
  // change, the snapshot holds 2 and the pending count drops to 0, so the first two Commits only
  // decrement the snapshot.
  --FNbTransactionsEnAttente;
  // The pending levels left count the outer levels that this one covers.
  niveau->FSnapshot = CreerEtat();
  // Each level is 4 above its enclosing level, so the markers E + 1 (created here) and E + 2
  // (backed up here) never collide: level 4 uses 5 and 6, level 8 uses 9 and 10.
  niveau->FEstampille = FTransaction ? FTransaction->FEstampille + 4 : 4;
  niveau->FCopiesHooks.reserve(FHooks.size());
  // Each hook supplies one copy per level, which is handed back to it on Commit or Rollback.
  for (const auto& hook : FHooks) niveau->FCopiesHooks.push_back(hook->InitTransaction());
  // The free list and the slot list open their own journal levels in step.
  FLibres.InitTrans();
  FArticles.InitTrans();
  FTransaction = niveau.release();
  FNbTransactionsEnAttente = 0;
}

void TXi::Commit() {
  // A pending level never materialised, so it has nothing to hand over.
  if (FNbTransactionsEnAttente > 0) {
    --FNbTransactionsEnAttente;
    return;
  }
  if (!FTransaction) throw EInvalidOperation(LireChaine(RS_ValidationSansNiveau));
  if (FTransaction->FSnapshot->FNbTransactionsEnAttente > 0) {
    // The level also stands for an outer level that was pending when it materialised.
    --FTransaction->FSnapshot->FNbTransactionsEnAttente;
    return;
  }
  TInfosTransaction* englobant = FTransaction->Englobant();
  // Room in the enclosing level first: once the hand-over below has begun, nothing may fail.
  if (englobant) {
    englobant->FSauvegardes.reserve(englobant->FSauvegardes.size() + FTransaction->FSauvegardes.size());
    englobant->FCreations.PreparerReception(FTransaction->FCreations);
    englobant->FSuppressions.reserve(englobant->FSuppressions.size() + FTransaction->FSuppressions.size());
  }
  std::unique_ptr<TInfosTransaction> niveau(FTransaction);
  for (const TypeSauvegardeArticle& s : niveau->FSauvegardes) {
    TArticleXi_* article = s.FArticle;
    article->FTransaction = s.FSauvegarde->FTransaction;
    // The article first takes back its stamp from before this level. When that stamp already
    // belongs to the enclosing level, that level can restore the article itself and the backup is
    // discarded. Otherwise the backup moves up: a committed article modified in level 8 inside
    // level 4 ends with stamp 6.
    if (!englobant || article->FTransaction == englobant->FEstampille + 1 ||
        article->FTransaction == englobant->FEstampille + 2) {
      FAllocateurBackups.DetruireObjet(s.FSauvegarde);
    } else {
      englobant->FSauvegardes.push_back(s);
      article->FTransaction = englobant->FEstampille + 2;
    }
  }
  // Deletions are freed at the outermost level. Inside a level, LibererArticle destroys those
  // created in the enclosing level and defers the others.
  for (TArticleXi_* article : niveau->FSuppressions) LibererArticle(article, englobant);
  // Creations become creations of the enclosing level (stamp E + 1) or are committed.
  niveau->FCreations.PourChaque([&](TArticleXi_* article) {
    if (englobant) {
      article->FTransaction = englobant->FEstampille + 1;
      englobant->FCreations.AjouterSansEchec(article);
    } else {
      article->FTransaction = KEstampilleValidee;
    }
  });
  FTransaction = englobant;
  FLibres.Commit();
  FArticles.Commit();
  // Hooks commit in forward order; Rollback visits them in reverse.
  for (size_t i = 0; i < niveau->FCopiesHooks.size() && i < FHooks.size(); ++i)
    FHooks[i]->Commit(niveau->FCopiesHooks[i].get());
}

void TXi::Rollback() {
  if (FNbTransactionsEnAttente > 0) {
    --FNbTransactionsEnAttente;
    return;
  }
  if (!FTransaction) throw EInvalidOperation(LireChaine(RS_AnnulationSansNiveau));
  std::unique_ptr<TInfosTransaction> niveau(FTransaction);
  for (const TypeSauvegardeArticle& s : niveau->FSauvegardes) {
    // The backup's data and its stamp from before this level both return to the live article.
    FDescripteur.Copier(Donnees(s.FSauvegarde), DonneesModifiables(s.FArticle));
    s.FArticle->FTransaction = s.FSauvegarde->FTransaction;
    FAllocateurBackups.DetruireObjet(s.FSauvegarde);
  }
  // Created articles are destroyed, and FArticles.Rollback resets their slots.
  niveau->FCreations.PourChaque([&](TArticleXi_* article) { DetruireArticle(article); });
  for (size_t i = niveau->FCopiesHooks.size(); i-- > 0;)
    if (i < FHooks.size()) FHooks[i]->Rollback(niveau->FCopiesHooks[i].get());
  FLibres.Rollback();
  // The snapshot also brings back the covered pending count, so later Rollbacks decrement it, as
  // the Commits would.
  Assigner(*niveau->FSnapshot);
  // Deleted articles come back into their slots; the slots of created ones go back to nil.
  FArticles.Rollback();
}

// ---------------------------------------------------------------------------------------------
// Changes

void TXi::DetruireArticle(TArticleXi_* AArticle) {
  // The article is marked freed before it goes back to the allocator.
  AArticle->FTransaction = KEstampilleLiberee;
  FAllocateurArticles.DetruireObjet(AArticle);
}

void TXi::LibererArticle(TArticleXi_* AArticle, TInfosTransaction* ANiveau) {
  // Outside any level nothing can be undone, so the article goes at once.
  if (!ANiveau) {
    DetruireArticle(AArticle);
  } else if (AArticle->FTransaction == ANiveau->FEstampille + 1) {
    // Created in this level: nothing to keep.
    const bool retire = ANiveau->FCreations.Retirer(AArticle);
    ORB_VERIFIER(retire, "article créé absent des créations de son niveau");
    (void)retire;
    DetruireArticle(AArticle);
  } else {
    // The article stays intact in the level's deletions until Commit frees it or Rollback restores
    // its slot.
    ANiveau->FSuppressions.push_back(AArticle);
  }
}


uint32_t TXi::CreerArticle(const void* ADonnees) {
  FHookRefus = nullptr;
  // The first free number is taken, else one past the count: 3 articles with none free give 4.
  const uint32_t numero = FLibres.Count() > 0 ? FLibres.GetVal(0) : uint32_t(FNombreArticles) + 1;
  for (const auto& hook : FHooks)
    if (!hook->AvantCreation(numero, ADonnees)) {
      FHookRefus = hook.get();
      FStatut = KStatutCreationRefusee;
      return 0;
    }
  // Opening the level after the hooks means a refused creation opens none.
  Materialiser();
  // The article is made before the number is taken, so that a failed allocation loses nothing.
  auto* article = static_cast<TArticleXi_*>(static_cast<TObject*>(FAllocateurArticles.AllouerObjet()));
  if (FTransaction) {
    article->FTransaction = FTransaction->FEstampille + 1;
    try {
      FTransaction->FCreations.Ajouter(article);
    } catch (...) {
      // The article goes back and the exception is rethrown before the number is taken.
      FAllocateurArticles.DetruireObjet(article);
      throw;
    }
  } else {
    article->FTransaction = KEstampilleValidee;
  }
  FLibres.Remove(numero);
  article->FNumero = numero;
  // A buffer from CreerArticleDepuisTampon is moved instead of copied; the marker is cleared
  // first, so it is used only once.
  if (ADonnees == FTamponDeplacable && FDescripteur.Deplacer) {
    FTamponDeplacable = nullptr;
    FDescripteur.Deplacer(const_cast<void*>(ADonnees), DonneesModifiables(article));
  } else {
    FDescripteur.Copier(ADonnees, DonneesModifiables(article));
  }
  // A number freed at the top of the list keeps its (nil) slot.
  if (int64_t(numero) <= FArticles.Count())
    FArticles.SetVal(int32_t(numero - 1), article);
  else
    FArticles.Append(article);
  ++FNombreArticles;
  // Hooks are told only once the article is fully in place.
  for (const auto& hook : FHooks) hook->ApresCreation(numero);
  FStatut = KStatutCree;
  return numero;
}

uint32_t TXi::CreerArticleDepuisTampon(void* ATampon) {
  // The guard clears the move marker on every exit, including a refusal or an exception, so a
  // later creation never moves from a stale pointer.
  struct TFin {
    TXi* Table;
    ~TFin() { Table->FTamponDeplacable = nullptr; }
  } fin{this};
  FTamponDeplacable = ATampon;
  return CreerArticle(ATampon);
}

bool TXi::ModifierArticle(uint32_t ANumero, const void* ADonnees) {
  FHookRefus = nullptr;
  TArticleXi_* article = ArticleOuNil(ANumero);
  if (!article) {
    FStatut = KStatutModificationInexistant;
    return false;
  }
  for (const auto& hook : FHooks)
    if (!hook->AvantModification(ANumero, Donnees(article), ADonnees)) {
      FHookRefus = hook.get();
      FStatut = KStatutModificationRefusee;
      return false;
    }
  Materialiser();
  // Backup is skipped when the stamp is E + 1 (Rollback destroys the article) or E + 2 (already
  // backed up in this level).
  if (FTransaction && article->FTransaction != FTransaction->FEstampille + 1 &&
      article->FTransaction != FTransaction->FEstampille + 2) {
    auto* sauvegarde = static_cast<TArticleXi_*>(static_cast<TObject*>(FAllocateurBackups.AllouerObjet()));
    sauvegarde->FNumero = ANumero;
    sauvegarde->FTransaction = article->FTransaction;
    FDescripteur.Copier(Donnees(article), DonneesModifiables(sauvegarde));
    FTransaction->FSauvegardes.push_back({sauvegarde, article});
    article->FTransaction = FTransaction->FEstampille + 2;
  }
  FDescripteur.Copier(ADonnees, DonneesModifiables(article));
  for (const auto& hook : FHooks) hook->ApresModification(ANumero);
  FStatut = KStatutFait;
  return true;
}

bool TXi::SupprimerArticle(uint32_t ANumero) {
  FHookRefus = nullptr;
  TArticleXi_* article = ArticleOuNil(ANumero);
  if (!article) {
    FStatut = KStatutSuppressionInexistant;
    return false;
  }
  for (const auto& hook : FHooks)
    if (!hook->AvantSuppression(ANumero, Donnees(article))) {
      FHookRefus = hook.get();
      return false;
    }
  Materialiser();
  const uint32_t plusGrand = PlusGrandNumero();
  // A number below the highest one joins the free list.
  if (ANumero < plusGrand) {
    FLibres.Add(ANumero);
  } else {
    // The new highest live number; every free number above it is dropped, so that numbering goes
    // on right after it.
    uint32_t nouveauPlusGrand = ANumero - 1;
    while (nouveauPlusGrand > 0 && !FArticles.GetVal(int32_t(nouveauPlusGrand - 1))) --nouveauPlusGrand;
    while (FLibres.Count() > 0 && FLibres.GetVal(FLibres.Count() - 1) > nouveauPlusGrand)
      FLibres.Delete(FLibres.Count() - 1);
  }
  FArticles.SetVal(int32_t(ANumero - 1), nullptr);
  // Inside a level the article is kept for Rollback; outside, it is destroyed.
  LibererArticle(article, FTransaction);
  for (const auto& hook : FHooks) hook->ApresSuppression(ANumero);
  --FNombreArticles;
  FStatut = KStatutFait;
  return true;
}

void TXi::Vider() {
  FHookRefus = nullptr;
  Materialiser();
  // Hooks are told before the articles go.
  for (const auto& hook : FHooks) hook->Vidage();
  if (FTransaction) {
    // Inside a level each article is released into it, so Rollback can bring every article back;
    // outside, the allocator is emptied at once.
    for (TArticleXi_* article : FArticles)
      if (article) LibererArticle(article, FTransaction);
  } else {
    FAllocateurArticles.Clear();
  }
  FLibres.Clear();
  FArticles.Clear();
  FNombreArticles = 0;
  FStatut = KStatutFait;
}

void TXi::DebutChargement() {
  for (const auto& hook : FHooks) hook->DebutChargement();
}

void TXi::FinChargement() {
  for (const auto& hook : FHooks) hook->FinChargement();
}

void TXi::ReserverArticles(int32_t ANombre) {
  if (ANombre <= 0) return;
  FAllocateurArticles.Reserver(ANombre);
  // Free numbers are taken first; only the others lengthen the list.
  const int64_t nouveaux = std::max<int64_t>(0, int64_t(ANombre) - FLibres.Count());
  // Free numbers need no new slot: 100 reserved with 30 free adds 70. The cap keeps the slot
  // list's byte size within INT32_MAX.
  FArticles.Reserver(int32_t(std::min<int64_t>(INT32_MAX / int64_t(sizeof(void*)), FArticles.Count() + nouveaux)));
  for (const auto& hook : FHooks) hook->Reserver(ANombre);
}

// ---------------------------------------------------------------------------------------------
// Reading

bool TXi::Lire(uint32_t ANumero, void* ADonnees) const {
  const TArticleXi_* article = ArticleOuNil(ANumero);
  // A missing number yields a copy of the default article and false.
  FDescripteur.Copier(Donnees(article ? article : FArticleDefaut), ADonnees);
  return article != nullptr;
}

const TArticleXi_* TXi::ArticleManquant(uint32_t ANumero, int32_t AMode) const {
  // Mode 1 raises, modes 2 and above answer the default article, and any other mode answers nil.
  if (AMode == 1) throw EExceptionArticleInexistant(this, ANumero);
  return AMode >= 2 ? FArticleDefaut : nullptr;
}

bool TXi::ArticleExiste(uint32_t ANumero) const {
  if (ANumero == 0 || ANumero > PlusGrandNumero()) return false;
  // With no free numbers every number up to the highest is live, because deleting the highest
  // number trims the free numbers above the new highest.
  if (FLibres.Count() == 0) return true;
  return ArticleOuNil(ANumero) != nullptr;
}

void TXi::VerifierArticle(uint32_t ANumero, bool AZeroAutorise) const {
  if (ANumero == 0 && AZeroAutorise) return;
  if (!ArticleExiste(ANumero)) throw EExceptionArticleInexistant(this, ANumero);
}

std::vector<uint32_t> TXi::GetNumerosArticles() const {
  std::vector<uint32_t> numeros;
  numeros.reserve(size_t(FNombreArticles));
  for (const TArticleXi_* article : FArticles)
    if (article) numeros.push_back(article->FNumero);
  return numeros;
}

const TInfosChamps* TXi::GetInfosChamps() const {
  // Built on first use and cached for later calls.
  if (!FInfosChamps) FInfosChamps = CreerInfosChamps(FDescripteur.InfoType);
  return FInfosChamps.get();
}

// ---------------------------------------------------------------------------------------------
// Temporary record buffers

void* TXi::PrendreBuffer(bool /*AZero*/) {
  // Both flags are ignored; every buffer is constructed through the descriptor.
  void* buffer = FAllocateurBufferTmp.Allouer();
  FDescripteur.ConstruireDonnees(buffer);
  return buffer;
}

void TXi::RendreBuffer(void* ABuffer, bool /*AFinaliser*/) {
  // A null buffer is ignored.
  if (!ABuffer) return;
  FDescripteur.DetruireDonnees(ABuffer);
  FAllocateurBufferTmp.Liberer(ABuffer);
}

// ---------------------------------------------------------------------------------------------
// TDbgXi

namespace {
QByteArray BlocDebug(const TDebugStream& AFlux) {
  const QByteArray& texte = AFlux.Octets();
  QByteArray bloc;
  bloc.reserve(8 + texte.size());
  // The header holds the marker, then the text length, each as 4 bytes with the least significant
  // byte first: a length of 300 is written as 2C 01 00 00.
  for (uint32_t mot : {TDbgXi::KMarqueur, uint32_t(texte.size())})
    for (int i = 0; i < 4; ++i) bloc.append(char((mot >> (8 * i)) & 0xFF));
  bloc.append(texte);
  return bloc;
}
}  // namespace

QByteArray TDbgXi::NomsChamps(const TXi* ATable) {
  // Any std::exception yields an empty array.
  try {
    if (!ATable) return {};
    QStringList noms;
    ATable->GetInfosChamps()->AjouterNomsChamps(noms, TypeModeFiltreChamps::mfStd);
    TDebugStream flux;
    for (const QString& nom : noms) flux.AjouterChaine(nom);
    return BlocDebug(flux);
  } catch (const std::exception&) {
    return {};
  }
}

QByteArray TDbgXi::Contenu(const TXi* ATable, int32_t ANombre, int32_t ARang, TIndexXi* AIndex) {
  try {
    // A negative count or rank yields an empty array.
    if (!ATable || ANombre < 0 || ARang < 0) return {};
    // Without an index, rows follow creation order.
    if (!AIndex) AIndex = ATable->IndexCreation();
    const TInfosChamps* infos = ATable->GetInfosChamps();
    TDebugStream flux;
    for (int64_t rang = ARang; rang < int64_t(ARang) + ANombre; ++rang) {
      QStringList ligne;
      // Index ranks start at 1, so ARang 0 with ANombre 3 reads ranks 1, 2 and 3. A rank past
      // INT32_MAX reads as no article.
      const uint32_t numero = rang < INT32_MAX ? AIndex->NumeroAuRang(int32_t(rang + 1)) : 0;
      if (numero != 0 && ATable->ArticleExiste(numero)) {
        ligne << QString::number(numero);
        infos->AjouterStrContenu(ATable->Donnees(ATable->GetArticle(numero, 0)), ligne, TypeModeFiltreChamps::mfStd);
      } else {
        // Missing entries give a row starting with "0" and placeholder fields, so the rows keep
        // their columns.
        ligne << QStringLiteral("0");
        infos->AjouterContenuInexistant(ligne, TypeModeFiltreChamps::mfStd);
      }
      for (const QString& texte : ligne) flux.AjouterChaine(texte);
    }
    return BlocDebug(flux);
  } catch (const std::exception&) {
    return {};
  }
}
