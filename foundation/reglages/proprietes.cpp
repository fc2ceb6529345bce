/*
 * Implements a tree of named, typed values. TypeValeurProp holds one value in a variant whose
 * kinds are integer, cardinal, int64, extended, UTF-8 string, Boolean, owned sub-tree, byte set,
 * blob and date-time. TProprietes keeps its entries sorted by name without case. It walks dotted
 * paths such as "a.b.c" through sub-trees to read, write, delete and bind variables.
 * TEnumerateurProprietes yields the leaves depth-first with their dotted names.
 * TSauvegardeur::MettreAJour reads a saved tree and copies into a reference tree only the leaves
 * that tree already has. Typed readers raise when the stored kind differs, while a missing path
 * gives the caller's default.
 */
#include "proprietes.h"

#include "comparaison_textes.h"
#include "format.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

// Reached through VerifierType by every typed reader; the message carries both kinds as their
// ordinal numbers.
[[noreturn]] void LeverTypeMismatch(TypeTypeProp AAttendu, TypeTypeProp ATrouve) {
  throw EExceptionProprieteTypeMismatch(Format(LireChaine(SProprieteTypeMismatch), int(AAttendu), int(ATrouve)));
}

// Splits the path at its first "."; a path starting with "." raises.
void Separer(const QString& APath, QString& ANom, QString& AReste) {
  if (APath.startsWith(u'.'))
    throw EExceptionProprietePathInvalide(Format(LireChaine(SProprieteSeparateur), QStringLiteral("."), APath));
  // "a.b.c" gives nom "a" and reste "b.c"; "a" gives nom "a" and an empty reste, which callers
  // take as the last step. A path such as "a..b" raises on its second step, because reste is then
  // ".b".
  const qsizetype i = APath.indexOf(u'.');
  if (i < 0) {
    ANom = APath;
    AReste.clear();
  } else {
    ANom = APath.left(i);
    AReste = APath.mid(i + 1);
  }
}

// List values are stored as sub-trees whose elements are named by index: 0 gives "_0" and 12 gives
// "_12". Readers look each element up by that name, so the list keeps its index order even though
// the tree sorts "_10" before "_2".
QString NomElement(int I) { return QLatin1Char('_') + QString::number(I); }

}  // namespace

// --- TypeValeurProp ---

TypeValeurProp::TypeValeurProp(const TProprietes& AValeur)
    : FValeur(std::in_place_index<tvProprietes>, std::make_unique<TProprietes>(AValeur)) {}
// The tree is moved into a new heap object owned by the variant.
TypeValeurProp::TypeValeurProp(TProprietes&& AValeur)
    : FValeur(std::in_place_index<tvProprietes>, std::make_unique<TProprietes>(std::move(AValeur))) {}

// FValeur starts default-constructed and is then replaced by the copy assignment.
TypeValeurProp::TypeValeurProp(const TypeValeurProp& AAutre) { *this = AAutre; }

// The source is left holding integer 0, so it stays a readable value of a known kind.
TypeValeurProp::TypeValeurProp(TypeValeurProp&& AAutre) noexcept : FValeur(std::move(AAutre.FValeur)) {
  AAutre.FValeur.emplace<tvInteger>(0);
}

