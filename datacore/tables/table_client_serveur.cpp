/*
 * Implements the client/server table, its references and its exceptions. Each reference is owned
 * by the table that declares it (FReferencements) and is registered with its target
 * (FReferencesEntrantes, not owned); the destructor unlinks both directions. The target asks its
 * incoming references which owner articles point at an article, using an index on the owner's
 * field. Creer, Modifier and Supprimer run every check (references, identifier, referencing
 * articles) before anything is written, then hand the change to the write delegate when one is
 * set, or else make it on the table itself. Identifiers come from FDernierIdent and are converted
 * to and from article numbers through the identifier index.
 */
#include "table_client_serveur.h"

#include "resultat.h"

#include <algorithm>
#include <cstring>

namespace {

// A temporary record of a table, given back however the block is left.
class TBufferTemporaire {
 public:
  // The buffer is taken with the flag true and handed back with the same flag in the destructor,
  // so it is returned even when the block is left by an exception.
  explicit TBufferTemporaire(TXi& ATable) : FTable(ATable), FBuffer(ATable.PrendreBuffer(true)) {}
  ~TBufferTemporaire() { FTable.RendreBuffer(FBuffer, true); }
  TBufferTemporaire(const TBufferTemporaire&) = delete;
  TBufferTemporaire& operator=(const TBufferTemporaire&) = delete;
  void* Get() const { return FBuffer; }

