// A table with five indexes driven by random operations side by side with a model made of plain
// standard containers: the live articles by number, and for each index a sorted vector of (key,
// mode, number). After every step the table must agree with the model on the live articles, the
// numbers given out and freed, the lazy and materialised levels, the refusals of duplicate unique
// keys (which index refused, and the status), every index's order, the searches and the walks,
// one of which is carried on across the changes. A second test watches the order in which the hooks
// of a table hear about each change, and that a hook refusing a change leaves everything as it was.

#include "index_xi.h"
#include "resultat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The Boolean fields are bytes, as they arrive from a file or a peer: any value may be written into
// them. Only the low seven bits count.
struct FicheModeleTables {
  int32_t Cle = 0;
  int32_t Groupe = 0;
  int32_t Rang = 0;
  int32_t Code = 0;
  uint8_t Actif = 0;
  uint8_t Archive = 0;
  uint8_t Prioritaire = 0;
  QString Nom;
  bool operator==(const FicheModeleTables&) const = default;
};

const TypeChampInfo ChampsFicheModeleTables[] = {
    {"Cle", 0, offsetof(FicheModeleTables, Cle), &TypeInfoInteger},
    {"Groupe", 4, offsetof(FicheModeleTables, Groupe), &TypeInfoInteger},
    {"Rang", 8, offsetof(FicheModeleTables, Rang), &TypeInfoInteger},
    {"Code", 12, offsetof(FicheModeleTables, Code), &TypeInfoInteger},
    {"Actif", 16, offsetof(FicheModeleTables, Actif), &TypeInfoBoolean},
    {"Archive", 17, offsetof(FicheModeleTables, Archive), &TypeInfoBoolean},
    {"Prioritaire", 18, offsetof(FicheModeleTables, Prioritaire), &TypeInfoBoolean},
    {"Nom", 20, offsetof(FicheModeleTables, Nom), &TypeInfoUnicodeString},
};
const TypeInfoType TypeFicheModele{.Genre = TTypeKind::tkRecord, .Nom = "FicheModele", .Taille = 24,
                                   .TailleMemoire = sizeof(FicheModeleTables), .Champs = ChampsFicheModeleTables, .NombreChamps = 8};

class TXiModele : public TXi {
 public:
  TXiModele() : TXi(DescripteurArticle<FicheModeleTables>(&TypeFicheModele)) {}
  FicheModeleTables Lu(uint32_t ANumero) const {
    FicheModeleTables f;
    Lire(ANumero, &f);
    return f;
  }
};

std::unique_ptr<TComparateurChamps> ComparateurModeleTables(const TXi& ATable, const QStringList& ANoms) {
  auto c = std::make_unique<TComparateurChamps>();
  c->CreerDepuisChamps(ATable.GetInfosChamps(), ANoms);
  return c;
}

struct VerificationIndexesModeleTables {
  VerificationIndexesModeleTables() { DefinirLectureOptionVerifIndexes([] { return true; }); }
  ~VerificationIndexesModeleTables() { DefinirLectureOptionVerifIndexes(nullptr); }
};

bool Vrai(uint8_t AOctet) { return (AOctet & 0x7F) != 0; }

// The names differ in case only within a word, so that any comparison without case puts them in
// the order of their word.
const QString Noms[] = {"alpha", "Alpha", "ALPHA", "beta", "Beta", "delta", "gamma", "GAMMA"};
int Mot(const QString& ANom) {
  const QString n = ANom.toLower();
  return n == "alpha" ? 0 : n == "beta" ? 1 : n == "delta" ? 2 : 3;
}

// ---------------------------------------------------------------------------------------------
// The model

using Cle = std::array<int, 2>;

struct DefinitionIndex {
  const char* Nom;
  int NbChamps;
  Cle (*CleDe)(const FicheModeleTables&);
  int (*ModeDe)(const FicheModeleTables&);
};

// In registration order: a unique index; a non-unique one on two fields, the second descending; a
// unique one holding the active articles; a non-unique one holding the articles not archived; one
// holding the priority articles as unique entries and the others as non-unique ones.
const DefinitionIndex Definitions[] = {
    {"Cle", 1, [](const FicheModeleTables& F) { return Cle{F.Cle, 0}; }, [](const FicheModeleTables&) { return 1; }},
    {"Groupe, !Rang", 2, [](const FicheModeleTables& F) { return Cle{F.Groupe, -F.Rang}; }, [](const FicheModeleTables&) { return 2; }},
    {"Actif: Code", 1, [](const FicheModeleTables& F) { return Cle{F.Code, 0}; },
     [](const FicheModeleTables& F) { return Vrai(F.Actif) ? 1 : 0; }},
    {"!Archive: Nom, Code", 2, [](const FicheModeleTables& F) { return Cle{Mot(F.Nom), F.Code}; },
     [](const FicheModeleTables& F) { return Vrai(F.Archive) ? 0 : 2; }},
    {"Prioritaire: Rang", 1, [](const FicheModeleTables& F) { return Cle{F.Rang, 0}; },
     [](const FicheModeleTables& F) { return Vrai(F.Prioritaire) ? 1 : 2; }},
};
constexpr int NbIndexes = 5;

struct Entree {
  Cle C;
  int Mode;
  uint32_t Numero;
  auto operator<=>(const Entree&) const = default;
};

// -1, 0 or 1 on the first ANiveau fields of the index (all when ANiveau <= 0).
int ComparerCles(const Cle& A, const Cle& B, int ANbChamps, int ANiveau) {
  const int n = ANiveau <= 0 || ANiveau > ANbChamps ? ANbChamps : ANiveau;
  for (int i = 0; i < n; ++i)
    if (A[size_t(i)] != B[size_t(i)]) return A[size_t(i)] < B[size_t(i)] ? -1 : 1;
  return 0;
}

struct Etat {
  std::map<uint32_t, FicheModeleTables> Articles;
  std::array<std::vector<Entree>, NbIndexes> Index;
  int Nb = NbIndexes;  // the indexes in use: the first Nb definitions