TypeValeurProp& TypeValeurProp::operator=(const TypeValeurProp& AAutre) {
  if (this == &AAutre) return *this;
  // The variant is not copied as a whole because the sub-tree kind holds a unique_ptr. Each kind
  // is copied into its own alternative, and the sub-tree gets a deep copy.
  switch (AAutre.TypeProp()) {
    case tvInteger: FValeur.emplace<tvInteger>(std::get<tvInteger>(AAutre.FValeur)); break;
    case tvCardinal: FValeur.emplace<tvCardinal>(std::get<tvCardinal>(AAutre.FValeur)); break;
    case tvInt64: FValeur.emplace<tvInt64>(std::get<tvInt64>(AAutre.FValeur)); break;
    case tvExtended: FValeur.emplace<tvExtended>(std::get<tvExtended>(AAutre.FValeur)); break;
    case tvString: FValeur.emplace<tvString>(std::get<tvString>(AAutre.FValeur)); break;
    case tvBoolean: FValeur.emplace<tvBoolean>(std::get<tvBoolean>(AAutre.FValeur)); break;
    case tvProprietes: {
      // Copied before the old content goes, in case the source lies inside it.
      auto copie = std::make_unique<TProprietes>(*std::get<tvProprietes>(AAutre.FValeur));
      FValeur.emplace<tvProprietes>(std::move(copie));
      break;
    }
    case tvSet: FValeur.emplace<tvSet>(std::get<tvSet>(AAutre.FValeur)); break;
    case tvBlob: FValeur.emplace<tvBlob>(std::get<tvBlob>(AAutre.FValeur)); break;
    case tvTDateTime: FValeur.emplace<tvTDateTime>(std::get<tvTDateTime>(AAutre.FValeur)); break;
  }
  return *this;
}

TypeValeurProp& TypeValeurProp::operator=(TypeValeurProp&& AAutre) noexcept {
  if (this == &AAutre) return *this;
  FValeur = std::move(AAutre.FValeur);
  // As in the move constructor, the source becomes integer 0.
  AAutre.FValeur.emplace<tvInteger>(0);
  return *this;
}

TypeValeurProp::~TypeValeurProp() = default;

// Every As* reader below calls this first, so reading a value of another kind raises instead of
// converting it.
void TypeValeurProp::VerifierType(TypeTypeProp AAttendu) const {
  if (TypeProp() != AAttendu) LeverTypeMismatch(AAttendu, TypeProp());
}

int32_t TypeValeurProp::AsInteger() const {
  VerifierType(tvInteger);
  return std::get<tvInteger>(FValeur);
}
uint32_t TypeValeurProp::AsCardinal() const {
  VerifierType(tvCardinal);
  return std::get<tvCardinal>(FValeur);
}
int64_t TypeValeurProp::AsInt64() const {
  VerifierType(tvInt64);
  return std::get<tvInt64>(FValeur);
}
long double TypeValeurProp::AsExtended() const {
  VerifierType(tvExtended);
  return std::get<tvExtended>(FValeur);
}
double TypeValeurProp::AsTDateTime() const {
  VerifierType(tvTDateTime);
  return std::get<tvTDateTime>(FValeur);
}
// The string is stored as UTF-8 bytes: AsString decodes them, and VString hands them over without
// conversion.
QString TypeValeurProp::AsString() const { return QString::fromUtf8(VString()); }
const QByteArray& TypeValeurProp::VString() const {
  VerifierType(tvString);
  return std::get<tvString>(FValeur);
}
bool TypeValeurProp::AsBoolean() const {
  VerifierType(tvBoolean);
  return std::get<tvBoolean>(FValeur);
}
const TProprietes& TypeValeurProp::AsProprietes() const {
  VerifierType(tvProprietes);
  return *std::get<tvProprietes>(FValeur);
}
TProprietes& TypeValeurProp::AsProprietes() {
  VerifierType(tvProprietes);
  return *std::get<tvProprietes>(FValeur);
}
const TypeByteSet& TypeValeurProp::AsSet() const {
  VerifierType(tvSet);
  return std::get<tvSet>(FValeur);
}
const QByteArray& TypeValeurProp::AsBlob() const {
  VerifierType(tvBlob);
  return std::get<tvBlob>(FValeur);
}

// Reads the elements "_0" to "_n-1", where n is the sub-tree's entry count. A missing index or an
// element of another kind raises through GetAvecException or AsInteger.
QList<int32_t> TypeValeurProp::AsIntegers() const {
  const TProprietes& t = AsProprietes();
  QList<int32_t> r;
  r.reserve(t.NbProprietes());
  for (int i = 0; i < t.NbProprietes(); ++i) r.append(t.GetAvecException(NomElement(i)).AsInteger());
  return r;
}

QStringList TypeValeurProp::AsStrings() const {
  const TProprietes& t = AsProprietes();
  QStringList r;
  r.reserve(t.NbProprietes());
  for (int i = 0; i < t.NbProprietes(); ++i) r.append(t.GetAvecException(NomElement(i)).AsString());
  return r;
}

