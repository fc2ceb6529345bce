#include "table_courante.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <vector>

namespace {

// A record with a managed field, so that buffer copies and clears are seen by the sanitizers.
struct FicheTableCourante {
  int32_t Cle = 0;
  QString Nom;
  bool operator==(const FicheTableCourante&) const = default;
};

const TypeChampInfo ChampsFicheTableCourante[] = {
    {"Cle", 0, offsetof(FicheTableCourante, Cle), &TypeInfoInteger},
    {"Nom", 4, offsetof(FicheTableCourante, Nom), &TypeInfoUnicodeString},
};
const TypeInfoType TypeFicheTableCourante{.Genre = TTypeKind::tkRecord, .Nom = "FicheTableCourante", .Taille = 8,
                             .TailleMemoire = sizeof(FicheTableCourante), .Champs = ChampsFicheTableCourante, .NombreChamps = 2};

// The same record without an equality operator: the field descriptions compare the buffer.
struct FicheSansEgalite {
  int32_t Cle = 0;
  QString Nom;
};

FicheTableCourante F(int32_t ACle) { return FicheTableCourante{ACle, QStringLiteral("fiche %1").arg(ACle)}; }

// A table of FicheTableCourante with a unique index on Cle.
struct TableCle {
  TXiTypee<FicheTableCourante> Table{&TypeFicheTableCourante};
  TIndexComparaison<FicheTableCourante>* Index = Table.DeclarerIndex(true, {"Cle"});
  TGestionCourant<FicheTableCourante>& Curseur = *Table.Courant();
  uint32_t Creer(int32_t ACle) {
    const FicheTableCourante f = F(ACle);
    return Table.CreerArticle(&f);
  }
};

struct OptionVerifXiModifie {
  OptionVerifXiModifie() { DefinirLectureOptionVerifXiModifie([] { return true; }); }
  ~OptionVerifXiModifie() { DefinirLectureOptionVerifXiModifie(nullptr); }
};

TEST(TableCourante, ChercherDonneLeStatutEtVideLaFenetreSansArticle) {
  TableCle t;
  const uint32_t n10 = t.Creer(10), n20 = t.Creer(20), n30 = t.Creer(30);
  struct Cas {
    int32_t Cle;
    int32_t Statut;
    uint32_t Numero;
    int32_t Rang;
  };
  const Cas cas[] = {{20, 1, n20, 2}, {15, 2, n20, 2}, {5, 2, n10, 1}, {30, 1, n30, 3}, {40, 0, 0, 4}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Cle);
    t.Curseur.Courant() = FicheTableCourante{c.Cle, QStringLiteral("saisie")};
    EXPECT_EQ(t.Curseur.Chercher(*t.Index), c.Rang);
    EXPECT_EQ(EtatAccesCourant, c.Statut);
    EXPECT_EQ(t.Curseur.NumeroArticleCourant(), c.Numero);
    FicheTableCourante attendu;
    t.Table.Lire(c.Numero, &attendu);
    EXPECT_EQ(t.Curseur.Courant(), attendu);  // a zero record when nothing was reached
  }
}