  void Retirer(uint32_t ANumero) {
    const FicheModeleTables& f = Articles.at(ANumero);
    for (int i = 0; i < Nb; ++i) {
      const DefinitionIndex& d = Definitions[i];
      if (d.ModeDe(f) == 0) continue;
      auto& v = Index[size_t(i)];
      v.erase(std::find(v.begin(), v.end(), Entree{d.CleDe(f), d.ModeDe(f), ANumero}));
    }
    Articles.erase(ANumero);
  }
  void Poser(uint32_t ANumero, const FicheModeleTables& AFiche) {
    Articles[ANumero] = AFiche;
    for (int i = 0; i < Nb; ++i) {
      const DefinitionIndex& d = Definitions[i];
      if (d.ModeDe(AFiche) == 0) continue;
      auto& v = Index[size_t(i)];
      const Entree e{d.CleDe(AFiche), d.ModeDe(AFiche), ANumero};
      v.insert(std::lower_bound(v.begin(), v.end(), e), e);
    }
  }
  // True when an entry of index I other than ANumero has the full key C.
  bool CleTenue(int I, const Cle& C, uint32_t ANumero) const {
    for (const Entree& e : Index[size_t(I)])
      if (e.Numero != ANumero && ComparerCles(e.C, C, Definitions[I].NbChamps, 0) == 0) return true;
    return false;
  }
  // The first index refusing the creation of AFiche as ANumero, -1 when none.
  int RefusCreation(uint32_t ANumero, const FicheModeleTables& AFiche) const {
    for (int i = 0; i < Nb; ++i)
      if (Definitions[i].ModeDe(AFiche) == 1 && CleTenue(i, Definitions[i].CleDe(AFiche), ANumero)) return i;
    return -1;
  }
  int RefusModification(uint32_t ANumero, const FicheModeleTables& ANouvelle) const {
    const FicheModeleTables& actuelle = Articles.at(ANumero);
    for (int i = 0; i < Nb; ++i) {
      const DefinitionIndex& d = Definitions[i];
      const int ancien = d.ModeDe(actuelle), nouveau = d.ModeDe(ANouvelle);
      if (ancien == nouveau && (nouveau == 0 || d.CleDe(actuelle) == d.CleDe(ANouvelle))) continue;
      if (nouveau == 1 && CleTenue(i, d.CleDe(ANouvelle), ANumero)) return i;
    }
    return -1;
  }
  // The smallest number no live article holds.
  uint32_t ProchainNumero() const {
    uint32_t n = 1;
    for (const auto& [numero, f] : Articles) {
      if (numero != n) break;
      ++n;
    }
    return n;
  }
  std::vector<uint32_t> Ordre(int I) const {
    std::vector<uint32_t> n;
    for (const Entree& e : Index[size_t(I)]) n.push_back(e.Numero);
    return n;
  }
};

TypeDeclarationIndex DeclarationMixte();

// The levels as the table keeps them: pending (counted only), materialised (with a snapshot), or
// covered by the materialised level above them, which was pending with them when it materialised.
enum class Niveau { Attente, Materialise, Couvert };

// A walk and its model, which follows the stated algorithm over the model's order.
struct Parcours {
  TypeParcoursTri Reel;
  int Index = -1;  // -1: the natural order
  int Etat = 2;
  int32_t Rang = 0;
  uint32_t Numero = 0;
  bool Actif() const { return Etat != 2; }
};

class Banc {
 public:
  // With AMixte, the fifth index (unique and non-unique entries in one index) is declared too.
  Banc(uint32_t AGraine, bool AMixte) : FAlea(AGraine) {
    FModele.Nb = AMixte ? 5 : 4;
    U = TIndexComparaison<FicheModeleTables>::Creer(T, GetDeclarationUnicite(true), ComparateurModeleTables(T, {"Cle"}));
    FIndex[0] = U;
    FIndex[1] = TIndexComparaison_::Creer(T, GetDeclarationUnicite(false), ComparateurModeleTables(T, {"Groupe", "!Rang"}));
    FIndex[2] = TIndexComparaison_::Creer(T, CreerFiltreChampBooleen(T, "actif", true), ComparateurModeleTables(T, {"Code"}));
    FIndex[3] =
        TIndexComparaison_::Creer(T, CreerFiltreChampBooleen(T, "!Archive", false), ComparateurModeleTables(T, {"Nom", "Code"}));
    FParcours[1].Index = 0;
    if (!AMixte) return;
    FIndex[4] = TIndexComparaison_::Creer(T, DeclarationMixte(), ComparateurModeleTables(T, {"Rang"}));
  }

  void Etape();
  void Verifier();
  void AvancerParcours(Parcours& P);
  void Fermer();
  int FNbRefus[NbIndexes] = {};
  int FNbCreations = 0, FNbSuppressionsCle = 0, FNbParcoursRelances = 0, FMaxNiveaux = 0;