// Values of different kinds are never equal. Strings compare with case, sub-trees compare entry by
// entry, and the other kinds compare through the variant's own equality.
bool operator==(const TypeValeurProp& A, const TypeValeurProp& B) {
  if (A.TypeProp() != B.TypeProp()) return false;
  switch (A.TypeProp()) {
    case tvString:
      return ComparerTexteAvecCasse(A.AsString(), B.AsString()) == 0;
    case tvProprietes:
      return A.AsProprietes() == B.AsProprietes();
    default:
      return A.FValeur == B.FValeur;
  }
}

// --- TValeurProp ---

std::unique_ptr<TProprietes::TValeurProp> TProprietes::TValeurProp::CreateIntegers(const QList<int32_t>& AValeurs) {
  // [10, 20] becomes a sub-tree holding "_0"=10 and "_1"=20. The names differ, so Ajouter never
  // meets a duplicate.
  TProprietes t;
  for (int i = 0; i < AValeurs.size(); ++i) t.Ajouter(NomElement(i), AValeurs[i]);
  return std::make_unique<TValeurProp>(TypeValeurProp(std::move(t)));
}

std::unique_ptr<TProprietes::TValeurProp> TProprietes::TValeurProp::CreateStrings(const QStringList& AValeurs) {
  TProprietes t;
  for (int i = 0; i < AValeurs.size(); ++i) t.Ajouter(NomElement(i), AValeurs[i]);
  return std::make_unique<TValeurProp>(TypeValeurProp(std::move(t)));
}

std::unique_ptr<TProprietes::TValeurProp> TProprietes::TValeurProp::CreateSet(int32_t ATaille, const void* ASet) {
  TypeByteSet s{};
  // A size beyond the set's capacity is cut to that capacity, and a negative size copies nothing.
  // The bytes not copied stay zero.
  const int32_t n = std::clamp<int32_t>(ATaille, 0, int32_t(s.size()));
  if (n > 0 && ASet) std::memcpy(s.data(), ASet, size_t(n));
  return std::make_unique<TValeurProp>(TypeValeurProp(s));
}

std::unique_ptr<TProprietes::TValeurProp> TProprietes::TValeurProp::CreateBlob(const void* ABuffer, int32_t ATaille) {
  TBlobProp b;
  // A null buffer or a size of zero or less gives an empty blob.
  if (ATaille > 0 && ABuffer) b.Octets = QByteArray(static_cast<const char*>(ABuffer), ATaille);
  return std::make_unique<TValeurProp>(TypeValeurProp(b));
}

std::unique_ptr<TProprietes::TValeurProp> TProprietes::TValeurProp::CreateBlobVide() {
  return std::make_unique<TValeurProp>(TypeValeurProp(TBlobProp{}));
}

std::unique_ptr<TProprietes::TValeurProp> TProprietes::TValeurProp::CreateBlobFromStream(QIODevice& AStream) {
  // Takes everything from the device's current position to its end.
  return std::make_unique<TValeurProp>(TypeValeurProp(TBlobProp{AStream.readAll()}));
}

// --- TEnumerateurProprietes ---

TProprietes::TEnumerateurProprietes::TEnumerateurProprietes(const TProprietes* AProps, const QString& APrefixe)
    : Props(AProps), Prefixe(APrefixe) {}

// Depth-first walk. An active child enumerator is drained first, then the next entry is taken: a
// leaf stops the walk, and a sub-tree opens a child whose prefix grows by its name. An empty
// sub-tree yields nothing, so the loop moves on. For {a:1, b:{c:2, d:3}} the walk yields "a",
// "b.c" and "b.d".
bool TProprietes::TEnumerateurProprietes::MoveNext() {
  for (;;) {
    if (Fils) {
      if (Fils->MoveNext()) return true;
      Fils.reset();
    }
    ++Indice;
    if (Indice >= Props->NbProprietes()) {
      // Indice is held at the count, so calls after the end keep returning false.
      Indice = Props->NbProprietes();
      return false;
    }
    const Entree& e = Props->FProps[size_t(Indice)];
    if (e.second->FValeur.TypeProp() != tvProprietes) return true;
    Fils = std::make_unique<TEnumerateurProprietes>(&e.second->FValeur.AsProprietes(),
                                                    Prefixe.isEmpty() ? e.first : Prefixe + u'.' + e.first);
  }
}