TEST(TableCourante, AvancerEtReculerAuxExtremites) {
  TableCle t;
  const uint32_t n30 = t.Creer(30), n10 = t.Creer(10), n20 = t.Creer(20);
  TIndexCreation_& naturel = *t.Table.IndexCreation();

  // Without a current article, Avancer starts at the first entry and Reculer at the last.
  EXPECT_TRUE(t.Curseur.Avancer(*t.Index));
  EXPECT_EQ(t.Curseur.NumeroArticleCourant(), n10);
  EXPECT_FALSE(t.Curseur.Reculer(*t.Index));
  EXPECT_EQ(EtatAccesCourant, 0);
  EXPECT_EQ(t.Curseur.NumeroArticleCourant(), 0u);
  EXPECT_EQ(t.Curseur.Courant(), FicheTableCourante{});
  EXPECT_TRUE(t.Curseur.Reculer(*t.Index));
  EXPECT_EQ(t.Curseur.NumeroArticleCourant(), n30);
  EXPECT_FALSE(t.Curseur.Avancer(*t.Index));
  EXPECT_EQ(t.Curseur.NumeroArticleCourant(), 0u);

  // In key order, then in number order.
  std::vector<uint32_t> vus;
  for (bool ok = t.Curseur.AccederAuPremier(*t.Index); ok; ok = t.Curseur.Avancer(*t.Index))
    vus.push_back(t.Curseur.NumeroArticleCourant());
  EXPECT_EQ(vus, (std::vector<uint32_t>{n10, n20, n30}));
  vus.clear();
  for (bool ok = t.Curseur.AccederAuDernier(naturel); ok; ok = t.Curseur.Reculer(naturel))
    vus.push_back(t.Curseur.NumeroArticleCourant());
  EXPECT_EQ(vus, (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(t.Curseur.IndexCourant(), &naturel);

  // A direct access clears the index; reaching an article through the natural order gives 1.
  EXPECT_TRUE(t.Curseur.Acceder(n30));
  EXPECT_EQ(t.Curseur.IndexCourant(), nullptr);
  EXPECT_TRUE(t.Curseur.Avancer(naturel));
  EXPECT_EQ(EtatAccesCourant, 1);
  EXPECT_EQ(t.Curseur.NumeroArticleCourant(), n10);
}

TEST(TableCourante, AccederAuDernierSurUnIndexFiltre) {
  // An index holding fewer entries than the table: its last entry is still reached.
  struct Drapeau {
    int32_t Cle = 0;
    uint8_t Actif = 0;
  };
  const TypeChampInfo champs[] = {{"Cle", 0, offsetof(Drapeau, Cle), &TypeInfoInteger},
                                  {"Actif", 4, offsetof(Drapeau, Actif), &TypeInfoBoolean}};
  const TypeInfoType type{.Genre = TTypeKind::tkRecord, .Nom = "Drapeau", .Taille = 5, .TailleMemoire = sizeof(Drapeau),
                          .Champs = champs, .NombreChamps = 2};
  TXiTypee<Drapeau> table(&type);
  auto comparateur = std::make_unique<TComparateurChamps>();
  comparateur->CreerDepuisChamps(table.GetInfosChamps(), {"Cle"});
  TIndexComparaison_* actifs =
      TIndexComparaison_::Creer(table, CreerFiltreChampBooleen(table, "Actif", false), std::move(comparateur));
  for (const Drapeau d : {Drapeau{1, 1}, Drapeau{2, 0}, Drapeau{3, 1}, Drapeau{4, 0}}) table.CreerArticle(&d);
  EXPECT_TRUE(table.Courant()->AccederAuDernier(*actifs));
  EXPECT_EQ(table.Courant()->Courant().Cle, 3);
  table.Courant()->Acceder(2);
  EXPECT_TRUE(table.Courant()->Reculer(*actifs));
  EXPECT_EQ(table.Courant()->Courant().Cle, 3);
}

TEST(TableCourante, SauverEtRestaurer) {
  TableCle t;
  for (int32_t cle = 1; cle <= 30; ++cle) t.Creer(cle);
  // An empty stack: false and nothing changes.
  t.Curseur.Acceder(7);
  EXPECT_FALSE(t.Curseur.Restaurer());
  EXPECT_EQ(t.Curseur.NumeroArticleCourant(), 7u);
  EXPECT_EQ(t.Curseur.Courant(), F(7));
  // Past the first 10 slots the stack grows.
  for (uint32_t n = 1; n <= 25; ++n) {
    t.Curseur.Acceder(n);
    t.Curseur.Sauver();
  }
  t.Curseur.AccederAuPremier(*t.Index);
  for (uint32_t n = 25; n >= 1; --n) {
    t.Curseur.Avancer(*t.Index);
    ASSERT_TRUE(t.Curseur.Restaurer());
    EXPECT_EQ(t.Curseur.NumeroArticleCourant(), n);
    EXPECT_EQ(t.Curseur.Courant(), F(int32_t(n)));
    EXPECT_EQ(t.Curseur.IndexCourant(), nullptr);
  }
  EXPECT_FALSE(t.Curseur.Restaurer());
  // A saved article deleted since: the restore reaches nothing.
  t.Curseur.Acceder(4);
  t.Curseur.Sauver();
  t.Table.SupprimerArticle(4);
  EXPECT_FALSE(t.Curseur.Restaurer());
  EXPECT_EQ(EtatAccesCourant, 0);
  EXPECT_EQ(t.Curseur.Courant(), FicheTableCourante{});
}

TEST(TableCourante, LaFenetreSuitLesChangementsDeLaTable) {
  TableCle t;
  const uint32_t n1 = t.Creer(1), n2 = t.Creer(2);
  EXPECT_EQ(EtatAccesCourant, KStatutCree);
  t.Curseur.Acceder(n1);

  // Another article changes: the buffer stays.
  const FicheTableCourante f20 = F(20);
  t.Table.ModifierArticle(n2, &f20);
  EXPECT_EQ(t.Curseur.Courant(), F(1));
  // The current one changes through the table: the buffer follows.
  const FicheTableCourante f10 = F(10);
  EXPECT_TRUE(t.Table.ModifierArticle(n1, &f10));
  EXPECT_EQ(EtatAccesCourant, KStatutFait);
  EXPECT_EQ(t.Curseur.Courant(), F(10));
  // Written back from the buffer itself.
  t.Curseur.Courant().Nom = QStringLiteral("changé");
  EXPECT_TRUE(t.Table.ModifierArticle(n1, &t.Curseur.Courant()));
  EXPECT_EQ(t.Table.Lire(n1, &t.Curseur.Courant()), true);
  EXPECT_EQ(t.Curseur.Courant().Nom, QStringLiteral("changé"));
  // Refusals and missing articles leave the status of the table.
  t.Curseur.Courant().Cle = 20;
  EXPECT_FALSE(t.Table.ModifierArticle(n1, &t.Curseur.Courant()));
  EXPECT_EQ(EtatAccesCourant, KStatutModificationRefusee);
  EXPECT_FALSE(t.Table.ModifierArticle(99, &f10));
  EXPECT_EQ(EtatAccesCourant, KStatutModificationInexistant);
  EXPECT_FALSE(t.Table.SupprimerArticle(99));
  EXPECT_EQ(EtatAccesCourant, KStatutSuppressionInexistant);
  EXPECT_EQ(t.Creer(20), 0u);
  EXPECT_EQ(EtatAccesCourant, KStatutCreationRefusee);
  EXPECT_TRUE(t.Curseur.AnnulerModifications());
  EXPECT_EQ(t.Curseur.Courant().Cle, 10);

  // Deleting the current article clears the buffer.
  EXPECT_TRUE(t.Table.SupprimerArticle(n1));
  EXPECT_EQ(t.Curseur.NumeroArticleCourant(), 0u);
  EXPECT_EQ(t.Curseur.Courant(), FicheTableCourante{});

  // A rollback reloads the current article, or clears the buffer when it went away.
  t.Curseur.Acceder(n2);
  t.Table.InitTransaction();
  const FicheTableCourante f30 = F(30);
  t.Table.ModifierArticle(n2, &f30);
  EXPECT_EQ(t.Curseur.Courant(), F(30));
  t.Curseur.AccederAuPremier(*t.Index);
  t.Table.Rollback();
  EXPECT_EQ(t.Curseur.Courant(), F(20));
  EXPECT_EQ(t.Curseur.IndexCourant(), nullptr);

  t.Table.InitTransaction();
  const uint32_t n3 = t.Creer(3);
  t.Curseur.Acceder(n3);
  t.Table.Rollback();
  EXPECT_EQ(t.Curseur.NumeroArticleCourant(), 0u);
  EXPECT_EQ(t.Curseur.Courant(), FicheTableCourante{});

  // Emptying the table leaves no article.
  t.Curseur.Acceder(n2);
  t.Table.Vider();
  EXPECT_EQ(t.Curseur.NumeroArticleCourant(), 0u);
  EXPECT_EQ(t.Curseur.Courant(), FicheTableCourante{});
}

TEST(TableCourante, CreerEtAcceder) {
  TableCle t;
  t.Creer(5);
  t.Curseur.Courant() = F(6);
  const uint32_t n = t.Curseur.CreerEtAcceder();
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(t.Curseur.NumeroArticleCourant(), n);
  EXPECT_EQ(EtatAccesCourant, KStatutCree);
  // A duplicate key: refused, the cursor stays where it was.
  t.Curseur.Courant() = F(5);
  EXPECT_EQ(t.Curseur.CreerEtAcceder(), 0u);
  EXPECT_EQ(EtatAccesCourant, KStatutCreationRefusee);
  EXPECT_EQ(t.Curseur.NumeroArticleCourant(), n);
}

TEST(TableCourante, NonModifieSelonLOption) {
  TableCle t;
  t.Creer(1);
  t.Curseur.Acceder(1);
  t.Curseur.Courant().Nom = QStringLiteral("autre");
  EXPECT_TRUE(t.Curseur.NonModifie());  // option off
  OptionVerifXiModifie option;
  EXPECT_FALSE(t.Curseur.NonModifie());
  t.Curseur.AnnulerModifications();
  EXPECT_TRUE(t.Curseur.NonModifie());
  // A copy of the text with the same value is equal: values are compared, not bytes.
  t.Curseur.Courant().Nom = QString(t.Curseur.Courant().Nom.data(), t.Curseur.Courant().Nom.size());
  EXPECT_TRUE(t.Curseur.NonModifie());
  t.Curseur.Sauver();
  t.Table.SupprimerArticle(1);
  EXPECT_TRUE(t.Curseur.NonModifie());  // no current article any more
  t.Creer(1);
  t.Curseur.Restaurer();
  EXPECT_TRUE(t.Curseur.NonModifie());

  // Without an equality on the record, the field descriptions decide.
  TXiTypee<FicheSansEgalite> table(&TypeFicheTableCourante);
  const FicheSansEgalite f{3, QStringLiteral("trois")};
  table.CreerArticle(&f);
  table.Courant()->Acceder(1);
  EXPECT_TRUE(table.Courant()->NonModifie());
  table.Courant()->Courant().Nom += u'!';
  EXPECT_FALSE(table.Courant()->NonModifie());
}

// ---------------------------------------------------------------------------------------------
// A cursor moving and seeking while articles are created, modified and deleted at random under
// nested levels, checked after every step against a map of the articles.

TEST(TableCourante, ConformeAuModeleSurDesSequencesAleatoires) {
  for (uint32_t graine = 1; graine <= 30; ++graine) {
    SCOPED_TRACE(testing::Message() << "graine " << graine);
    std::mt19937 alea(graine);
    auto tirer = [&](int n) { return int32_t(alea() % uint32_t(n)); };
    TableCle t;
    std::map<uint32_t, FicheTableCourante> modele;
    std::vector<std::map<uint32_t, FicheTableCourante>> niveaux;
    auto parCle = [&]() {
      std::map<int32_t, uint32_t> m;
      for (const auto& [n, f] : modele) m[f.Cle] = n;
      return m;
    };
    auto numeroAuHasard = [&]() -> uint32_t {
      if (!modele.empty() && tirer(4) != 0) {
        auto it = modele.begin();
        std::advance(it, tirer(int(modele.size())));
        return it->first;
      }
      return uint32_t(tirer(int(modele.size()) + 3));
    };
    for (int pas = 0; pas < 300; ++pas) {
      SCOPED_TRACE(testing::Message() << "pas " << pas);
      const int32_t cle = tirer(40);
      const uint32_t courantAvant = t.Curseur.NumeroArticleCourant();
      const auto cles = parCle();
      switch (tirer(11)) {
        case 0: {  // creation, refused on a duplicate key
          const uint32_t n = t.Creer(cle);
          if (cles.count(cle)) {
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(EtatAccesCourant, KStatutCreationRefusee);
          } else {
            ASSERT_NE(n, 0u);
            modele[n] = F(cle);
          }
          break;
        }
        case 1: {  // modification, sometimes from the buffer itself
          const uint32_t n = numeroAuHasard();
          FicheTableCourante f = F(cle);
          f.Nom += QString::number(pas);
          const bool parFenetre = n == courantAvant && n != 0 && tirer(2) == 0;
          if (parFenetre) t.Curseur.Courant() = f;
          const bool fait = t.Table.ModifierArticle(n, parFenetre ? &t.Curseur.Courant() : &f);
          const auto it = cles.find(cle);
          const bool attendu = modele.count(n) && (it == cles.end() || it->second == n);
          EXPECT_EQ(fait, attendu);
          if (fait) modele[n] = f;
          // A refused change through the buffer leaves the buffer as typed: take it back.
          if (parFenetre && !fait) t.Curseur.AnnulerModifications();
          break;
        }
        case 2: {
          const uint32_t n = numeroAuHasard();
          EXPECT_EQ(t.Table.SupprimerArticle(n), modele.erase(n) == 1);
          break;
        }
        case 3:
          t.Table.InitTransaction();
          niveaux.push_back(modele);
          break;
        case 4:
          if (niveaux.empty()) break;
          t.Table.Commit();
          niveaux.pop_back();
          break;
        case 5:
          if (niveaux.empty()) break;
          t.Table.Rollback();
          modele = niveaux.back();
          niveaux.pop_back();
          break;
        case 6: {  // Avancer in key order
          const bool ok = t.Curseur.Avancer(*t.Index);
          auto it = courantAvant ? cles.upper_bound(modele.at(courantAvant).Cle) : cles.begin();
          EXPECT_EQ(ok, it != cles.end());
          EXPECT_EQ(t.Curseur.NumeroArticleCourant(), it != cles.end() ? it->second : 0u);
          break;
        }
        case 7: {  // Reculer in key order
          const bool ok = t.Curseur.Reculer(*t.Index);
          uint32_t attendu = 0;
          if (!courantAvant) {
            if (!cles.empty()) attendu = cles.rbegin()->second;
          } else {
            auto it = cles.lower_bound(modele.at(courantAvant).Cle);
            if (it != cles.begin()) attendu = std::prev(it)->second;
          }
          EXPECT_EQ(ok, attendu != 0);
          EXPECT_EQ(t.Curseur.NumeroArticleCourant(), attendu);
          break;
        }
        case 8: {  // Chercher a key
          t.Curseur.Courant() = FicheTableCourante{cle, QString()};
          t.Curseur.Chercher(*t.Index);
          auto it = cles.lower_bound(cle);
          EXPECT_EQ(EtatAccesCourant, it == cles.end() ? 0 : it->first == cle ? 1 : 2);
          EXPECT_EQ(t.Curseur.NumeroArticleCourant(), it == cles.end() ? 0u : it->second);
          break;
        }
        case 9: {
          const uint32_t n = numeroAuHasard();
          EXPECT_EQ(t.Curseur.Acceder(n), modele.count(n) == 1);
          EXPECT_EQ(EtatAccesCourant, modele.count(n) ? 1 : 0);
          break;
        }
        default:
          if (tirer(2) == 0)
            t.Curseur.Sauver();
          else if (t.Curseur.ProfondeurPile() > 0) {
            const bool atteint = t.Curseur.Restaurer();
            EXPECT_EQ(atteint, modele.count(t.Curseur.NumeroArticleCourant()) == 1);
            EXPECT_EQ(EtatAccesCourant, atteint ? 1 : 0);
          }
          break;
      }
      // The cursor always shows the stored record of its article, or nothing.
      const uint32_t courant = t.Curseur.NumeroArticleCourant();
      if (courant != 0) {
        ASSERT_TRUE(modele.count(courant));
        EXPECT_EQ(t.Curseur.Courant(), modele.at(courant));
      } else {
        EXPECT_EQ(t.Curseur.Courant(), FicheTableCourante{});
      }
      ASSERT_EQ(t.Table.NombreArticles(), int32_t(modele.size()));
    }
    while (!niveaux.empty()) {
      t.Table.Rollback();
      niveaux.pop_back();
    }
  }
}

}  // namespace
