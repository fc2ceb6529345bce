#pragma once
// The in-memory tables of peer records: the connected clients of the TCP server
// (TXiClientConnecte), the stations seen by UDP presence (TXiClientPresent) and the peers the
// controller connects to itself (TXiClientAContacter).
//
// Each table stores records by value under an article number (from 1, 0 meaning none) and keeps
// one ordered index per lookup key. A key is a list of fields compared in turn (numbers and
// pointers as unsigned, addresses byte-wise over their 16 bytes, a field may sort descending);
// records with equal keys keep their creation order, so "the first" record of a key is the oldest
// one. A unique key refuses a creation or a modification that would give two records the same
// key: the operation answers 0 or false and changes nothing. A search may give fewer fields than
// the key has, to find every record sharing its first fields.
//
// A unique key of one field may also give the field's value as a whole number (Valeur, ordered as
// the field compares): the table then keeps that key in a sorted array instead of a tree and finds
// a full value of it directly. A modification moves a
// record only in the indexes of the keys whose fields it changes. A table may count the records
// that meet one condition, kept up to date through every change.
//
// A record removed from a table (deletion, emptying, the table's end) has its secrets wiped in
// place; the objects it points to are the transport's to release before it deletes the record.
// Main thread only.

#include "enregistrements_pairs.h"
#include "interface.h"
#include "interface_serveur.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

// One field of a key: -1, 0 or 1.
template <class T>
using TComparateurChampPair = int (*)(const T&, const T&);

// The value of a one-field unique key as a number, for its direct lookup.
template <class T>
using TValeurClePair = int64_t (*)(const T&);

// A condition some records meet; the table keeps how many do.
template <class T>
using TConditionComptee = bool (*)(const T&);

template <class T>
struct TypeDefinitionClePair {
  bool Unique = false;
  std::vector<TComparateurChampPair<T>> Champs;
  // Only for a unique key of one field, ordered as the field's comparison; the first such key of a
  // table is kept in a sorted array and looked up directly.
  TValeurClePair<T> Valeur = nullptr;
};

template <class T>
class TTablePairs {
 public:
  explicit TTablePairs(std::vector<TypeDefinitionClePair<T>> ACles, TConditionComptee<T> AConditionComptee = nullptr);
  virtual ~TTablePairs();
  TTablePairs(const TTablePairs&) = delete;
  TTablePairs& operator=(const TTablePairs&) = delete;

  // The new article's number; 0 when a unique key already holds that value.
  uint32_t Creer(const T& AEnregistrement);
  // Copies article ANumero; false, with the record left as it was, when there is none.
  bool Lire(uint32_t ANumero, T& AEnregistrement) const;
  // The stored record, nil when none; valid until the next change of the table.
  const T* Article(uint32_t ANumero) const;
  bool ArticleExiste(uint32_t ANumero) const { return FArticles.count(ANumero) != 0; }
  // False when there is no such article or when a unique key would be duplicated.
  bool Modifier(uint32_t ANumero, const T& AEnregistrement);
  bool Supprimer(uint32_t ANumero);
  void Vider();

  int32_t NombreArticles() const { return int32_t(FArticles.size()); }
  // Every article number, in creation order.
  std::vector<uint32_t> GetNumerosArticles() const;
  // Every article number in the order of key ACle.
  std::vector<uint32_t> NumerosSelonCle(int ACle) const;
  // The first record whose first ANbChamps fields of key ACle (all of them when negative) equal
  // those of AModele; 0 when none.
  uint32_t Rechercher(int ACle, const T& AModele, int ANbChamps = -1) const;
  // As Rechercher, and copies the record found (left as it was when none).
  uint32_t RechercherEtLire(int ACle, const T& AModele, T& AEnregistrement, int ANbChamps = -1) const;
  // As Rechercher, giving the stored record (valid until the next change of the table); nil when none.
  const T* RechercherArticle(int ACle, const T& AModele, int ANbChamps = -1) const;
  // The article whose directly looked-up key has the value AValeur, with its stored record; 0 and
  // nil when none (or when no key is looked up directly).
  uint32_t RechercherDirect(int64_t AValeur, const T*& AArticle) const;
  // Every such record, in key order.
  std::vector<uint32_t> Lister(int ACle, const T& AModele, int ANbChamps = -1) const;
  int NombreCles() const { return int(FCles.size()); }
  // How many records meet the table's counted condition (0 without one).
  int32_t NombreArticlesComptes() const { return FNombreComptes; }

