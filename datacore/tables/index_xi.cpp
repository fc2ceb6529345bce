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
  OPENSSL_cleanse(local.data(), local.size());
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
  std::string CleNouvelle;  // of the creation announced

  std::string_view Cle(uint32_t AEntree) const {
    const TEntree& e = Entrees.Donnees()[AEntree];
    return {Octets.Donnees() + e.Debut, e.Taille};
  }
  static uint64_t PrefixeDe(std::string_view ACle) {
    uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i) p = (p << 8) | (i < ACle.size() ? uint8_t(ACle[i]) : 0u);
    return p;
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

  static uint32_t HachageDe(std::string_view ACle) { return uint32_t(std::hash<std::string_view>()(ACle)); }
  void PlacerUnique(uint32_t AHachage, uint32_t AEntree) {
    const std::size_t masque = Uniques.size() - 1;
    std::size_t i = AHachage & masque;
    while (Uniques[i] != 0) i = (i + 1) & masque;
    Uniques[i] = (uint64_t(AHachage) << 32) | (uint64_t(AEntree) + 1);
  }
  void AjouterUnique(uint32_t AHachage, uint32_t AEntree) {
    if (2 * (NombreUniques + 1) > Uniques.size()) {
      std::vector<uint64_t> ancien(std::max<std::size_t>(64, 2 * Uniques.size()), 0);
      ancien.swap(Uniques);
      for (const uint64_t v : ancien)
        if (v != 0) PlacerUnique(uint32_t(v >> 32), uint32_t(v) - 1);
    }
    PlacerUnique(AHachage, AEntree);
    ++NombreUniques;
  }

  // True when the unique key is already held by an entry.
  bool UniqueTenue(std::string_view ACle) {
    const std::size_t n = Entrees.Taille();
    if (!UniquesConstruits) {
      if (EnOrdre && (n == 0 || ACle.compare(Cle(uint32_t(n - 1))) > 0)) return false;
      UniquesConstruits = true;
      Uniques.assign(std::max<std::size_t>(64, std::bit_ceil(4 * n)), 0);
      for (uint32_t i = 0; i < n; ++i)
        if (Entrees.Donnees()[i].Mode == modeUnique) AjouterUnique(HachageDe(Cle(i)), i);
    }
    const uint32_t h = HachageDe(ACle);
    const std::size_t masque = Uniques.size() - 1;
    for (std::size_t i = h & masque; Uniques[i] != 0; i = (i + 1) & masque)
      if (uint32_t(Uniques[i] >> 32) == h && Cle(uint32_t(Uniques[i]) - 1) == ACle) return true;
    return false;
  }
  void Ajouter(std::string_view ACle, uint32_t ANumero, TypeModeIndexation AMode) {
    char* octets = Octets.Etendre(ACle.size());
    if (!ACle.empty()) std::memcpy(octets, ACle.data(), ACle.size());
    const uint32_t i = uint32_t(Entrees.Taille());
    TEntree* e = Entrees.Etendre(1);
    *e = TEntree{PrefixeDe(ACle), uint32_t(octets - Octets.Donnees()), uint32_t(ACle.size()), ANumero, AMode};
    if (EnOrdre && i > 0 && !Avant(Entrees.Donnees()[i - 1], Cle(i - 1), *e, ACle)) EnOrdre = false;
    if (UniquesConstruits && AMode == modeUnique) AjouterUnique(HachageDe(ACle), i);
  }
  ~TChargementIndex() { OPENSSL_cleanse(CleNouvelle.data(), CleNouvelle.size()); }
};

bool TIndexComparaison_::CleDeChargement(const void* ADonnees, std::string& ACle) const {
  if (!FComparateur) return false;
  for (const TComparateurChamps::TypeComparateurChamp& champ : FComparateur->FComparateurs)
    if (!AjouterCleChampIndex(champ, static_cast<const char*>(ADonnees), ACle)) return false;
  return true;
}

void TIndexComparaison_::DebutChargement() {
  if (FChargement || FListe.Count() != 0 || FEnAttente.Count() != 0 || !FComparateur) return;
  // Only fields with a byte key: the key of a zero record tells.
  void* essai = FTable->PrendreBuffer(true);
  std::string cle;
  const bool possible = CleDeChargement(essai, cle);
  FTable->RendreBuffer(essai, true);
  if (!possible) return;
  FChargement = std::make_unique<TChargementIndex>();
  FChargement->CleNouvelle.reserve(256);
}

void TIndexComparaison_::FinChargement() {
  if (FChargement) TerminerChargement();
}

void TIndexComparaison_::TerminerChargement(bool ADeposer) {
  if (!FChargement) return;
  if (ADeposer) {
    FChargement.reset();
    return;
  }
  TChargementIndex& c = *FChargement;
  const uint32_t nombre = uint32_t(c.Entrees.Taille());
  // (key, mode, number): the order of Avant, the keys sorting as the records compare. Entries read
  // in that order already need no sort.
  std::vector<uint32_t> ordre(nombre);
  std::iota(ordre.begin(), ordre.end(), 0u);
  if (!c.EnOrdre) {
    const TChargementIndex::TEntree* entrees = c.Entrees.Donnees();
    std::sort(ordre.begin(), ordre.end(), [&c, entrees](uint32_t A, uint32_t B) {
      return c.Avant(entrees[A], c.Cle(A), entrees[B], c.Cle(B));
    });
  }
  // Room first: once the list changes, nothing may fail.
  FListe.Reserver(int32_t(std::min<int64_t>(INT32_MAX / int64_t(sizeof(uint32_t)),
                                            int64_t(FListe.Count()) + int64_t(nombre))));
  for (const uint32_t i : ordre) FListe.Append(c.Entrees.Donnees()[i].Numero);
  FChargement.reset();
  FDernierRang = 0;
  VerifierOrdre();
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
  if (FChargement && FModeNouveau != modeNonIndexe) {
    std::string& cle = FChargement->CleNouvelle;
    OPENSSL_cleanse(cle.data(), cle.size());
    cle.clear();
    if (!CleDeChargement(ADonnees, cle)) {
      TerminerChargement();
    } else {
      if (FModeNouveau == modeUnique && FChargement->UniqueTenue(cle)) return false;
      FCreationEnChargement = true;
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
  if (FCreationEnChargement) {
    FCreationEnChargement = false;
    if (FChargement) {
      TChargementIndex& c = *FChargement;
      c.Ajouter(c.CleNouvelle, ANumero, FModeNouveau);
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
  if (ANombre > 0)
    FListe.Reserver(int32_t(std::min<int64_t>(INT32_MAX / int64_t(sizeof(uint32_t)), int64_t(FListe.Count()) + ANombre)));
}

void TIndexComparaison_::Vidage() {
  TerminerChargement(true);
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
