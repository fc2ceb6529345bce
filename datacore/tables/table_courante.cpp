/*
 * Every cursor access funnels into ChargerArticle, which fills the buffer from the table and sets
 * FStatutChargement. The public accessors then copy that status into the calling thread's
 * EtatAccesCourant. The TXiCourant overrides run the TXi operation first and then bring the cursor
 * into line with its outcome, reaching the cursor's fields through friendship. After a creation,
 * modification or deletion they publish the table's FStatut instead of a load status.
 */
#include "table_courante.h"

thread_local int32_t EtatAccesCourant = 0;

namespace {
// One reader shared by the whole process, unlike the per-thread status above; replacing it affects
// every thread.
TypeLectureOptionVerifXiModifie GLectureVerifXiModifie = nullptr;
}  // namespace

void DefinirLectureOptionVerifXiModifie(TypeLectureOptionVerifXiModifie ALecture) { GLectureVerifXiModifie = ALecture; }

// A null reader short-circuits to false without any call.
bool OptionVerifXiModifieActive() { return GLectureVerifXiModifie && GLectureVerifXiModifie(); }

// ---------------------------------------------------------------------------------------------
// TypePile

void TypePile::Empiler(uint32_t ANumero) {
  // The first slots are allocated lazily; FNombre counts the used slots, and the vector's size is
  // only capacity.
  if (FElements.empty()) FElements.resize(10);
  // Growth when full: 10 slots become 10 + 5 + 1 = 16, then 16 + 8 + 1 = 25.
  if (size_t(FNombre) >= FElements.size()) {
    const size_t n = FElements.size();
    FElements.resize(n + n / 2 + 1);
  }
  FElements[size_t(FNombre++)] = ANumero;
}

bool TypePile::Depiler(uint32_t& ANumero) {
  if (FNombre == 0) return false;
  // The pre-decrement makes FNombre the index of the top element.
  ANumero = FElements[size_t(--FNombre)];
  return true;
}

// ---------------------------------------------------------------------------------------------
// TGestionCourant_

TGestionCourant_::TGestionCourant_(TXiCourant& ATable) : FXi(&ATable) {}

void TGestionCourant_::ViderFenetre() {
  // With no buffer there is nothing to clear; otherwise the record descriptor does the clearing.
  if (FPointeurFenetre) FXi->Descripteur().Effacer(FPointeurFenetre, true);
}

bool TGestionCourant_::ChargerArticle(uint32_t ANumero) {
  // The number is stored before the lookup, so the missing branch below must reset it to 0.
  FNumeroArticleCourant = ANumero;
  const TArticleXi_* article = FXi->GetArticle(ANumero, 0);
  if (article) {
    const void* donnees = FXi->Donnees(article);
    // The comparison runs before the copy overwrites the buffer, so it still sees the sought key:
    // buffer key "B" landing on stored "C" through an index gives 2. Without an index it gives 1.
    FStatutChargement =
        FIndexCourant && FPointeurFenetre && FIndexCourant->ComparerDonnees(FPointeurFenetre, donnees, 0) != 0 ? 2 : 1;
    if (FPointeurFenetre) FXi->Descripteur().Copier(donnees, FPointeurFenetre);
  } else {
    FNumeroArticleCourant = 0;
    FStatutChargement = 0;
    ViderFenetre();
  }
  return article != nullptr;
}

bool TGestionCourant_::Acceder(uint32_t ANumero) {
  // Dropping the index skips the key comparison, so the status can only be 1 or 0.
  FIndexCourant = nullptr;
  const bool existe = ChargerArticle(ANumero);
  ::EtatAccesCourant = FStatutChargement;
  return existe;
}

bool TGestionCourant_::AccederParRang(TIndexXi& AIndex, int32_t ARang) {
  FIndexCourant = &AIndex;
  const bool existe = ChargerArticle(AIndex.NumeroAuRang(ARang));
  ::EtatAccesCourant = FStatutChargement;
  return existe;
}

bool TGestionCourant_::AccederAuDernier(TIndexXi& AIndex) { return AccederParRang(AIndex, AIndex.NombreEntrees()); }

bool TGestionCourant_::Avancer(TIndexXi& AIndex) {
  // Rank 0 covers both no current article and an index that does not hold it. At rank 5 of 5, rank
  // 6 lies outside the index, so nothing is reached and the cursor is cleared.
  const int32_t rang = FNumeroArticleCourant != 0 ? AIndex.RangDuNumero(FNumeroArticleCourant) : 0;
  return AccederParRang(AIndex, rang == 0 ? 1 : rang + 1);
}

bool TGestionCourant_::Reculer(TIndexXi& AIndex) {
  const int32_t rang = FNumeroArticleCourant != 0 ? AIndex.RangDuNumero(FNumeroArticleCourant) : 0;
  // From rank 1, rank 0 reaches nothing.
  return AccederParRang(AIndex, rang == 0 ? AIndex.NombreEntrees() : rang - 1);
}