TProprietes::TypeCoupleEnumere TProprietes::TEnumerateurProprietes::Current() const {
  if (Fils) return Fils->Current();
  // at() raises when Current is called with Indice outside the entries, for example after the walk
  // has ended.
  const Entree& e = Props->FProps.at(size_t(Indice));
  return {Prefixe.isEmpty() ? e.first : Prefixe + u'.' + e.first, e.second->FValeur};
}

// --- TProprietes ---

TProprietes::~TProprietes() = default;

TProprietes& TProprietes::operator=(const TProprietes& AAutre) {
  if (this != &AAutre) {
    // The copy is built in a temporary first, so a copy that raises leaves this tree unchanged. A
    // source lying inside this tree is also fully read before anything is freed.
    TProprietes copie(AAutre);
    *this = std::move(copie);
  }
  return *this;
}

void TProprietes::CopierDepuis(const TProprietes& AAutre) {
  FProps.clear();
  FProps.reserve(AAutre.FProps.size());
  // Each value is copied through TValeurProp's own constructor, so sub-trees are deep-copied. The
  // order is kept, so a sorted source stays sorted.
  for (const Entree& e : AAutre.FProps) FProps.emplace_back(e.first, std::make_unique<TValeurProp>(e.second->FValeur));
}

// Binary search without case. It returns the index when the name is found, and otherwise
// -(insertion point + 1). With entries "a" and "c", looking up "b" goes: milieu 0 gives "a"<"b" so
// bas=1; milieu 1 gives "c">"b" so haut=0; the result is -2, which means insert at 1. "A" finds
// "a".
int TProprietes::Position(const QString& ANom) const {
  int bas = 0;
  int haut = int(FProps.size()) - 1;
  while (bas <= haut) {
    const int milieu = (bas + haut) / 2;
    const int c = ComparerTexteSansCasse(FProps[size_t(milieu)].first, ANom);
    if (c == 0) return milieu;
    if (c < 0)
      bas = milieu + 1;
    else
      haut = milieu - 1;
  }
  return -(bas + 1);
}

// A missing name at any step gives nullptr. A leaf met before the path ends raises instead, unlike
// ProprieteExiste.
const TProprietes::TValeurProp* TProprietes::Chercher(const QString& APathProp) const {
  const TProprietes* t = this;
  QString reste = APathProp;
  QString nom;
  QString suite;
  for (;;) {
    Separer(reste, nom, suite);
    const int p = t->Position(nom);
    if (p < 0) return nullptr;
    const TValeurProp* v = t->FProps[size_t(p)].second.get();
    if (suite.isEmpty()) return v;
    if (v->FValeur.TypeProp() != tvProprietes)
      throw EExceptionProprietePathInvalide(
          Format(LireChaine(SProprietePathLecture), int(v->FValeur.TypeProp()), int(tvProprietes)));
    t = &v->FValeur.AsProprietes();
    reste = suite;
  }
}

