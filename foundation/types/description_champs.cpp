/*
 * Builds field descriptions of record types from their type descriptors and uses them to print,
 * compare and order records. CreerInfosChamps walks a descriptor recursively, registering one
 * TInfoChamp for each member, each member of a nested record and each element of an array indexed
 * by an enumeration. Each field gets its offset in memory, its declared offset, and the comparer,
 * serialiser and text form found for its type. TInfosChamps owns the fields in order of
 * registration and finds them by name without case; TComparateurChamps selects fields by name to
 * order or compare two records. All access to a record adds an offset to a raw pointer, so the
 * records passed must be of the described type. TDebugStream packs strings as length-prefixed
 * UTF-8 and reads them back.
 */
#include "description_champs.h"

#include "format.h"

#include <QtEndian>

#include <cstring>

// --- TInfoChamp -----------------------------------------------------------------------------------

QString TInfoChamp::StrContenuChamp(const void* AArticle) const {
  // Any exception while reading the value yields the fixed resource text, so listing a record's
  // contents never throws from here.
  try {
    const void* valeur = Adresse(AArticle);
    // A text form registered for the type wins over the generic text of its kind.
    if (FStringRepr) {
      QString texte;
      FStringRepr->ToStringRepr(valeur, texte);
      return texte;
    }
    return TexteGeneriqueValeur(FTypeInfo, valeur);
  } catch (...) {
    return LireChaine(RS_StrContenuChampInvalide);
  }
}

QString TInfoChamp::ToString() const {
  // Shows the declared offset, not the offset in memory.
  return FNomChamp + QStringLiteral(" @") + QString::number(FOffsetDeclare) + QStringLiteral(" : ") +
         NomGenreType(FTypeKind);
}

bool TInfoChamp::Differe(const void* AArticle1, const void* AArticle2) const {
  // A field without a type, or with a size that is not positive, never differs.
  if (!FTypeInfo || FSize <= 0) return false;
  const void* a = Adresse(AArticle1);
  const void* b = Adresse(AArticle2);
  // Values that own memory elsewhere compare by value; a record described member by member differs
  // when one of its members does; anything else by its bytes.
  if (FTypeKind == TTypeKind::tkUString) return *static_cast<const QString*>(a) != *static_cast<const QString*>(b);
  // Only records described member by member and arrays expanded by enumeration have children; a
  // record without children falls through to the byte comparison.
  if (!FEnfants.empty() && (FTypeKind == TTypeKind::tkRecord || FTypeKind == TTypeKind::tkArray)) {
    for (const TInfoChamp* enfant : FEnfants)
      if (enfant->Differe(AArticle1, AArticle2)) return true;
    return false;
  }
  return std::memcmp(a, b, std::size_t(FSize)) != 0;
}

// --- TInfosChamps ---------------------------------------------------------------------------------

TInfoChamp* TInfosChamps::Ajouter(std::unique_ptr<TInfoChamp> AChamp) {
  // The field is owned by FChamps; the raw pointer stays valid when the vector grows, since the
  // object itself does not move.
  TInfoChamp* champ = AChamp.get();
  FChamps.push_back(std::move(AChamp));
  const QString cle = champ->FNomChamp.toLower();
  // The first field of a name keeps the key: a later field with the same name, in any case, stays
  // in the list but cannot be found by name.
  if (!FChampsParNom.contains(cle)) FChampsParNom.insert(cle, champ);
  // The parent must already be registered, which Decrire ensures by adding each field before its
  // members.
  if (champ->FParent) champ->FParent->FEnfants.push_back(champ);
  return champ;
}

TInfoChamp* TInfosChamps::GetInfoChamp(const TInfosChamps* AInfos, const QString& ANomChamp) {
  // Static so that a null description is allowed; null, or an unknown name in any case, answers
  // nullptr.
  if (!AInfos) return nullptr;
  return AInfos->FChampsParNom.value(ANomChamp.toLower(), nullptr);
}

