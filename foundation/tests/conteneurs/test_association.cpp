#include "association.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// Opens the enumerations and the entry positions of a table to the tests.
template <class Base>
class TOuverte : public Base {
 public:
  using Base::Base;
  using Base::AssociationSuivante;
  using Base::CleSuivante;
  using Base::ContientCle;
  using Base::EntreeTriee;
  using Base::NbCles;
  using Base::PremiereAssociation;
  using Base::PremiereCle;
};

template <class T>
struct TLiberateur {
  void operator()(T* t) const { t->Liberer(); }
};
template <class T>
using TPossede = std::unique_ptr<T, TLiberateur<T>>;

template <class T, class... A>
TPossede<T> Nouvelle(A&&... a) {
  return TPossede<T>(Creer<T>(std::forward<A>(a)...));
}

using TCardinaux = TOuverte<TAssociationCardinalCardinal_BASE>;

// The model: the pairs ordered by (key, value), duplicates of a key allowed.
using TModele = std::multiset<std::pair<uint32_t, uint32_t>>;

// The pair of key k that a look-up by key finds: the leftmost one with non-unique keys; with
// unique keys (a key may still hold several values through SetAssocies) the first one met by a
// dichotomy over [0, n - 1] that probes (low + high) / 2.
TModele::const_iterator PaireTrouvee(const TModele& m, uint32_t k, bool uniques) {
  const auto premiere = m.lower_bound({k, 0});
  if (premiere == m.end() || premiere->first != k) return m.end();
  if (!uniques) return premiere;
  const std::vector<std::pair<uint32_t, uint32_t>> tri(m.begin(), m.end());
  int bas = 0, haut = int(tri.size()) - 1;
  while (bas <= haut) {
    const int milieu = (bas + haut) / 2;
    if (tri[size_t(milieu)].first == k) return m.find(tri[size_t(milieu)]);
    if (tri[size_t(milieu)].first < k) bas = milieu + 1;
    else haut = milieu - 1;
  }
  return m.end();
}

uint32_t ValeurModele(const TModele& m, uint32_t k, uint32_t defaut, bool uniques) {
  const auto it = PaireTrouvee(m, k, uniques);
  return it != m.end() ? it->second : defaut;
}

void VerifierContreModele(TCardinaux& t, const TModele& m, const std::string& contexte) {
  SCOPED_TRACE(contexte);
  ASSERT_EQ(t.NbAssociations(), int(m.size()));
  ASSERT_EQ(t.NbEntrees() >= t.NbAssociations(), true);
  for (uint32_t k = 0; k < 12; ++k) {
    ASSERT_EQ(t.GetValeur(k), ValeurModele(m, k, t.Defaut(), t.ClesUniques())) << "key " << k;
    const auto it = m.lower_bound({k, 0});
    ASSERT_EQ(t.ContientCle(k), it != m.end() && it->first == k);
    for (uint32_t v = 1; v < 6; ++v) ASSERT_EQ(t.GetAssocies(k, v), m.count({k, v}) > 0);
  }
  // Every association in key order.
  std::vector<std::pair<uint32_t, uint32_t>> attendues(m.begin(), m.end()), lues;
  uint32_t k, v;
  for (bool ok = t.PremiereAssociation(k, v); ok; ok = t.AssociationSuivante(k, v)) lues.emplace_back(k, v);
  ASSERT_EQ(lues, attendues);
  // Keys: each distinct key once, unless keys are declared unique (then one per entry).
  std::vector<uint32_t> clesAttendues, cles;
  for (const auto& p : m) {
    if (t.ClesUniques() || clesAttendues.empty() || clesAttendues.back() != p.first) clesAttendues.push_back(p.first);
  }
  for (bool ok = t.PremiereCle(k); ok; ok = t.CleSuivante(k)) cles.push_back(k);
  ASSERT_EQ(cles, clesAttendues);
  ASSERT_EQ(t.NbCles(), int(clesAttendues.size()));
  // Distinct values in value order, through the reverse index.
  std::vector<uint32_t> valeurs;
  if (t.AvecTriInverse()) {
    std::set<uint32_t> distinctes;
    for (const auto& p : m) distinctes.insert(p.second);
    for (bool ok = t.PremiereValeur(v); ok; ok = t.ValeurSuivante(v)) valeurs.push_back(v);
    ASSERT_EQ(valeurs, std::vector<uint32_t>(distinctes.begin(), distinctes.end()));
  } else {
    ASSERT_FALSE(t.PremiereValeur(v));
  }
}

