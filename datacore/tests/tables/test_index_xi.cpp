#include "index_xi.h"
#include "resultat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <vector>

namespace {

// Actif is declared Boolean but held as a byte, as it arrives from a file or a peer: any value.
struct Fiche {
  int32_t Cle = 0;
  int32_t Groupe = 0;
  uint8_t Actif = 0;
  QString Nom;
  bool operator==(const Fiche&) const = default;
};

const TypeChampInfo ChampsFiche[] = {
    {"Cle", 0, offsetof(Fiche, Cle), &TypeInfoInteger},
    {"Groupe", 4, offsetof(Fiche, Groupe), &TypeInfoInteger},
    {"Actif", 8, offsetof(Fiche, Actif), &TypeInfoBoolean},
    {"Nom", 12, offsetof(Fiche, Nom), &TypeInfoUnicodeString},
};
const TypeInfoType TypeFiche{.Genre = TTypeKind::tkRecord, .Nom = "Fiche", .Taille = 16,
                             .TailleMemoire = sizeof(Fiche), .Champs = ChampsFiche, .NombreChamps = 4};

class TXiEssai : public TXi {
 public:
  TXiEssai() : TXi(DescripteurArticle<Fiche>(&TypeFiche)) {}
  uint32_t Creer(const Fiche& AFiche) { return CreerArticle(&AFiche); }
  bool Modifier(uint32_t ANumero, const Fiche& AFiche) { return ModifierArticle(ANumero, &AFiche); }
  // Makes the levels opened real, as a change of the table's own state does.
  void MaterialiserNiveau() { Materialiser(); }
  Fiche Lu(uint32_t ANumero) const {
    Fiche f;
    Lire(ANumero, &f);
    return f;
  }
  std::map<uint32_t, Fiche> Contenu() const {
    std::map<uint32_t, Fiche> contenu;
    for (uint32_t n : GetNumerosArticles()) contenu[n] = Lu(n);
    return contenu;
  }
};

std::unique_ptr<TComparateurChamps> Comparateur(const TXi& ATable, const QStringList& ANoms) {
  auto c = std::make_unique<TComparateurChamps>();
  c->CreerDepuisChamps(ATable.GetInfosChamps(), ANoms);
  return c;
}

Fiche F(int32_t ACle, int32_t AGroupe, uint8_t AActif = 1) {
  return Fiche{ACle, AGroupe, AActif, QStringLiteral("fiche %1").arg(ACle)};
}

// Checks the sorted lists after every placement, insertion and move while a test runs.
struct VerificationIndexes {
  VerificationIndexes() { DefinirLectureOptionVerifIndexes([] { return true; }); }
  ~VerificationIndexes() { DefinirLectureOptionVerifIndexes(nullptr); }
};

// A table with a unique index on Cle and a non-unique index on Groupe holding the active articles.
struct TableIndexee {
  TXiEssai Table;
  TIndexComparaison_* Unique;
  TIndexComparaison_* Groupe;
  TableIndexee()
      : Unique(TIndexComparaison_::Creer(Table, GetDeclarationUnicite(true), Comparateur(Table, {"Cle"}))),
        Groupe(TIndexComparaison_::Creer(Table, CreerFiltreChampBooleen(Table, "actif", false),
                                         Comparateur(Table, {"Groupe"}))) {}
};

// What each index must list for a given content.
std::vector<uint32_t> AttenduUnique(const std::map<uint32_t, Fiche>& AContenu) {
  std::vector<uint32_t> n;
  for (const auto& [numero, f] : AContenu) n.push_back(numero);
  std::sort(n.begin(), n.end(), [&](uint32_t A, uint32_t B) { return AContenu.at(A).Cle < AContenu.at(B).Cle; });
  return n;
}
std::vector<uint32_t> AttenduGroupe(const std::map<uint32_t, Fiche>& AContenu) {
  std::vector<uint32_t> n;
  for (const auto& [numero, f] : AContenu)
    if ((f.Actif & 0x7F) != 0) n.push_back(numero);
  std::stable_sort(n.begin(), n.end(),
                   [&](uint32_t A, uint32_t B) { return AContenu.at(A).Groupe < AContenu.at(B).Groupe; });
  return n;
}

void VerifierIndexes(TableIndexee& T, const std::map<uint32_t, Fiche>& AModele) {
  ASSERT_EQ(T.Table.Contenu(), AModele);
  const std::vector<uint32_t> unique = AttenduUnique(AModele), groupe = AttenduGroupe(AModele);
  ASSERT_EQ(T.Unique->TousLesNumeros(), unique);
  ASSERT_EQ(T.Groupe->TousLesNumeros(), groupe);
  ASSERT_EQ(T.Unique->NombreEntrees(), int32_t(unique.size()));
  for (size_t i = 0; i < groupe.size(); ++i) {
    ASSERT_EQ(T.Groupe->RangDuNumero(groupe[i]), int32_t(i + 1));
    ASSERT_EQ(T.Groupe->NumeroAuRang(int32_t(i + 1)), groupe[i]);
  }
  for (const auto& [numero, f] : AModele) {
    Fiche cle;
    cle.Cle = f.Cle;
    ASSERT_EQ(T.Unique->Rechercher(&cle, 0), numero);
  }
}

// Random creations, modifications, deletions, emptyings and nested levels against a model: after
// every step (or, to let non-unique entries pile up pending, after some steps and every rollback)
// each index lists exactly the live articles in order; a duplicate key is refused and leaves
// nothing behind; a rollback gives back the indexes as they were when the level began.
TEST(IndexXi, ConformeAuModeleSurDesSequencesAleatoires) {
  VerificationIndexes verification;
  for (const bool chaqueEtape : {true, false})
    for (uint32_t graine = 1; graine <= 20; ++graine) {
      SCOPED_TRACE(testing::Message() << "graine " << graine << (chaqueEtape ? " chaque étape" : " par moments"));
      std::mt19937 alea(graine);
      auto tirer = [&](int AMax) { return int(alea() % uint32_t(AMax)); };
      TableIndexee T;
      std::map<uint32_t, Fiche> modele;
      struct Niveau {
        std::map<uint32_t, Fiche> Modele;
        std::vector<uint32_t> Unique, Groupe;
      };
      std::vector<Niveau> niveaux;
      auto cleAilleurs = [&](int32_t ACle, uint32_t ASauf) {
        return std::any_of(modele.begin(), modele.end(),
                           [&](const auto& AE) { return AE.first != ASauf && AE.second.Cle == ACle; });
      };
      const uint8_t octets[] = {0, 1, 2, 0x80, 0xFF};
      for (int etape = 0; etape < 400; ++etape) {
        const int choix = tirer(100);
        const Fiche f = F(tirer(24), tirer(4), octets[tirer(5)]);
        if (choix < 35) {
          const auto avant = T.Table.GetNumerosArticles();
          const std::vector<uint32_t> libresAvant(T.Table.NumerosLibres().begin(), T.Table.NumerosLibres().end());
          const uint32_t n = T.Table.Creer(f);
          if (cleAilleurs(f.Cle, 0)) {
            ASSERT_EQ(n, 0u);
            ASSERT_EQ(T.Table.Statut(), KStatutCreationRefusee);
            ASSERT_EQ(T.Table.HookRefus(), T.Unique);
            ASSERT_EQ(T.Table.GetNumerosArticles(), avant);
            ASSERT_EQ(std::vector<uint32_t>(T.Table.NumerosLibres().begin(), T.Table.NumerosLibres().end()),
                      libresAvant);
          } else {
            ASSERT_NE(n, 0u);
            ASSERT_EQ(modele.count(n), 0u);
            modele[n] = f;
          }
        } else if (choix < 60 && !modele.empty()) {
          auto it = std::next(modele.begin(), tirer(int(modele.size())));
          // Often keep the key, so that unchanged and moved entries both occur.
          Fiche g = f;
          if (tirer(3) == 0) g.Cle = it->second.Cle;
          const bool ok = T.Table.Modifier(it->first, g);
          ASSERT_EQ(ok, !cleAilleurs(g.Cle, it->first));
          if (ok) {
            it->second = g;
          } else {
            ASSERT_EQ(T.Table.Statut(), KStatutModificationRefusee);
          }
        } else if (choix < 78) {
          const uint32_t n = uint32_t(tirer(int(T.Table.PlusGrandNumero()) + 2));
          ASSERT_EQ(T.Table.SupprimerArticle(n), modele.erase(n) == 1);
        } else if (choix < 86) {
          niveaux.push_back({modele, T.Unique->TousLesNumeros(), T.Groupe->TousLesNumeros()});
          T.Table.InitTransaction();
        } else if (choix < 92 && !niveaux.empty()) {
          T.Table.Commit();
          niveaux.pop_back();
        } else if (choix < 98 && !niveaux.empty()) {
          T.Table.Rollback();
          modele = niveaux.back().Modele;
          ASSERT_EQ(T.Unique->TousLesNumeros(), niveaux.back().Unique);
          ASSERT_EQ(T.Groupe->TousLesNumeros(), niveaux.back().Groupe);
          niveaux.pop_back();
          ASSERT_NO_FATAL_FAILURE(VerifierIndexes(T, modele));
        } else if (choix >= 98 && tirer(4) == 0) {
          T.Table.Vider();
          modele.clear();
        }
        if (chaqueEtape || tirer(5) == 0) {
          ASSERT_NO_FATAL_FAILURE(VerifierIndexes(T, modele));
        }
      }
      while (!niveaux.empty()) {
        T.Table.Rollback();
        modele = niveaux.back().Modele;
        niveaux.pop_back();
        ASSERT_NO_FATAL_FAILURE(VerifierIndexes(T, modele));
      }
    }
}

// Every byte a Boolean can arrive as: only the low seven bits count, and none reads past the
// filter's two modes.
TEST(IndexXi, FiltreBooleenSurTousLesOctets) {
  TXiEssai table;
  struct Cas {
    uint8_t Octet;
    bool Vrai;
  };
  const Cas cas[] = {{0, false}, {1, true}, {2, true}, {0x80, false}, {0xFF, true}};
  for (const QString& nom : {QStringLiteral("Actif"), QStringLiteral("!ACTIF")}) {
    const TypeDeclarationIndex d = CreerFiltreChampBooleen(table, nom, true);
    const bool inverse = nom.startsWith(u'!');
    for (const Cas& c : cas) {
      SCOPED_TRACE(testing::Message() << nom.toStdString() << " octet " << int(c.Octet));
      const Fiche f = F(1, 1, c.Octet);
      EXPECT_EQ(d.Mode(&f), c.Vrai != inverse ? modeUnique : modeNonIndexe);
    }
  }
  EXPECT_EQ(CreerFiltreChampBooleen(table, "", false).Mode(nullptr), modeNonUnique);
  // The field must exist and be one byte long: the filter reads exactly that byte.
  EXPECT_THROW(CreerFiltreChampBooleen(table, "Inconnu", true), EExceptionErreurCreationIndex);
  EXPECT_THROW(CreerFiltreChampBooleen(table, "Cle", true), EExceptionErreurCreationIndex);

  // Through a table: the articles held are exactly those whose byte reads True.
  VerificationIndexes verification;
  TXiEssai t;
  auto* index = TIndexComparaison_::Creer(t, CreerFiltreChampBooleen(t, "Actif", false), Comparateur(t, {"Cle"}));
  std::vector<uint32_t> attendus;
  for (const Cas& c : cas) {
    const uint32_t n = t.Creer(F(int32_t(c.Octet), 0, c.Octet));
    if (c.Vrai) attendus.push_back(n);
  }
  EXPECT_EQ(index->TousLesNumeros(), attendus);
}

TEST(IndexXi, UniqueRempliDansLOrdreDesCles) {
  // Keys arriving in order (a read) each go at the end; an equal key is still refused, and a
  // smaller one still finds its place, before and after room was made for what is coming.
  VerificationIndexes verification;
  TXiEssai t;
  auto* index = TIndexComparaison_::Creer(t, GetDeclarationUnicite(true), Comparateur(t, {"Cle"}));
  t.ReserverArticles(5);
  std::vector<uint32_t> numeros;
  for (int32_t cle : {2, 4, 6}) numeros.push_back(t.Creer(F(cle, 0)));
  EXPECT_EQ(t.Creer(F(6, 1)), 0u);
  EXPECT_EQ(t.HookRefus(), index);
  EXPECT_EQ(t.Creer(F(4, 1)), 0u);
  const uint32_t premier = t.Creer(F(1, 0));
  const uint32_t milieu = t.Creer(F(5, 0));
  t.ReserverArticles(100);
  const uint32_t dernier = t.Creer(F(7, 0));
  EXPECT_EQ(index->TousLesNumeros(),
            (std::vector<uint32_t>{premier, numeros[0], numeros[1], milieu, numeros[2], dernier}));
  EXPECT_EQ(t.NombreArticles(), 6);
}

TEST(IndexXi, UniciteEtFiltre) {
  VerificationIndexes verification;
  TXiEssai t;
  auto* unique = TIndexComparaison_::Creer(t, CreerFiltreChampBooleen(t, "Actif", true), Comparateur(t, {"Cle"}));
  auto* inactifs = TIndexComparaison_::Creer(t, CreerFiltreChampBooleen(t, "!Actif", false), Comparateur(t, {"Cle"}));
  const uint32_t a = t.Creer(F(5, 0));
  EXPECT_EQ(t.Creer(F(5, 1)), 0u);
  EXPECT_EQ(t.HookRefus(), unique);
  // A modification keeping the key is accepted; one taking another's key is refused.
  EXPECT_TRUE(t.Modifier(a, F(5, 9)));
  const uint32_t b = t.Creer(F(6, 0));
  EXPECT_FALSE(t.Modifier(b, F(5, 0)));
  EXPECT_EQ(t.Statut(), KStatutModificationRefusee);
  // Off the filter the key is free; setting the field back checks it again.
  EXPECT_TRUE(t.Modifier(a, F(5, 0, 0)));
  EXPECT_EQ(unique->TousLesNumeros(), std::vector<uint32_t>{b});
  EXPECT_EQ(inactifs->TousLesNumeros(), std::vector<uint32_t>{a});
  const uint32_t c = t.Creer(F(5, 0));
  ASSERT_NE(c, 0u);
  EXPECT_FALSE(t.Modifier(a, F(5, 0, 1)));
  EXPECT_TRUE(t.SupprimerArticle(c));
  EXPECT_TRUE(t.Modifier(a, F(5, 0, 1)));
  EXPECT_EQ(unique->TousLesNumeros(), (std::vector<uint32_t>{a, b}));
  EXPECT_TRUE(inactifs->TousLesNumeros().empty());
}

TEST(IndexXi, RecherchesEtClesEgales) {
  VerificationIndexes verification;
  TXiEssai t;
  auto* index = TIndexComparaison<Fiche>::Creer(t, GetDeclarationUnicite(false), Comparateur(t, {"Groupe", "!Cle"}));
  for (int32_t cle : {1, 2, 3, 4, 5, 6}) t.Creer(F(cle, cle % 2));
  // Groupe ascending, then Cle descending.
  EXPECT_EQ(index->TousLesNumeros(), (std::vector<uint32_t>{6, 4, 2, 5, 3, 1}));
  Fiche cle;
  cle.Groupe = 1;
  int32_t premier = 0;
  EXPECT_EQ(index->CompterCle(&cle, 1, premier), 3);
  EXPECT_EQ(premier, 4);
  EXPECT_EQ(index->Rechercher(&cle, 1), 5u);
  EXPECT_EQ(index->RechercherNumeros(&cle, 1), (std::vector<uint32_t>{5, 3, 1}));
  EXPECT_EQ(index->RechercherEtLire(cle, 1), 5u);
  EXPECT_EQ(cle, F(5, 1));
  Fiche absent;
  absent.Groupe = 7;
  bool trouve = true;
  EXPECT_EQ(index->RechercherRang(&absent, 1, trouve), 7);
  EXPECT_FALSE(trouve);
  EXPECT_EQ(index->RechercherEtLire(absent, 1), 0u);
  EXPECT_EQ(absent.Groupe, 7);

  // Equal keys in a non-unique index come out by increasing number.
  TXiEssai u;
  EXPECT_EQ(CreerIndexReferencement(u, Comparateur(u, {"Cle"}))->ToString(),
            QStringLiteral("IndexReferencement : TIndexComparaisonInterne_ [Cle]"));
  auto* groupe = TIndexComparaison_::Creer(u, GetDeclarationUnicite(false), Comparateur(u, {"Groupe"}));
  for (int32_t i = 0; i < 40; ++i) u.Creer(F(i, (40 - i) % 3));
  const std::vector<uint32_t> numeros = groupe->TousLesNumeros();
  for (size_t i = 1; i < numeros.size(); ++i) {
    const int32_t ga = u.Lu(numeros[i - 1]).Groupe, gb = u.Lu(numeros[i]).Groupe;
    EXPECT_TRUE(ga < gb || (ga == gb && numeros[i - 1] < numeros[i]));
  }
  // Declared on a table that already holds articles, an index would miss them.
  EXPECT_THROW(TIndexComparaison_::Creer(u, GetDeclarationUnicite(true), Comparateur(u, {"Cle"})), EInvalidOperation);
}

TEST(IndexXi, ParcoursAvecArticleDeplaceOuSupprime) {
  TXiEssai t;
  auto* index = TIndexComparaison_::Creer(t, GetDeclarationUnicite(true), Comparateur(t, {"Cle"}));
  for (int32_t cle : {10, 20, 30, 40, 50}) t.Creer(F(cle, 0));
  auto lire = [&](TypeParcoursTri& AParcours, int ANombre) {
    std::vector<uint32_t> vus;
    uint32_t n = 0;
    while (ANombre-- > 0 && ParcoursTriSuivant(AParcours, n)) vus.push_back(n);
    return vus;
  };
  TypeParcoursTri p;
  ParcoursTriDepuisDebut(p, *index);
  EXPECT_EQ(lire(p, 2), (std::vector<uint32_t>{1, 2}));
  // Article 2 moves past 4: the walk goes on after its new place.
  ASSERT_TRUE(t.Modifier(2, F(45, 0)));
  EXPECT_EQ(lire(p, 10), (std::vector<uint32_t>{5}));

  TypeParcoursTri q;
  Fiche cle;
  cle.Cle = 30;
  EXPECT_TRUE(ParcoursTriDepuisCle(q, *index, &cle, 0));
  EXPECT_EQ(lire(q, 1), (std::vector<uint32_t>{3}));
  ASSERT_TRUE(t.SupprimerArticle(3));
  EXPECT_TRUE(lire(q, 10).empty());

  TIndexCreation_ naturel(t);
  ASSERT_TRUE(t.SupprimerArticle(1));
  TypeParcoursTri r;
  ParcoursTriDepuisDebut(r, naturel);
  EXPECT_EQ(lire(r, 10), (std::vector<uint32_t>{2, 4, 5}));
}

// The natural order against the plain list of live numbers, with few and many free numbers.
TEST(IndexXi, OrdreNaturel) {
  for (const int nbSupprimes : {0, 3, 12}) {
    TXiEssai t;
    TIndexCreation_ naturel(t);
    for (int32_t i = 0; i < 30; ++i) t.Creer(F(i, 0));
    std::mt19937 alea{uint32_t(nbSupprimes)};
    for (int i = 0; i < nbSupprimes; ++i) t.SupprimerArticle(1 + alea() % 29);
    const std::vector<uint32_t> vivants = t.GetNumerosArticles();
    ASSERT_EQ(naturel.NombreEntrees(), int32_t(vivants.size()));
    for (size_t i = 0; i < vivants.size(); ++i) {
      EXPECT_EQ(naturel.NumeroAuRang(int32_t(i + 1)), vivants[i]);
      EXPECT_EQ(naturel.RangDuNumero(vivants[i]), int32_t(i + 1));
    }
    EXPECT_EQ(naturel.NumeroAuRang(0), 0u);
    EXPECT_EQ(naturel.NumeroAuRang(int32_t(vivants.size()) + 1), 0u);
    for (uint32_t libre : t.NumerosLibres()) EXPECT_EQ(naturel.RangDuNumero(libre), 0);
  }
}

// A parent index given to an index is kept by it (Parent) and freed with it, that is with its
// table; the index sorts and searches the same with or without one.
TEST(IndexXi, IndexParentPossedeParLIndex) {
  struct TParentSurveille : TIndexCreation_ {
    TParentSurveille(TXi& ATable, int& ADetruits) : TIndexCreation_(ATable), Detruits(ADetruits) {}
    ~TParentSurveille() override { ++Detruits; }
    int& Detruits;
  };
  int detruits = 0;
  {
    TXiEssai t;
    auto parent = std::make_unique<TParentSurveille>(t, detruits);
    TIndexXi* attendu = parent.get();
    auto* index = TIndexComparaison_::Creer(t, std::move(parent), GetDeclarationUnicite(true), Comparateur(t, {"Cle"}));
    auto* sansParent = TIndexComparaison_::Creer(t, GetDeclarationUnicite(false), Comparateur(t, {"Cle"}));
    EXPECT_EQ(index->Parent(), attendu);
    EXPECT_EQ(sansParent->Parent(), nullptr);
    for (int32_t cle : {30, 10, 20}) t.Creer(F(cle, 0));
    EXPECT_EQ(index->TousLesNumeros(), (std::vector<uint32_t>{2, 3, 1}));
    EXPECT_EQ(index->TousLesNumeros(), sansParent->TousLesNumeros());
    EXPECT_EQ(index->Parent()->NombreEntrees(), 3);
    Fiche cle;
    cle.Cle = 20;
    EXPECT_EQ(index->Rechercher(&cle, 0), 3u);
    EXPECT_EQ(detruits, 0);
  }
  EXPECT_EQ(detruits, 1);
}

// An index over a comparison function of the caller: here by descending Groupe then Cle, the
// function's data giving the direction. The dump of a table follows the index it is given.
TEST(IndexXi, IndexSurUneFonctionDeComparaison) {
  TXiEssai t;
  static const int sens = -1;
  auto comparer = [](const void* ASens, const void* A, const void* B, int32_t ALevel) {
    const auto& a = *static_cast<const Fiche*>(A);
    const auto& b = *static_cast<const Fiche*>(B);
    const int s = *static_cast<const int*>(ASens);
    if (a.Groupe != b.Groupe) return a.Groupe < b.Groupe ? -s : s;
    if (ALevel == 1 || a.Cle == b.Cle) return 0;
    return a.Cle < b.Cle ? -1 : 1;
  };
  const std::vector<TInfoChamp*> champs{t.GetInfosChamps()->GetInfoChamp(QStringLiteral("Groupe")),
                                        t.GetInfosChamps()->GetInfoChamp(QStringLiteral("Cle"))};
  auto* index = TIndexComparaison_::CreerAvecComparateur(t, nullptr, GetDeclarationUnicite(true), comparer, &sens, champs);
  t.Creer(F(1, 1));
  t.Creer(F(2, 3));
  t.Creer(F(3, 2));
  t.Creer(F(4, 3));
  EXPECT_EQ(t.Creer(F(2, 3)), 0u);  // same key: refused by the unique index
  EXPECT_EQ(index->TousLesNumeros(), (std::vector<uint32_t>{2, 4, 3, 1}));
  EXPECT_EQ(index->Champs(), champs);
  EXPECT_EQ(TrouverIndex(t, {champs[0]}, 1), index);
  Fiche cle = F(0, 3);
  EXPECT_EQ(index->Rechercher(&cle, 1), 2u);
  // Two articles of the index from rank 2, then one past its end.
  const QByteArray dump = TDbgXi::Contenu(&t, 3, 2, index);
  const QByteArray naturel = TDbgXi::Contenu(&t, 3, 2);
  ASSERT_FALSE(dump.isEmpty());
  EXPECT_TRUE(dump.contains("fiche 3") && dump.contains("fiche 1") && !dump.contains("fiche 4"));
  EXPECT_TRUE(naturel.contains("fiche 3") && naturel.contains("fiche 4") && !naturel.contains("fiche 1"));
  EXPECT_TRUE(dump.contains("<>"));
}

}  // namespace