std::vector<TInfoChamp*> TInfosChamps::GetChamps(const QString& ANomChamp) const {
  const QString joker = QStringLiteral("[*]");
  const qsizetype position = ANomChamp.indexOf(joker);
  // Without a joker the answer holds one entry, nullptr when the name is unknown.
  if (position < 0) return {GetInfoChamp(ANomChamp)};
  std::vector<TInfoChamp*> champs;
  const TInfoChamp* tableau = GetInfoChamp(ANomChamp.left(position));
  if (!tableau) return champs;
  // Only the first "[*]" is expanded: "Notes[*].Valeur" for Notes indexed by {A, B} looks up
  // "Notes[A].Valeur" and "Notes[B].Valeur". Names not found give nullptr entries, and a prefix
  // naming no expanded array gives none at all.
  for (const QString& valeur : tableau->FValeursEnum) {
    QString nom = ANomChamp;
    nom.replace(position, joker.size(), QLatin1Char('[') + valeur + QLatin1Char(']'));
    champs.push_back(GetInfoChamp(nom));
  }
  return champs;
}

std::vector<TInfoChamp*> TInfosChamps::GetListeChamps() const {
  // The pointers are not owned and are valid while this description lives.
  std::vector<TInfoChamp*> champs;
  champs.reserve(FChamps.size());
  for (const auto& c : FChamps) champs.push_back(c.get());
  return champs;
}

QStringList TInfosChamps::StrContenu(const void* AArticle, bool AAvecNomChamp) const {
  QStringList textes;
  for (const auto& c : FChamps) {
    // One text per registered field in registration order, so a record appears as well as each of
    // its members.
    const QString valeur = c->StrContenuChamp(AArticle);
    textes << (AAvecNomChamp ? c->FNomChamp + QLatin1Char(':') + valeur : valeur);
  }
  return textes;
}

std::vector<TInfoChamp*> TInfosChamps::CompareContenus(const void* AArticle1, const void* AArticle2) const {
  std::vector<TInfoChamp*> differents;
  // Every registered field is tested, so a differing member is listed together with each record
  // enclosing it.
  for (const auto& c : FChamps)
    if (c->Differe(AArticle1, AArticle2)) differents.push_back(c.get());
  return differents;
}

QString TInfosChamps::ToString() const {
  QString texte;
  for (const auto& c : FChamps) texte += c->ToString() + QStringLiteral("; ");
  return texte;
}

bool TInfosChamps::Garde(const TInfoChamp* AChamp, TypeModeFiltreChamps AFiltre) {
  // Other filters drop members under an ancestor with its own text form, whose text already covers
  // them, and records without a text form, whose members stand in for them.
  if (AFiltre == TypeModeFiltreChamps::mfRaw) return true;
  for (const TInfoChamp* p = AChamp->FParent; p; p = p->FParent)
    if (p->FStringRepr) return false;
  return AChamp->FStringRepr || AChamp->FTypeKind != TTypeKind::tkRecord;
}

void TInfosChamps::AjouterNomsChamps(QStringList& AListe, TypeModeFiltreChamps AFiltre) const {
  for (const auto& c : FChamps)
    if (Garde(c.get(), AFiltre)) AListe << c->ToString();
}

void TInfosChamps::AjouterStrContenu(const void* AArticle, QStringList& AListe, TypeModeFiltreChamps AFiltre) const {
  for (const auto& c : FChamps)
    if (Garde(c.get(), AFiltre)) AListe << c->StrContenuChamp(AArticle);
}

void TInfosChamps::AjouterContenuInexistant(QStringList& AListe, TypeModeFiltreChamps AFiltre) const {
  for (const auto& c : FChamps)
    if (Garde(c.get(), AFiltre)) AListe << QStringLiteral("<>");
}

// --- Describing a record type ---------------------------------------------------------------------

