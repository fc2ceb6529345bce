// The in-memory tables against the standard containers doing the same work on the same records:
// 100,000 articles of a small record (a Cardinal ident, a name, an integer) in a table with one
// unique index on the ident. Inserting; reading by article number; finding by the unique index;
// walking the index in order and reading each record; 1,000 modifications in one level, then
// committed or rolled back. Each table benchmark has its floors beside it: std::map and
// std::unordered_map, and a sorted std::vector where that is what the table's structure amounts to
// (records by number, numbers sorted by key). The floors for the levels keep an undo log of the
// records they overwrite, as the table keeps backups.

#include "index_xi.h"
#include "table_xi.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <numeric>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct Compte {
  uint32_t Ident = 0;
  QString Nom;
  int32_t Valeur = 0;
};

const TypeChampInfo ChampsCompte[] = {
    {"Ident", 0, offsetof(Compte, Ident), &TypeInfoCardinal},
    {"Nom", 4, offsetof(Compte, Nom), &TypeInfoUnicodeString},
    {"Valeur", 8, offsetof(Compte, Valeur), &TypeInfoInteger},
};
const TypeInfoType TypeCompte{.Genre = TTypeKind::tkRecord, .Nom = "Compte", .Taille = 12,
                              .TailleMemoire = sizeof(Compte), .Champs = ChampsCompte, .NombreChamps = 3};

constexpr int32_t KNombre = 100000;
constexpr int32_t KModifications = 1000;

class TXiComptes : public TXi {
 public:
  TXiComptes() : TXi(DescripteurArticle<Compte>(&TypeCompte)) {
    auto c = std::make_unique<TComparateurChamps>();
    c->CreerDepuisChamps(GetInfosChamps(), {"Ident"});
    FUnique = TIndexComparaison_::Creer(*this, GetDeclarationUnicite(true), std::move(c));
  }
  const Compte& Fiche(uint32_t ANumero) const { return *static_cast<const Compte*>(Donnees(GetArticle(ANumero, 0))); }
  TIndexComparaison_* FUnique;
};

// The records (distinct idents in random order) and the orders of the lookups, the same for all.
struct Jeu {
  std::vector<Compte> Comptes;
  std::vector<uint32_t> Numeros;        // article numbers 1..N in random order
  std::vector<uint32_t> Idents;         // the idents in another random order
  std::vector<uint32_t> NumerosModifies;  // KModifications distinct numbers
  Jeu() {
    std::mt19937 alea(4242);
    std::vector<uint32_t> idents(size_t(KNombre) * 4);
    std::iota(idents.begin(), idents.end(), 1000u);
    std::shuffle(idents.begin(), idents.end(), alea);
    idents.resize(size_t(KNombre));
    for (int32_t i = 0; i < KNombre; ++i)
      Comptes.push_back(Compte{idents[size_t(i)], QStringLiteral("compte %1").arg(i), i});
    Numeros.resize(size_t(KNombre));
    std::iota(Numeros.begin(), Numeros.end(), 1u);
    std::shuffle(Numeros.begin(), Numeros.end(), alea);
    Idents = idents;
    std::shuffle(Idents.begin(), Idents.end(), alea);
    NumerosModifies.assign(Numeros.begin(), Numeros.begin() + KModifications);
  }
};

const Jeu& LeJeu() {
  static const Jeu* jeu = new Jeu();  // kept to the end: no destruction after the modules are gone
  return *jeu;
}

// One table and its floors, filled once for the read benchmarks.
struct Rempli {
  TXiComptes Table;
  std::vector<Compte> ParNumero;                 // slot n - 1: article n
  std::map<uint32_t, Compte> MapNumero;          // by article number
  std::unordered_map<uint32_t, Compte> HashNumero;
  std::map<uint32_t, uint32_t> MapIdent;         // ident -> number
  std::unordered_map<uint32_t, uint32_t> HashIdent;
  std::vector<std::pair<uint32_t, uint32_t>> VecIdent;  // (ident, number) sorted
  std::map<uint32_t, Compte> MapParIdent;        // the records by ident, for the ordered walk
  std::vector<uint32_t> OrdreIdent;              // numbers sorted by ident
  std::vector<const Compte*> Enregistrements;          // slot n - 1: the record inside the table's article n
  Rempli() {
    const Jeu& jeu = LeJeu();
    for (const Compte& c : jeu.Comptes) {
      const uint32_t n = Table.CreerArticle(&c);
      ParNumero.push_back(c);
      MapNumero.emplace(n, c);
      HashNumero.emplace(n, c);
      MapIdent.emplace(c.Ident, n);
      HashIdent.emplace(c.Ident, n);
      VecIdent.emplace_back(c.Ident, n);
      MapParIdent.emplace(c.Ident, c);
    }
    std::sort(VecIdent.begin(), VecIdent.end());
    for (const auto& [ident, n] : VecIdent) OrdreIdent.push_back(n);
    for (uint32_t n = 1; n <= uint32_t(KNombre); ++n) Enregistrements.push_back(&Table.Fiche(n));
  }
};