 private:
  struct TypeArticle {
    T Donnees;
    uint64_t Sequence = 0;
  };
  // The indexes hold the stored entries themselves: a map's entries never move, so a comparison
  // reads the records without looking their numbers up.
  using TypeEntree = std::pair<const uint32_t, TypeArticle>;
  // What a search compares with: a record and the number of fields that count.
  struct TypeSonde {
    const T* Modele;
    int NbChamps;
  };
  struct TypeComparateurIndex {
    using is_transparent = void;
    const TTablePairs* Table;
    int Cle;
    bool operator()(const TypeEntree* A, const TypeEntree* B) const;
    bool operator()(const TypeEntree* A, const TypeSonde& B) const;
    bool operator()(const TypeSonde& A, const TypeEntree* B) const;
  };
  using TypeIndex = std::set<const TypeEntree*, TypeComparateurIndex>;

  // The numbers of a run of index entries, of direct entries.
  template <class I>
  static std::vector<uint32_t> Numeros(I ADebut, I AFin);
  template <class I>
  static std::vector<uint32_t> NumerosDirects(I ADebut, I AFin) {
    std::vector<uint32_t> numeros;
    numeros.reserve(size_t(AFin - ADebut));
    for (auto it = ADebut; it != AFin; ++it) numeros.push_back(it->second->first);
    return numeros;
  }

  int ComparerChamps(int ACle, const T& A, const T& B, int ANbChamps) const;
  const TypeEntree* RechercherEntree(int ACle, const T& AModele, int ANbChamps) const;
  int NbChampsEffectif(int ACle, int ANbChamps) const;
  // A unique key of ACandidat already held by an article other than AExclu (nil: none excluded);
  // with AClesVerifiees, only the keys whose bit is set there are looked at.
  bool DoublonUnique(const T& ACandidat, const TypeEntree* AExclu, uint64_t AClesVerifiees = ~uint64_t(0)) const;
  uint32_t NumeroLibre();
  static void Effacer(T& AEnregistrement);

  std::vector<TypeDefinitionClePair<T>> FCles;
  std::map<uint32_t, TypeArticle> FArticles;
  std::vector<TypeIndex> FIndex;
  // The key looked up directly (-1: none; its tree stays empty) and its entries sorted by value
  // (16 bytes a record).
  using TypeDirect = std::pair<int64_t, const TypeEntree*>;
  int FCleDirecte = -1;
  std::vector<TypeDirect> FDirect;
  typename std::vector<TypeDirect>::const_iterator TrouverDirect(int64_t AValeur) const;
  void AjouterDirect(const TypeEntree* AEntree);
  void RetirerDirect(const TypeEntree* AEntree);
  TConditionComptee<T> FConditionComptee = nullptr;
  int32_t FNombreComptes = 0;
  uint32_t FDernierNumero = 0;
  uint64_t FSequence = 0;
  int32_t Compte(const T& AEnregistrement) const {
    return FConditionComptee && FConditionComptee(AEnregistrement) ? 1 : 0;
  }
};

// The connected clients of the TCP server.
class TXiClientConnecte : public TTablePairs<TypeClientIP> {
 public:
  // The keys, in declaration order.
  static constexpr int KCleIdentConnexion = 0;        // unique
  static constexpr int KCleUtilisateur = 1;           // GenreUtilisateur descending, IdentUtilisateur
  static constexpr int KCleSocket = 2;                // SocketClient, IdentConnexion
  static constexpr int KCleIdentConnexionServeur = 3;
  static constexpr int KCleParent = 4;                // IdentConnexionParent, IdentConnexion
  static constexpr int KCleAdresse = 5;
  static constexpr int KCleGenreEtProfil = 6;         // GenreClient, IdentProfilServeur
  static constexpr int KCleCompte = 7;                // IdentUtilisateur, IdentConnexion