int32_t TGestionCourant_::Chercher(TIndexComparaison_& AIndex) {
  bool trouve = false;
  // With no buffer the rank is 0 and nothing is reached; the answered rank comes from the index
  // even when no article follows.
  const int32_t rang = FPointeurFenetre ? AIndex.RechercherRang(FPointeurFenetre, 0, trouve) : 0;
  AccederParRang(AIndex, rang);
  return rang;
}

// A number of 0, meaning no current article, is pushed like any other number.
void TGestionCourant_::Sauver() { FPileSauvegarde.Empiler(FNumeroArticleCourant); }

bool TGestionCourant_::Restaurer() {
  uint32_t numero = 0;
  if (!FPileSauvegarde.Depiler(numero)) return false;
  return Acceder(numero);
}

uint32_t TGestionCourant_::CreerEtAcceder() {
  if (!FPointeurFenetre) return 0;
  // The call is virtual, so TXiCourant's override clears the index and publishes the table's
  // status. The buffer already holds the new data.
  const uint32_t numero = FXi->CreerArticle(FPointeurFenetre);
  if (numero != 0) {
    FIndexCourant = nullptr;
    FNumeroArticleCourant = numero;
  }
  return numero;
}

bool TGestionCourant_::AnnulerModifications() {
  FIndexCourant = nullptr;
  const bool existe = ChargerArticle(FNumeroArticleCourant);
  ::EtatAccesCourant = FStatutChargement;
  return existe;
}

bool TGestionCourant_::NonModifie() const {
  // The answer is true when the option is off, when there is no current article or when there is
  // no buffer.
  if (!OptionVerifXiModifieActive() || FNumeroArticleCourant == 0 || !FPointeurFenetre) return true;
  const TArticleXi_* article = FXi->GetArticle(FNumeroArticleCourant, 0);
  // A current article that has vanished counts as modified.
  if (!article) return false;
  const void* donnees = FXi->Donnees(article);
  const TypeDescripteurArticle& descripteur = FXi->Descripteur();
  // The descriptor's own equality is used when it has one; otherwise the field comparison must
  // list no differences.
  if (descripteur.Egal) return descripteur.Egal(FPointeurFenetre, donnees);
  return FXi->GetInfosChamps()->CompareContenus(FPointeurFenetre, donnees).empty();
}

// ---------------------------------------------------------------------------------------------
// TXiCourant

TXiCourant::TXiCourant(const TypeDescripteurArticle& ADescripteur) : TXi(ADescripteur) {}

TXiCourant::~TXiCourant() { FGestionCourant.reset(); }

void TXiCourant::InstallerGestionCourant() {
  if (!FGestionCourant) FGestionCourant = CreerGestionCourant();
}

uint32_t TXiCourant::CreerArticle(const void* ADonnees) {
  const uint32_t numero = TXi::CreerArticle(ADonnees);
  // The index is dropped after every creation attempt; the status is the table's own, whether the
  // article was created or refused.
  if (FGestionCourant) FGestionCourant->FIndexCourant = nullptr;
  ::EtatAccesCourant = FStatut;
  return numero;
}

bool TXiCourant::ModifierArticle(uint32_t ANumero, const void* ADonnees) {
  const bool fait = TXi::ModifierArticle(ANumero, ADonnees);
  if (TGestionCourant_* g = FGestionCourant.get()) {
    // The buffer follows the stored record only after a successful change of the current article
    // made from another record. Writing the buffer itself back needs no copy.
    if (fait && ANumero == g->FNumeroArticleCourant && ADonnees != g->FPointeurFenetre && g->FPointeurFenetre)
      FDescripteur.Copier(ADonnees, g->FPointeurFenetre);
    g->FIndexCourant = nullptr;
  }
  ::EtatAccesCourant = FStatut;
  return fait;
}

bool TXiCourant::SupprimerArticle(uint32_t ANumero) {
  const bool fait = TXi::SupprimerArticle(ANumero);
  // Only deleting the current article resets the cursor.
  if (TGestionCourant_* g = FGestionCourant.get(); g && fait && ANumero == g->FNumeroArticleCourant) {
    g->ViderFenetre();
    g->FNumeroArticleCourant = 0;
  }
  ::EtatAccesCourant = FStatut;
  return fait;
}

void TXiCourant::Rollback() {
  TXi::Rollback();
  // The current article is read again; the buffer is cleared when there is none any more.
  if (TGestionCourant_* g = FGestionCourant.get()) {
    // With the index dropped, the reload status is 1 or 0, never 2.
    g->FIndexCourant = nullptr;
    g->ChargerArticle(g->FNumeroArticleCourant);
  }
}

void TXiCourant::Vider() {
  TXi::Vider();
  // The table is empty now, so the load finds nothing and resets the number, the status and the
  // buffer.
  if (TGestionCourant_* g = FGestionCourant.get()) g->ChargerArticle(0);
}