Rempli& LeRempli() {
  static Rempli* r = new Rempli();
  return *r;
}

void Articles(benchmark::State& AEtat, int64_t AParIteration) {
  AEtat.SetItemsProcessed(AEtat.iterations() * AParIteration);
}

// ---- insertion

void Table_Insertion(benchmark::State& AEtat) {
  const Jeu& jeu = LeJeu();
  for (auto _ : AEtat) {
    TXiComptes t;
    for (const Compte& c : jeu.Comptes) benchmark::DoNotOptimize(t.CreerArticle(&c));
  }
  Articles(AEtat, KNombre);
}
void Map_Insertion(benchmark::State& AEtat) {
  const Jeu& jeu = LeJeu();
  for (auto _ : AEtat) {
    std::map<uint32_t, Compte> m;
    for (const Compte& c : jeu.Comptes) benchmark::DoNotOptimize(m.emplace(c.Ident, c));
  }
  Articles(AEtat, KNombre);
}
void Hash_Insertion(benchmark::State& AEtat) {
  const Jeu& jeu = LeJeu();
  for (auto _ : AEtat) {
    std::unordered_map<uint32_t, Compte> m;
    for (const Compte& c : jeu.Comptes) benchmark::DoNotOptimize(m.emplace(c.Ident, c));
  }
  Articles(AEtat, KNombre);
}

// ---- reading by article number

void Table_LectureParNumero(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (uint32_t n : LeJeu().Numeros) somme += r.Table.Fiche(n).Valeur;
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}
// Lire copies the whole record out (the name's reference count included).
void Table_LireParNumero(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  Compte c;
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (uint32_t n : LeJeu().Numeros) {
      r.Table.Lire(n, &c);
      somme += c.Valeur;
    }
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}
void Vecteur_LectureParNumero(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (uint32_t n : LeJeu().Numeros) somme += r.ParNumero[n - 1].Valeur;
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}
// The table's own articles through a plain pointer array, without the table's calls and checks:
// what the memory layout alone costs.
void MemesArticles_LectureParNumero(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (uint32_t n : LeJeu().Numeros) somme += r.Enregistrements[n - 1]->Valeur;
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}
void Map_LectureParNumero(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (uint32_t n : LeJeu().Numeros) somme += r.MapNumero.find(n)->second.Valeur;
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}
void Hash_LectureParNumero(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (uint32_t n : LeJeu().Numeros) somme += r.HashNumero.find(n)->second.Valeur;
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}

// ---- finding by the unique index (the number of the article holding an ident)

void Table_RechercheIndexUnique(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  Compte cle;
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (uint32_t ident : LeJeu().Idents) {
      cle.Ident = ident;
      somme += r.Table.FUnique->Rechercher(&cle, 0);
    }
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}
void Map_RechercheIdent(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (uint32_t ident : LeJeu().Idents) somme += r.MapIdent.find(ident)->second;
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}
void Hash_RechercheIdent(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (uint32_t ident : LeJeu().Idents) somme += r.HashIdent.find(ident)->second;
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}
void VecteurTrie_RechercheIdent(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (uint32_t ident : LeJeu().Idents)
      somme += std::lower_bound(r.VecIdent.begin(), r.VecIdent.end(), std::pair<uint32_t, uint32_t>(ident, 0))->second;
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}
// The table's structure without the table: binary search over the numbers sorted by ident, each
// step reading the ident in the record of that number.
void VecteurIndirect_RechercheIdent(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (uint32_t ident : LeJeu().Idents) {
      const auto it = std::lower_bound(r.OrdreIdent.begin(), r.OrdreIdent.end(), ident,
                                       [&](uint32_t N, uint32_t I) { return r.ParNumero[N - 1].Ident < I; });
      somme += *it;
    }
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}

