#include "index_xi.h"

#include "assertion.h"
#include "cle_login.h"
#include "comparaison_textes.h"

#include <QtEndian>

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <string_view>
#include <utility>

namespace {
TypeLectureOptionVerifIndexes GLectureVerifIndexes = nullptr;
}  // namespace

void DefinirLectureOptionVerifIndexes(TypeLectureOptionVerifIndexes ALecture) { GLectureVerifIndexes = ALecture; }

bool OptionVerifIndexesActive() { return GLectureVerifIndexes && GLectureVerifIndexes(); }

TypeDeclarationIndex GetDeclarationUnicite(bool AUnique) {
  TypeDeclarationIndex d;
  d.Fonction = AUnique ? &TAuxDeclIndex::DeclIndexUnique : &TAuxDeclIndex::DeclIndexNonUnique;
  return d;
}

TypeDeclarationIndex CreerFiltreChampBooleen(const TXi& ATable, const QString& ANomChamp, bool AUnique) {
  if (ANomChamp.isEmpty()) return GetDeclarationUnicite(AUnique);
  QString nom = ANomChamp;
  const bool inverse = nom.startsWith(u'!');
  if (inverse) nom.remove(0, 1);
  const TInfoChamp* champ = TInfosChamps::GetInfoChamp(ATable.GetInfosChamps(), nom);
  // The filter reads one byte of the record: anything else would read past the field.
  if (!champ || champ->FSize != 1 || champ->FOffset < 0 || champ->FOffset >= ATable.Descripteur().TailleDonnees)
    throw EExceptionErreurCreationIndex(LireChaine(RS_ChampFiltreInconnu).arg(ANomChamp));
  auto filtre = std::make_shared<TFiltreChampBool>();
  filtre->FOffset = champ->FOffset;
  const TypeModeIndexation indexe = AUnique ? modeUnique : modeNonUnique;
  filtre->FVals[0] = inverse ? indexe : modeNonIndexe;
  filtre->FVals[1] = inverse ? modeNonIndexe : indexe;
  TypeDeclarationIndex d;
  d.Fonction = &TFiltreChampBool::Declaration;
  d.Objet = std::move(filtre);
  return d;
}

QString TIndexXi::ToString() const { return NomClasse() + u' ' + TexteObjet(); }

// ---------------------------------------------------------------------------------------------
// Natural order

uint32_t TIndexCreation_::NumeroAuRang(int32_t ARang) {
  if (ARang <= 0 || ARang > FTable->NombreArticles()) return 0;
  const TEnsemble_Transactionnel& libres = FTable->NumerosLibres();
  const int32_t nbLibres = libres.Count();
  const uint32_t rang = uint32_t(ARang);
  if (nbLibres == 0) return rang;
  if (rang >= libres.GetVal(nbLibres - 1)) return rang + uint32_t(nbLibres);
  if (nbLibres <= 7) {
    uint32_t numero = rang;
    for (uint32_t libre : libres) {
      if (libre > numero) break;
      ++numero;
    }
    return numero;
  }
  // Free number i (0-based, ascending) has libre - i live numbers at or below it, a sequence that
  // never decreases: the number is the rank plus the count of free numbers whose value minus their
  // position does not exceed the rank.
  int32_t bas = 0, haut = nbLibres;
  while (bas < haut) {
    const int32_t milieu = bas + (haut - bas) / 2;
    if (libres.GetVal(milieu) - uint32_t(milieu) <= rang)
      bas = milieu + 1;
    else
      haut = milieu;
  }
  return rang + uint32_t(bas);
}

int32_t TIndexCreation_::RangDuNumero(uint32_t ANumero) {
  if (!FTable->ArticleExiste(ANumero)) return 0;
  const TEnsemble_Transactionnel& libres = FTable->NumerosLibres();
  const auto dessous = std::lower_bound(libres.begin(), libres.end(), ANumero) - libres.begin();
  return int32_t(ANumero - uint32_t(dessous));
}

void TIndexCreation_::EtapeSuivante(int32_t& ARang, uint32_t& ANumero) {
  ++ARang;
  ANumero = NumeroAuRang(ARang);
}

// ---------------------------------------------------------------------------------------------
// Sorted index: keys of a read

