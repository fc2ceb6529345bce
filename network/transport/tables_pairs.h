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
// A record removed from a table (deletion, emptying, the table's end) has its secrets wiped in
// place; the objects it points to are the transport's to release before it deletes the record.
// Main thread only.

#include "enregistrements_pairs.h"
#include "interface.h"
#include "interface_serveur.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

// One field of a key: -1, 0 or 1.
template <class T>
using TComparateurChampPair = int (*)(const T&, const T&);

template <class T>
struct TypeDefinitionClePair {
  bool Unique = false;
  std::vector<TComparateurChampPair<T>> Champs;
};

template <class T>
class TTablePairs {
 public:
  explicit TTablePairs(std::vector<TypeDefinitionClePair<T>> ACles);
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
  // Every such record, in key order.
  std::vector<uint32_t> Lister(int ACle, const T& AModele, int ANbChamps = -1) const;
  int NombreCles() const { return int(FCles.size()); }

 private:
  struct TypeArticle {
    T Donnees;
    uint64_t Sequence = 0;
  };
  // What a search compares with: a record and the number of fields that count.
  struct TypeSonde {
    const T* Modele;
    int NbChamps;
  };
  struct TypeComparateurIndex {
    using is_transparent = void;
    const TTablePairs* Table;
    int Cle;
    bool operator()(uint32_t A, uint32_t B) const;
    bool operator()(uint32_t A, const TypeSonde& B) const;
    bool operator()(const TypeSonde& A, uint32_t B) const;
  };
  using TypeIndex = std::set<uint32_t, TypeComparateurIndex>;

  int ComparerChamps(int ACle, const T& A, const T& B, int ANbChamps) const;
  int NbChampsEffectif(int ACle, int ANbChamps) const;
  // A unique key of ACandidat already held by an article other than AExclu.
  bool DoublonUnique(const T& ACandidat, uint32_t AExclu) const;
  uint32_t NumeroLibre();
  static void Effacer(T& AEnregistrement);

  std::vector<TypeDefinitionClePair<T>> FCles;
  std::map<uint32_t, TypeArticle> FArticles;
  std::vector<TypeIndex> FIndex;
  uint32_t FDernierNumero = 0;
  uint64_t FSequence = 0;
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

  TXiClientConnecte();

  // Article numbers, 0 when none; the reading variants also copy the record (left as it was when
  // none).
  uint32_t RechercherParIdentConnexion(int32_t AIdent) const;
  uint32_t RechercherParIdentConnexion(int32_t AIdent, TypeClientIP& AEnregistrement) const;
  uint32_t RechercherParAdresse(const sockaddr_in& AAdresse) const;
  uint32_t RechercherParAdresse(const sockaddr_in& AAdresse, TypeClientIP& AEnregistrement) const;
  uint32_t RechercherParSocket(const QTcpSocket* ASocket) const;
  uint32_t RechercherParSocket(const QTcpSocket* ASocket, TypeClientIP& AEnregistrement) const;
  uint32_t RechercherParGenreEtProfilServeur(TypeGenreProcess AGenre, uint32_t AIdentProfilServeur) const;
  uint32_t RechercherParGenreEtProfilServeur(TypeGenreProcess AGenre, uint32_t AIdentProfilServeur,
                                             TypeClientIP& AEnregistrement) const;
  // The connections reached through connection AIdent (parent AIdent, not direct), in ident order.
  std::vector<int32_t> ConnexionsFilles(int32_t AIdent) const;