// ---- walking the whole index in order, reading each record

void Table_ParcoursIndex(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    TypeParcoursTri p;
    ParcoursTriDepuisDebut(p, *r.Table.FUnique);
    uint32_t n = 0;
    while (ParcoursTriSuivant(p, n)) somme += r.Table.Fiche(n).Valeur;
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}
// The walk alone, reading no record.
void Table_ParcoursIndexSansLecture(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    TypeParcoursTri p;
    ParcoursTriDepuisDebut(p, *r.Table.FUnique);
    uint32_t n = 0;
    while (ParcoursTriSuivant(p, n)) somme += n;
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}
void MemesArticles_ParcoursOrdonne(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (uint32_t n : r.OrdreIdent) somme += r.Enregistrements[n - 1]->Valeur;
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}
void Map_ParcoursOrdonne(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (const auto& [ident, c] : r.MapParIdent) somme += c.Valeur;
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}
void VecteurIndirect_ParcoursOrdonne(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  for (auto _ : AEtat) {
    int64_t somme = 0;
    for (uint32_t n : r.OrdreIdent) somme += r.ParNumero[n - 1].Valeur;
    benchmark::DoNotOptimize(somme);
  }
  Articles(AEtat, KNombre);
}

// ---- 1,000 modifications in one level, committed or rolled back

template <bool Valider>
void Table_Niveau(benchmark::State& AEtat) {
  Rempli& r = LeRempli();
  Compte c;
  for (auto _ : AEtat) {
    r.Table.InitTransaction();
    for (uint32_t n : LeJeu().NumerosModifies) {
      c = r.Table.Fiche(n);
      ++c.Valeur;
      r.Table.ModifierArticle(n, &c);
    }
    if (Valider)
      r.Table.Commit();
    else
      r.Table.Rollback();
  }
  Articles(AEtat, KModifications);
}

// The undo log keeps each overwritten record; a commit drops it, a rollback puts the records back
// newest first.
template <class Conteneur, bool Valider>
void Std_Niveau(benchmark::State& AEtat, Conteneur& AConteneur) {
  std::vector<std::pair<uint32_t, Compte>> journal;
  Compte c;
  for (auto _ : AEtat) {
    for (uint32_t n : LeJeu().NumerosModifies) {
      Compte& stocke = AConteneur.find(n)->second;
      c = stocke;
      ++c.Valeur;
      journal.emplace_back(n, stocke);
      stocke = c;
    }
    if (!Valider)
      for (auto it = journal.rbegin(); it != journal.rend(); ++it) AConteneur.find(it->first)->second = it->second;
    journal.clear();
    benchmark::DoNotOptimize(AConteneur.size());
  }
  Articles(AEtat, KModifications);
}
template <bool Valider>
void Map_Niveau(benchmark::State& AEtat) {
  Std_Niveau<std::map<uint32_t, Compte>, Valider>(AEtat, LeRempli().MapNumero);
}
template <bool Valider>
void Hash_Niveau(benchmark::State& AEtat) {
  Std_Niveau<std::unordered_map<uint32_t, Compte>, Valider>(AEtat, LeRempli().HashNumero);
}

// ---- articles created and deleted in the same level
//
// N articles (N = 10,000 and 40,000) created in one level, then deleted in creation order (or the
// table emptied) before the level is committed: the level forgets each creation as it goes. With
// the unique index, as a real table has one, and without it (the table alone). Time per article
// should stay flat as N grows. The floor is std::unordered_map doing the same inserts and erases
// by article number.

// The table alone, without the unique index (whose sorted list moves its entries on each deletion).
class TXiComptesSansIndex : public TXi {
 public:
  TXiComptesSansIndex() : TXi(DescripteurArticle<Compte>(&TypeCompte)) {}
};