// Missing intermediate sub-trees are created on the way down. With AModifiable false (the Ajouter
// family) an existing last name raises. With true (the Affecter family) the value is replaced
// whatever its kind, and the stored name keeps its own case: Affecter("A") over "a" leaves "a".
void TProprietes::SetValeur(const QString& APathProp, std::unique_ptr<TValeurProp> AValeur, bool AModifiable) {
  TProprietes* t = this;
  QString reste = APathProp;
  QString nom;
  QString suite;
  for (;;) {
    Separer(reste, nom, suite);
    const int p = t->Position(nom);
    if (suite.isEmpty()) {
      if (p >= 0) {
        if (!AModifiable) throw EListError(LireChaine(SProprieteDoublon));
        t->FProps[size_t(p)].second = std::move(AValeur);
      } else {
        // -p - 1 is the insertion point returned by Position, so the entries stay sorted.
        t->FProps.emplace(t->FProps.begin() + (-p - 1), nom, std::move(AValeur));
      }
      return;
    }
    if (p >= 0) {
      TValeurProp* v = t->FProps[size_t(p)].second.get();
      if (v->FValeur.TypeProp() != tvProprietes)
        throw EExceptionProprietePathInvalide(
            Format(LireChaine(SProprietePathEcriture), int(v->FValeur.TypeProp()), int(tvProprietes)));
      t = &v->FValeur.AsProprietes();
    } else {
      // A new empty sub-tree, entered at once for the rest of the path.
      auto it = t->FProps.emplace(t->FProps.begin() + (-p - 1), nom,
                                  std::make_unique<TValeurProp>(TypeValeurProp(TProprietes())));
      t = &it->second->FValeur.AsProprietes();
    }
    reste = suite;
  }
}

void TProprietes::Ajouter(const QString& APathProp, const TypeValeurProp& AVal) {
  SetValeur(APathProp, std::make_unique<TValeurProp>(AVal), false);
}
void TProprietes::AjouterIntegers(const QString& APathProp, const QList<int32_t>& AValeurs) {
  SetValeur(APathProp, TValeurProp::CreateIntegers(AValeurs), false);
}
void TProprietes::AjouterStrings(const QString& APathProp, const QStringList& AValeurs) {
  SetValeur(APathProp, TValeurProp::CreateStrings(AValeurs), false);
}
void TProprietes::AjouterSet(const QString& APathProp, const void* ASet, int32_t ATaille) {
  SetValeur(APathProp, TValeurProp::CreateSet(ATaille, ASet), false);
}
void TProprietes::AjouterBlob(const QString& APathProp, const void* ABuffer, int32_t ATaille) {
  SetValeur(APathProp, TValeurProp::CreateBlob(ABuffer, ATaille), false);
}
void TProprietes::AjouterBlob(const QString& APathProp, QIODevice& AStream) {
  SetValeur(APathProp, TValeurProp::CreateBlobFromStream(AStream), false);
}
void TProprietes::Affecter(const QString& APathProp, const TypeValeurProp& AVal) {
  SetValeur(APathProp, std::make_unique<TValeurProp>(AVal), true);
}
void TProprietes::AffecterIntegers(const QString& APathProp, const QList<int32_t>& AValeurs) {
  SetValeur(APathProp, TValeurProp::CreateIntegers(AValeurs), true);
}
void TProprietes::AffecterStrings(const QString& APathProp, const QStringList& AValeurs) {
  SetValeur(APathProp, TValeurProp::CreateStrings(AValeurs), true);
}
void TProprietes::AffecterSet(const QString& APathProp, const void* ASet, int32_t ATaille) {
  SetValeur(APathProp, TValeurProp::CreateSet(ATaille, ASet), true);
}
void TProprietes::AffecterBlob(const QString& APathProp, const void* ABuffer, int32_t ATaille) {
  SetValeur(APathProp, TValeurProp::CreateBlob(ABuffer, ATaille), true);
}
void TProprietes::AffecterBlob(const QString& APathProp, QIODevice& AStream) {
  SetValeur(APathProp, TValeurProp::CreateBlobFromStream(AStream), true);
}