namespace {

// A text key (CleTexteSansCasse, CleLoginSansCasse) appended: the empty text as one zero byte,
// before every other key, which starts with a 1 and ends with its only zero.
template <class F>
void AjouterCleTexteIndex(F ACalculer, std::string& ACle) {
  std::array<uint8_t, 256> local;
  int taille = ACalculer(local.data(), int(local.size()));
  if (taille <= 0) {
    ACle.push_back('\0');
  } else if (taille <= int(local.size())) {
    ACle.append(reinterpret_cast<const char*>(local.data()), std::size_t(taille));
  } else {
    const std::size_t debut = ACle.size();
    ACle.resize(debut + std::size_t(taille));
    taille = ACalculer(reinterpret_cast<uint8_t*>(ACle.data() + debut), taille);
    ACle.resize(debut + std::size_t(std::max(taille, 0)));
  }
  // What the key took of the local buffer (at most its length, all of it when it failed) is wiped.
  OPENSSL_cleanse(local.data(), taille > 0 ? std::min(std::size_t(taille), local.size()) : local.size());
}

// A whole number appended high byte first (the sign bit flipped for a signed one, every bit for a
// descending field), so that the bytes sort as the numbers do.
template <class T>
void AjouterCleEntier(const char* AChamp, bool ADescendant, std::string& ACle) {
  T valeur;
  std::memcpy(&valeur, AChamp, sizeof(T));
  using TNonSigne = std::make_unsigned_t<T>;
  TNonSigne v = TNonSigne(valeur);
  if constexpr (std::is_signed_v<T>) v ^= TNonSigne(TNonSigne(1) << (8 * sizeof(T) - 1));
  if (ADescendant) v = TNonSigne(~v);
  for (int i = int(sizeof(T)) - 1; i >= 0; --i) ACle.push_back(char(uint8_t(v >> (8 * i))));
}

// The key of one field appended for its comparer; false for a comparer without a byte key.
bool AjouterCleChampIndex(const TComparateurChamps::TypeComparateurChamp& AChamp, const char* ADonnees,
                          std::string& ACle) {
  const TComparateur_ c = AChamp.FComparateur;
  const char* champ = ADonnees + AChamp.FOffset;
  const bool desc = AChamp.FDescendant;
  if (!c) return true;  // compared by nothing
  if (c == &TBaseComparer::ComparerBoolean || c == &TBaseComparer::ComparerByte ||
      c == &TBaseComparer::ComparerAnsiChar) {
    AjouterCleEntier<uint8_t>(champ, desc, ACle);
  } else if (c == &TBaseComparer::ComparerWord || c == &TBaseComparer::ComparerChar) {
    AjouterCleEntier<uint16_t>(champ, desc, ACle);
  } else if (c == &TBaseComparer::ComparerCardinal) {
    AjouterCleEntier<uint32_t>(champ, desc, ACle);
  } else if (c == &TBaseComparer::ComparerInteger || c == &TBaseComparer::ComparerLongInt) {
    AjouterCleEntier<int32_t>(champ, desc, ACle);
  } else if (c == &TBaseComparer::ComparerInt64) {
    AjouterCleEntier<int64_t>(champ, desc, ACle);
  } else if (c == &TBaseComparer::ComparerTexte && !desc) {
    const QString& texte = *reinterpret_cast<const QString*>(champ);
    AjouterCleTexteIndex([&](uint8_t* ATampon, int ACapacite) { return CleTexteSansCasse(texte, ATampon, ACapacite); },
                         ACle);
  } else if (c == &TComparerLoginCrypte::ComparerLoginsCryptes && !desc) {
    const auto& login = *reinterpret_cast<const TypeLoginCrypte*>(champ);
    AjouterCleTexteIndex([&](uint8_t* ATampon, int ACapacite) { return CleLoginSansCasse(login, ATampon, ACapacite); },
                         ACle);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// A vector of plain values that wipes what it leaves behind when it grows and when it goes.
template <class T>
class TVecteurEfface {
 public:
  ~TVecteurEfface() { Effacer(); }
  T* Donnees() { return FDonnees.data(); }
  const T* Donnees() const { return FDonnees.data(); }
  std::size_t Taille() const { return FTaille; }
  void Reserver(std::size_t ANombre) {
    if (ANombre <= FDonnees.size()) return;
    std::vector<T> nouveau(ANombre);
    if (FTaille) std::memcpy(nouveau.data(), FDonnees.data(), FTaille * sizeof(T));
    Effacer();
    FDonnees.swap(nouveau);
  }
  // Room for ANombre more, then the position where they go.
  T* Etendre(std::size_t ANombre) {
    if (FTaille + ANombre > FDonnees.size()) Reserver(std::max<std::size_t>({FTaille + ANombre, 2 * FDonnees.size(), 64}));
    T* p = FDonnees.data() + FTaille;
    FTaille += ANombre;
    return p;
  }

 private:
  void Effacer() {
    if (!FDonnees.empty()) OPENSSL_cleanse(FDonnees.data(), FDonnees.size() * sizeof(T));
  }
  std::vector<T> FDonnees;
  std::size_t FTaille = 0;
};

// The entries of a read, in creation order: their keys one after the other in one block, the
// first 8 bytes of each (high byte first) beside it to sort quickly. The unique keys go into a hash
// only once one arrives out of order: while they rise, a new key above the last cannot be taken.
struct TIndexComparaison_::TChargementIndex {
  struct TEntree {
    uint64_t Prefixe;
    uint32_t Debut;
    uint32_t Taille;
    uint32_t Numero;
    TypeModeIndexation Mode;
  };
  TVecteurEfface<char> Octets;
  TVecteurEfface<TEntree> Entrees;
  bool EnOrdre = true;
  // The length every key has so far (-1: none yet, -2: not all the same).
  int64_t TailleCommune = -1;
  // A read built on first use: no key, the unique entries by a hash of their fields' plain values
  // (HachageBrutDeChargement) in Uniques.
  bool Brut = false;
  uint32_t HachageNouveau = 0;  // of the creation announced: plain when Brut, else of its key
  bool HachageNouveauConnu = false;  // (not Brut) whether HachageNouveau holds that key's hash
  // The number of entries the read announced (0: unknown): room for them is taken at once, the
  // keys' block sized by the first key, so that nothing grows entry by entry.
  std::size_t Attendues = 0;
  std::string CleNouvelle;      // of the creation announced, otherwise

  std::string_view Cle(uint32_t AEntree) const {
    const TEntree& e = Entrees.Donnees()[AEntree];
    return {Octets.Donnees() + e.Debut, e.Taille};
  }
  static uint64_t PrefixeDe(std::string_view ACle) {
    uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i) p = (p << 8) | (i < ACle.size() ? uint8_t(ACle[i]) : 0u);
    return p;
  }
  // Whether the key comes after the entry's: by the first 8 bytes when they differ (the zeros after
  // a short key sorting as its end does), else by the whole keys.
  bool PlusLoin(std::string_view ACle, uint32_t AEntree) const {
    const uint64_t prefixe = PrefixeDe(ACle), autre = Entrees.Donnees()[AEntree].Prefixe;
    if (prefixe != autre) return prefixe > autre;
    return ACle.compare(Cle(AEntree)) > 0;
  }
  // (key, mode, number) order.
  bool Avant(const TEntree& A, std::string_view ACleA, const TEntree& B, std::string_view ACleB) const {
    if (A.Prefixe != B.Prefixe) return A.Prefixe < B.Prefixe;
    if (const int r = ACleA.compare(ACleB); r != 0) return r < 0;
    if (A.Mode != B.Mode) return A.Mode < B.Mode;
    return A.Numero < B.Numero;
  }

  // The unique keys by open addressing: each slot holds a key's hash (high half) and its entry
  // plus one (low half, 0 for a free slot); growing needs no key, only the hashes kept.
  std::vector<uint64_t> Uniques;
  std::size_t NombreUniques = 0;
  bool UniquesConstruits = false;
  // Two bits per unique hash in a map of four bits per slot of Uniques (an eighth of its size):
  // a key whose bits are not both set is not there, which a read's new keys nearly always are
  // not, without touching the table, far larger than the processor's near caches at 100,000 keys.
  std::vector<uint64_t> Filtre;

  // Slots for ANombre unique keys without growing (a power of two, at least 64).
  static std::size_t SlotsPour(std::size_t ANombre) { return std::bit_ceil(std::max<std::size_t>(64, 2 * (ANombre + 1))); }
  static uint32_t HachageDe(std::string_view ACle) { return uint32_t(std::hash<std::string_view>()(ACle)); }
  std::pair<std::size_t, std::size_t> BitsDuFiltre(uint32_t AHachage) const {
    const std::size_t masque = 64 * Filtre.size() - 1;
    return {AHachage & masque, ((AHachage >> 16) | (AHachage << 16)) & masque};
  }
  bool PeutEtreUnique(uint32_t AHachage) const {
    const auto [a, b] = BitsDuFiltre(AHachage);
    return ((Filtre[a / 64] >> (a % 64)) & (Filtre[b / 64] >> (b % 64)) & 1) != 0;
  }
  void PlacerUnique(uint32_t AHachage, uint32_t AEntree) {
    const std::size_t masque = Uniques.size() - 1;
    std::size_t i = AHachage & masque;
    while (Uniques[i] != 0) i = (i + 1) & masque;
    Uniques[i] = (uint64_t(AHachage) << 32) | (uint64_t(AEntree) + 1);
    const auto [a, b] = BitsDuFiltre(AHachage);
    Filtre[a / 64] |= uint64_t(1) << (a % 64);
    Filtre[b / 64] |= uint64_t(1) << (b % 64);
  }
  // Empty tables of ATaille slots (a power of two, at least 64).
  void PreparerUniques(std::size_t ATaille) {
    Uniques.assign(ATaille, 0);
    Filtre.assign(ATaille / 16, 0);
  }
  // The slot where a key of this hash would go is asked of the memory ahead of AjouterUnique: at
  // 100,000 keys the table is far larger than the processor's caches, and the other hooks of the
  // creation run in between.
  void PreparerPlace(uint32_t AHachage) const {
    if (!Uniques.empty()) __builtin_prefetch(Uniques.data() + (AHachage & (Uniques.size() - 1)), 1);
  }
  void AjouterUnique(uint32_t AHachage, uint32_t AEntree) {
    if (2 * (NombreUniques + 1) > Uniques.size()) {
      std::vector<uint64_t> ancien;
      ancien.swap(Uniques);
      PreparerUniques(std::max<std::size_t>(64, 2 * ancien.size()));
      for (const uint64_t v : ancien)
        if (v != 0) PlacerUnique(uint32_t(v >> 32), uint32_t(v) - 1);
    }
    PlacerUnique(AHachage, AEntree);
    ++NombreUniques;
  }

  // The unique entry that already holds the key, -1 when none. When the key's hash was worked out
  // for it, AHachage receives it (else it is left as it was).
  int64_t EntreeTenue(std::string_view ACle, uint32_t* AHachage = nullptr) {
    const std::size_t n = Entrees.Taille();
    if (!UniquesConstruits) {
      if (EnOrdre && (n == 0 || PlusLoin(ACle, uint32_t(n - 1)))) return -1;
      UniquesConstruits = true;
      PreparerUniques(std::max(std::bit_ceil(std::max<std::size_t>(64, 4 * n)), SlotsPour(Attendues)));
      for (uint32_t i = 0; i < n; ++i)
        if (Entrees.Donnees()[i].Mode == modeUnique) AjouterUnique(HachageDe(Cle(i)), i);
    }
    const uint32_t h = HachageDe(ACle);
    if (AHachage) *AHachage = h;
    if (Uniques.empty() || !PeutEtreUnique(h)) return -1;
    const std::size_t masque = Uniques.size() - 1;
    // A key that its 8-byte prefix holds whole is compared by the prefix kept in its entry.
    const bool courte = ACle.size() <= 8;
    const uint64_t prefixe = courte ? PrefixeDe(ACle) : 0;
    for (std::size_t i = h & masque; Uniques[i] != 0; i = (i + 1) & masque) {
      if (uint32_t(Uniques[i] >> 32) != h) continue;
      const uint32_t entree = uint32_t(Uniques[i]) - 1;
      const TEntree& e = Entrees.Donnees()[entree];
      if (courte ? e.Taille == ACle.size() && e.Prefixe == prefixe : Cle(entree) == ACle) return int64_t(entree);
    }
    return -1;
  }
  // A unique entry of a read built on first use whose plain hash is AHachage and for which AEgal
  // (the entry's position) answers true.
  template <class F>
  bool TenueBrute(uint32_t AHachage, F AEgal) const {
    if (Uniques.empty() || !PeutEtreUnique(AHachage)) return false;
    const std::size_t masque = Uniques.size() - 1;
    for (std::size_t i = AHachage & masque; Uniques[i] != 0; i = (i + 1) & masque)
      if (uint32_t(Uniques[i] >> 32) == AHachage && AEgal(uint32_t(Uniques[i]) - 1)) return true;
    return false;
  }
  void AjouterBrut(uint32_t ANumero, TypeModeIndexation AMode) {
    const uint32_t i = uint32_t(Entrees.Taille());
    *Entrees.Etendre(1) = TEntree{0, 0, 0, ANumero, AMode};
    if (AMode == modeUnique) AjouterUnique(HachageNouveau, i);
  }
  // AHachage: the key's hash when known (HachageDe).
  void Ajouter(std::string_view ACle, uint32_t ANumero, TypeModeIndexation AMode, const uint32_t* AHachage = nullptr) {
    if (TailleCommune == -1) TailleCommune = int64_t(ACle.size());
    else if (TailleCommune != int64_t(ACle.size())) TailleCommune = -2;
    if (Entrees.Taille() == 0 && Attendues > 1)
      Octets.Reserver(Attendues * (ACle.size() + ACle.size() / 4 + 1));
    char* octets = Octets.Etendre(ACle.size());
    if (!ACle.empty()) std::memcpy(octets, ACle.data(), ACle.size());
    const uint32_t i = uint32_t(Entrees.Taille());
    TEntree* e = Entrees.Etendre(1);
    *e = TEntree{PrefixeDe(ACle), uint32_t(octets - Octets.Donnees()), uint32_t(ACle.size()), ANumero, AMode};
    if (EnOrdre && i > 0 && !Avant(Entrees.Donnees()[i - 1], Cle(i - 1), *e, ACle)) EnOrdre = false;
    if (UniquesConstruits && AMode == modeUnique) AjouterUnique(AHachage ? *AHachage : HachageDe(ACle), i);
  }
  ~TChargementIndex() { OPENSSL_cleanse(CleNouvelle.data(), CleNouvelle.size()); }
};

bool TIndexComparaison_::CleDeChargement(const void* ADonnees, std::string& ACle) const {
  if (!FComparateur) return false;
  for (const TComparateurChamps::TypeComparateurChamp& champ : FComparateur->FComparateurs)
    if (!AjouterCleChampIndex(champ, static_cast<const char*>(ADonnees), ACle)) return false;
  return true;
}

bool TIndexComparaison_::HachageBrutDeChargement(const void* ADonnees, uint32_t& AHachage) const {
  if (!FComparateur) return false;
  // FNV-1a over 32-bit units, then mixed.
  uint64_t h = 0xcbf29ce484222325ull;
  const auto melanger = [&h](uint32_t AValeur) { h = (h ^ AValeur) * 0x100000001b3ull; };
  for (const TComparateurChamps::TypeComparateurChamp& champ : FComparateur->FComparateurs) {
    const TComparateur_ c = champ.FComparateur;
    const char* valeur = static_cast<const char*>(ADonnees) + champ.FOffset;
    if (!c) continue;
    if (c == &TBaseComparer::ComparerTexte) {
      // The length, then each code point with case folded.
      const QString& texte = *reinterpret_cast<const QString*>(valeur);
      const char16_t* u = reinterpret_cast<const char16_t*>(texte.utf16());
      const qsizetype n = texte.size();
      melanger(uint32_t(n));
      for (qsizetype i = 0; i < n; ++i) {
        char32_t point = u[i];
        if (QChar::isHighSurrogate(point) && i + 1 < n && QChar::isLowSurrogate(u[i + 1]))
          point = QChar::surrogateToUcs4(char16_t(point), u[++i]);
        melanger(uint32_t(point < 0x80 ? (point >= 'A' && point <= 'Z' ? point + 32 : point) : QChar::toCaseFolded(point)));
      }
    } else if (c == &TBaseComparer::ComparerBoolean || c == &TBaseComparer::ComparerByte ||
               c == &TBaseComparer::ComparerAnsiChar) {
      melanger(uint8_t(*valeur));
    } else if (c == &TBaseComparer::ComparerWord || c == &TBaseComparer::ComparerChar) {
      uint16_t v;
      std::memcpy(&v, valeur, sizeof v);
      melanger(v);
    } else if (c == &TBaseComparer::ComparerCardinal || c == &TBaseComparer::ComparerInteger ||
               c == &TBaseComparer::ComparerLongInt) {
      uint32_t v;
      std::memcpy(&v, valeur, sizeof v);
      melanger(v);
    } else if (c == &TBaseComparer::ComparerInt64) {
      uint64_t v;
      std::memcpy(&v, valeur, sizeof v);
      melanger(uint32_t(v));
      melanger(uint32_t(v >> 32));
    } else {
      return false;
    }
  }
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  AHachage = uint32_t(h);
  return true;
}

const std::string* TIndexComparaison_::CleDeLaCreationEnChargement(const void* ADonnees) const {
  if (!FChargement || FChargement->Brut || !FCreationEnChargement || FDonneesCreation != ADonnees) return nullptr;
  return &FChargement->CleNouvelle;
}

void TIndexComparaison_::DebutChargement() {
  const std::size_t attendues = std::exchange(FReserveChargement, 0);
  if (FChargement || FDiffere || FListe.Count() != 0 || FEnAttente.Count() != 0 || !FComparateur) return;
  // Only fields with a byte key: the key of a zero record tells.
  void* essai = FTable->PrendreBuffer(true);
  std::string cle;
  const bool possible = CleDeChargement(essai, cle);
  uint32_t hachage = 0;
  // Built on first use only from a read outside transactions, over fields with a plain value.
  const bool differe =
      possible && FConstructionDifferee && !FTable->EstEnTransaction() && HachageBrutDeChargement(essai, hachage);
  FTable->RendreBuffer(essai, true);
  if (!possible) return;
  FChargement = std::make_unique<TChargementIndex>();
  FChargement->Brut = differe;
  FChargement->CleNouvelle.reserve(256);
  // The count the table announced (Reserver, just before): room for every entry and, when every
  // unique entry goes into the hash from the start, slots for all of them.
  if (attendues > 0) {
    FChargement->Attendues = attendues;
    FChargement->Entrees.Reserver(attendues);
    if (differe) FChargement->PreparerUniques(TChargementIndex::SlotsPour(attendues));
  }
}

void TIndexComparaison_::FinChargement() {
  if (!FChargement) return;
  if (FChargement->Brut && !FTable->EstEnTransaction() && FListe.Count() == 0 && FEnAttente.Count() == 0) {
    // Only the entries wait; the plain hashes served the read's checks and go.
    FDiffere = std::move(FChargement);
    std::vector<uint64_t>().swap(FDiffere->Uniques);
    std::vector<uint64_t>().swap(FDiffere->Filtre);
    return;
  }
  TerminerChargement();
}

namespace {

// An entry of a read by the first 8 bytes of its key: sorting these pairs touches the keys only
// where two prefixes are equal.
struct TypeOrdreChargement {
  uint64_t Prefixe;
  uint32_t Entree;
};

}  // namespace

void TIndexComparaison_::PlacerChargement(TChargementIndex& AChargement, bool AHorsJournal) {
  TChargementIndex& c = AChargement;
  const uint32_t nombre = uint32_t(c.Entrees.Taille());
  const TChargementIndex::TEntree* entrees = c.Entrees.Donnees();
  // (key, mode, number): the order of Avant, the keys sorting as the records compare. Entries read
  // in that order already need no sort.
  std::vector<uint32_t> numeros(nombre);
  if (c.EnOrdre) {
    for (uint32_t i = 0; i < nombre; ++i) numeros[i] = entrees[i].Numero;
  } else if (c.TailleCommune >= 0 && c.TailleCommune <= 8) {
    // Keys of one length that their first 8 bytes hold whole: (key, mode, number) is (prefix, mode,
    // number), and the sort never looks at the keys.
    std::vector<std::pair<uint64_t, uint64_t>> ordre(nombre);
    for (uint32_t i = 0; i < nombre; ++i)
      ordre[i] = {entrees[i].Prefixe, (uint64_t(entrees[i].Mode) << 32) | entrees[i].Numero};
    std::sort(ordre.begin(), ordre.end());
    for (uint32_t i = 0; i < nombre; ++i) numeros[i] = uint32_t(ordre[i].second);
  } else {
    std::vector<TypeOrdreChargement> ordre(nombre);
    for (uint32_t i = 0; i < nombre; ++i) ordre[i] = {entrees[i].Prefixe, i};
    std::sort(ordre.begin(), ordre.end(), [&c, entrees](const TypeOrdreChargement& A, const TypeOrdreChargement& B) {
      if (A.Prefixe != B.Prefixe) return A.Prefixe < B.Prefixe;
      return c.Avant(entrees[A.Entree], c.Cle(A.Entree), entrees[B.Entree], c.Cle(B.Entree));
    });
    for (uint32_t i = 0; i < nombre; ++i) numeros[i] = entrees[ordre[i].Entree].Numero;
  }
  if (AHorsJournal) {
    FListe.RemplirHorsJournal(numeros);
  } else {
    // Room first: once the list changes, nothing may fail.
    FListe.Reserver(int32_t(std::min<int64_t>(INT32_MAX / int64_t(sizeof(uint32_t)),
                                              int64_t(FListe.Count()) + int64_t(nombre))));
    for (const uint32_t numero : numeros) FListe.Append(numero);
  }
  FDernierRang = 0;
  VerifierOrdre();
}

void TIndexComparaison_::TerminerChargement(bool ADeposer) {
  if (!FChargement) return;
  if (ADeposer) {
    FChargement.reset();
    return;
  }
  if (FChargement->Brut) {
    // The keys of the read were the plain ones: the index's own now.
    std::unique_ptr<TChargementIndex> cles = ClesDesEntrees(*FChargement);
    FChargement.reset();
    PlacerChargement(*cles, false);
    return;
  }
  std::unique_ptr<TChargementIndex> c = std::move(FChargement);
  PlacerChargement(*c, false);
}

std::unique_ptr<TIndexComparaison_::TChargementIndex> TIndexComparaison_::ClesDesEntrees(const TChargementIndex& AEntrees) const {
  auto cles = std::make_unique<TChargementIndex>();
  const std::size_t nombre = AEntrees.Entrees.Taille();
  cles->Entrees.Reserver(nombre);
  cles->Attendues = nombre;
  std::string cle;
  for (std::size_t i = 0; i < nombre; ++i) {
    const TChargementIndex::TEntree& e = AEntrees.Entrees.Donnees()[i];
    OPENSSL_cleanse(cle.data(), cle.size());
    cle.clear();
    CleDeChargement(DonneesDe(e.Numero), cle);
    cles->Ajouter(cle, e.Numero, e.Mode);
  }
  OPENSSL_cleanse(cle.data(), cle.size());
  return cles;
}

void TIndexComparaison_::ConstruireDiffere() {
  if (!FDiffere) return;
  // Nothing changed the list while the entries waited (every change builds first): they go in as
  // if placed before every level still open.
  std::unique_ptr<TChargementIndex> cles = ClesDesEntrees(*FDiffere);
  std::unique_ptr<TChargementIndex> attente = std::move(FDiffere);
  try {
    PlacerChargement(*cles, true);
  } catch (...) {
    // Nothing placed: the entries wait for the next use.
    if (FListe.Count() == 0) FDiffere = std::move(attente);
    throw;
  }
}

// ---------------------------------------------------------------------------------------------
// Sorted index: creation

TIndexComparaison_::TIndexComparaison_(TXi& ATable, const TypeDeclarationIndex& ADeclaration,
                                       std::unique_ptr<TComparateurChamps> AComparateur)
    : TIndexXi(ATable), FComparateur(std::move(AComparateur)), FDeclaration(ADeclaration) {
  ORB_VERIFIER(FComparateur != nullptr && FDeclaration.Fonction != nullptr, "index sans comparateur ni déclaration");
  FFonctionComparaison = [](const void* AComparateurChamps, const void* A, const void* B, int32_t ALevel) {
    return static_cast<const TComparateurChamps*>(AComparateurChamps)->ComparerArticles(A, B, ALevel);
  };
  FDonneesComparaison = FComparateur.get();
}

TIndexComparaison_::~TIndexComparaison_() = default;

TIndexComparaison_* TIndexComparaison_::Enregistrer(TXi& ATable, TIndexComparaison_* AIndex) {
  std::unique_ptr<TIndexComparaison_> index(AIndex);
  // The index starts empty and would miss existing articles, and a level already open would not
  // have been opened on its lists.
  if (ATable.NombreArticles() != 0 || ATable.EstEnTransaction())
    throw EInvalidOperation(LireChaine(RS_IndexSurTableNonVide));
  ATable.AjouterHook(std::move(index));
  return AIndex;
}

TIndexComparaison_* TIndexComparaison_::Creer(TXi& ATable, const TypeDeclarationIndex& ADeclaration,
                                              std::unique_ptr<TComparateurChamps> AComparateur) {
  return Enregistrer(ATable, new TIndexComparaison_(ATable, ADeclaration, std::move(AComparateur)));
}

TIndexComparaison_* TIndexComparaison_::Creer(TXi& ATable, std::unique_ptr<TIndexXi> AParent,
                                              const TypeDeclarationIndex& ADeclaration,
                                              std::unique_ptr<TComparateurChamps> AComparateur) {
  auto* index = new TIndexComparaison_(ATable, ADeclaration, std::move(AComparateur));
  index->FParent = std::move(AParent);
  return Enregistrer(ATable, index);
}

TIndexComparaison_* TIndexComparaison_::CreerAvecComparateur(TXi& ATable, std::unique_ptr<TIndexXi> AParent,
                                                             const TypeDeclarationIndex& ADeclaration,
                                                             TypeFonctionComparaisonIndex AFonction,
                                                             const void* ADonneesComparaison,
                                                             std::vector<TInfoChamp*> AChamps) {
  ORB_VERIFIER(AFonction != nullptr, "index sans fonction de comparaison");
  auto* index = new TIndexComparaison_(ATable, ADeclaration, std::make_unique<TComparateurChamps>());
  index->FComparateur.reset();
  index->FFonctionComparaison = AFonction;
  index->FDonneesComparaison = ADonneesComparaison;
  index->FChamps = std::move(AChamps);
  index->FParent = std::move(AParent);
  return Enregistrer(ATable, index);
}

TIndexComparaison_* TrouverIndex(const TXi& ATable, const std::vector<TInfoChamp*>& AChamps, int32_t ANombre) {
  const int32_t k = std::clamp<int32_t>(ANombre, 0, int32_t(AChamps.size()));
  TIndexComparaison_* nonUnique = nullptr;
  for (const auto& hook : ATable.Hooks()) {
    auto* index = dynamic_cast<TIndexComparaison_*>(hook.get());
    if (!index || !index->Declaration().EstSimple()) continue;
    const std::vector<TInfoChamp*> champs = index->Champs();
    if (int32_t(champs.size()) < k) continue;
    const auto fin = champs.begin() + k;
    bool convient = true;
    for (int32_t i = 0; i < k && convient; ++i) convient = std::find(champs.begin(), fin, AChamps[size_t(i)]) != fin;
    if (!convient) continue;
    if (index->EstUniqueSimple()) return index;
    if (!nonUnique) nonUnique = index;
  }
  return nonUnique;
}

TIndexComparaisonInterne_* CreerIndexReferencement(TXi& ATable, std::unique_ptr<TComparateurChamps> AComparateur) {
  auto* index = new TIndexComparaisonInterne_(ATable, GetDeclarationUnicite(false), std::move(AComparateur));
  return static_cast<TIndexComparaisonInterne_*>(TIndexComparaison_::Enregistrer(ATable, index));
}

// ---------------------------------------------------------------------------------------------
// Sorted index: order and searches

const void* TIndexComparaison_::DonneesDe(uint32_t ANumero) const {
  const TArticleXi_* article = FTable->GetArticle(ANumero, 0);
  ORB_VERIFIER(article != nullptr, "index listant un article absent");
  return article ? FTable->Donnees(article) : FTable->Donnees(FTable->GetArticle(0, 2));
}

bool TIndexComparaison_::Avant(uint32_t A, uint32_t B) const {
  const void* a = DonneesDe(A);
  const void* b = DonneesDe(B);
  const int c = Comparer(a, b, 0);
  if (c != 0) return c < 0;
  const TypeModeIndexation ma = FDeclaration.Mode(a), mb = FDeclaration.Mode(b);
  if (ma != mb) return ma < mb;
  return A < B;
}

int32_t TIndexComparaison_::BorneInf(const void* ADonnees, int32_t ALevel, TypeModeIndexation AMode,
                                     uint32_t ANumero, int32_t ADebut, bool& ATrouve) const {
  int32_t bas = std::clamp(ADebut, 0, FListe.Count());
  int32_t haut = FListe.Count();
  while (bas < haut) {
    const int32_t milieu = bas + (haut - bas) / 2;
    const uint32_t entree = FListe.GetVal(milieu);
    const void* donnees = DonneesDe(entree);
    const int c = Comparer(donnees, ADonnees, ALevel);
    bool gauche;
    if (c != 0) {
      gauche = c > 0;
    } else {
      ATrouve = true;
      const TypeModeIndexation mode = FDeclaration.Mode(donnees);
      gauche = AMode < mode || (AMode == mode && entree >= ANumero);
    }
    if (gauche)
      haut = milieu;
    else
      bas = milieu + 1;
  }
  return bas;
}

bool TIndexComparaison_::DoublonAutour(const void* ADonnees, int32_t APos, uint32_t ANumero) const {
  // The nearest entry on each side of the insertion point, the article's own entry skipped (it
  // may sit on either side when a modification keeps its key).
  for (int32_t pas : {-1, 1}) {
    int32_t p = pas < 0 ? APos - 1 : APos;
    if (p >= 0 && p < FListe.Count() && FListe.GetVal(p) == ANumero) p += pas;
    if (p < 0 || p >= FListe.Count()) continue;
    if (Comparer(DonneesDe(FListe.GetVal(p)), ADonnees, 0) == 0) return true;
  }
  return false;
}

void TIndexComparaison_::Placer(uint32_t ANumero, TypeModeIndexation AMode, int32_t ARang) {
  if (AMode == modeUnique) {
    FListe.Insert(ARang, ANumero);
    VerifierOrdre();
  } else if (AMode == modeNonUnique) {
    FEnAttente.Add(ANumero);
  }
}

void TIndexComparaison_::PlacerLesEntreesEnAttente() {
  const int32_t nb = FEnAttente.Count();
  if (nb == 0) return;
  VerifierOrdre();
  std::vector<uint32_t> numeros(FEnAttente.begin(), FEnAttente.end());
  if (nb > 1)
    std::stable_sort(numeros.begin(), numeros.end(), [this](uint32_t A, uint32_t B) { return Avant(A, B); });
  FEnAttente.Clear();
  int32_t debut = 0;
  for (uint32_t numero : numeros) {
    const void* donnees = DonneesDe(numero);
    const TypeModeIndexation mode = FDeclaration.Mode(donnees);
    if (mode == modeNonIndexe) continue;
    bool trouve = false;
    const int32_t rang = BorneInf(donnees, 0, mode, numero, debut, trouve);
    FListe.Insert(rang, numero);
    debut = rang;
  }
  FDernierRang = 0;
  VerifierOrdre();
}

void TIndexComparaison_::VerifierOrdre() const {
  if (!OptionVerifIndexesActive()) return;
  for (int32_t i = 1; i < FListe.Count(); ++i) {
    const uint32_t na = FListe.GetVal(i - 1), nb = FListe.GetVal(i);
    const void* a = DonneesDe(na);
    const void* b = DonneesDe(nb);
    const int c = Comparer(a, b, 0);
    if (c > 0) throw Exception(LireChaine(RS_ErreurTri));
    if (c < 0) continue;
    const TypeModeIndexation ma = FDeclaration.Mode(a), mb = FDeclaration.Mode(b);
    if (ma > mb) throw Exception(LireChaine(RS_ErreurTriModeIndexation));
    if (ma == modeUnique && mb == modeUnique) throw Exception(LireChaine(RS_ErreurTriDoublon));
    if (ma == mb && na >= nb) throw Exception(LireChaine(RS_ErreurTriNumeros));
  }
}

int32_t TIndexComparaison_::RechercherRang(const void* ADonnees, int32_t ALevel, bool& ATrouve) {
  PlacerEnAttente();
  bool rencontre = false;
  const int32_t pos = BorneInf(ADonnees, ALevel, modeNonIndexe, 0, 0, rencontre);
  ATrouve = pos < FListe.Count() && Comparer(DonneesDe(FListe.GetVal(pos)), ADonnees, ALevel) == 0;
  if (ATrouve) FDernierRang = pos + 1;
  return pos + 1;
}

int32_t TIndexComparaison_::CompterCle(const void* ADonnees, int32_t ALevel, int32_t& APremierRang) {
  bool trouve = false;
  APremierRang = RechercherRang(ADonnees, ALevel, trouve);
  int32_t nb = 0;
  if (trouve)
    while (APremierRang - 1 + nb < FListe.Count() &&
           Comparer(DonneesDe(FListe.GetVal(APremierRang - 1 + nb)), ADonnees, ALevel) == 0)
      ++nb;
  return nb;
}

std::vector<uint32_t> TIndexComparaison_::RechercherNumeros(const void* ADonnees, int32_t ALevel) {
  int32_t premier = 0;
  const int32_t nb = CompterCle(ADonnees, ALevel, premier);
  std::vector<uint32_t> numeros;
  numeros.reserve(size_t(nb));
  for (int32_t i = 0; i < nb; ++i) numeros.push_back(FListe.GetVal(premier - 1 + i));
  return numeros;
}

std::vector<const TArticleXi_*> TIndexComparaison_::RechercherArticles(const void* ADonnees, int32_t ALevel) {
  std::vector<const TArticleXi_*> articles;
  for (uint32_t numero : RechercherNumeros(ADonnees, ALevel)) articles.push_back(FTable->GetArticle(numero, 0));
  return articles;
}

uint32_t TIndexComparaison_::Rechercher(const void* ADonnees, int32_t ALevel) {
  bool trouve = false;
  const int32_t rang = RechercherRang(ADonnees, ALevel, trouve);
  return trouve ? FListe.GetVal(rang - 1) : 0;
}

// ---------------------------------------------------------------------------------------------
// Sorted index: reads

int32_t TIndexComparaison_::NombreEntrees() {
  PlacerEnAttente();
  return FListe.Count();
}

std::vector<uint32_t> TIndexComparaison_::TousLesNumeros() {
  PlacerEnAttente();
  return std::vector<uint32_t>(FListe.begin(), FListe.end());
}

uint32_t TIndexComparaison_::NumeroAuRang(int32_t ARang) {
  PlacerEnAttente();
  return ARang >= 1 && ARang <= FListe.Count() ? FListe.GetVal(ARang - 1) : 0;
}

int32_t TIndexComparaison_::RangDuNumero(uint32_t ANumero) {
  PlacerEnAttente();
  const int32_t nb = FListe.Count();
  if (FDernierRang >= 1 && FDernierRang <= nb) {
    if (FListe.GetVal(FDernierRang - 1) == ANumero) return FDernierRang;
    if (FDernierRang < nb && FListe.GetVal(FDernierRang) == ANumero) return ++FDernierRang;
  }
  if (!FTable->ArticleExiste(ANumero)) return 0;
  const void* donnees = DonneesDe(ANumero);
  const TypeModeIndexation mode = FDeclaration.Mode(donnees);
  if (mode == modeNonIndexe) return 0;
  bool trouve = false;
  const int32_t pos = BorneInf(donnees, 0, mode, ANumero, 0, trouve);
  if (pos >= nb || FListe.GetVal(pos) != ANumero) return 0;
  FDernierRang = pos + 1;
  return FDernierRang;
}

void TIndexComparaison_::EtapeSuivante(int32_t& ARang, uint32_t& ANumero) {
  PlacerEnAttente();
  const int32_t ancien = ARang;
  ++ARang;
  if (ARang > FListe.Count()) {
    ANumero = 0;
    return;
  }
  if (ancien >= 1 && FListe.GetVal(ancien - 1) == ANumero) {
    ANumero = FListe.GetVal(ARang - 1);
    return;
  }
  // The current article moved or went away.
  const int32_t rang = ANumero != 0 ? RangDuNumero(ANumero) : 0;
  ANumero = rang != 0 && rang + 1 > ARang ? NumeroAuRang(rang + 1) : 0;
}

// ---------------------------------------------------------------------------------------------
// Sorted index: hook protocol

void TIndexComparaison_::Localiser(uint32_t ANumero, const void* ADonnees, TypeModeIndexation AMode) {
  FPlace = plAucune;
  FPosition = 0;
  if (AMode == modeNonIndexe) return;
  if (AMode == modeNonUnique) {
    int32_t pos = 0;
    if (FEnAttente.Chercher(ANumero, pos)) {
      FPlace = plEnAttente;
      FPosition = pos;
      return;
    }
  }
  bool trouve = false;
  const int32_t pos = BorneInf(ADonnees, 0, AMode, ANumero, 0, trouve);
  ORB_VERIFIER(pos < FListe.Count() && FListe.GetVal(pos) == ANumero, "article absent de son index");
  if (pos < FListe.Count() && FListe.GetVal(pos) == ANumero) {
    FPlace = plListe;
    FPosition = pos;
  }
}

bool TIndexComparaison_::AvantCreation(uint32_t ANumero, const void* ADonnees) {
  FModeNouveau = FDeclaration.Mode(ADonnees);
  FCreationEnChargement = false;
  FDonneesCreation = nullptr;
  if (FDiffere) ConstruireDiffere();
  if (FChargement && FModeNouveau != modeNonIndexe && FChargement->Brut) {
    // Built on first use: the unique entries checked by the hash of their plain values, each match
    // confirmed by the index's comparison.
    uint32_t hachage = 0;
    if (FModeNouveau == modeUnique && !HachageBrutDeChargement(ADonnees, hachage)) {
      TerminerChargement();
    } else {
      TChargementIndex& c = *FChargement;
      const auto egal = [&](uint32_t AEntree) {
        return Comparer(DonneesDe(c.Entrees.Donnees()[AEntree].Numero), ADonnees, 0) == 0;
      };
      if (FModeNouveau == modeUnique && c.TenueBrute(hachage, egal)) return false;
      if (FModeNouveau == modeUnique) c.PreparerPlace(hachage);
      c.HachageNouveau = hachage;
      FCreationEnChargement = true;
      FDonneesCreation = ADonnees;
      return true;
    }
  }
  if (FChargement && FModeNouveau != modeNonIndexe) {
    TChargementIndex& c = *FChargement;
    std::string& cle = c.CleNouvelle;
    if (!cle.empty()) {
      OPENSSL_cleanse(cle.data(), cle.size());
      cle.clear();
    }
    c.HachageNouveauConnu = false;
    if (!CleDeChargement(ADonnees, cle)) {
      TerminerChargement();
    } else {
      if (FModeNouveau == modeUnique) {
        uint32_t hachage = 0;
        if (c.EntreeTenue(cle, &hachage) >= 0) return false;
        if (c.UniquesConstruits) {
          c.HachageNouveau = hachage;
          c.HachageNouveauConnu = true;
          c.PreparerPlace(hachage);
        }
      }
      FCreationEnChargement = true;
      FDonneesCreation = ADonnees;
      return true;
    }
  }
  if (FModeNouveau != modeUnique) return true;
  // Pending entries are placed first, so that every key is seen.
  PlacerEnAttente();
  // A key above the last one (articles read in key order) goes at the end, and has no equal.
  const int32_t nb = FListe.Count();
  if (nb == 0 || Comparer(DonneesDe(FListe.ValeurA(nb - 1)), ADonnees, 0) < 0) {
    FRangNouveau = nb;
    return true;
  }
  bool trouve = false;
  FRangNouveau = BorneInf(ADonnees, 0, modeUnique, ANumero, 0, trouve);
  return !DoublonAutour(ADonnees, FRangNouveau, ANumero);
}

void TIndexComparaison_::ApresCreation(uint32_t ANumero) {
  FDonneesCreation = nullptr;
  if (FCreationEnChargement) {
    FCreationEnChargement = false;
    if (FChargement) {
      TChargementIndex& c = *FChargement;
      if (c.Brut) {
        c.AjouterBrut(ANumero, FModeNouveau);
        return;
      }
      c.Ajouter(c.CleNouvelle, ANumero, FModeNouveau, c.HachageNouveauConnu ? &c.HachageNouveau : nullptr);
      c.HachageNouveauConnu = false;
      OPENSSL_cleanse(c.CleNouvelle.data(), c.CleNouvelle.size());
      c.CleNouvelle.clear();
      return;
    }
    // The read's entries were placed in between (a level opened): this one as usual, its key
    // already found free.
    bool trouve = false;
    if (FModeNouveau == modeUnique) FRangNouveau = BorneInf(DonneesDe(ANumero), 0, modeUnique, ANumero, 0, trouve);
  }
  Placer(ANumero, FModeNouveau, FRangNouveau);
}

bool TIndexComparaison_::AvantModification(uint32_t ANumero, const void* AActuelles, const void* ANouvelles) {
  if (FChargement) TerminerChargement();
  if (FDiffere) ConstruireDiffere();
  const TypeModeIndexation ancien = FDeclaration.Mode(AActuelles);
  FModeNouveau = FDeclaration.Mode(ANouvelles);
  FChangement = !(FModeNouveau == ancien && (ancien == modeNonIndexe || Comparer(AActuelles, ANouvelles, 0) == 0));
  if (!FChangement) return true;
  if (FModeNouveau == modeUnique) PlacerEnAttente();
  Localiser(ANumero, AActuelles, ancien);
  if (FModeNouveau != modeUnique) return true;
  bool trouve = false;
  FRangNouveau = BorneInf(ANouvelles, 0, modeUnique, ANumero, 0, trouve);
  return !DoublonAutour(ANouvelles, FRangNouveau, ANumero);
}

void TIndexComparaison_::ApresModification(uint32_t ANumero) {
  if (!FChangement) return;
  FChangement = false;
  FDernierRang = 0;
  if (FPlace == plEnAttente && FModeNouveau == modeNonUnique) return;
  if (FPlace == plListe && FModeNouveau == modeUnique) {
    int32_t rang = FRangNouveau;
    if (FPosition < rang) --rang;
    FListe.MovePos(FPosition, rang);
    VerifierOrdre();
    return;
  }
  if (FPlace == plEnAttente) FEnAttente.Delete(FPosition);
  if (FPlace == plListe) FListe.Delete(FPosition);
  Placer(ANumero, FModeNouveau, FRangNouveau);
}

bool TIndexComparaison_::AvantSuppression(uint32_t ANumero, const void* ADonnees) {
  if (FChargement) TerminerChargement();
  if (FDiffere) ConstruireDiffere();
  Localiser(ANumero, ADonnees, FDeclaration.Mode(ADonnees));
  return true;
}

void TIndexComparaison_::ApresSuppression(uint32_t) {
  FDernierRang = 0;
  if (FPlace == plEnAttente) FEnAttente.Delete(FPosition);
  if (FPlace == plListe) FListe.Delete(FPosition);
  FPlace = plAucune;
}

void TIndexComparaison_::Reserver(int32_t ANombre) {
  // A read that begins next takes room for as many entries.
  FReserveChargement = ANombre > 0 && !FChargement ? std::size_t(ANombre) : 0;
  if (ANombre > 0)
    FListe.Reserver(int32_t(std::min<int64_t>(INT32_MAX / int64_t(sizeof(uint32_t)), int64_t(FListe.Count()) + ANombre)));
}

void TIndexComparaison_::Vidage() {
  TerminerChargement(true);
  FDiffere.reset();
  FEnAttente.Clear();
  FListe.Clear();
  FDernierRang = 0;
}

std::unique_ptr<TObject> TIndexComparaison_::InitTransaction() {
  // The entries read so far belong to the enclosing level.
  if (FChargement) TerminerChargement();
  FListe.InitTrans();
  FEnAttente.InitTrans();
  return nullptr;
}

void TIndexComparaison_::Rollback(TObject*) {
  // Every entry of the read was created in this level (a level opened during the read places
  // them), and goes with it.
  TerminerChargement(true);
  FEnAttente.Rollback();
  FListe.Rollback();
  FDernierRang = 0;
}

void TIndexComparaison_::Commit(TObject*) {
  if (FChargement) TerminerChargement();
  FListe.Commit();
  FEnAttente.Commit();
}

// ---------------------------------------------------------------------------------------------
// Walks

void ParcoursTriDepuisDebut(TypeParcoursTri& AParcours, TIndexXi& AIndex) {
  AParcours.Etat = 0;
  AParcours.Index = &AIndex;
  AParcours.Table = AIndex.Table();
  AParcours.Rang = 1;
  AParcours.Numero = AIndex.NumeroAuRang(1);
}

bool ParcoursTriDepuisCle(TypeParcoursTri& AParcours, TIndexComparaison_& AIndex, const void* ADonnees,
                          int32_t ALevel) {
  bool trouve = false;
  AParcours.Etat = 0;
  AParcours.Index = &AIndex;
  AParcours.Table = AIndex.Table();
  AParcours.Rang = AIndex.RechercherRang(ADonnees, ALevel, trouve);
  AParcours.Numero = AIndex.NumeroAuRang(AParcours.Rang);
  return trouve;
}

bool ParcoursTriSuivant(TypeParcoursTri& AParcours, uint32_t& ANumero) {
  ANumero = 0;
  switch (AParcours.Etat) {
    case 0:
      if (AParcours.Numero != 0 && AParcours.Table && AParcours.Table->ArticleExiste(AParcours.Numero)) {
        AParcours.Etat = 1;
        ANumero = AParcours.Numero;
        return true;
      }
      AParcours.Etat = 2;
      return false;
    case 1:
      AParcours.Index->EtapeSuivante(AParcours.Rang, AParcours.Numero);
      if (AParcours.Numero == 0) {
        AParcours.Etat = 2;
        return false;
      }
      ANumero = AParcours.Numero;
      return true;
    default: return false;
  }
}