// A read of many articles (DebutChargement .. FinChargement) against the same steps taken article
// by article: the same creations refused (duplicate keys, texts equal without case), the same
// numbers, and every index listing the same entries in the same order at the end, including when
// a lookup, a change or a level comes in the middle of the read, and when the level is rolled back.
TEST(IndexXi, ChargementEnBlocCommeArticleParArticle) {
  VerificationIndexes verification;
  struct TableDeux {
    TXiEssai Table;
    std::vector<TIndexComparaison_*> Index;
    TableDeux() {
      Index.push_back(TIndexComparaison_::Creer(Table, GetDeclarationUnicite(true), Comparateur(Table, {"Nom", "Groupe"})));
      Index.push_back(TIndexComparaison_::Creer(Table, GetDeclarationUnicite(true), Comparateur(Table, {"!Cle"})));
      Index.push_back(
          TIndexComparaison_::Creer(Table, CreerFiltreChampBooleen(Table, "actif", false), Comparateur(Table, {"Groupe", "Nom"})));
      Index.push_back(TIndexComparaison_::Creer(Table, GetDeclarationUnicite(false), Comparateur(Table, {"Actif", "Cle"})));
    }
  };
  const QString noms[] = {QString(), QStringLiteral("alpha"), QStringLiteral("ALPHA"), QStringLiteral("élan"),
                          QStringLiteral("Elan"), QStringLiteral("zèbre"), QStringLiteral("b")};
  enum Ecart { Aucun, Recherche, Modification, NiveauValide, NiveauAnnule, NiveauAvant };
  for (const Ecart ecart : {Aucun, Recherche, Modification, NiveauValide, NiveauAnnule, NiveauAvant})
    for (uint32_t graine = 1; graine <= 6; ++graine) {
      SCOPED_TRACE(testing::Message() << "graine " << graine << " écart " << int(ecart));
      std::mt19937 alea(graine);
      auto tirer = [&](int AMax) { return int(alea() % uint32_t(AMax)); };
      TableDeux enBloc, unParUn;
      const uint8_t octets[] = {0, 1, 0x80};
      if (ecart == NiveauAvant || ecart == NiveauAnnule) {
        // A level already at work (an emptying makes it real) when the read begins.
        for (TableDeux* t : {&enBloc, &unParUn}) {
          t->Table.InitTransaction();
          t->Table.Vider();
        }
      }
      // The count announced before the read, as a file's table gives it: none, fewer, exactly, more.
      const int32_t annonces[] = {0, 40, 150, 1000};
      if (const int32_t annonce = annonces[graine % 4]) enBloc.Table.ReserverArticles(annonce);
      enBloc.Table.DebutChargement();
      for (int i = 0; i < 150; ++i) {
        Fiche f{int32_t(tirer(300) - 150), int32_t(tirer(5)), octets[tirer(3)], noms[tirer(7)]};
        f.Nom += QString::number(tirer(12));
        if (tirer(9) == 0) f.Nom.clear();
        ASSERT_EQ(enBloc.Table.Creer(f), unParUn.Table.Creer(f)) << i;
        if (i == 75) {
          Fiche cle = f;
          switch (ecart) {
            case Recherche: ASSERT_EQ(enBloc.Index[0]->Rechercher(&cle, 0), unParUn.Index[0]->Rechercher(&cle, 0)); break;
            case Modification: {
              const uint32_t n = enBloc.Table.GetNumerosArticles().front();
              Fiche m = enBloc.Table.Lu(n);
              m.Cle = 1000;
              ASSERT_EQ(enBloc.Table.Modifier(n, m), unParUn.Table.Modifier(n, m));
              break;
            }
            case NiveauValide:
              enBloc.Table.InitTransaction();
              unParUn.Table.InitTransaction();
              break;
            default: break;
          }
        }
      }
      if (ecart == NiveauValide) {
        enBloc.Table.Commit();
        unParUn.Table.Commit();
      }
      if (ecart == NiveauAnnule) {
        enBloc.Table.Rollback();
        unParUn.Table.Rollback();
      }
      enBloc.Table.FinChargement();
      if (ecart == NiveauAvant) {
        enBloc.Table.Commit();
        unParUn.Table.Commit();
      }
      ASSERT_EQ(enBloc.Table.Contenu(), unParUn.Table.Contenu());
      for (std::size_t k = 0; k < enBloc.Index.size(); ++k)
        ASSERT_EQ(enBloc.Index[k]->TousLesNumeros(), unParUn.Index[k]->TousLesNumeros()) << k;
      // Afterwards the index takes changes as usual.
      const Fiche g{5000, 1, 1, QStringLiteral("ALPHA1")};
      ASSERT_EQ(enBloc.Table.Creer(g) != 0, unParUn.Table.Creer(g) != 0);
      for (std::size_t k = 0; k < enBloc.Index.size(); ++k)
        ASSERT_EQ(enBloc.Index[k]->TousLesNumeros(), unParUn.Index[k]->TousLesNumeros()) << k;
    }
}