 private:
  int Tirer(int AMax) { return int(FAlea() % uint32_t(AMax)); }
  uint8_t Octet() {
    static const uint8_t octets[] = {1, 2, 3, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
    return Tirer(2) ? 0 : octets[Tirer(8)];
  }
  FicheModeleTables Aleatoire();
  FicheModeleTables Muter(FicheModeleTables AFiche);
  const FicheModeleTables* Quelconque() {
    if (FModele.Articles.empty()) return nullptr;
    return &std::next(FModele.Articles.begin(), Tirer(int(FModele.Articles.size())))->second;
  }
  uint32_t NumeroQuelconque() {
    if (FModele.Articles.empty() || Tirer(10) == 0) return uint32_t(Tirer(int(T.PlusGrandNumero()) + 3));
    return std::next(FModele.Articles.begin(), Tirer(int(FModele.Articles.size())))->first;
  }
  // A successful change materialises the pending levels: the innermost becomes a level of its own,
  // the others are covered by it.
  void Changement() {
    bool premier = true;
    for (auto it = FNiveaux.rbegin(); it != FNiveaux.rend() && *it == Niveau::Attente; ++it) {
      *it = premier ? Niveau::Materialise : Niveau::Couvert;
      premier = false;
    }
  }
  // The model's side of a refusal, for the failure message.
  std::string Decrire(int I, uint32_t N, const FicheModeleTables& G) {
    const DefinitionIndex& d = Definitions[I];
    const FicheModeleTables& actuelle = FModele.Articles.at(N);
    std::string t = "article " + std::to_string(N) + " mode " + std::to_string(d.ModeDe(actuelle)) + " clé " +
                    std::to_string(d.CleDe(actuelle)[0]) + " -> mode " + std::to_string(d.ModeDe(G)) + " clé " +
                    std::to_string(d.CleDe(G)[0]) + " ; index :";
    for (const Entree& e : FModele.Index[size_t(I)])
      t += " (" + std::to_string(e.C[0]) + "," + std::to_string(e.Mode) + "," + std::to_string(e.Numero) + ")";
    return t;
  }
  void Creer();
  void Modifier();
  void Supprimer();
  void VerifierRecherches(int I);
  void Relancer(Parcours& P);

 public:
  TXiModele T;
  TIndexComparaison<FicheModeleTables>* U = nullptr;
  TIndexCreation_ FNaturel{T};

 private:
  std::mt19937 FAlea;
  std::array<TIndexComparaison_*, NbIndexes> FIndex{};
  Etat FModele;
  std::vector<Etat> FSnapshots;
  std::vector<Niveau> FNiveaux;
  Parcours FParcours[2];
};

FicheModeleTables Banc::Aleatoire() {
  FicheModeleTables f;
  f.Cle = Tirer(90);
  f.Groupe = Tirer(5);
  f.Rang = Tirer(40);
  f.Code = Tirer(40);
  f.Actif = Octet();
  f.Archive = Tirer(3) == 0 ? Octet() : 0;
  f.Prioritaire = Tirer(4) == 0 ? Octet() : 0;
  f.Nom = Noms[Tirer(8)];
  // Often reuse a key already held, so that each unique index has duplicates to refuse.
  if (const FicheModeleTables* autre = Quelconque()) {
    switch (Tirer(6)) {
      case 0: f.Cle = autre->Cle; break;
      case 1: f.Code = autre->Code; break;
      case 2: f.Rang = autre->Rang; break;
      default: break;
    }
  }
  return f;
}

// One to three changes: a key of one index (a name differing in case only keeps the key), a
// Boolean flipped, a raw byte, or a whole new record; sometimes nothing at all.
FicheModeleTables Banc::Muter(FicheModeleTables AFiche) {
  const int nb = 1 + Tirer(3);
  for (int i = 0; i < nb; ++i) {
    const FicheModeleTables* autre = Quelconque();
    switch (Tirer(12)) {
      case 0: AFiche.Cle = autre && Tirer(2) ? autre->Cle : Tirer(90); break;
      case 1: AFiche.Groupe = Tirer(5); break;
      case 2: AFiche.Rang = autre && Tirer(2) ? autre->Rang : Tirer(40); break;
      case 3: AFiche.Code = autre && Tirer(2) ? autre->Code : Tirer(40); break;
      case 4: AFiche.Nom = Noms[Tirer(8)]; break;
      case 5: AFiche.Actif = Vrai(AFiche.Actif) ? 0 : 1; break;
      case 6: AFiche.Archive = Vrai(AFiche.Archive) ? 0 : 1; break;
      case 7: AFiche.Prioritaire = Vrai(AFiche.Prioritaire) ? 0 : 1; break;
      case 8: {
        uint8_t* octets[] = {&AFiche.Actif, &AFiche.Archive, &AFiche.Prioritaire};
        *octets[Tirer(3)] = uint8_t(2 + Tirer(254));
        break;
      }
      case 9: AFiche = Aleatoire(); break;
      case 10: break;
      default: AFiche.Cle = Tirer(90); break;
    }
  }
  return AFiche;
}

void Banc::Creer() {
  const FicheModeleTables f = Aleatoire();
  const uint32_t attendu = FModele.ProchainNumero();
  const int refus = FModele.RefusCreation(attendu, f);
  const uint32_t n = T.CreerArticle(&f);
  if (refus >= 0) {
    ++FNbRefus[refus];
    ASSERT_EQ(n, 0u) << "doublon de l'index " << Definitions[refus].Nom;
    ASSERT_EQ(T.Statut(), KStatutCreationRefusee);
    ASSERT_EQ(T.HookRefus(), FIndex[size_t(refus)]);
    return;
  }
  ++FNbCreations;
  ASSERT_EQ(n, attendu);
  ASSERT_EQ(T.Statut(), KStatutCree);
  ASSERT_EQ(T.HookRefus(), nullptr);
  FModele.Poser(n, f);
  Changement();
}

void Banc::Modifier() {
  const uint32_t n = NumeroQuelconque();
  const auto it = FModele.Articles.find(n);
  const FicheModeleTables g = it != FModele.Articles.end() ? Muter(it->second) : Aleatoire();
  const bool ok = T.ModifierArticle(n, &g);
  if (it == FModele.Articles.end()) {
    ASSERT_FALSE(ok);
    ASSERT_EQ(T.Statut(), KStatutModificationInexistant);
    ASSERT_EQ(T.HookRefus(), nullptr);
    return;
  }
  const int refus = FModele.RefusModification(n, g);
  if (refus >= 0) {
    ++FNbRefus[refus];
    ASSERT_FALSE(ok) << "doublon de l'index " << Definitions[refus].Nom << " " << Decrire(refus, n, g);
    ASSERT_EQ(T.Statut(), KStatutModificationRefusee);
    ASSERT_EQ(T.HookRefus(), FIndex[size_t(refus)]);
    return;
  }
  ASSERT_TRUE(ok);
  ASSERT_EQ(T.Statut(), KStatutFait);
  FModele.Retirer(n);
  FModele.Poser(n, g);
  Changement();
}

void Banc::Supprimer() {
  const uint32_t n = NumeroQuelconque();
  const bool existe = FModele.Articles.count(n) == 1;
  ASSERT_EQ(T.SupprimerArticle(n), existe);
  ASSERT_EQ(T.Statut(), existe ? KStatutFait : KStatutSuppressionInexistant);
  if (!existe) return;
  if (!FModele.Articles.empty() && n == FModele.Articles.rbegin()->first) ++FNbSuppressionsCle;
  FModele.Retirer(n);
  Changement();
}

void Banc::Relancer(Parcours& P) {
  ++FNbParcoursRelances;
  if (P.Index < 0) {
    ParcoursTriDepuisDebut(P.Reel, FNaturel);
    P.Etat = 0;
    P.Rang = 1;
    P.Numero = FModele.Articles.empty() ? 0 : FModele.Articles.begin()->first;
    return;
  }
  P.Index = Tirer(FModele.Nb);
  const std::vector<uint32_t> ordre = FModele.Ordre(P.Index);
  P.Etat = 0;
  if (Tirer(3) == 0) {
    ParcoursTriDepuisDebut(P.Reel, *FIndex[size_t(P.Index)]);
    P.Rang = 1;
  } else {
    const FicheModeleTables* autre = Quelconque();
    const FicheModeleTables sonde = autre && Tirer(2) ? *autre : Aleatoire();
    const int niveau = Tirer(3);
    const DefinitionIndex& d = Definitions[P.Index];
    const auto& v = FModele.Index[size_t(P.Index)];
    const auto pos = std::find_if(v.begin(), v.end(), [&](const Entree& E) {
      return ComparerCles(E.C, d.CleDe(sonde), d.NbChamps, niveau) >= 0;
    });
    const bool trouve = pos != v.end() && ComparerCles(pos->C, d.CleDe(sonde), d.NbChamps, niveau) == 0;
    ASSERT_EQ(ParcoursTriDepuisCle(P.Reel, *FIndex[size_t(P.Index)], &sonde, niveau), trouve);
    P.Rang = int32_t(pos - v.begin()) + 1;
  }
  P.Numero = size_t(P.Rang) <= ordre.size() ? ordre[size_t(P.Rang) - 1] : 0;
  ASSERT_EQ(P.Reel.Rang, P.Rang);
  ASSERT_EQ(P.Reel.Numero, P.Numero);
}

// The stated walk: not started, the current number when its article exists; running, the next
// step of the index (for a sorted index: the entry after the current one when it is still at its
// rank, else the entry just after its new place, provided that lies beyond the walk's rank).
void Banc::AvancerParcours(Parcours& P) {
  if (!P.Actif()) {
    ASSERT_NO_FATAL_FAILURE(Relancer(P));
  }
  std::vector<uint32_t> ordre;
  if (P.Index < 0)
    for (const auto& [numero, f] : FModele.Articles) ordre.push_back(numero);
  else
    ordre = FModele.Ordre(P.Index);
  uint32_t attendu = 0;
  bool suite = false;
  if (P.Etat == 0) {
    suite = P.Numero != 0 && FModele.Articles.count(P.Numero) == 1;
    P.Etat = suite ? 1 : 2;
    if (suite) attendu = P.Numero;
  } else if (P.Etat == 1) {
    const int32_t ancien = P.Rang++;
    auto auRang = [&](int32_t ARang) {
      return ARang >= 1 && size_t(ARang) <= ordre.size() ? ordre[size_t(ARang) - 1] : 0u;
    };
    if (size_t(P.Rang) > ordre.size()) {
      P.Numero = 0;
    } else if (P.Index < 0 || (ancien >= 1 && auRang(ancien) == P.Numero)) {
      P.Numero = auRang(P.Rang);
    } else {
      const auto pos = std::find(ordre.begin(), ordre.end(), P.Numero);
      const int32_t rang = pos == ordre.end() ? 0 : int32_t(pos - ordre.begin()) + 1;
      P.Numero = rang != 0 && rang + 1 > P.Rang ? auRang(rang + 1) : 0;
    }
    suite = P.Numero != 0;
    if (suite) attendu = P.Numero;
    else P.Etat = 2;
  }
  uint32_t n = 12345;
  ASSERT_EQ(ParcoursTriSuivant(P.Reel, n), suite) << "parcours de l'index " << P.Index;
  ASSERT_EQ(n, attendu) << "parcours de l'index " << P.Index;
  ASSERT_EQ(P.Reel.Etat, P.Etat);
  if (P.Etat == 1) {
    ASSERT_EQ(P.Reel.Rang, P.Rang);
  }
}

void Banc::Etape() {
  const int choix = Tirer(100);
  if (choix < 30) {
    if (FModele.Articles.size() > 70) {
      ASSERT_NO_FATAL_FAILURE(Supprimer());
    } else {
      ASSERT_NO_FATAL_FAILURE(Creer());
    }
  } else if (choix < 52) {
    ASSERT_NO_FATAL_FAILURE(Modifier());
  } else if (choix < 66) {
    ASSERT_NO_FATAL_FAILURE(Supprimer());
  } else if (choix < 76) {
    if (FNiveaux.size() < 7) {
      T.InitTransaction();
      FSnapshots.push_back(FModele);
      FNiveaux.push_back(Niveau::Attente);
      FMaxNiveaux = std::max(FMaxNiveaux, int(FNiveaux.size()));
    }
  } else if (choix < 84) {
    if (FNiveaux.empty()) {
      if (Tirer(4) == 0) {
        EXPECT_THROW(T.Commit(), EInvalidOperation);
      }
    } else {
      T.Commit();
      FSnapshots.pop_back();
      // A committed level that covered outer ones now stands for the nearest of them.
      const Niveau n = FNiveaux.back();
      FNiveaux.pop_back();
      if (n == Niveau::Materialise && !FNiveaux.empty() && FNiveaux.back() == Niveau::Couvert)
        FNiveaux.back() = Niveau::Materialise;
    }
  } else if (choix < 92) {
    if (FNiveaux.empty()) {
      if (Tirer(4) == 0) {
        EXPECT_THROW(T.Rollback(), EInvalidOperation);
      }
    } else {
      T.Rollback();
      FModele = std::move(FSnapshots.back());
      FSnapshots.pop_back();
      // A level rolled back leaves the outer levels it covered pending again.
      const Niveau n = FNiveaux.back();
      FNiveaux.pop_back();
      if (n == Niveau::Materialise)
        for (auto it = FNiveaux.rbegin(); it != FNiveaux.rend() && *it == Niveau::Couvert; ++it) *it = Niveau::Attente;
    }
  } else if (choix < 94 && Tirer(3) == 0) {
    T.Vider();
    FModele.Articles.clear();
    for (auto& v : FModele.Index) v.clear();
    Changement();
  }
  for (Parcours& p : FParcours) {
    const int nb = Tirer(3);
    for (int i = 0; i < nb; ++i) ASSERT_NO_FATAL_FAILURE(AvancerParcours(p));
  }
  ASSERT_NO_FATAL_FAILURE(Verifier());
}

void Banc::VerifierRecherches(int I) {
  TIndexComparaison_& index = *FIndex[size_t(I)];
  const DefinitionIndex& d = Definitions[I];
  const auto& v = FModele.Index[size_t(I)];
  for (int essai = 0; essai < 3; ++essai) {
    const FicheModeleTables* autre = Quelconque();
    const FicheModeleTables sonde = autre && essai < 2 ? *autre : Aleatoire();
    for (const int niveau : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "index " << d.Nom << ", niveau " << niveau);
      const Cle c = d.CleDe(sonde);
      const auto debut = std::find_if(
          v.begin(), v.end(), [&](const Entree& E) { return ComparerCles(E.C, c, d.NbChamps, niveau) >= 0; });
      const auto fin = std::find_if(
          debut, v.end(), [&](const Entree& E) { return ComparerCles(E.C, c, d.NbChamps, niveau) != 0; });
      const int32_t rang = int32_t(debut - v.begin()) + 1;
      const int32_t nb = int32_t(fin - debut);
      bool trouve = !nb;
      ASSERT_EQ(index.RechercherRang(&sonde, niveau, trouve), rang);
      ASSERT_EQ(trouve, nb > 0);
      int32_t premier = -1;
      ASSERT_EQ(index.CompterCle(&sonde, niveau, premier), nb);
      ASSERT_EQ(premier, rang);
      ASSERT_EQ(index.Rechercher(&sonde, niveau), nb > 0 ? debut->Numero : 0u);
      std::vector<uint32_t> numeros;
      for (auto it = debut; it != fin; ++it) numeros.push_back(it->Numero);
      ASSERT_EQ(index.RechercherNumeros(&sonde, niveau), numeros);
      if (I == 0) {
        FicheModeleTables lue = sonde;
        lue.Groupe = -1;
        ASSERT_EQ(U->RechercherEtLire(lue, niveau), nb > 0 ? debut->Numero : 0u);
        if (nb > 0) {
          ASSERT_EQ(lue, FModele.Articles.at(debut->Numero));
        } else {
          ASSERT_EQ(lue.Groupe, -1);
        }
      }
    }
  }
  // Ranks both ways, for a few entries and for an article the index does not hold.
  for (int essai = 0; essai < 3 && !v.empty(); ++essai) {
    const size_t i = size_t(Tirer(int(v.size())));
    ASSERT_EQ(index.NumeroAuRang(int32_t(i) + 1), v[i].Numero);
    ASSERT_EQ(index.RangDuNumero(v[i].Numero), int32_t(i) + 1);
  }
  for (const auto& [numero, f] : FModele.Articles)
    if (d.ModeDe(f) == 0) {
      ASSERT_EQ(index.RangDuNumero(numero), 0);
      break;
    }
  ASSERT_EQ(index.NumeroAuRang(0), 0u);
  ASSERT_EQ(index.NumeroAuRang(int32_t(v.size()) + 1), 0u);
}