struct TConfiguration {
  bool ClesUniques;
  bool AvecTriInverse;
};

class AssociationModele : public ::testing::TestWithParam<TConfiguration> {};

TEST_P(AssociationModele, SuitLeModeleSurDesSequencesAleatoires) {
  const TConfiguration c = GetParam();
  std::mt19937 alea(1234 + (c.ClesUniques ? 1 : 0) + (c.AvecTriInverse ? 2 : 0));
  for (int tour = 0; tour < 20; ++tour) {
    auto t = Nouvelle<TCardinaux>(0u, c.ClesUniques, false, c.AvecTriInverse);
    TModele m;
    for (int i = 0; i < 300; ++i) {
      const uint32_t k = alea() % 12, v = alea() % 6;  // 0 is the default value
      const int op = int(alea() % 4);
      std::string trace = "tour " + std::to_string(tour) + " op " + std::to_string(i);
      if (op <= 1) {
        t->SetValeur(k, v);
        const auto it = PaireTrouvee(m, k, c.ClesUniques);
        const bool present = it != m.end();
        if (v == 0) {
          if (present) m.erase(it);
        } else if (!present) {
          m.insert({k, v});
        } else if (it->second != v) {
          m.erase(it);
          m.insert({k, v});
        }
      } else if (op == 2) {
        t->SetAssocies(k, v, true);
        if (v == 0) m.erase(m.lower_bound({k, 0}), m.lower_bound({k + 1, 0}));
        else if (m.count({k, v}) == 0) m.insert({k, v});
      } else {
        t->SetAssocies(k, v, false);
        if (v == 0) m.erase(m.lower_bound({k, 0}), m.lower_bound({k + 1, 0}));
        else if (const auto it = m.find({k, v}); it != m.end()) m.erase(it);
      }
      VerifierContreModele(*t, m, trace);
      if (::testing::Test::HasFatalFailure()) return;
    }
    if (tour % 5 == 4) {
      t->Vider();
      m.clear();
      VerifierContreModele(*t, m, "après Vider");
      EXPECT_EQ(t->NbEntrees(), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Configurations, AssociationModele,
                         ::testing::Values(TConfiguration{true, false}, TConfiguration{true, true},
                                           TConfiguration{false, false}, TConfiguration{false, true}));

TEST(Association, UneCleAPlusieursValeursDonneCelleQueLaRechercheRencontre) {
  // SetAssocies can give a key several values. A table with unique keys then answers, and removes,
  // the entry its dichotomy over [0, n - 1] meets first (probing (low + high) / 2); with
  // non-unique keys, always the first of the key in (key, value) order.
  struct TCas {
    bool Uniques;
    std::vector<std::pair<uint32_t, uint32_t>> Valeurs, Ajouts;
    uint32_t Cle, Trouvee, Ensuite;  // the value found, then the one found once it is removed
  } cas[] = {
      // [(20,5) (20,200) (30,300)]: probes 1
      {true, {{20, 200}, {30, 300}}, {{20, 5}}, 20, 200, 5},
      {false, {{20, 200}, {30, 300}}, {{20, 5}}, 20, 5, 200},
      // [(10,100) (20,5) (20,200) (30,300)]: probes 1
      {true, {{10, 100}, {20, 200}, {30, 300}}, {{20, 5}}, 20, 5, 200},
      // [(20,5) (20,7) (20,200)]: probes 1, then [(20,5) (20,200)]: probes 0
      {true, {{20, 200}}, {{20, 5}, {20, 7}}, 20, 7, 5},
      // [(20,5) (20,7) (20,200) (30,300) (40,400)]: probes 2, then 1
      {true, {{20, 200}, {30, 300}, {40, 400}}, {{20, 5}, {20, 7}}, 20, 200, 7},
      {false, {{20, 200}, {30, 300}, {40, 400}}, {{20, 5}, {20, 7}}, 20, 5, 7},
      // [(10,100) (20,200) (30,5) (30,300)]: probes 1 (below), then 2
      {true, {{10, 100}, {20, 200}, {30, 300}}, {{30, 5}}, 30, 5, 300},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(::testing::Message() << "uniques " << c.Uniques << " key " << c.Cle << " found " << c.Trouvee);
    auto t = Nouvelle<TCardinaux>(0u, c.Uniques, false, false);
    for (const auto& [k, v] : c.Valeurs) t->SetValeur(k, v);
    for (const auto& [k, v] : c.Ajouts) t->SetAssocies(k, v, true);
    EXPECT_EQ(t->GetValeur(c.Cle), c.Trouvee);
    const int n = t->NbAssociations();
    t->SetValeur(c.Cle, 0);
    EXPECT_EQ(t->NbAssociations(), n - 1);
    EXPECT_FALSE(t->GetAssocies(c.Cle, c.Trouvee));
    EXPECT_EQ(t->GetValeur(c.Cle), c.Ensuite);
    EXPECT_TRUE(t->ContientCle(c.Cle));
  }
}

TEST(Association, LesPositionsLibereesSontReutiliseesLaDerniereDAbord) {
  auto t = Nouvelle<TCardinaux>(0u, true, false, true);
  t->SetValeur(10, 1);  // entry 0
  t->SetValeur(20, 2);  // entry 1
  t->SetValeur(30, 3);  // entry 2
  t->SetValeur(99, 0);  // default on an absent key: nothing
  EXPECT_EQ(t->NbEntrees(), 3);
  t->SetValeur(10, 0);  // frees entry 0
  t->SetValeur(30, 0);  // frees entry 2
  EXPECT_EQ(t->NbEntrees(), 3);
  EXPECT_EQ(t->NbAssociations(), 1);
  t->SetValeur(5, 7);
  EXPECT_EQ(t->EntreeTriee(0), 2);  // key 5 took the most recently freed entry
  t->SetValeur(40, 8);
  EXPECT_EQ(t->EntreeTriee(2), 0);
  EXPECT_EQ(t->NbEntrees(), 3);
  t->SetValeur(50, 9);
  EXPECT_EQ(t->NbEntrees(), 4);
}

TEST(Association, LesChainesSeTrientParUnitesDeCodeEnDistinguantLaCasse) {
  auto t = Nouvelle<TOuverte<TAssociationStringCardinal_BASE>>(0u, true, false, false);
  const QString emoji = QString::fromUtf16(u"\U0001F600");  // D83D DE00
  for (const QString& c : {QStringLiteral("b"), QStringLiteral("é"), QStringLiteral("A"), QStringLiteral("a"),
                           QStringLiteral("B"), QStringLiteral("\uFFFD"), emoji, QString()})
    t->SetValeur(c, 1);
  EXPECT_EQ(t->NbAssociations(), 8);
  EXPECT_EQ(t->GetValeur(QStringLiteral("ab")), 0u);
  EXPECT_TRUE(t->ContientCle(QString()));
  QStringList ordre;
  for (int i = 0; i < t->NbAssociations(); ++i) {
    QString k;
    uint32_t v;
    if (i == 0) t->PremiereAssociation(k, v);
    else t->AssociationSuivante(k, v);
    ordre << k;
  }
  EXPECT_EQ(ordre, (QStringList{QString(), "A", "B", "a", "b", "é", emoji, "\uFFFD"}));
}

TEST(Association, TablesDeClassesEtDObjetsParAdresse) {
  // Class references are only compared by address here: stand-ins from one array.
  static const char zone[4] = {};
  const auto classe = [](int i) { return reinterpret_cast<TClasse>(&zone[i]); };
  auto t = Nouvelle<TOuverte<TAssociationObjetClasse_BASE>>(classe(0), true, false, false);
  int a = 0, b = 0;
  t->SetValeur(&b, classe(1));
  t->SetValeur(&a, classe(2));
  EXPECT_EQ(t->GetValeur(&a), classe(2));
  EXPECT_EQ(t->GetValeur(nullptr), classe(0));
  const void* premiere;
  ASSERT_TRUE(t->PremiereCle(premiere));
  EXPECT_EQ(premiere, std::min<const void*>(&a, &b, std::less<const void*>()));
  auto cc = Nouvelle<TAssociationClasseClasse_BASE>(classe(0), true, false, false);
  cc->SetValeur(classe(1), classe(3));
  EXPECT_EQ(cc->GetValeur(classe(1)), classe(3));
  cc->SetValeur(classe(1), classe(0));
  EXPECT_EQ(cc->NbAssociations(), 0);
}

// --- owned objects --------------------------------------------------------------------------

// Records its destruction in a set owned by the test; a second destruction is an error.
class TTemoin : public TObject {
 public:
  TTemoin(std::set<const TTemoin*>* AVivants) : FVivants(AVivants) { FVivants->insert(this); }
  ~TTemoin() override { EXPECT_EQ(FVivants->erase(this), 1u) << "freed twice"; }

 private:
  std::set<const TTemoin*>* FVivants;
};

class TTemoinCompte : public TObjetInterfacable {
 public:
  explicit TTemoinCompte(int* ADetruits) : TObjetInterfacable(false), FDetruits(ADetruits) {}

 protected:
  ~TTemoinCompte() override { ++*FDetruits; }

 private:
  int* FDetruits;
};

using TObjets = TOuverte<TAssociationStringObject>;

class AssociationPossedante : public ::testing::TestWithParam<bool> {};

TEST_P(AssociationPossedante, LiberationsDesObjets) {
  std::set<const TTemoin*> vivants;
  auto t = Nouvelle<TObjets>(true, GetParam());
  auto* x = new TTemoin(&vivants);
  auto* y = new TTemoin(&vivants);
  t->SetValeur("k1", x);
  t->SetValeur("k1", x);  // the same object again: kept
  EXPECT_EQ(vivants.count(x), 1u);
  t->SetValeur("k1", y);  // replaced: the old object is freed
  EXPECT_EQ(vivants.count(x), 0u);
  t->SetValeur("k2", y);  // one object under two keys
  t->SetValeur("k1", nullptr);
  EXPECT_EQ(vivants.count(y), 1u) << "still stored under k2";
  EXPECT_EQ(t->GetValeur("k2"), y);
  auto* z = new TTemoin(&vivants);
  t->SetValeur("k1", z);
  t->SetValeur("k3", z);
  t->SetValeur("k3", y);  // z leaves k3 but is still under k1
  EXPECT_EQ(vivants.count(z), 1u);
  t->SetAssocies("k3", y, false);
  EXPECT_EQ(vivants.count(y), 1u) << "still stored under k2";
  t->Vider();  // y (under k2) and z (under k1) are freed once each
  EXPECT_TRUE(vivants.empty());
  t->SetValeur("a", new TTemoin(&vivants));
  t->SetValeur("b", new TTemoin(&vivants));
  t.reset();  // the destruction frees what is left
  EXPECT_TRUE(vivants.empty());
}

TEST_P(AssociationPossedante, LesObjetsVivantsSontExactementCeuxQuiRestentStockes) {
  std::mt19937 alea(77 + GetParam());
  std::set<const TTemoin*> vivants;
  auto t = Nouvelle<TObjets>(true, GetParam());
  std::map<QString, TTemoin*> modele;
  for (int i = 0; i < 2000; ++i) {
    const QString k = QString::number(alea() % 8);
    const int op = int(alea() % 5);
    TTemoin* objet = nullptr;
    if (op == 0) {
      objet = nullptr;
    } else if (op == 1 && !modele.empty()) {
      auto it = modele.begin();
      std::advance(it, alea() % modele.size());
      objet = it->second;  // shared with another key
    } else {
      objet = new TTemoin(&vivants);
    }
    t->SetValeur(k, objet);
    if (objet) modele[k] = objet;
    else modele.erase(k);
    if (i % 400 == 399) {
      t->Vider();
      modele.clear();
    }
    std::set<const TTemoin*> stockes;
    for (const auto& [cle, o] : modele) stockes.insert(o);
    ASSERT_EQ(vivants, stockes) << "op " << i;
    for (const auto& [cle, o] : modele) ASSERT_EQ(t->GetValeur(cle), o);
  }
}

INSTANTIATE_TEST_SUITE_P(AvecOuSansTriInverse, AssociationPossedante, ::testing::Bool());

TEST(Association, TableNonPossedanteEtObjetsComptes) {
  std::set<const TTemoin*> vivants;
  {
    auto t = Nouvelle<TObjets>(false, false);
    TTemoin x(&vivants);
    t->SetValeur("x", &x);
    t->SetValeur("x", nullptr);
    t->SetValeur("y", &x);
  }  // nothing freed by a table that does not own its values
  int detruits = 0;
  auto t = Nouvelle<TObjets>(true, false);
  t->SetValeur("c", Creer<TTemoinCompte>(&detruits));
  t->SetValeur("c", nullptr);
  EXPECT_EQ(detruits, 1);
}

TEST(Association, NbClesEtEnumerationsVides) {
  auto t = Nouvelle<TObjets>(false, true);
  QString k;
  TObject* v;
  EXPECT_FALSE(t->PremiereCle(k));
  EXPECT_FALSE(t->CleSuivante(k));
  EXPECT_FALSE(t->PremiereAssociation(k, v));
  EXPECT_FALSE(t->PremiereValeur(v));
  EXPECT_EQ(t->GetValeur("absent"), nullptr);
  TObject a, b;
  t->SetValeur("1", &a);
  t->SetValeur("2", &b);
  t->SetValeur("3", &a);
  EXPECT_EQ(t->NbCles(), t->NbAssociations());
  int n = 0;
  for (bool ok = t->PremiereValeur(v); ok; ok = t->ValeurSuivante(v)) ++n;
  EXPECT_EQ(n, 2);
  // An enumeration cursor left past a shrinking table ends cleanly.
  ASSERT_TRUE(t->PremiereCle(k));
  ASSERT_TRUE(t->CleSuivante(k));
  ASSERT_TRUE(t->CleSuivante(k));
  t->Vider();
  EXPECT_FALSE(t->CleSuivante(k));
  EXPECT_FALSE(t->ValeurSuivante(v));
}

}  // namespace

TEST(TAssociationClasseClasse, ParDefautLaClasseRacine) {
  TAssociationClasseClasse* table = Creer<TAssociationClasseClasse>();
  EXPECT_EQ(table->GetValeur(&ClasseException), &ClasseTObject);
  table->SetValeur(&ClasseException, &ClasseTObjetInterfacable);
  EXPECT_EQ(table->GetValeur(&ClasseException), &ClasseTObjetInterfacable);
  table->SetValeur(&ClasseException, &ClasseTObject);  // the default removes the key
  EXPECT_EQ(table->GetValeur(&ClasseException), &ClasseTObject);
  table->Liberer();
}