  TXiClientConnecte();

  // Article numbers, 0 when none; the reading variants also copy the record (left as it was when
  // none).
  uint32_t RechercherParIdentConnexion(int32_t AIdent) const;
  uint32_t RechercherParIdentConnexion(int32_t AIdent, TypeClientIP& AEnregistrement) const;
  uint32_t RechercherParAdresse(const sockaddr_in& AAdresse) const;
  uint32_t RechercherParAdresse(const sockaddr_in& AAdresse, TypeClientIP& AEnregistrement) const;
  uint32_t RechercherParSocket(const TConnexionTcp* ASocket) const;
  uint32_t RechercherParSocket(const TConnexionTcp* ASocket, TypeClientIP& AEnregistrement) const;
  // The stored record, nil when none; valid until the next change of the table.
  const TypeClientIP* ClientParIdentConnexion(int32_t AIdent) const;
  const TypeClientIP* ClientParSocket(const TConnexionTcp* ASocket) const;
  // A logged-in connection has a long treatment running.
  bool TraitementLongEnCoursQuelconque() const { return NombreArticlesComptes() > 0; }
  uint32_t RechercherParGenreEtProfilServeur(TypeGenreProcess AGenre, uint32_t AIdentProfilServeur) const;
  uint32_t RechercherParGenreEtProfilServeur(TypeGenreProcess AGenre, uint32_t AIdentProfilServeur,
                                             TypeClientIP& AEnregistrement) const;
  // The connections reached through connection AIdent (parent AIdent, not direct), in ident order.
  std::vector<int32_t> ConnexionsFilles(int32_t AIdent) const;

  // Every record of one kind of user (kinds descending, then by user); of one socket; working
  // with one data server; of one parent connection (itself included when direct).
  std::vector<uint32_t> ListerParGenreUtilisateur(uint8_t AGenreUtilisateur) const;
  std::vector<uint32_t> ListerParSocket(const TConnexionTcp* ASocket) const;
  std::vector<uint32_t> ListerParIdentConnexionServeur(int32_t AIdentServeur) const;
  std::vector<uint32_t> ListerParParent(int32_t AIdentParent) const;
  // Every record of one user (by Ident, whatever its kind), in ident order.
  std::vector<uint32_t> ListerParCompte(uint32_t AIdentUtilisateur) const;
};

// The stations seen by UDP presence.
class TXiClientPresent : public TTablePairs<TypeClientIP> {
 public:
  static constexpr int KCleAdresse = 0;         // unique
  static constexpr int KCleIdentConnexion = 1;  // unique

  TXiClientPresent();

  uint32_t RechercherParAdresse(const sockaddr_in& AAdresse) const;
  uint32_t RechercherParIdentConnexion(int32_t AIdent) const;
};

// The peers the controller connects to.
class TXiClientAContacter : public TTablePairs<TypeClientAContacter> {
 public:
  static constexpr int KCleWinSocket = 0;  // unique

  TXiClientAContacter();

  uint32_t RechercherParWinSocket(const QTcpSocket* ASocket) const;
  uint32_t RechercherParWinSocket(const QTcpSocket* ASocket, TypeClientAContacter& AEnregistrement) const;
};

// The controller's server component from the service locator; nil when none is registered.
TRef<IServeur> GetServeur();

// ---- implementation of the generic table ------------------------------------------------------

template <class T>
TTablePairs<T>::TTablePairs(std::vector<TypeDefinitionClePair<T>> ACles, TConditionComptee<T> AConditionComptee)
    : FCles(std::move(ACles)), FConditionComptee(AConditionComptee) {
  // Modifier keeps one bit per key.
  assert(FCles.size() <= 64);
  FIndex.reserve(FCles.size());
  for (int i = 0; i < int(FCles.size()); ++i) {
    FIndex.emplace_back(TypeComparateurIndex{this, i});
    if (FCleDirecte < 0 && FCles[i].Valeur && FCles[i].Unique && FCles[i].Champs.size() == 1) FCleDirecte = i;
  }
}