void Banc::Verifier() {
  // Articles and numbers.
  std::vector<uint32_t> vivants;
  for (const auto& [numero, f] : FModele.Articles) vivants.push_back(numero);
  ASSERT_EQ(T.NombreArticles(), int32_t(vivants.size()));
  ASSERT_EQ(T.GetNumerosArticles(), vivants);
  const uint32_t plusGrand = vivants.empty() ? 0 : vivants.back();
  ASSERT_EQ(T.PlusGrandNumero(), plusGrand);
  std::vector<uint32_t> libres;
  for (uint32_t n = 1; n < plusGrand; ++n)
    if (!FModele.Articles.count(n)) libres.push_back(n);
  ASSERT_EQ(std::vector<uint32_t>(T.NumerosLibres().begin(), T.NumerosLibres().end()), libres);
  for (const auto& [numero, f] : FModele.Articles) {
    ASSERT_TRUE(T.ArticleExiste(numero));
    ASSERT_EQ(T.Lu(numero), f) << "article " << numero;
  }
  for (const uint32_t n : {0u, plusGrand + 1, libres.empty() ? 0u : libres.front()}) {
    ASSERT_FALSE(T.ArticleExiste(n));
    FicheModeleTables f;
    f.Cle = 7;
    ASSERT_FALSE(T.Lire(n, &f));
    ASSERT_EQ(f, FicheModeleTables{});
  }
  // Levels.
  const int32_t enAttente = int32_t(std::find_if(FNiveaux.rbegin(), FNiveaux.rend(),
                                                 [](Niveau N) { return N != Niveau::Attente; }) -
                                    FNiveaux.rbegin());
  ASSERT_EQ(T.EstEnTransaction(), !FNiveaux.empty());
  ASSERT_EQ(T.NbTransactionsEnAttente(), enAttente);
  ASSERT_EQ(T.TransactionCourante() != nullptr, enAttente < int32_t(FNiveaux.size()));
  // Natural order.
  ASSERT_EQ(FNaturel.NombreEntrees(), int32_t(vivants.size()));
  for (int essai = 0; essai < 3 && !vivants.empty(); ++essai) {
    const size_t i = size_t(Tirer(int(vivants.size())));
    ASSERT_EQ(FNaturel.NumeroAuRang(int32_t(i) + 1), vivants[i]);
    ASSERT_EQ(FNaturel.RangDuNumero(vivants[i]), int32_t(i) + 1);
  }
  // Indexes.
  for (int i = 0; i < FModele.Nb; ++i) {
    SCOPED_TRACE(testing::Message() << "index " << Definitions[i].Nom);
    ASSERT_EQ(FIndex[size_t(i)]->TousLesNumeros(), FModele.Ordre(i));
    ASSERT_EQ(FIndex[size_t(i)]->NombreEntrees(), int32_t(FModele.Index[size_t(i)].size()));
    ASSERT_EQ(FIndex[size_t(i)]->NombreEnAttente(), 0);
    ASSERT_NO_FATAL_FAILURE(VerifierRecherches(i));
  }
}