template <class Table>
void Table_SuppressionsMemeNiveau(benchmark::State& AEtat) {
  const Jeu& jeu = LeJeu();
  const int32_t n = int32_t(AEtat.range(0));
  for (auto _ : AEtat) {
    Table t;
    t.InitTransaction();
    for (int32_t i = 0; i < n; ++i) t.CreerArticle(&jeu.Comptes[size_t(i)]);
    for (int32_t i = 1; i <= n; ++i) t.SupprimerArticle(uint32_t(i));
    t.Commit();
    benchmark::DoNotOptimize(t.NombreArticles());
  }
  Articles(AEtat, n);
}
template <class Table>
void Table_ViderMemeNiveau(benchmark::State& AEtat) {
  const Jeu& jeu = LeJeu();
  const int32_t n = int32_t(AEtat.range(0));
  for (auto _ : AEtat) {
    Table t;
    t.InitTransaction();
    for (int32_t i = 0; i < n; ++i) t.CreerArticle(&jeu.Comptes[size_t(i)]);
    t.Vider();
    t.Commit();
    benchmark::DoNotOptimize(t.NombreArticles());
  }
  Articles(AEtat, n);
}
void Hash_SuppressionsMemeNiveau(benchmark::State& AEtat) {
  const Jeu& jeu = LeJeu();
  const int32_t n = int32_t(AEtat.range(0));
  for (auto _ : AEtat) {
    std::unordered_map<uint32_t, Compte> m;
    for (int32_t i = 0; i < n; ++i) m.emplace(uint32_t(i + 1), jeu.Comptes[size_t(i)]);
    for (int32_t i = 1; i <= n; ++i) m.erase(uint32_t(i));
    benchmark::DoNotOptimize(m.size());
  }
  Articles(AEtat, n);
}

}  // namespace

BENCHMARK(Table_Insertion)->Unit(benchmark::kMillisecond);
BENCHMARK(Map_Insertion)->Unit(benchmark::kMillisecond);
BENCHMARK(Hash_Insertion)->Unit(benchmark::kMillisecond);

BENCHMARK(Table_LectureParNumero)->Unit(benchmark::kMicrosecond);
BENCHMARK(Table_LireParNumero)->Unit(benchmark::kMicrosecond);
BENCHMARK(Vecteur_LectureParNumero)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemesArticles_LectureParNumero)->Unit(benchmark::kMicrosecond);
BENCHMARK(Map_LectureParNumero)->Unit(benchmark::kMicrosecond);
BENCHMARK(Hash_LectureParNumero)->Unit(benchmark::kMicrosecond);

BENCHMARK(Table_RechercheIndexUnique)->Unit(benchmark::kMicrosecond);
BENCHMARK(Map_RechercheIdent)->Unit(benchmark::kMicrosecond);
BENCHMARK(Hash_RechercheIdent)->Unit(benchmark::kMicrosecond);
BENCHMARK(VecteurTrie_RechercheIdent)->Unit(benchmark::kMicrosecond);
BENCHMARK(VecteurIndirect_RechercheIdent)->Unit(benchmark::kMicrosecond);

BENCHMARK(Table_ParcoursIndex)->Unit(benchmark::kMicrosecond);
BENCHMARK(Table_ParcoursIndexSansLecture)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemesArticles_ParcoursOrdonne)->Unit(benchmark::kMicrosecond);
BENCHMARK(Map_ParcoursOrdonne)->Unit(benchmark::kMicrosecond);
BENCHMARK(VecteurIndirect_ParcoursOrdonne)->Unit(benchmark::kMicrosecond);

BENCHMARK(Table_Niveau<true>)->Name("Table_NiveauValide")->Unit(benchmark::kMicrosecond);
BENCHMARK(Map_Niveau<true>)->Name("Map_NiveauValide")->Unit(benchmark::kMicrosecond);
BENCHMARK(Hash_Niveau<true>)->Name("Hash_NiveauValide")->Unit(benchmark::kMicrosecond);
BENCHMARK(Table_Niveau<false>)->Name("Table_NiveauAnnule")->Unit(benchmark::kMicrosecond);
BENCHMARK(Map_Niveau<false>)->Name("Map_NiveauAnnule")->Unit(benchmark::kMicrosecond);
BENCHMARK(Hash_Niveau<false>)->Name("Hash_NiveauAnnule")->Unit(benchmark::kMicrosecond);

BENCHMARK(Table_SuppressionsMemeNiveau<TXiComptes>)->Name("Table_SuppressionsMemeNiveau")->Arg(10000)->Arg(40000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Table_SuppressionsMemeNiveau<TXiComptesSansIndex>)->Name("TableSansIndex_SuppressionsMemeNiveau")
    ->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(Table_ViderMemeNiveau<TXiComptes>)->Name("Table_ViderMemeNiveau")->Arg(10000)->Arg(40000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Table_ViderMemeNiveau<TXiComptesSansIndex>)->Name("TableSansIndex_ViderMemeNiveau")->Arg(10000)->Arg(40000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Hash_SuppressionsMemeNiveau)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