// Each Get gives ADefault only when the path is missing. A value of another kind raises rather
// than falling back to the default.
int32_t TProprietes::Get(const QString& APathProp, int32_t ADefault) const {
  const TValeurProp* v = Chercher(APathProp);
  return v ? v->FValeur.AsInteger() : ADefault;
}
uint32_t TProprietes::Get(const QString& APathProp, uint32_t ADefault) const {
  const TValeurProp* v = Chercher(APathProp);
  return v ? v->FValeur.AsCardinal() : ADefault;
}
int64_t TProprietes::Get(const QString& APathProp, int64_t ADefault) const {
  const TValeurProp* v = Chercher(APathProp);
  return v ? v->FValeur.AsInt64() : ADefault;
}
long double TProprietes::Get(const QString& APathProp, long double ADefault) const {
  const TValeurProp* v = Chercher(APathProp);
  return v ? v->FValeur.AsExtended() : ADefault;
}
double TProprietes::Get(const QString& APathProp, TDateTimeProp ADefault) const {
  const TValeurProp* v = Chercher(APathProp);
  // A date-time comes back as the stored double, and the default gives its Valeur.
  return v ? v->FValeur.AsTDateTime() : ADefault.Valeur;
}
QString TProprietes::Get(const QString& APathProp, const QString& ADefault) const {
  const TValeurProp* v = Chercher(APathProp);
  return v ? v->FValeur.AsString() : ADefault;
}
bool TProprietes::Get(const QString& APathProp, bool ADefault) const {
  const TValeurProp* v = Chercher(APathProp);
  return v ? v->FValeur.AsBoolean() : ADefault;
}
const TProprietes* TProprietes::Get(const QString& APathProp, const TProprietes* ADefault) const {
  const TValeurProp* v = Chercher(APathProp);
  return v ? &v->FValeur.AsProprietes() : ADefault;
}
TProprietes* TProprietes::SousProprietes(const QString& APathProp) {
  const TValeurProp* v = Chercher(APathProp);
  // The const_cast strips only the const added by Chercher, since this object is non-const here.
  return v ? &const_cast<TValeurProp*>(v)->FValeur.AsProprietes() : nullptr;
}

QList<int32_t> TProprietes::GetIntegers(const QString& APathProp, const QList<int32_t>& ADefault) const {
  const TValeurProp* v = Chercher(APathProp);
  return v ? v->FValeur.AsIntegers() : ADefault;
}
QStringList TProprietes::GetStrings(const QString& APathProp, const QStringList& ADefault) const {
  const TValeurProp* v = Chercher(APathProp);
  return v ? v->FValeur.AsStrings() : ADefault;
}

// False when the path is missing, leaving ASet untouched. Otherwise at most the set's capacity is
// copied into ASet.
bool TProprietes::GetSet(const QString& APathProp, void* ASet, int32_t ATaille) const {
  const TValeurProp* v = Chercher(APathProp);
  if (!v) return false;
  const TypeByteSet& s = v->FValeur.AsSet();
  const int32_t n = std::clamp<int32_t>(ATaille, 0, int32_t(s.size()));
  if (n > 0 && ASet) std::memcpy(ASet, s.data(), size_t(n));
  return true;
}

QByteArray TProprietes::GetBlob(const QString& APathProp) const {
  const TValeurProp* v = Chercher(APathProp);
  return v ? v->FValeur.AsBlob() : QByteArray();
}

void TProprietes::BlobToStream(const QString& APathProp, QIODevice& ACible) const {
  const TValeurProp* v = Chercher(APathProp);
  if (!v) return;
  // Writes the blob to the device, then rewinds it to the start. A missing path writes nothing and
  // leaves the position as it was.
  ACible.write(v->FValeur.AsBlob());
  ACible.seek(0);
}

// Returns a copy of the value, so the caller may keep it after the tree changes.
TypeValeurProp TProprietes::GetAvecException(const QString& APathProp) const {
  const TValeurProp* v = Chercher(APathProp);
  if (!v) throw EExceptionProprieteInexistante(Format(LireChaine(SProprieteNonTrouvee), APathProp));
  return v->FValeur;
}

// Unlike Chercher, a leaf in the middle of the path gives false. Separer can still raise on a step
// that starts with ".".
bool TProprietes::ProprieteExiste(const QString& APathProp) const {
  const TProprietes* t = this;
  QString reste = APathProp;
  QString nom;
  QString suite;
  for (;;) {
    Separer(reste, nom, suite);
    const int p = t->Position(nom);
    if (p < 0) return false;
    if (suite.isEmpty()) return true;
    const TypeValeurProp& v = t->FProps[size_t(p)].second->FValeur;
    if (v.TypeProp() != tvProprietes) return false;
    t = &v.AsProprietes();
    reste = suite;
  }
}