void Banc::Fermer() {
  while (!FNiveaux.empty()) {
    T.Rollback();
    FModele = std::move(FSnapshots.back());
    FSnapshots.pop_back();
    const Niveau n = FNiveaux.back();
    FNiveaux.pop_back();
    if (n == Niveau::Materialise)
      for (auto it = FNiveaux.rbegin(); it != FNiveaux.rend() && *it == Niveau::Couvert; ++it) *it = Niveau::Attente;
    ASSERT_NO_FATAL_FAILURE(Verifier());
  }
}

void Derouler(bool AMixte) {
  VerificationIndexesModeleTables verification;
  for (const uint32_t graine : {11u, 2024u, 77777u}) {
    SCOPED_TRACE(testing::Message() << "graine " << graine);
    Banc banc(graine, AMixte);
    for (int etape = 0; etape < 2000; ++etape) {
      SCOPED_TRACE(testing::Message() << "étape " << etape);
      ASSERT_NO_FATAL_FAILURE(banc.Etape());
    }
    ASSERT_NO_FATAL_FAILURE(banc.Fermer());
    // The sequence reached what it was meant to: refusals by every unique index, deletions of the
    // highest number, deep levels and walks started many times.
    EXPECT_GT(banc.FNbCreations, 200);
    for (const int i : {0, 2, 4}) {
      if (i < (AMixte ? 5 : 4)) {
        EXPECT_GT(banc.FNbRefus[i], 10) << Definitions[i].Nom;
      }
    }
    EXPECT_GT(banc.FNbSuppressionsCle, 20);
    EXPECT_GE(banc.FMaxNiveaux, 4);
    EXPECT_GT(banc.FNbParcoursRelances, 50);
  }
}