  // Every record of one kind of user (kinds descending, then by user); of one socket; working
  // with one data server; of one parent connection (itself included when direct).
  std::vector<uint32_t> ListerParGenreUtilisateur(uint8_t AGenreUtilisateur) const;
  std::vector<uint32_t> ListerParSocket(const QTcpSocket* ASocket) const;
  std::vector<uint32_t> ListerParIdentConnexionServeur(int32_t AIdentServeur) const;
  std::vector<uint32_t> ListerParParent(int32_t AIdentParent) const;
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
TTablePairs<T>::TTablePairs(std::vector<TypeDefinitionClePair<T>> ACles) : FCles(std::move(ACles)) {
  FIndex.reserve(FCles.size());
  for (int i = 0; i < int(FCles.size()); ++i) FIndex.emplace_back(TypeComparateurIndex{this, i});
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
bool TTablePairs<T>::TypeComparateurIndex::operator()(uint32_t A, uint32_t B) const {
  const TypeArticle& a = Table->FArticles.at(A);
  const TypeArticle& b = Table->FArticles.at(B);
  const int c = Table->ComparerChamps(Cle, a.Donnees, b.Donnees, int(Table->FCles[Cle].Champs.size()));
  return c != 0 ? c < 0 : a.Sequence < b.Sequence;
}

template <class T>
bool TTablePairs<T>::TypeComparateurIndex::operator()(uint32_t A, const TypeSonde& B) const {
  return Table->ComparerChamps(Cle, Table->FArticles.at(A).Donnees, *B.Modele, B.NbChamps) < 0;
}

template <class T>
bool TTablePairs<T>::TypeComparateurIndex::operator()(const TypeSonde& A, uint32_t B) const {
  return Table->ComparerChamps(Cle, *A.Modele, Table->FArticles.at(B).Donnees, A.NbChamps) < 0;
}

template <class T>
bool TTablePairs<T>::DoublonUnique(const T& ACandidat, uint32_t AExclu) const {
  for (int cle = 0; cle < int(FCles.size()); ++cle) {
    if (!FCles[cle].Unique) continue;
    const TypeSonde sonde{&ACandidat, int(FCles[cle].Champs.size())};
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
  if (DoublonUnique(AEnregistrement, 0)) return 0;
  const uint32_t numero = NumeroLibre();
  FArticles.emplace(numero, TypeArticle{AEnregistrement, ++FSequence});
  for (auto& index : FIndex) index.insert(numero);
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
  if (it == FArticles.end() || DoublonUnique(AEnregistrement, ANumero)) return false;
  for (auto& index : FIndex) index.erase(ANumero);
  it->second.Donnees = AEnregistrement;
  for (auto& index : FIndex) index.insert(ANumero);
  return true;
}

template <class T>
bool TTablePairs<T>::Supprimer(uint32_t ANumero) {
  const auto it = FArticles.find(ANumero);
  if (it == FArticles.end()) return false;
  for (auto& index : FIndex) index.erase(ANumero);
  Effacer(it->second.Donnees);
  FArticles.erase(it);
  return true;
}

template <class T>
void TTablePairs<T>::Vider() {
  for (auto& index : FIndex) index.clear();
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
  return std::vector<uint32_t>(FIndex[ACle].begin(), FIndex[ACle].end());
}

template <class T>
uint32_t TTablePairs<T>::Rechercher(int ACle, const T& AModele, int ANbChamps) const {
  if (ACle < 0 || ACle >= int(FIndex.size())) return 0;
  const TypeSonde sonde{&AModele, NbChampsEffectif(ACle, ANbChamps)};
  const auto it = FIndex[ACle].lower_bound(sonde);
  if (it == FIndex[ACle].end() || ComparerChamps(ACle, FArticles.at(*it).Donnees, AModele, sonde.NbChamps) != 0)
    return 0;
  return *it;
}

template <class T>
std::vector<uint32_t> TTablePairs<T>::Lister(int ACle, const T& AModele, int ANbChamps) const {
  if (ACle < 0 || ACle >= int(FIndex.size())) return {};
  const TypeSonde sonde{&AModele, NbChampsEffectif(ACle, ANbChamps)};
  auto [debut, fin] = FIndex[ACle].equal_range(sonde);
  return std::vector<uint32_t>(debut, fin);
}