// Indexes built on first use after a read against the same indexes built during it: the same
// creations refused during the read (duplicate keys, texts equal but for case), then the same
// lists, ranks, lookups and refusals whatever comes first after the read — a lookup, a walk, a
// creation, a modification, a deletion, a level committed or rolled back around the first change,
// an emptying — and through a run of further changes and levels.
TEST(IndexXi, ConstructionDiffereeCommeImmediate) {
  VerificationIndexes verification;
  struct TablePaire {
    TXiEssai Table;
    std::vector<TIndexComparaison_*> Index;
    explicit TablePaire(bool ADifferee) {
      Index.push_back(TIndexComparaison_::Creer(Table, GetDeclarationUnicite(true), Comparateur(Table, {"Nom", "Groupe"})));
      Index.push_back(
          TIndexComparaison_::Creer(Table, CreerFiltreChampBooleen(Table, "actif", false), Comparateur(Table, {"Groupe", "Nom"})));
      Index.push_back(TIndexComparaison_::Creer(Table, GetDeclarationUnicite(true), Comparateur(Table, {"!Cle"})));
      for (TIndexComparaison_* i : Index) i->SetConstructionDifferee(ADifferee);
    }
  };
  const QString noms[] = {QString(), QStringLiteral("alpha"), QStringLiteral("ALPHA"), QStringLiteral("élan"),
                          QStringLiteral("Elan"), QStringLiteral("ÉLAN"), QStringLiteral("zèbre"), QStringLiteral("b")};
  enum Premier { Recherche, Parcours, Creation, Modification, Suppression, NiveauValide, NiveauAnnule, Vidage };
  for (const Premier premier : {Recherche, Parcours, Creation, Modification, Suppression, NiveauValide, NiveauAnnule, Vidage})
    for (uint32_t graine = 1; graine <= 4; ++graine) {
      SCOPED_TRACE(testing::Message() << "graine " << graine << " premier usage " << int(premier));
      std::mt19937 alea(graine);
      auto tirer = [&](int AMax) { return int(alea() % uint32_t(AMax)); };
      auto fiche = [&] {
        Fiche f{int32_t(tirer(400) - 200), int32_t(tirer(4)), uint8_t(tirer(2)), noms[tirer(8)]};
        f.Nom += QString::number(tirer(10));
        return f;
      };
      TablePaire differee(true), immediate(false);
      const auto comparer = [&] {
        ASSERT_EQ(differee.Table.Contenu(), immediate.Table.Contenu());
        for (std::size_t k = 0; k < differee.Index.size(); ++k) {
          ASSERT_EQ(differee.Index[k]->TousLesNumeros(), immediate.Index[k]->TousLesNumeros()) << k;
          ASSERT_EQ(differee.Index[k]->NombreEntrees(), immediate.Index[k]->NombreEntrees()) << k;
        }
      };
      // The count announced before the read, as a file's table gives it: none, fewer, exactly, more.
      const int32_t annonces[] = {0, 50, 200, 1000};
      if (const int32_t annonce = annonces[graine % 4]) differee.Table.ReserverArticles(annonce);
      for (TablePaire* t : {&differee, &immediate}) t->Table.DebutChargement();
      for (int i = 0; i < 200; ++i) {
        const Fiche f = fiche();
        ASSERT_EQ(differee.Table.Creer(f), immediate.Table.Creer(f)) << i;
      }
      for (TablePaire* t : {&differee, &immediate}) t->Table.FinChargement();
      for (TIndexComparaison_* i : differee.Index) ASSERT_TRUE(i->ConstructionEnAttente());
      for (TIndexComparaison_* i : immediate.Index) ASSERT_FALSE(i->ConstructionEnAttente());

      const std::vector<uint32_t> numeros = immediate.Table.GetNumerosArticles();
      const uint32_t vise = numeros[std::size_t(tirer(int(numeros.size())))];
      switch (premier) {
        case Recherche: {
          Fiche cle = immediate.Table.Lu(vise);
          ASSERT_EQ(differee.Index[0]->Rechercher(&cle, 0), immediate.Index[0]->Rechercher(&cle, 0));
          ASSERT_EQ(differee.Index[1]->RechercherNumeros(&cle, 1), immediate.Index[1]->RechercherNumeros(&cle, 1));
          break;
        }
        case Parcours:
          for (int32_t rang = 1; rang <= immediate.Index[1]->NombreEntrees() + 1; ++rang)
            ASSERT_EQ(differee.Index[1]->NumeroAuRang(rang), immediate.Index[1]->NumeroAuRang(rang));
          ASSERT_EQ(differee.Index[2]->RangDuNumero(vise), immediate.Index[2]->RangDuNumero(vise));
          break;
        case Creation: {
          // A copy of an existing key is refused by both, a new one taken by both.
          const Fiche copie = immediate.Table.Lu(vise);
          ASSERT_EQ(differee.Table.Creer(copie), immediate.Table.Creer(copie));
          const Fiche f = fiche();
          ASSERT_EQ(differee.Table.Creer(f), immediate.Table.Creer(f));
          break;
        }
        case Modification: {
          Fiche m = immediate.Table.Lu(vise);
          m.Nom = QStringLiteral("nouveau");
          m.Cle = 777;
          ASSERT_EQ(differee.Table.Modifier(vise, m), immediate.Table.Modifier(vise, m));
          break;
        }
        case Suppression: ASSERT_EQ(differee.Table.SupprimerArticle(vise), immediate.Table.SupprimerArticle(vise)); break;
        case NiveauValide:
        case NiveauAnnule: {
          // The levels open and become real before the first use; the index is built inside them
          // and must not go with them.
          Fiche m = immediate.Table.Lu(vise);
          m.Groupe = 9;
          for (TablePaire* t : {&differee, &immediate}) {
            t->Table.InitTransaction();
            t->Table.InitTransaction();
            t->Table.MaterialiserNiveau();
          }
          ASSERT_EQ(differee.Index[2]->RangDuNumero(vise), immediate.Index[2]->RangDuNumero(vise));
          for (TablePaire* t : {&differee, &immediate}) {
            ASSERT_TRUE(t->Table.Modifier(vise, m));
            ASSERT_TRUE(t->Table.SupprimerArticle(numeros.front() == vise ? numeros.back() : numeros.front()));
            t->Table.Creer(fiche());
            if (premier == NiveauValide) t->Table.Commit();
            else t->Table.Rollback();
            t->Table.Rollback();
          }
          break;
        }
        case Vidage:
          for (TablePaire* t : {&differee, &immediate}) t->Table.Vider();
          break;
      }
      comparer();
      for (TIndexComparaison_* i : differee.Index) ASSERT_FALSE(i->ConstructionEnAttente());

      // Further changes, some under levels rolled back.
      for (int pas = 0; pas < 60; ++pas) {
        const bool niveau = pas % 10 == 0;
        if (niveau)
          for (TablePaire* t : {&differee, &immediate}) t->Table.InitTransaction();
        const std::vector<uint32_t> presents = immediate.Table.GetNumerosArticles();
        const int action = presents.empty() ? 0 : tirer(3);
        if (action == 0) {
          const Fiche f = fiche();
          ASSERT_EQ(differee.Table.Creer(f), immediate.Table.Creer(f));
        } else {
          const uint32_t n = presents[std::size_t(tirer(int(presents.size())))];
          if (action == 1) {
            const Fiche f = fiche();
            ASSERT_EQ(differee.Table.Modifier(n, f), immediate.Table.Modifier(n, f));
          } else {
            ASSERT_EQ(differee.Table.SupprimerArticle(n), immediate.Table.SupprimerArticle(n));
          }
        }
        if (niveau)
          for (TablePaire* t : {&differee, &immediate}) {
            if (pas % 20 == 0) t->Table.Rollback();
            else t->Table.Commit();
          }
        comparer();
      }
    }
}