namespace {
// Deletes the path under ATree; true when something was deleted. AVidesAussi deletes the sub-trees
// left empty on the way back up.
template <class Acces>
bool SupprimerDans(TProprietes& ATree, const QString& APath, bool AVidesAussi, Acces AAcces) {
  QString nom;
  QString suite;
  Separer(APath, nom, suite);
  auto& props = AAcces(ATree);
  // A linear scan without case; the entries are reached through AAcces.
  auto it = std::find_if(props.begin(), props.end(),
                         [&](const auto& e) { return ComparerTexteSansCasse(e.first, nom) == 0; });
  if (it == props.end()) return false;
  if (suite.isEmpty()) {
    props.erase(it);
    return true;
  }
  TypeValeurProp& v = it->second->FValeur;
  if (v.TypeProp() != tvProprietes) return false;
  const bool r = SupprimerDans(v.AsProprietes(), suite, AVidesAussi, AAcces);
  // Only after a real deletion. Removing "a.b.c" empties "a.b", so "a.b" is erased at this level.
  // If that empties "a", the caller's level erases "a" too.
  if (r && AVidesAussi && v.AsProprietes().NbProprietes() == 0) props.erase(it);
  return r;
}
}  // namespace

bool TProprietes::Supprimer(const QString& APathProp, bool ASupprimerPropsVide) {
  return SupprimerDans(*this, APathProp, ASupprimerPropsVide, [](TProprietes& t) -> auto& { return t.FProps; });
}

std::unique_ptr<TProprietes> TProprietes::DetacherSousPropriete(const QString& APathProp) {
  const TValeurProp* v = Chercher(APathProp);
  if (!v) return nullptr;
  // The sub-tree is moved out and its emptied entry is then removed. A leaf at the path raises in
  // AsProprietes before anything is removed.
  auto r = std::make_unique<TProprietes>(std::move(const_cast<TValeurProp*>(v)->FValeur.AsProprietes()));
  Supprimer(APathProp, false);
  return r;
}

void TProprietes::Lier(const QString& APathProp, int32_t& AVal, TypeSensLiaison AMode) {
  // Each Lier follows the same rule. sEcrire adds the variable's value, which raises if the path
  // exists. Reading takes the stored value, keeping the variable's current value when the path is
  // missing.
  if (AMode == sEcrire) Ajouter(APathProp, AVal); else AVal = Get(APathProp, AVal);
}
void TProprietes::Lier(const QString& APathProp, uint32_t& AVal, TypeSensLiaison AMode) {
  if (AMode == sEcrire) Ajouter(APathProp, AVal); else AVal = Get(APathProp, AVal);
}
void TProprietes::Lier(const QString& APathProp, int64_t& AVal, TypeSensLiaison AMode) {
  if (AMode == sEcrire) Ajouter(APathProp, AVal); else AVal = Get(APathProp, AVal);
}
void TProprietes::Lier(const QString& APathProp, long double& AVal, TypeSensLiaison AMode) {
  if (AMode == sEcrire) Ajouter(APathProp, AVal); else AVal = Get(APathProp, AVal);
}
void TProprietes::Lier(const QString& APathProp, TDateTimeProp& AVal, TypeSensLiaison AMode) {
  if (AMode == sEcrire) Ajouter(APathProp, AVal); else AVal.Valeur = Get(APathProp, AVal);
}
void TProprietes::Lier(const QString& APathProp, QString& AVal, TypeSensLiaison AMode) {
  if (AMode == sEcrire) Ajouter(APathProp, AVal); else AVal = Get(APathProp, AVal);
}
void TProprietes::Lier(const QString& APathProp, bool& AVal, TypeSensLiaison AMode) {
  if (AMode == sEcrire) Ajouter(APathProp, AVal); else AVal = Get(APathProp, AVal);
}
void TProprietes::Lier(const QString& APathProp, TProprietes& AVal, TypeSensLiaison AMode) {
  if (AMode == sEcrire) {
    Ajouter(APathProp, AVal);
  } else if (const TProprietes* t = Get(APathProp, static_cast<const TProprietes*>(nullptr)); t && t != &AVal) {
    AVal = *t;
  }
}
void TProprietes::Lier(const QString& APathProp, QList<int32_t>& AVal, TypeSensLiaison AMode) {
  if (AMode == sEcrire) AjouterIntegers(APathProp, AVal); else AVal = GetIntegers(APathProp, AVal);
}
void TProprietes::Lier(const QString& APathProp, QStringList& AVal, TypeSensLiaison AMode) {
  if (AMode == sEcrire) AjouterStrings(APathProp, AVal); else AVal = GetStrings(APathProp, AVal);
}
void TProprietes::LierSet(const QString& APathProp, void* AVal, int32_t ATaille, TypeSensLiaison AMode) {
  if (AMode == sEcrire) AjouterSet(APathProp, AVal, ATaille); else GetSet(APathProp, AVal, ATaille);
}
void TProprietes::LierBlob(const QString& APathProp, QIODevice& AVal, TypeSensLiaison AMode) {
  // Unlike the other binders, writing here goes through Affecter, so an existing blob is replaced
  // rather than raising.
  if (AMode == sEcrire) AffecterBlob(APathProp, AVal); else BlobToStream(APathProp, AVal);
}