template <class T>
TTablePairs<T>::~TTablePairs() {
  for (auto& [numero, article] : FArticles) Effacer(article.Donnees);
}

template <class T>
void TTablePairs<T>::Effacer(T& AEnregistrement) {
  if constexpr (requires(T& t) { t.EffacerSecrets(); }) AEnregistrement.EffacerSecrets();
}

template <class T>
int TTablePairs<T>::NbChampsEffectif(int ACle, int ANbChamps) const {
  const int total = int(FCles[ACle].Champs.size());
  return (ANbChamps < 0 || ANbChamps > total) ? total : ANbChamps;
}

template <class T>
int TTablePairs<T>::ComparerChamps(int ACle, const T& A, const T& B, int ANbChamps) const {
  const auto& champs = FCles[ACle].Champs;
  for (int i = 0; i < ANbChamps; ++i)
    if (const int c = champs[i](A, B)) return c;
  return 0;
}

template <class T>
bool TTablePairs<T>::TypeComparateurIndex::operator()(const TypeEntree* A, const TypeEntree* B) const {
  const TypeArticle& a = A->second;
  const TypeArticle& b = B->second;
  const int c = Table->ComparerChamps(Cle, a.Donnees, b.Donnees, int(Table->FCles[Cle].Champs.size()));
  return c != 0 ? c < 0 : a.Sequence < b.Sequence;
}

template <class T>
bool TTablePairs<T>::TypeComparateurIndex::operator()(const TypeEntree* A, const TypeSonde& B) const {
  return Table->ComparerChamps(Cle, A->second.Donnees, *B.Modele, B.NbChamps) < 0;
}

template <class T>
bool TTablePairs<T>::TypeComparateurIndex::operator()(const TypeSonde& A, const TypeEntree* B) const {
  return Table->ComparerChamps(Cle, *A.Modele, B->second.Donnees, A.NbChamps) < 0;
}

template <class T>
template <class I>
std::vector<uint32_t> TTablePairs<T>::Numeros(I ADebut, I AFin) {
  std::vector<uint32_t> numeros;
  for (auto it = ADebut; it != AFin; ++it) numeros.push_back((*it)->first);
  return numeros;
}

template <class T>
bool TTablePairs<T>::DoublonUnique(const T& ACandidat, const TypeEntree* AExclu, uint64_t AClesVerifiees) const {
  for (int cle = 0; cle < int(FCles.size()); ++cle) {
    if (!FCles[cle].Unique || (AClesVerifiees & (uint64_t(1) << cle)) == 0) continue;
    const TypeSonde sonde{&ACandidat, int(FCles[cle].Champs.size())};
    if (cle == FCleDirecte) {
      const auto it = TrouverDirect(FCles[cle].Valeur(ACandidat));
      if (it != FDirect.end() && it->second != AExclu) return true;
      continue;
    }
    auto [debut, fin] = FIndex[cle].equal_range(sonde);
    for (auto it = debut; it != fin; ++it)
      if (*it != AExclu) return true;
  }
  return false;
}

template <class T>
uint32_t TTablePairs<T>::NumeroLibre() {
  do {
    ++FDernierNumero;
  } while (FDernierNumero == 0 || FArticles.count(FDernierNumero) != 0);
  return FDernierNumero;
}

template <class T>
uint32_t TTablePairs<T>::Creer(const T& AEnregistrement) {
  if (DoublonUnique(AEnregistrement, nullptr)) return 0;
  const uint32_t numero = NumeroLibre();
  const TypeEntree* entree = &*FArticles.emplace(numero, TypeArticle{AEnregistrement, ++FSequence}).first;
  for (int cle = 0; cle < int(FIndex.size()); ++cle)
    if (cle != FCleDirecte) FIndex[cle].insert(entree);
  if (FCleDirecte >= 0) AjouterDirect(entree);
  FNombreComptes += Compte(AEnregistrement);
  return numero;
}