 private:
  TXi& FTable;
  void* FBuffer;
};

// memcpy reads the 4 bytes at the offset without any alignment requirement, in the machine's byte
// order.
uint32_t LireCardinal(const void* ADonnees, int32_t AOffset) {
  uint32_t valeur = 0;
  std::memcpy(&valeur, static_cast<const char*>(ADonnees) + AOffset, sizeof valeur);
  return valeur;
}

void EcrireCardinal(void* ADonnees, int32_t AOffset, uint32_t AValeur) {
  std::memcpy(static_cast<char*>(ADonnees) + AOffset, &AValeur, sizeof AValeur);
}

// A field that can hold an article number or an identifier: a 32-bit integer.
bool EstChampEntier32(const TInfoChamp* AChamp) {
  // A null field, or one without type info, gives false, so callers can raise an exception instead
  // of dereferencing it.
  return AChamp && AChamp->FTypeInfo && AChamp->FSize == 4 && AChamp->FTypeKind == TTypeKind::tkInteger;
}

bool EstChampCardinal(const TInfoChamp* AChamp) {
  // This also requires an unsigned 32-bit ordinal. The identifier field must pass this test.
  return EstChampEntier32(AChamp) && AChamp->FTypeInfo->TypeOrdinal == TOrdType::otULong;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TAssocParGenreValeurEtTable, TListeValInterdites

void TAssocParGenreValeurEtTable::Ajouter(const TypeInfoType* AType, TXiClientServeur_* ATable) {
  // operator[] creates an empty list for a new type. A table already present is not added again,
  // and insertion order is kept.
  std::vector<TXiClientServeur_*>& tables = FAssoc[AType];
  if (std::find(tables.begin(), tables.end(), ATable) == tables.end()) tables.push_back(ATable);
}

TListeValInterdites::~TListeValInterdites() {
  // Unlinked one by one, so that a long chain does not recurse.
  std::unique_ptr<TListeValInterdites> suivant = std::move(FNext);
  while (suivant) suivant = std::move(suivant->FNext);
}

// The walk starts with this node. For example, the chain 5 -> 9 holds 9 but not 4.
bool TListeValInterdites::Contient(uint32_t AValeur) const {
  for (const TListeValInterdites* v = this; v; v = v->FNext.get())
    if (v->FValeur == AValeur) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// References

QString TReferencement::ToStringAvecNumeros(const std::vector<uint32_t>& ANumeros) const {
  QStringList numeros;
  for (uint32_t n : ANumeros) numeros << QString::number(n);
  // For example, with ToString "A : f -> B" and the numbers {3, 7}, the result is "A : f -> B[3,
  // 7]".
  return ToString() + u'[' + numeros.join(QStringLiteral(", ")) + u']';
}

TImplReferencement::TImplReferencement(TXiClientServeur_& AOwner, bool ANullAutorise, TInfoChamp* AChamp,
                                       bool AParIdent)
    : FChamp(AChamp), FOwner(&AOwner), FNullAutorise(ANullAutorise), FParIdent(AParIdent) {
  // This check runs before any index is looked up. The message names the field, or NIL when the
  // field is null.
  if (!EstChampEntier32(AChamp))
    throw EExceptionErreurCreationIndex(
        LireChaine(RS_ChampReferenceInvalide).arg(AChamp ? AChamp->FNomChamp : QStringLiteral("NIL")));
  // An existing owner index keyed on this single field is reused; otherwise one is built from a
  // comparator over the field. FNbChamps is the number of key fields later passed to the index
  // searches.
  FIndexRecherche = TrouverIndex(AOwner, {AChamp}, 1);
  if (!FIndexRecherche) {
    auto comparateur = std::make_unique<TComparateurChamps>();
    comparateur->CreerDepuisInfosChamps({AChamp});
    FIndexRecherche = CreerIndexReferencement(AOwner, std::move(comparateur));
  }
  FNbChamps = 1;
}

uint32_t TImplReferencement::Valeur(const void* ADonnees) const { return LireCardinal(ADonnees, FChamp->FOffset); }

void TImplReferencement::SetValeur(void* ADonnees, uint32_t AValeur) const {
  EcrireCardinal(ADonnees, FChamp->FOffset, AValeur);
}

// With no target, for example after the target table was destroyed, every value passes. A value of
// 0 is accepted only when null is allowed. A value by identifier must resolve to a number (0 means
// unknown); a value by number must be an existing article. The forbidden list is then checked
// against the article number. For example, identifier 12 resolving to article 4 fails when 4 is
// forbidden.
bool TImplReferencement::EstValide(const void* ADonnees) const {
  TXiClientServeur_* cible = TableDest(ADonnees);
  if (!cible) return true;
  const uint32_t valeur = Valeur(ADonnees);
  if (valeur == 0) return FNullAutorise;
  uint32_t numero = valeur;
  if (FParIdent) {
    numero = cible->NumeroParIdent(valeur);
    if (numero == 0) return false;
  } else if (!cible->ArticleExiste(valeur)) {
    return false;
  }
  const TListeValInterdites* interdites = ValeursInterdites();
  return !(interdites && interdites->Contient(numero));
}

// Without a target, or for a reference by number, the stored value is returned unchanged.
uint32_t TImplReferencement::NumeroReference(const void* ADonnees) const {
  const uint32_t valeur = Valeur(ADonnees);
  TXiClientServeur_* cible = TableDest(ADonnees);
  return FParIdent && cible ? cible->NumeroParIdent(valeur) : valeur;
}

// The function receives a null target when the target has been forgotten. In that case a value by
// identifier is passed to it unconverted. Whatever the function returns is written into the field
// as is.
void TImplReferencement::Traduire(void* ADonnees, TypeFonctionTraduction AFonction, void* AData) const {
  if (!AFonction) return;
  TXiClientServeur_* cible = TableDest(ADonnees);
  uint32_t valeur = Valeur(ADonnees);
  if (FParIdent && cible) valeur = cible->NumeroParIdent(valeur);
  SetValeur(ADonnees, AFonction(AData, cible, valeur, FParIdent));
}

bool TImplReferencement::EstAutoReference() const {
  const std::vector<TXiClientServeur_*> cibles = TablesDest();
  return std::find(cibles.begin(), cibles.end(), FOwner) != cibles.end();
}

// Null targets are skipped. The target itself ignores a reference it already holds.
void TImplReferencement::Enregistrer() {
  for (TXiClientServeur_* cible : TablesDest())
    if (cible) cible->EnregistrerReferenceEntrante(this);
}

bool TImplReferencement::EstInchange(const void* ANouvelles, const void* AActuelles) const {
  return Valeur(ANouvelles) == Valeur(AActuelles);
}

// The output vector is cleared first, so callers can reuse one vector across several references.
// For a reference by identifier, the article number is first turned into the identifier the field
// stores. Example: owner T references itself, and articles 5 and 8 both hold 5. The search gives
// {5, 8}, and with AIgnorerSoiMeme the result is {8}.
void TImplReferencement::ListeNumerosReferencant(const TXiClientServeur_* ATable, uint32_t ANumero,
                                                 std::vector<uint32_t>& ANumeros, bool AIgnorerSoiMeme) const {
  ANumeros.clear();
  const std::vector<TXiClientServeur_*> cibles = TablesDest();
  if (!ATable || std::find(cibles.begin(), cibles.end(), ATable) == cibles.end()) return;
  const uint32_t valeur = FParIdent ? ATable->IdentParNumero(ANumero) : ANumero;
  // 0 is the empty reference: the articles holding it reference nothing.
  if (valeur == 0) return;
  {
    // The key is a temporary owner record with only the reference field set. It is handed back
    // when this block ends, before the erase below.
    TBufferTemporaire cle(*FOwner);
    SetValeur(cle.Get(), valeur);
    ANumeros = FIndexRecherche->RechercherNumeros(cle.Get(), FNbChamps);
  }
  if (AIgnorerSoiMeme && ATable == FOwner) std::erase(ANumeros, ANumero);
}

// Only the first target is described.
QString TImplReferencement::DescriptionCible() const {
  const std::vector<TXiClientServeur_*> cibles = TablesDest();
  return !cibles.empty() && cibles.front() ? cibles.front()->NomClasse() : QStringLiteral("NIL");
}

QString TImplReferencement::ToString() const {
  // For example: "A : (par_ident, null_ok) f -> B". When there are no options, the parentheses are
  // left out.
  QString texte = (FOwner ? FOwner->NomClasse() : QStringLiteral("NIL")) + QStringLiteral(" : ");
  QStringList options;
  if (FParIdent) options << QStringLiteral("par_ident");
  if (FNullAutorise) options << QStringLiteral("null_ok");
  if (!options.isEmpty()) texte += u'(' + options.join(QStringLiteral(", ")) + QStringLiteral(") ");
  return texte + FChamp->FNomChamp + QStringLiteral(" -> ") + DescriptionCible();
}

TReferencementSimple::TReferencementSimple(TXiClientServeur_& AOwner, bool ANullAutorise, TXiClientServeur_* ATableDest,
                                           TInfoChamp* AChamp)
    : TReferencementSimple(AOwner, ANullAutorise, ATableDest, AChamp, false) {}

TReferencementSimple::TReferencementSimple(TXiClientServeur_& AOwner, bool ANullAutorise, TXiClientServeur_* ATableDest,
                                           TInfoChamp* AChamp, bool AParIdent)
    : TImplReferencement(AOwner, ANullAutorise, AChamp, AParIdent), FTableDest(ATableDest) {}

std::unique_ptr<TReferencementSimple> TReferencementSimple::CreateParIdent(TXiClientServeur_& AOwner, bool ANullAutorise,
                                                                          TXiClientServeur_* ATableDest,
                                                                          TInfoChamp* AChamp) {
  // new is used directly because this constructor is private, which std::make_unique cannot reach.
  return std::unique_ptr<TReferencementSimple>(new TReferencementSimple(AOwner, ANullAutorise, ATableDest, AChamp, true));
}

TXiClientServeur_* TReferencementSimple::TableDest(const void*) const { return FTableDest; }

std::vector<TXiClientServeur_*> TReferencementSimple::TablesDest() const {
  // After OublierTable the list is empty. From then on ListeNumerosReferencant finds nothing and
  // Enregistrer registers nowhere.
  if (!FTableDest) return {};
  return {FTableDest};
}

void TReferencementSimple::OublierTable(const TXiClientServeur_* ATable) {
  // The target is cleared only when it is the table being forgotten.
  if (FTableDest == ATable) FTableDest = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Exceptions

EExceptionReferencementInvalide::EExceptionReferencementInvalide(const TReferencements& AReferencements)
    : FReferencements(AReferencements) {
  // The message is the resource text, then " :", then each reference's text. The first reference
  // follows a space and the others follow ", ".
  QString message = LireChaine(RS_ErreurReferencement) + QStringLiteral(" :");
  bool premier = true;
  for (const TReferencement* r : FReferencements) {
    message += premier ? QStringLiteral(" ") : QStringLiteral(", ");
    message += r->ToString();
    premier = false;
  }
  SetMessage(message);
}

EExceptionReferencementArticleSurSuppression::EExceptionReferencementArticleSurSuppression(
    const TXiClientServeur_* ATable, uint32_t ANumeroArticle)
    : FTable(ATable), FNumeroArticle(ANumeroArticle) {
  // FReferencements is filled only under the debug option, and then only with references that have
  // referencing articles. Without the option it stays empty.
  QString message = LireChaine(RS_SuppressionArticleReference);
  if (OptionDebugActive() && ATable) {
    message += QStringLiteral(" :");
    std::vector<uint32_t> numeros;
    for (TReferencement* r : ATable->ReferencesEntrantes()) {
      r->ListeNumerosReferencant(ATable, ANumeroArticle, numeros, true);
      if (numeros.empty()) continue;
      message += FReferencements.empty() ? QStringLiteral(" ") : QStringLiteral(", ");
      message += r->ToStringAvecNumeros(numeros);
      FReferencements.push_back(r);
    }
  }
  SetMessage(message);
}

EExceptionModificationIdent::EExceptionModificationIdent()
    : Exception(LireChaine(RS_ModificationChampProtege) + QStringLiteral(" (ident)")) {}

EExceptionModificationImpossible::EExceptionModificationImpossible()
    : Exception(LireChaine(RS_ModificationImpossible)) {}

// The resource text and the class name are separated by "\n\r".
EExceptionCreationImpossible::EExceptionCreationImpossible(const TXi* ATable)
    : Exception(LireChaine(RS_CreationImpossible) + QStringLiteral("\n\r") +
                (ATable ? ATable->NomClasse() : QStringLiteral("NIL"))) {}

// ---------------------------------------------------------------------------------------------
// TXiClientServeur_: construction

TXiClientServeur_::TXiClientServeur_(const TypeDescripteurArticle& ADescripteur, int32_t AModeIndexIdent)
    : TXiCourant(ADescripteur), FModeIndexIdent(AModeIndexIdent) {
  // A field counts as the identifier only when it is top-level (no parent) and an unsigned 32-bit
  // integer. Otherwise the table has no identifier, and FPositionIdent stays -1.
  TInfoChamp* champ = GetInfosChamps()->GetInfoChamp(QStringLiteral("ident"));
  if (champ && !champ->FParent && EstChampCardinal(champ)) {
    FInfoIdent = champ;
    FPositionIdent = champ->FOffset;
  }
}

// Only modes 1 (unique) and 2 (non-unique) create an index. This is not done in the constructor
// because CreerIndexIdent is pure virtual, and a call made there would not reach the derived
// table.
void TXiClientServeur_::InstallerIndexIdent() {
  if (FInfoIdent && !FIndexIdent && (FModeIndexIdent == 1 || FModeIndexIdent == 2))
    FIndexIdent = CreerIndexIdent(FModeIndexIdent == 1);
}

TXiClientServeur_::~TXiClientServeur_() {
  // The targets drop this table's references from their incoming ones; the references of other
  // tables towards this one forget it, whichever table goes first.
  for (const auto& r : FReferencements)
    for (TXiClientServeur_* cible : r->TablesDest())
      if (cible && cible != this) std::erase(cible->FReferencesEntrantes, r.get());
  // After this, each incoming reference's TablesDest no longer includes this table.
  for (TReferencement* r : FReferencesEntrantes) r->OublierTable(this);
  FReferencesEntrantes.clear();
  FReferencements.clear();
}

// The snapshot keeps the identifier counter as well, so restoring a level brings back the
// identifiers it consumed.
std::unique_ptr<TEtatXi> TXiClientServeur_::CreerEtat() const {
  auto etat = std::make_unique<TEtatXiClientServeur>();
  etat->FTransaction = FTransaction;
  etat->FNbTransactionsEnAttente = FNbTransactionsEnAttente;
  etat->FNombreArticles = FNombreArticles;
  etat->FDernierIdent = FDernierIdent;
  return etat;
}

void TXiClientServeur_::Assigner(const TEtatXi& AEtat) {
  TXiCourant::Assigner(AEtat);
  // Only the base part is restored from a state of another type; the counter is left unchanged.
  if (const auto* etat = dynamic_cast<const TEtatXiClientServeur*>(&AEtat)) FDernierIdent = etat->FDernierIdent;
}

void TXiClientServeur_::DeclarerReferences() {}

void TXiClientServeur_::ApresDeclarationReferences() {}

// ---------------------------------------------------------------------------------------------
// References

void TXiClientServeur_::DeclarerReference(const QString& ANomChamp, TXiClientServeur_* ATableDest, bool ANullAutorise) {
  // A name can match several fields, for example one per array element. All of them are validated
  // before any reference is added, so a bad field leaves no partial set behind.
  const std::vector<TInfoChamp*> champs = GetInfosChamps()->GetChamps(ANomChamp);
  if (champs.empty()) throw EExceptionErreurCreationIndex(LireChaine(RS_ChampReferenceInvalide).arg(ANomChamp));
  for (const TInfoChamp* champ : champs)
    if (!EstChampEntier32(champ)) throw EExceptionErreurCreationIndex(LireChaine(RS_ChampReferenceInvalide).arg(ANomChamp));
  for (TInfoChamp* champ : champs)
    AjouterReferencement(std::make_unique<TReferencementSimple>(*this, ANullAutorise, ATableDest, champ));
}

// A null reference adds nothing and gives nullptr. Ownership moves into the table before
// Enregistrer, so the pointer the target keeps lives as long as this table.
TReferencement* TXiClientServeur_::AjouterReferencement(std::unique_ptr<TReferencement> AReferencement) {
  TReferencement* r = AReferencement.get();
  if (!r) return nullptr;
  FReferencements.push_back(std::move(AReferencement));
  r->Enregistrer();
  return r;
}

void TXiClientServeur_::EnregistrerReferenceEntrante(TReferencement* AReferencement) {
  if (AReferencement &&
      std::find(FReferencesEntrantes.begin(), FReferencesEntrantes.end(), AReferencement) == FReferencesEntrantes.end())
    FReferencesEntrantes.push_back(AReferencement);
}

// Stops at the first reference that lists an article. Self-references leave the article out, so an
// article that references only itself does not block its own deletion.
bool TXiClientServeur_::EstReference(uint32_t ANumero) {
  std::vector<uint32_t> numeros;
  for (TReferencement* r : FReferencesEntrantes) {
    r->ListeNumerosReferencant(this, ANumero, numeros, true);
    if (!numeros.empty()) return true;
  }
  return false;
}

// An article that references ANumero through two fields is counted once per reference.
int32_t TXiClientServeur_::NombreReferences(uint32_t ANumero) {
  std::vector<uint32_t> numeros;
  int32_t total = 0;
  for (TReferencement* r : FReferencesEntrantes) {
    r->ListeNumerosReferencant(this, ANumero, numeros, true);
    total += int32_t(numeros.size());
  }
  return total;
}

// With the current record given, unchanged fields are skipped, so a stored value that has since
// become invalid does not block unrelated changes. Creation passes nullptr, so every field is
// checked.
TReferencements TXiClientServeur_::ReferencesInvalides(const void* ADonnees, const void* AActuelles) const {
  TReferencements invalides;
  for (const auto& r : FReferencements) {
    if (AActuelles && r->EstInchange(ADonnees, AActuelles)) continue;
    if (!r->EstValide(ADonnees)) invalides.push_back(r.get());
  }
  return invalides;
}

// ---------------------------------------------------------------------------------------------
// Changes

uint32_t TXiClientServeur_::Creer(const void* ADonnees) { return CreerArticleTable(ADonnees, nullptr); }

// The caller's modifiable record is passed as the record the delegate may refresh.
uint32_t TXiClientServeur_::Creer(void* ADonnees) { return CreerArticleTable(ADonnees, ADonnees); }

void TXiClientServeur_::Modifier(uint32_t ANumero, const void* ADonnees) { ModifierArticleTable(ANumero, ADonnees, nullptr); }

void TXiClientServeur_::Modifier(uint32_t ANumero, void* ADonnees) { ModifierArticleTable(ANumero, ADonnees, ADonnees); }

// References are checked first, so a refusal leaves the table and the counter untouched. The
// delegate gets the caller's own record when it is modifiable, and a copy otherwise.
uint32_t TXiClientServeur_::CreerArticleTable(const void* ADonnees, void* ARafraichi) {
  const TReferencements invalides = ReferencesInvalides(ADonnees, nullptr);
  if (!invalides.empty()) throw EExceptionReferencementInvalide(invalides);
  if (FDelegue) {
    if (ARafraichi) return FDelegue->Creer(ARafraichi);
    TBufferTemporaire copie(*this);
    FDescripteur.Copier(ADonnees, copie.Get());
    return FDelegue->Creer(copie.Get());
  }
  // Without an identifier index, the record is created as given; a result of 0 raises.
  if (!FIndexIdent) {
    const uint32_t numero = CreerArticle(ADonnees);
    if (numero == 0) throw EExceptionCreationImpossible(this);
    return numero;
  }
  // The level opens before the counter moves, so that its rollback gives the identifier back.
  Materialiser();
  // A copy is needed because ADonnees is const and the new identifier must be written into the
  // record. Any identifier the caller supplied is overwritten.
  TBufferTemporaire donnees(*this);
  FDescripteur.Copier(ADonnees, donnees.Get());
  // Example: with FDernierIdent at 41, the article gets 42. If creation raises or returns 0, the
  // counter goes back to 41.
  ++FDernierIdent;
  SetIdent(donnees.Get(), FDernierIdent);
  uint32_t numero = 0;
  try {
    numero = CreerArticle(donnees.Get());
  } catch (...) {
    --FDernierIdent;
    throw;
  }
  if (numero == 0) {
    --FDernierIdent;
    throw EExceptionCreationImpossible(this);
  }
  return numero;
}

void TXiClientServeur_::ModifierArticleTable(uint32_t ANumero, const void* ADonnees, void* ARafraichi) {
  // The article must exist before its current values can be compared.
  const TArticleXi_* article = GetArticle(ANumero, 0);
  if (!article) throw EExceptionArticleInexistant(this, ANumero);
  const void* actuelles = Donnees(article);
  const TReferencements invalides = ReferencesInvalides(ADonnees, actuelles);
  if (!invalides.empty()) throw EExceptionReferencementInvalide(invalides);
  // Without an identifier index both sides read 0, so this check never fails.
  if (GetIdent(actuelles) != GetIdent(ADonnees)) throw EExceptionModificationIdent();
  if (FDelegue) {
    if (ARafraichi) {
      FDelegue->Modifier(ANumero, ARafraichi);
      return;
    }
    TBufferTemporaire copie(*this);
    FDescripteur.Copier(ADonnees, copie.Get());
    FDelegue->Modifier(ANumero, copie.Get());
    return;
  }
  if (!ModifierArticle(ANumero, ADonnees)) throw EExceptionModificationImpossible();
}

void TXiClientServeur_::Supprimer(uint32_t ANumero) {
  // Number 0 skips the reference check, since 0 is the empty reference. A referenced article is
  // never deleted; the call raises instead.
  if (ANumero != 0 && EstReference(ANumero)) throw EExceptionReferencementArticleSurSuppression(this, ANumero);
  if (FDelegue) {
    FDelegue->Supprimer(ANumero);
    return;
  }
  // A failed local deletion is reported as a missing article.
  if (!SupprimerArticle(ANumero)) throw EExceptionArticleInexistant(this, ANumero);
}

// ---------------------------------------------------------------------------------------------
// Identifiers

uint32_t TXiClientServeur_::GetIdent(const void* ADonnees) const {
  // Without an index this returns 0 even when the record has an identifier field. This turns off
  // the identifier comparison in ModifierArticleTable.
  return FIndexIdent ? LireCardinal(ADonnees, FPositionIdent) : 0;
}

void TXiClientServeur_::SetIdent(void* ADonnees, uint32_t AIdent) const {
  if (FIndexIdent) EcrireCardinal(ADonnees, FPositionIdent, AIdent);
}

// Materialiser comes before the counter changes, in the same order as in CreerArticleTable.
void TXiClientServeur_::SetDernierIdent(uint32_t AValeur) {
  Materialiser();
  FDernierIdent = AValeur;
}

uint32_t TXiClientServeur_::NumeroParIdent(uint32_t AIdent) {
  if (!FIndexIdent) return 0;
  // Articles created or read in order carry their number as Ident: that article is looked at first
  // (the Ident key being unique, it is then the only one with it).
  if (AIdent != 0 && FIndexIdent->EstUniqueSimple())
    if (const TArticleXi_* article = GetArticle(AIdent, 0); article && GetIdent(Donnees(article)) == AIdent)
      return AIdent;
  // This is the general lookup: a key record with only the identifier set, searched in the
  // identifier index. The index's answer is returned as is. Example of the shortcut above:
  // identifier 7, with article 7 holding identifier 7, gives 7 without any search.
  TBufferTemporaire cle(*this);
  SetIdent(cle.Get(), AIdent);
  return FIndexIdent->Rechercher(cle.Get(), 0);
}

uint32_t TXiClientServeur_::IdentParNumero(uint32_t ANumero) const {
  if (!FIndexIdent) return 0;
  // A missing article gives 0.
  const TArticleXi_* article = GetArticle(ANumero, 0);
  return article ? GetIdent(Donnees(article)) : 0;
}

uint32_t TXiClientServeur_::NumeroParIdentExistant(uint32_t AIdent) {
  // Identifier 0 gives 0 without a lookup, so an empty reference never raises.
  if (AIdent == 0) return 0;
  const uint32_t numero = NumeroParIdent(AIdent);
  if (numero == 0) throw EExceptionArticleInexistant(this, AIdent);
  return numero;
}

uint32_t TXiClientServeur_::IdentParNumeroExistant(uint32_t ANumero) const {
  if (ANumero == 0) return 0;
  // The article is checked by VerifierArticle before its identifier is read.
  VerifierArticle(ANumero, false);
  return IdentParNumero(ANumero);
}