// The position counts the direct entries in their sorted order, not the leaves. Out-of-range
// numbers raise.
void TProprietes::GetPropNumero(int ANumero, QString& ANom, TypeValeurProp& AValeur) const {
  if (ANumero < 0 || ANumero >= NbProprietes())
    throw EExceptionProprieteInexistante(Format(LireChaine(SProprieteIndex), ANumero));
  ANom = FProps[size_t(ANumero)].first;
  AValeur = FProps[size_t(ANumero)].second->FValeur;
}

void TProprietes::Vider() { FProps.clear(); }

void TProprietes::Update(TProprietes& ASource, bool APurgerSource) {
  // Only the leaves this tree already has are taken from ASource, whatever kind the source holds
  // there. The source's other leaves are ignored. With APurgerSource, each taken leaf and the
  // sub-trees it leaves empty are removed, so ASource ends with only the names this tree does not
  // know.
  for (const TypeCoupleEnumere& f : Feuilles()) {
    if (!ASource.ProprieteExiste(f.PathProp)) continue;
    Affecter(f.PathProp, ASource.GetAvecException(f.PathProp));
    if (APurgerSource) ASource.Supprimer(f.PathProp, true);
  }
}

std::vector<TProprietes::TypeCoupleEnumere> TProprietes::Feuilles() const {
  std::vector<TypeCoupleEnumere> r;
  TEnumerateurProprietes e = GetEnumerator();
  while (e.MoveNext()) r.push_back(e.Current());
  return r;
}

bool operator==(const TProprietes& A, const TProprietes& B) {
  // Both trees must have the same entries in the same order. Names compare with case here,
  // although lookups ignore case.
  if (A.FProps.size() != B.FProps.size()) return false;
  for (size_t i = 0; i < A.FProps.size(); ++i) {
    if (A.FProps[i].first != B.FProps[i].first) return false;
    if (!(A.FProps[i].second->FValeur == B.FProps[i].second->FValeur)) return false;
  }
  return true;
}

// --- TSauvegardeur ---

bool TSauvegardeur::MettreAJour(TSauvegardeur& ASauvegardeur, TProprietes& APropsRef, TProprietes* APropsInconnues) {
  TProprietes temporaire;
  // With APropsInconnues given, the file is read into it after it is cleared, and the purge leaves
  // it holding only the leaves the reference tree lacks. Otherwise a temporary is used and
  // discarded.
  TProprietes& lu = APropsInconnues ? *APropsInconnues : temporaire;
  lu.Vider();
  const bool resultat = ASauvegardeur.Lire(lu);
  // The merge runs whatever Lire returned, so the leaves it did read are still applied. The result
  // only reports Lire's outcome.
  APropsRef.Update(lu, APropsInconnues != nullptr);
  return resultat;
}