// A read built on first use refuses a duplicate unique key the way the one built during the read
// does when the texts differ only by case; texts that only the collation finds equal (here a
// letter with its accent as one character and as two) are both kept by the index built later,
// side by side in number order, and each is found.
TEST(IndexXi, ConstructionDiffereeEtTextesEquivalents) {
  for (const bool differee : {false, true}) {
    TXiEssai t;
    TIndexComparaison_* index = TIndexComparaison_::Creer(t, GetDeclarationUnicite(true), Comparateur(t, {"Nom"}));
    index->SetConstructionDifferee(differee);
    t.DebutChargement();
    const uint32_t a = t.Creer(Fiche{1, 0, 0, QStringLiteral("Élise")});
    EXPECT_NE(a, 0u);
    EXPECT_EQ(t.Creer(Fiche{2, 0, 0, QStringLiteral("éLISE")}), 0u) << differee;
    const uint32_t b = t.Creer(Fiche{3, 0, 0, QString::fromUtf8("E\xCC\x81lise")});
    t.FinChargement();
    EXPECT_EQ(b != 0, differee);
    Fiche cle{0, 0, 0, QStringLiteral("élise")};
    EXPECT_EQ(index->Rechercher(&cle, 0), a);
    const std::vector<uint32_t> attendus = differee ? std::vector<uint32_t>{a, b} : std::vector<uint32_t>{a};
    EXPECT_EQ(index->TousLesNumeros(), attendus);
  }
}