template <class T>
bool TTablePairs<T>::Lire(uint32_t ANumero, T& AEnregistrement) const {
  const auto it = FArticles.find(ANumero);
  if (it == FArticles.end()) return false;
  AEnregistrement = it->second.Donnees;
  return true;
}

template <class T>
const T* TTablePairs<T>::Article(uint32_t ANumero) const {
  const auto it = FArticles.find(ANumero);
  return it == FArticles.end() ? nullptr : &it->second.Donnees;
}

template <class T>
bool TTablePairs<T>::Modifier(uint32_t ANumero, const T& AEnregistrement) {
  const auto it = FArticles.find(ANumero);
  if (it == FArticles.end()) return false;
  const TypeEntree* entree = &*it;
  // Only the keys whose fields change move in their index (and only those can meet a duplicate):
  // a key whose fields all compare equal keeps its place.
  uint64_t changees = 0;
  for (int cle = 0; cle < int(FCles.size()); ++cle)
    if (ComparerChamps(cle, it->second.Donnees, AEnregistrement, int(FCles[cle].Champs.size())) != 0)
      changees |= uint64_t(1) << cle;
  if (changees != 0 && DoublonUnique(AEnregistrement, entree, changees)) return false;
  const bool directeChangee = FCleDirecte >= 0 && (changees & (uint64_t(1) << FCleDirecte)) != 0;
  if (directeChangee) {
    RetirerDirect(entree);
    changees &= ~(uint64_t(1) << FCleDirecte);
  }
  for (int cle = 0; cle < int(FIndex.size()); ++cle)
    if (changees & (uint64_t(1) << cle)) FIndex[cle].erase(entree);
  FNombreComptes += Compte(AEnregistrement) - Compte(it->second.Donnees);
  it->second.Donnees = AEnregistrement;
  for (int cle = 0; cle < int(FIndex.size()); ++cle)
    if (changees & (uint64_t(1) << cle)) FIndex[cle].insert(entree);
  if (directeChangee) AjouterDirect(entree);
  return true;
}

template <class T>
bool TTablePairs<T>::Supprimer(uint32_t ANumero) {
  const auto it = FArticles.find(ANumero);
  if (it == FArticles.end()) return false;
  for (int cle = 0; cle < int(FIndex.size()); ++cle)
    if (cle != FCleDirecte) FIndex[cle].erase(&*it);
  if (FCleDirecte >= 0) RetirerDirect(&*it);
  FNombreComptes -= Compte(it->second.Donnees);
  Effacer(it->second.Donnees);
  FArticles.erase(it);
  return true;
}

template <class T>
void TTablePairs<T>::Vider() {
  for (auto& index : FIndex) index.clear();
  FDirect.clear();
  FNombreComptes = 0;
  for (auto& [numero, article] : FArticles) Effacer(article.Donnees);
  FArticles.clear();
}

template <class T>
std::vector<uint32_t> TTablePairs<T>::GetNumerosArticles() const {
  std::vector<std::pair<uint64_t, uint32_t>> ordre;
  ordre.reserve(FArticles.size());
  for (const auto& [numero, article] : FArticles) ordre.emplace_back(article.Sequence, numero);
  std::sort(ordre.begin(), ordre.end());
  std::vector<uint32_t> numeros;
  numeros.reserve(ordre.size());
  for (const auto& [sequence, numero] : ordre) numeros.push_back(numero);
  return numeros;
}

template <class T>
std::vector<uint32_t> TTablePairs<T>::NumerosSelonCle(int ACle) const {
  if (ACle < 0 || ACle >= int(FIndex.size())) return {};
  if (ACle == FCleDirecte) return NumerosDirects(FDirect.begin(), FDirect.end());
  return Numeros(FIndex[ACle].begin(), FIndex[ACle].end());
}