namespace {
std::unique_ptr<TInfoChamp> NouveauChamp(const QString& ANom, TInfoChamp* AParent, const TypeInfoType* AType,
                                         int32_t AOffset, int32_t AOffsetDeclare) {
  auto champ = std::make_unique<TInfoChamp>();
  champ->FNomChamp = ANom;
  champ->FParent = AParent;
  champ->FOffset = AOffset;
  champ->FOffsetDeclare = AOffsetDeclare;
  champ->FTypeInfo = AType;
  // Without a type the size, kind and helpers keep TInfoChamp's defaults, and Differe then never
  // reports the field.
  if (AType) {
    champ->FSize = AType->TailleMemoire;
    champ->FTailleDeclaree = AType->Taille;
    champ->FTypeKind = AType->Genre;
    // The comparer, serialiser and text form are looked up by type and declared size.
    champ->FComparateur = TInfosGlobalesComparateurs::GetInfo(AType, AType->Taille);
    champ->FSerialiseur = TInfosGlobalesSerialiseurs::GetInfo(AType, AType->Taille);
    champ->FStringRepr = TInfosGlobalesStringRepr::GetInfo(AType, AType->Taille);
  }
  return champ;
}

void Decrire(TInfosChamps& AInfos, const TypeInfoType* AType, const QString& APrefixe, int32_t AOffset,
             int32_t AOffsetDeclare, TInfoChamp* AParent, int AProfondeur) {
  // Descriptors are our own constant data; the bound only stops a descriptor that contains itself.
  if (!AType || AType->Genre != TTypeKind::tkRecord || AProfondeur > 32) return;
  // Two layouts are tracked side by side: offsets in memory from OffsetMemoire and TailleMemoire,
  // declared offsets from Offset and Taille, each accumulated from the enclosing field.
  for (int32_t i = 0; i < AType->NombreChamps; ++i) {
    const TypeChampInfo& f = AType->Champs[i];
    const QString chemin = APrefixe + QString::fromUtf8(f.Nom);
    TInfoChamp* champ = AInfos.Ajouter(
        NouveauChamp(chemin, AParent, f.Type, AOffset + f.OffsetMemoire, AOffsetDeclare + f.Offset));
    const TypeInfoType* type = f.Type;
    if (!type) continue;
    if (type->Genre == TTypeKind::tkRecord) {
      // Members are named by path, "A.B"; the parent is added before its members, so parents
      // precede children in FChamps.
      Decrire(AInfos, type, chemin + QLatin1Char('.'), champ->FOffset, champ->FOffsetDeclare, champ, AProfondeur + 1);
    } else if (type->Genre == TTypeKind::tkArray && type->NombreDimensions == 1 && type->TypeIndex &&
               type->TypeIndex->Genre == TTypeKind::tkEnumeration && type->TypeElement) {
      // Only one-dimensional arrays indexed by an enumeration are expanded; any other array stays
      // a single field compared as a whole.
      champ->FValeursEnum = type->TypeIndex->NomsEnumeration();
      const TypeInfoType* element = type->TypeElement;
      for (int j = 0; j < champ->FValeursEnum.size(); ++j) {
        const QString nom = chemin + QLatin1Char('[') + champ->FValeursEnum[j] + QLatin1Char(']');
        // The j-th name lies j element sizes past the array's start: with 8-byte elements the
        // third is at +16.
        TInfoChamp* e = AInfos.Ajouter(NouveauChamp(nom, champ, element, champ->FOffset + j * element->TailleMemoire,
                                                    champ->FOffsetDeclare + j * element->Taille));
        if (element->Genre == TTypeKind::tkRecord)
          Decrire(AInfos, element, nom + QLatin1Char('.'), e->FOffset, e->FOffsetDeclare, e, AProfondeur + 1);
      }
    }
  }
}
}  // namespace

std::unique_ptr<TInfosChamps> CreerInfosChamps(const TypeInfoType* AInfo) {
  // A null or non-record descriptor gives an empty description.
  auto infos = std::make_unique<TInfosChamps>();
  Decrire(*infos, AInfo, QString(), 0, 0, nullptr, 0);
  return infos;
}

// --- TComparateurChamps ---------------------------------------------------------------------------

void TComparateurChamps::CreerDepuisChamps(const TInfosChamps* AInfos, const QStringList& ANoms) {
  // Clearing first means that a name raising an exception below leaves the comparer empty, with
  // FNbChamps at 0.
  FComparateurs.clear();
  FNbChamps = 0;
  std::vector<TypeComparateurChamp> comparateurs;
  for (const QString& nom : ANoms) {
    // A leading "!" orders that key descending.
    const bool descendant = nom.startsWith(QLatin1Char('!'));
    const QString nomChamp = descendant ? nom.mid(1) : nom;
    TInfoChamp* champ = TInfosChamps::GetInfoChamp(AInfos, nomChamp);
    if (!champ) throw EExceptionErreurCreationIndex(Format(LireChaine(RS_ChampIndexInexistant_S), nomChamp));
    if (!champ->FComparateur)
      throw EExceptionErreurCreationIndex(Format(LireChaine(RS_ChampIndexSansComparateur_S), nomChamp));
    comparateurs.push_back({champ, champ->FOffset, champ->FComparateur, descendant});
  }
  FComparateurs = std::move(comparateurs);
  FNbChamps = int32_t(FComparateurs.size());
}