TEST(ModeleTables, TableEtIndexesConformesAuModele) { Derouler(false); }

// The declaration of an index that holds some records as unique entries and the others as
// non-unique ones.
TypeDeclarationIndex DeclarationMixte() {
  auto mixte = std::make_shared<TFiltreChampBool>();
  mixte->FOffset = int32_t(offsetof(FicheModeleTables, Prioritaire));
  mixte->FVals[0] = modeNonUnique;
  mixte->FVals[1] = modeUnique;
  TypeDeclarationIndex d;
  d.Fonction = &TFiltreChampBool::Declaration;
  d.Objet = std::move(mixte);
  return d;
}

// The same with an index holding unique and non-unique entries side by side.
TEST(ModeleTables, IndexMixteConformeAuModele) {
  Derouler(true);
}

// An article whose entry turns from non-unique to unique with the same key must be refused while
// another article holds that key, whatever the numbers.
TEST(ModeleTables, PassageEnUniqueSurCleTenueParUnAutre) {
  TXiModele t;
  auto* index = TIndexComparaison_::Creer(t, DeclarationMixte(), ComparateurModeleTables(t, {"Rang"}));
  FicheModeleTables f;
  f.Rang = 39;
  ASSERT_EQ(t.CreerArticle(&f), 1u);
  ASSERT_EQ(t.CreerArticle(&f), 2u);
  f.Prioritaire = 1;
  EXPECT_FALSE(t.ModifierArticle(1, &f));  // its own entry sits where the unique one would go, the equal key just after
  EXPECT_EQ(t.Statut(), KStatutModificationRefusee);
  EXPECT_EQ(t.HookRefus(), index);
  EXPECT_FALSE(t.ModifierArticle(2, &f));  // the equal key sits just before
  EXPECT_EQ(t.HookRefus(), index);
  EXPECT_EQ(index->TousLesNumeros(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(t.Lu(1).Prioritaire, 0);
}

// ---------------------------------------------------------------------------------------------
// Order of the notices

// The copy of its state a hook hands when a level materialises; it says when the table frees it.
struct CopieEnregistree : TObject {
  std::vector<std::string>& FJournal;
  std::string FNom;
  CopieEnregistree(std::vector<std::string>& AJournal, std::string ANom) : FJournal(AJournal), FNom(std::move(ANom)) {}
  ~CopieEnregistree() override { FJournal.push_back(FNom + " libérée"); }
};

// Writes every notice into a shared journal, with what it sees of the table at that moment (live
// count, whether the article is there and its key, the entries of the unique index); refuses the
// changes it is told to.
class THookEnregistreur : public THookXi {
 public:
  THookEnregistreur(TXi& ATable, TIndexComparaison_& AIndex, std::vector<std::string>& AJournal, std::string ANom)
      : FTable(ATable), FIndex(AIndex), FJournal(AJournal), FNom(std::move(ANom)) {}
  bool FRefuserCreation = false, FRefuserModification = false, FRefuserSuppression = false;

  bool AvantCreation(uint32_t ANumero, const void* ADonnees) override {
    Noter("avant création", ANumero, static_cast<const FicheModeleTables*>(ADonnees));
    return !FRefuserCreation;
  }
  void ApresCreation(uint32_t ANumero) override { Noter("après création", ANumero); }
  bool AvantModification(uint32_t ANumero, const void* AActuelles, const void* ANouvelles) override {
    Noter("avant modification", ANumero, static_cast<const FicheModeleTables*>(AActuelles), static_cast<const FicheModeleTables*>(ANouvelles));
    return !FRefuserModification;
  }
  void ApresModification(uint32_t ANumero) override { Noter("après modification", ANumero); }
  bool AvantSuppression(uint32_t ANumero, const void* ADonnees) override {
    Noter("avant suppression", ANumero, static_cast<const FicheModeleTables*>(ADonnees));
    return !FRefuserSuppression;
  }
  void ApresSuppression(uint32_t ANumero) override { Noter("après suppression", ANumero); }
  void Vidage() override { FJournal.push_back(FNom + " vidage"); }
  std::unique_ptr<TObject> InitTransaction() override {
    const std::string nom = FNom + " copie " + std::to_string(++FNbCopies);
    FJournal.push_back(FNom + " niveau -> " + nom);
    return std::make_unique<CopieEnregistree>(FJournal, nom);
  }
  void Commit(TObject* ACopie) override { FJournal.push_back(FNom + " validation " + NomCopie(ACopie)); }
  void Rollback(TObject* ACopie) override { FJournal.push_back(FNom + " annulation " + NomCopie(ACopie)); }

 private:
  static std::string NomCopie(TObject* ACopie) {
    auto* c = dynamic_cast<CopieEnregistree*>(ACopie);
    return c ? c->FNom : "?";
  }
  static std::string Cle(const FicheModeleTables* AFiche) { return std::to_string(AFiche->Cle); }
  void Noter(const char* AQuoi, uint32_t ANumero, const FicheModeleTables* AFiche = nullptr, const FicheModeleTables* ANouvelle = nullptr) {
    std::string t = FNom + " " + AQuoi + " " + std::to_string(ANumero) + ":";
    if (AFiche) t += " reçu " + Cle(AFiche);
    if (ANouvelle) t += "->" + Cle(ANouvelle);
    t += " nb " + std::to_string(FTable.NombreArticles());
    const TArticleXi_* article = FTable.GetArticle(ANumero, 0);
    t += article ? " table " + Cle(static_cast<const FicheModeleTables*>(FTable.Donnees(article))) : " absent";
    t += " index";
    for (const uint32_t n : FIndex.TousLesNumeros()) t += " " + std::to_string(n);
    FJournal.push_back(t);
  }
  TXi& FTable;
  TIndexComparaison_& FIndex;
  std::vector<std::string>& FJournal;
  std::string FNom;
  int FNbCopies = 0;
};

FicheModeleTables FicheCle(int32_t ACle, int32_t ACode = 0, uint8_t AActif = 0) {
  FicheModeleTables f;
  f.Cle = ACle;
  f.Code = ACode;
  f.Actif = AActif;
  f.Nom = QStringLiteral("fiche %1").arg(ACle);
  return f;
}

// Before-notices go out in registration order, each hook seeing the table as it was; the level
// materialises after them (each hook opening its own); the after-notices follow in the same order,
// each hook seeing the change made and the indexes registered before it updated. A refusal stops
// the notices at the refusing hook and changes nothing: no level, no article, no index entry.
TEST(ModeleTables, OrdreDesNotificationsEtRefusParUnHook) {
  VerificationIndexesModeleTables verification;
  std::vector<std::string> journal;
  TXiModele t;
  auto* unique = TIndexComparaison_::Creer(t, GetDeclarationUnicite(true), ComparateurModeleTables(t, {"Cle"}));
  t.AjouterHook(std::make_unique<THookEnregistreur>(t, *unique, journal, "R1"));
  auto* actifs = TIndexComparaison_::Creer(t, CreerFiltreChampBooleen(t, "Actif", true), ComparateurModeleTables(t, {"Code"}));
  auto veto = std::make_unique<THookEnregistreur>(t, *unique, journal, "V");
  THookEnregistreur& v = *veto;
  t.AjouterHook(std::move(veto));
  t.AjouterHook(std::make_unique<THookEnregistreur>(t, *unique, journal, "R2"));
  using Journal = std::vector<std::string>;
  auto lire = [&] {
    Journal j;
    j.swap(journal);
    return j;
  };
  struct Photo {
    std::map<uint32_t, FicheModeleTables> Articles;
    std::vector<uint32_t> Libres, Unique, Actifs;
    bool operator==(const Photo&) const = default;
  };
  auto photo = [&] {
    Photo p;
    for (uint32_t n : t.GetNumerosArticles()) p.Articles[n] = t.Lu(n);
    p.Libres.assign(t.NumerosLibres().begin(), t.NumerosLibres().end());
    p.Unique = unique->TousLesNumeros();
    p.Actifs = actifs->TousLesNumeros();
    return p;
  };

  FicheModeleTables f = FicheCle(10, 5, 1);
  ASSERT_EQ(t.CreerArticle(&f), 1u);
  EXPECT_EQ(lire(), (Journal{
                        "R1 avant création 1: reçu 10 nb 0 absent index",
                        "V avant création 1: reçu 10 nb 0 absent index",
                        "R2 avant création 1: reçu 10 nb 0 absent index",
                        "R1 après création 1: nb 1 table 10 index 1",
                        "V après création 1: nb 1 table 10 index 1",
                        "R2 après création 1: nb 1 table 10 index 1",
                    }));

  // A pending level opens nothing; the first change materialises it between the two rounds.
  t.InitTransaction();
  EXPECT_TRUE(lire().empty());
  f = FicheCle(20, 6, 1);
  ASSERT_EQ(t.CreerArticle(&f), 2u);
  EXPECT_EQ(lire(), (Journal{
                        "R1 avant création 2: reçu 20 nb 1 absent index 1",
                        "V avant création 2: reçu 20 nb 1 absent index 1",
                        "R2 avant création 2: reçu 20 nb 1 absent index 1",
                        "R1 niveau -> R1 copie 1",
                        "V niveau -> V copie 1",
                        "R2 niveau -> R2 copie 1",
                        "R1 après création 2: nb 2 table 20 index 1 2",
                        "V après création 2: nb 2 table 20 index 1 2",
                        "R2 après création 2: nb 2 table 20 index 1 2",
                    }));
  f = FicheCle(5, 5, 1);
  ASSERT_TRUE(t.ModifierArticle(1, &f));
  EXPECT_EQ(lire(), (Journal{
                        "R1 avant modification 1: reçu 10->5 nb 2 table 10 index 1 2",
                        "V avant modification 1: reçu 10->5 nb 2 table 10 index 1 2",
                        "R2 avant modification 1: reçu 10->5 nb 2 table 10 index 1 2",
                        "R1 après modification 1: nb 2 table 5 index 1 2",
                        "V après modification 1: nb 2 table 5 index 1 2",
                        "R2 après modification 1: nb 2 table 5 index 1 2",
                    }));

  // A refused modification inside a new pending level: the notices stop at the refusing hook, the
  // level stays pending and nothing changed.
  t.InitTransaction();
  const TInfosTransaction* niveau1 = t.TransactionCourante();
  Photo avant = photo();
  v.FRefuserModification = true;
  f = FicheCle(30, 6, 1);
  EXPECT_FALSE(t.ModifierArticle(2, &f));
  EXPECT_EQ(t.Statut(), KStatutModificationRefusee);
  EXPECT_EQ(t.HookRefus(), &v);
  EXPECT_EQ(lire(), (Journal{
                        "R1 avant modification 2: reçu 20->30 nb 2 table 20 index 1 2",
                        "V avant modification 2: reçu 20->30 nb 2 table 20 index 1 2",
                    }));
  EXPECT_EQ(photo(), avant);
  EXPECT_EQ(t.TransactionCourante(), niveau1);
  EXPECT_EQ(t.NbTransactionsEnAttente(), 1);
  v.FRefuserModification = false;

  // A deletion: the after-notices come before the live count drops.
  ASSERT_TRUE(t.SupprimerArticle(2));
  EXPECT_EQ(lire(), (Journal{
                        "R1 avant suppression 2: reçu 20 nb 2 table 20 index 1 2",
                        "V avant suppression 2: reçu 20 nb 2 table 20 index 1 2",
                        "R2 avant suppression 2: reçu 20 nb 2 table 20 index 1 2",
                        "R1 niveau -> R1 copie 2",
                        "V niveau -> V copie 2",
                        "R2 niveau -> R2 copie 2",
                        "R1 après suppression 2: nb 2 absent index 1",
                        "V après suppression 2: nb 2 absent index 1",
                        "R2 après suppression 2: nb 2 absent index 1",
                    }));
  EXPECT_EQ(t.NombreArticles(), 1);

  // Each hook commits with the copy it handed for that level, which is freed afterwards.
  t.Commit();
  Journal j = lire();
  EXPECT_EQ(Journal(j.begin(), j.begin() + 3),
            (Journal{"R1 validation R1 copie 2", "V validation V copie 2", "R2 validation R2 copie 2"}));
  EXPECT_EQ(std::multiset<std::string>(j.begin() + 3, j.end()),
            (std::multiset<std::string>{"R1 copie 2 libérée", "V copie 2 libérée", "R2 copie 2 libérée"}));

  // Emptying: one notice per hook, no deletion notice; the rollback gives each hook back the copy of
  // the level and puts table and indexes back as they were before it.
  t.Vider();
  EXPECT_EQ(lire(), (Journal{"R1 vidage", "V vidage", "R2 vidage"}));
  t.Rollback();
  j = lire();
  EXPECT_EQ(std::multiset<std::string>(j.begin(), j.end()),
            (std::multiset<std::string>{"R1 annulation R1 copie 1", "V annulation V copie 1", "R2 annulation R2 copie 1",
                                        "R1 copie 1 libérée", "V copie 1 libérée", "R2 copie 1 libérée"}));
  for (size_t i = 0; i < j.size(); ++i)
    if (j[i].find("libérée") != std::string::npos) {
      EXPECT_GE(i, 3u) << "copie libérée avant que son hook ait annulé : " << j[i];
    }
  EXPECT_FALSE(t.EstEnTransaction());
  EXPECT_EQ(t.GetNumerosArticles(), std::vector<uint32_t>{1});
  EXPECT_EQ(t.Lu(1), FicheCle(10, 5, 1));
  EXPECT_EQ(unique->TousLesNumeros(), std::vector<uint32_t>{1});
  EXPECT_EQ(actifs->TousLesNumeros(), std::vector<uint32_t>{1});

  // Refused creation and deletion, outside and inside a pending level.
  for (const bool dansUnNiveau : {false, true}) {
    SCOPED_TRACE(dansUnNiveau ? "dans un niveau" : "hors niveau");
    if (dansUnNiveau) t.InitTransaction();
    f = FicheCle(40, 9, 1);
    ASSERT_NE(t.CreerArticle(&f), 0u);
    ASSERT_TRUE(t.SupprimerArticle(1));
    lire();
    avant = photo();
    v.FRefuserCreation = true;
    f = FicheCle(50, 7, 1);
    EXPECT_EQ(t.CreerArticle(&f), 0u);
    EXPECT_EQ(t.Statut(), KStatutCreationRefusee);
    EXPECT_EQ(t.HookRefus(), &v);
    EXPECT_EQ(lire(), (Journal{
                          "R1 avant création 1: reçu 50 nb 1 absent index 2",
                          "V avant création 1: reçu 50 nb 1 absent index 2",
                      }));
    EXPECT_EQ(photo(), avant);
    v.FRefuserCreation = false;
    v.FRefuserSuppression = true;
    EXPECT_FALSE(t.SupprimerArticle(2));
    EXPECT_EQ(t.HookRefus(), &v);
    EXPECT_EQ(lire(), (Journal{
                          "R1 avant suppression 2: reçu 40 nb 1 table 40 index 2",
                          "V avant suppression 2: reçu 40 nb 1 table 40 index 2",
                      }));
    EXPECT_EQ(photo(), avant);
    v.FRefuserSuppression = false;
    // The index that saw the refused deletion's before-notice still works: the next deletion
    // removes the right entry.
    f = FicheCle(60, 8, 1);
    ASSERT_EQ(t.CreerArticle(&f), 1u);
    ASSERT_TRUE(t.SupprimerArticle(2));
    EXPECT_EQ(unique->TousLesNumeros(), std::vector<uint32_t>{1});
    EXPECT_EQ(actifs->TousLesNumeros(), std::vector<uint32_t>{1});
    if (dansUnNiveau) {
      t.Rollback();
      EXPECT_EQ(unique->TousLesNumeros(), std::vector<uint32_t>{1});
      EXPECT_EQ(t.Lu(1), FicheCle(10, 5, 1));
    } else {
      ASSERT_TRUE(t.SupprimerArticle(1));
      f = FicheCle(10, 5, 1);
      ASSERT_EQ(t.CreerArticle(&f), 1u);
    }
    lire();
  }
}

}  // namespace