template <class T>
auto TTablePairs<T>::RechercherEntree(int ACle, const T& AModele, int ANbChamps) const -> const TypeEntree* {
  if (ACle < 0 || ACle >= int(FIndex.size())) return nullptr;
  const int nbChamps = NbChampsEffectif(ACle, ANbChamps);
  // A full value of the direct key names at most one record; no field at all, the first one.
  if (ACle == FCleDirecte) {
    if (nbChamps == 0) return FDirect.empty() ? nullptr : FDirect.front().second;
    const auto it = TrouverDirect(FCles[ACle].Valeur(AModele));
    return it == FDirect.end() ? nullptr : it->second;
  }
  const TypeSonde sonde{&AModele, nbChamps};
  const auto it = FIndex[ACle].lower_bound(sonde);
  if (it == FIndex[ACle].end() || ComparerChamps(ACle, (*it)->second.Donnees, AModele, sonde.NbChamps) != 0)
    return nullptr;
  return *it;
}

template <class T>
uint32_t TTablePairs<T>::Rechercher(int ACle, const T& AModele, int ANbChamps) const {
  const TypeEntree* entree = RechercherEntree(ACle, AModele, ANbChamps);
  return entree ? entree->first : 0;
}

template <class T>
auto TTablePairs<T>::TrouverDirect(int64_t AValeur) const -> typename std::vector<TypeDirect>::const_iterator {
  const auto it = std::lower_bound(FDirect.begin(), FDirect.end(), AValeur,
                                   [](const TypeDirect& A, int64_t B) { return A.first < B; });
  return it != FDirect.end() && it->first == AValeur ? it : FDirect.end();
}

template <class T>
void TTablePairs<T>::AjouterDirect(const TypeEntree* AEntree) {
  const TypeDirect element{FCles[FCleDirecte].Valeur(AEntree->second.Donnees), AEntree};
  // New records usually come with the highest value so far.
  if (FDirect.empty() || FDirect.back().first < element.first) {
    FDirect.push_back(element);
    return;
  }
  const auto it = std::lower_bound(FDirect.begin(), FDirect.end(), element.first,
                                   [](const TypeDirect& A, int64_t B) { return A.first < B; });
  FDirect.insert(it, element);
}

template <class T>
void TTablePairs<T>::RetirerDirect(const TypeEntree* AEntree) {
  const auto it = TrouverDirect(FCles[FCleDirecte].Valeur(AEntree->second.Donnees));
  if (it != FDirect.end() && it->second == AEntree) FDirect.erase(it);
}

template <class T>
uint32_t TTablePairs<T>::RechercherDirect(int64_t AValeur, const T*& AArticle) const {
  AArticle = nullptr;
  const auto it = TrouverDirect(AValeur);
  if (it == FDirect.end()) return 0;
  AArticle = &it->second->second.Donnees;
  return it->second->first;
}

template <class T>
uint32_t TTablePairs<T>::RechercherEtLire(int ACle, const T& AModele, T& AEnregistrement, int ANbChamps) const {
  const TypeEntree* entree = RechercherEntree(ACle, AModele, ANbChamps);
  if (!entree) return 0;
  AEnregistrement = entree->second.Donnees;
  return entree->first;
}

template <class T>
const T* TTablePairs<T>::RechercherArticle(int ACle, const T& AModele, int ANbChamps) const {
  const TypeEntree* entree = RechercherEntree(ACle, AModele, ANbChamps);
  return entree ? &entree->second.Donnees : nullptr;
}

template <class T>
std::vector<uint32_t> TTablePairs<T>::Lister(int ACle, const T& AModele, int ANbChamps) const {
  if (ACle < 0 || ACle >= int(FIndex.size())) return {};
  const TypeSonde sonde{&AModele, NbChampsEffectif(ACle, ANbChamps)};
  if (ACle == FCleDirecte) {
    if (sonde.NbChamps == 0) return NumerosDirects(FDirect.begin(), FDirect.end());
    const auto it = TrouverDirect(FCles[ACle].Valeur(AModele));
    return it == FDirect.end() ? std::vector<uint32_t>{} : std::vector<uint32_t>{it->second->first};
  }
  auto [debut, fin] = FIndex[ACle].equal_range(sonde);
  return Numeros(debut, fin);
}