void TComparateurChamps::CreerDepuisInfosChamps(const std::vector<TInfoChamp*>& AChamps) {
  FComparateurs.clear();
  for (TInfoChamp* champ : AChamps)
    FComparateurs.push_back({champ, champ ? champ->FOffset : 0, champ ? champ->FComparateur : nullptr, false});
  FNbChamps = int32_t(FComparateurs.size());
}

int TComparateurChamps::ComparerArticles(const void* AArticle1, const void* AArticle2, int32_t ALevel) const {
  // ALevel limits the comparison to the first ALevel keys; 0, a negative value or more than the
  // count uses all of them.
  const std::size_t n = (ALevel <= 0 || std::size_t(ALevel) > FComparateurs.size()) ? FComparateurs.size()
                                                                                      : std::size_t(ALevel);
  const auto* a = static_cast<const char*>(AArticle1);
  const auto* b = static_cast<const char*>(AArticle2);
  for (std::size_t i = 0; i < n; ++i) {
    const TypeComparateurChamp& c = FComparateurs[i];
    if (!c.FComparateur) continue;
    int r = c.FComparateur(a + c.FOffset, b + c.FOffset);
    if (c.FDescendant) r = -r;
    // Descending keys are negated before the result is reduced to -1 or 1: with keys [A, !B], A
    // equal and B's comparer answering 5, the answer is -1.
    if (r != 0) return r < 0 ? -1 : 1;
  }
  return 0;
}

std::vector<TInfoChamp*> TComparateurChamps::CompareContenus(const void* AArticle1, const void* AArticle2) const {
  std::vector<TInfoChamp*> differents;
  const auto* a = static_cast<const char*>(AArticle1);
  const auto* b = static_cast<const char*>(AArticle2);
  for (const TypeComparateurChamp& c : FComparateurs) {
    if (c.FComparateur) {
      if (c.FComparateur(a + c.FOffset, b + c.FOffset) != 0) differents.push_back(c.FChamp);
    } else if (c.FChamp && c.FChamp->Differe(AArticle1, AArticle2)) {
      differents.push_back(c.FChamp);
    }
  }
  return differents;
}

std::vector<TInfoChamp*> TComparateurChamps::CompareContenusGaranti(const void* AArticle1, const void* AArticle2) const {
  std::vector<TInfoChamp*> differents;
  const auto* a = static_cast<const char*>(AArticle1);
  const auto* b = static_cast<const char*>(AArticle2);
  for (const TypeComparateurChamp& c : FComparateurs)
    if (c.FComparateur && c.FComparateur(a + c.FOffset, b + c.FOffset) != 0) differents.push_back(c.FChamp);
  return differents;
}

std::vector<TInfoChamp*> TComparateurChamps::GetChamps() const {
  std::vector<TInfoChamp*> champs;
  for (const TypeComparateurChamp& c : FComparateurs) champs.push_back(c.FChamp);
  return champs;
}

QString TComparateurChamps::ToString() const {
  QStringList entrees;
  for (const TypeComparateurChamp& c : FComparateurs) {
    if (!c.FChamp)
      entrees << QStringLiteral("(nil)");
    else
      entrees << (c.FDescendant ? QStringLiteral("!") : QString()) + c.FChamp->FNomChamp;
  }
  // For example "[Nom, !Date, (nil)]".
  return QLatin1Char('[') + entrees.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// --- TDebugStream ---------------------------------------------------------------------------------

void TDebugStream::AjouterChaine(const QString& AChaine) {
  const QByteArray utf8 = AChaine.toUtf8();
  char longueur[4];
  // The prefix is the length in UTF-8 bytes, not characters, as 4 bytes little-endian.
  qToLittleEndian(uint32_t(utf8.size()), longueur);
  FOctets.append(longueur, 4);
  FOctets.append(utf8);
}

QStringList TDebugStream::Decoder(const char* AOctets, qsizetype ATaille) {
  QStringList chaines;
  if (!AOctets || ATaille <= 0) return chaines;
  qsizetype position = 0;
  // The bytes 03 00 00 00 'a' 'b' 'c' give ["abc"]; a null or empty buffer gives an empty list.
  while (ATaille - position >= 4) {
    const auto longueur = qFromLittleEndian<int32_t>(AOctets + position);
    // A negative length or one running past ATaille stops decoding; the strings read before it are
    // still answered and the rest is dropped.
    if (longueur < 0 || longueur > ATaille - position - 4) break;
    chaines << QString::fromUtf8(AOctets + position + 4, longueur);
    position += 4 + longueur;
  }
  return chaines;
}
