// The base of tables: the order of its construction hooks, tables by class and by rank, the initial
// articles (the flag, a failing manager journalled without stopping the others), base transactions
// over two tables with their indexes and a singleton, the purge of unreferenced articles, the
// provider, the publication of table and parameter changes, and the element-by-element format.

#include "journaux_essai.h"
#include "base_xi.h"
#include "aide_formatteur.h"
#include "dictionnaire_extensions.h"
#include "format_elements.h"
#include "journal_evenements.h"
#include "publisher_base.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstddef>
#include <map>
#include <new>
#include <stdexcept>

namespace {

struct Groupe {
  uint32_t ident = 0;
  QString Nom;
};
// In each entry, the second number is the field's position within the record's declared layout (0
// and 4 of Taille 8), kept apart from its real offsetof in the C++ struct.
const TypeChampInfo ChampsGroupe[] = {
    {"ident", 0, offsetof(Groupe, ident), &TypeInfoCardinal},
    {"Nom", 4, offsetof(Groupe, Nom), &TypeInfoUnicodeString},
};
// Taille is the declared size of two 4-byte slots, while TailleMemoire is the real sizeof
// including the QString. NombreChamps gives the length of ChampsGroupe.
const TypeInfoType TypeGroupe{.Genre = TTypeKind::tkRecord, .Nom = "Groupe", .Taille = 8,
                              .TailleMemoire = sizeof(Groupe), .Champs = ChampsGroupe, .NombreChamps = 2};

struct Membre {
  uint32_t ident = 0;
  uint32_t Groupe = 0;  // article number of a group, 0 for none
  QString Nom;
};
const TypeChampInfo ChampsMembre[] = {
    {"ident", 0, offsetof(Membre, ident), &TypeInfoCardinal},
    {"Groupe", 4, offsetof(Membre, Groupe), &TypeInfoCardinal},
    {"Nom", 8, offsetof(Membre, Nom), &TypeInfoUnicodeString},
};
// Same scheme with three 4-byte slots: 12 declared bytes against the struct's sizeof.
const TypeInfoType TypeMembre{.Genre = TTypeKind::tkRecord, .Nom = "Membre", .Taille = 12,
                              .TailleMemoire = sizeof(Membre), .Champs = ChampsMembre, .NombreChamps = 3};

// Points at the fixture's list only while the base is being created, so the hooks record their
// calls during construction and ignore any later calls.
QStringList* GJournalConstruction = nullptr;
void Tracer(const QString& ATexte) {
  if (GJournalConstruction) *GJournalConstruction << ATexte;
}

// Group names are unique.
class TXiGroupes : public TXiClientServeur<Groupe> {
 public:
  // The index on Nom is declared unique. The transaction test relies on this when adding an
  // existing name throws EExceptionCreationImpossible.
  TXiGroupes() : TXiClientServeur<Groupe>(&TypeGroupe) { ParNom = DeclarerIndex(true, {"Nom"}); }
  QString NomClasse() const override { return QStringLiteral("TXiGroupes"); }
  // A null Association() is written into the trace, so the construction test, which expects no
  // suffix, also checks that the association is set before references are declared.
  void DeclarerReferences() override {
    Tracer(QStringLiteral("DeclarerReferences TXiGroupes") + (Association() ? "" : " sans association"));
  }
  void ApresDeclarationReferences() override { Tracer(QStringLiteral("ApresDeclarationReferences TXiGroupes")); }
  // Returns the new article's number, which the tests then store in Membre.Groupe to point a
  // member at this group.
  uint32_t Ajouter(const QString& ANom) { return Creer(Groupe{0, ANom}); }
  // Snapshots number to name for every article, so a test can compare the whole table before and
  // after a transaction.
  std::map<uint32_t, QString> Contenu() const {
    std::map<uint32_t, QString> c;
    for (uint32_t n : GetNumerosArticles()) {
      Groupe g;
      Lire(n, g);
      c[n] = g.Nom;
    }
    return c;
  }
  TIndexComparaison<Groupe>* ParNom;
};

class TXiMembres : public TXiClientServeur<Membre> {
 public:
  // Keeps the groups' table only to declare the reference to it in DeclarerReferences; this table
  // declares no index.
  explicit TXiMembres(TXiGroupes* AGroupes) : TXiClientServeur<Membre>(&TypeMembre), FGroupes(AGroupes) {}
  QString NomClasse() const override { return QStringLiteral("TXiMembres"); }
  void DeclarerReferences() override {
    Tracer(QStringLiteral("DeclarerReferences TXiMembres") + (Association() ? "" : " sans association"));
    // Declares that the field Groupe holds article numbers of FGroupes. This is what makes
    // EstReference true for a group a member points to, and what keeps such a group out of a
    // purge.
    DeclarerReference(QStringLiteral("Groupe"), FGroupes, true);
  }
  void ApresDeclarationReferences() override { Tracer(QStringLiteral("ApresDeclarationReferences TXiMembres")); }
  uint32_t Ajouter(const QString& ANom, uint32_t AGroupe) { return Creer(Membre{0, AGroupe, ANom}); }
  std::map<uint32_t, QString> Contenu() const {
    std::map<uint32_t, QString> c;
    for (uint32_t n : GetNumerosArticles()) {
      Membre m;
      Lire(n, m);
      // Each entry reads as name/group number; for example, Léo in group 2 gives "Léo/2". A change
      // to either field therefore shows up in comparisons.
      c[n] = m.Nom + u'/' + QString::number(m.Groupe);
    }
    return c;
  }

 private:
  TXiGroupes* FGroupes;
};

// Test base whose construction hooks log their names through Tracer, and whose ClassesAPurger
// comes from the public APurger list.
class TBaseEssai : public TBaseXi {
 public:
  explicit TBaseEssai(int32_t AValeur = 0) : TBaseXi(AValeur) {}
  void AvantCreationTables() override { Tracer(QStringLiteral("AvantCreationTables")); }
  // Groupes must be created first because the members' table takes its pointer. This order also
  // gives the tables ranks 0 and 1, which GetTableFromIndex checks.
  void CreerTables() override {
    Tracer(QStringLiteral("CreerTables"));
    Groupes = AjouterTable(std::make_unique<TXiGroupes>());
    Membres = AjouterTable(std::make_unique<TXiMembres>(Groupes));
  }
  void ApresCreationTables() override { Tracer(QStringLiteral("ApresCreationTables")); }
  // Traces before calling the TBaseXi version. The expected order shows that each table's own
  // ApresDeclarationReferences follows this entry.
  void ApresDeclarationReferences() override {
    Tracer(QStringLiteral("ApresDeclarationReferences"));
    TBaseXi::ApresDeclarationReferences();
  }
  void FinConstruction() override { Tracer(QStringLiteral("FinConstruction")); }
  // Empty by default, so Purger removes nothing until a test fills APurger.
  std::vector<std::type_index> ClassesAPurger() const override { return APurger; }

  // Exposes the protected AjouterTable so a test can register a second table of a class that is
  // already registered.
  TXiClientServeur_* AjouterAutreTable(std::unique_ptr<TXiClientServeur_> ATable) { return AjouterTable(std::move(ATable)); }
  void AjouterParametres(TParametresBase* AParametres) { FParametresBase.emplace_back(AParametres); }

  TXiGroupes* Groupes = nullptr;
  TXiMembres* Membres = nullptr;
  std::vector<std::type_index> APurger;
};

// The transaction provider: answers EstEnTransaction as told and counts the transactions asked.
class TFournisseurEssai : public TObjetInterfacable, public IBaseTrans {
  ORB_INTERFACES(TObjetInterfacable, IBaseTrans)
 public:
  TFournisseurEssai() : TObjetInterfacable(true) {}
  // Records only the simulation flag and leaves the out reference untouched, so the caller's
  // holder stays nil.
  void CreerTransaction(bool ASimulation, TRef<ITransactionBase>&) override { Demandes << ASimulation; }
  void GetTransactionCourante(TRef<ITransactionBase>&) override {}
  void SetTransactionCourante(ITransactionBase*) override {}
  bool EstEnTransaction() override { return EnTransaction; }
  TMulticastEventsManager* GetGestionnaireEvenements() override { return nullptr; }
  bool EnTransaction = false;
  QList<bool> Demandes;

 protected:
  // Protected, so instances are released through their references, as when SetBaseTrans(nullptr)
  // drops the base's reference.
  ~TFournisseurEssai() override = default;
};

// The transaction type belongs to the base transactions and is only declared to the base: the
// holder of the out parameter stays nil and is never destroyed.
union TSortieTransaction {
  // Only this constructor builds the member, in place. A union does not destroy its members by
  // itself and the destructor below is empty, so TRef's destructor never runs.
  TSortieTransaction() { ::new (&Ref) TRef<ITransactionBase>(); }
  ~TSortieTransaction() {}
  TRef<ITransactionBase> Ref;
};

// The journals service: keeps each event as "category|priority|infos|detail".
class TJournauxEssai : public TJournauxEssaiVides {
 public:
  QStringList Evenements;
  // The unnamed last argument is not kept. Tests split each entry on '|' and read category,
  // priority, message and detail by position.
  void AjouterEvenement(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                        const QString& ADetail, uint32_t) override {
    Evenements << QStringList{ACategorie, APriorite, AInfos, ADetail}.join(u'|');
  }

 protected:
  ~TJournauxEssai() override = default;
};

class BaseXi : public ::testing::Test {
 protected:
  // The journals service is registered as an extension before the base is built, so anomalies
  // raised during construction and later reach Journaux. The assert stops the test if a journals
  // service already exists.
  void SetUp() override {
    ASSERT_FALSE(ExisteJournauxEvenements());
    Journaux = Creer<TJournauxEssai>();
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, TRef<IJournauxEvenements>(Journaux));
    GJournalConstruction = &Construction;
    // Tracer records only while GJournalConstruction points at Construction, which covers just
    // CreerBaseXi. The value 7 is read back through Valeur() in the first test.
    Base = CreerBaseXi<TBaseEssai>(7);
    GJournalConstruction = nullptr;
  }
  // Destroys the base while the journals extension is still registered, in the reverse order of
  // SetUp.
  void TearDown() override {
    Base.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
  }
  TXiGroupes& Groupes() { return *Base->Groupes; }
  TXiMembres& Membres() { return *Base->Membres; }

  QStringList Construction;
  TJournauxEssai* Journaux = nullptr;
  std::unique_ptr<TBaseEssai> Base;
};

}  // namespace

// The expected order is: the three table-creation hooks, then each table's DeclarerReferences in
// registration order, then the base's ApresDeclarationReferences followed by each table's, and
// finally FinConstruction.
TEST_F(BaseXi, ConstructionDansLOrdreDesCrochets) {
  EXPECT_EQ(Construction, (QStringList{"AvantCreationTables", "CreerTables", "ApresCreationTables",
                                        "DeclarerReferences TXiGroupes", "DeclarerReferences TXiMembres",
                                        "ApresDeclarationReferences", "ApresDeclarationReferences TXiGroupes",
                                        "ApresDeclarationReferences TXiMembres", "FinConstruction"}));
  EXPECT_EQ(Base->Valeur(), 7);
  EXPECT_EQ(Groupes().Association(), &Base->Association());
  // The base is already built, so a second Construire throws.
  EXPECT_THROW(Base->Construire(), EInvalidOperation);
}

TEST_F(BaseXi, TablesParClasseEtParRang) {
  EXPECT_EQ(Base->NombreTables(), 2);
  EXPECT_EQ(Base->GetTableFromIndex(0), Base->Groupes);
  EXPECT_EQ(Base->GetTableFromIndex(1), Base->Membres);
  // Ranks run from 0 to NombreTables()-1. With two tables, both 2 and -1 throw EListError. With no
  // parameter objects, rank 0 of the parameters throws as well.
  EXPECT_THROW(Base->GetTableFromIndex(2), EListError);
  EXPECT_THROW(Base->GetTableFromIndex(-1), EListError);
  EXPECT_THROW(Base->GetParametresBaseFromIndex(0), EListError);
  EXPECT_EQ(Base->GetTableFromType<TXiGroupes>(), Base->Groupes);
  EXPECT_EQ(Base->GetTableFromType<TXiMembres>(), Base->Membres);
  // Never registered: nil, including the generic class the tables derive from.
  EXPECT_EQ(Base->GetTableFromType(std::type_index(typeid(TXiClientServeur<Groupe>))), nullptr);
  EXPECT_EQ(Base->GetTableFromType(std::type_index(typeid(TBaseEssai))), nullptr);

  // A second table of a class replaces the first in the dictionary, not in the list.
  TXiClientServeur_* seconde = Base->AjouterAutreTable(std::make_unique<TXiGroupes>());
  EXPECT_EQ(Base->NombreTables(), 3);
  EXPECT_EQ(Base->GetTableFromType<TXiGroupes>(), seconde);
  EXPECT_EQ(Base->GetTableFromIndex(0), Base->Groupes);
}

namespace {

// Keeps the calls it receives in a shared journal; may raise in AssurerArticlesInitiaux, after
// creating one article.
class TGestionnaireEssai : public TGestionnaireArticlesInitiaux {
 public:
  // Chooses what AssurerArticlesInitiaux throws after it records its call and runs FAssurer:
  // nothing, EInvalidOperation, std::runtime_error, std::logic_error or std::bad_alloc. This lets
  // tests separate the failures the base journals from those it lets through.
  enum TypeEchec { Aucun, Exception_, Std, Logique, Memoire };
  TGestionnaireEssai(QStringList& AAppels, QString ANom, std::function<void()> AAssurer, TypeEchec AEchec = Aucun)
      : FAppels(AAppels), FNom(std::move(ANom)), FAssurer(std::move(AAssurer)), FEchec(AEchec) {}
  // Calls land in the shared list as name.Method(arg), with a bool printed as 0 or 1, for example
  // "G.Preparer(0)".
  void PreparerArticlesInitiaux(bool AFlag) override { FAppels << QStringLiteral("%1.Preparer(%2)").arg(FNom).arg(AFlag); }
  void AssurerArticlesInitiaux(bool AFlag) override {
    FAppels << QStringLiteral("%1.Assurer(%2)").arg(FNom).arg(AFlag);
    // FAssurer runs before any throw, so an article it creates stays in the table even when the
    // manager then fails.
    if (FAssurer) FAssurer();
    switch (FEchec) {
      case Aucun: break;
      case Exception_: throw EInvalidOperation(QStringLiteral("refus de %1").arg(FNom));
      case Std: throw std::runtime_error("panne");
      case Logique: throw std::logic_error("erreur de programmation");
      case Memoire: throw std::bad_alloc();
    }
  }
  void CreerArticlesParDefaut(int32_t AAvant) override { FAppels << QStringLiteral("%1.ParDefaut(%2)").arg(FNom).arg(AAvant); }

 private:
  QStringList& FAppels;
  QString FNom;
  std::function<void()> FAssurer;
  TypeEchec FEchec;
};

}  // namespace

TEST_F(BaseXi, ArticlesInitiaux) {
  // Reading the cases: Flag true suppresses every ParDefaut call. A failing Assurer skips only
  // that table's ParDefaut, makes the result false, and still lets the members' manager run. A
  // std::runtime_error is journalled just like EInvalidOperation.
  struct Cas {
    const char* Nom;
    bool ToutesLesTables;
    bool Flag;
    TGestionnaireEssai::TypeEchec EchecGroupes;
    QStringList Attendu;
    bool Complet;
    int Anomalies;
  } cas[] = {
      {"toutes, avec défauts", true, false, TGestionnaireEssai::Aucun,
       {"G.Preparer(0)", "G.Assurer(0)", "G.ParDefaut(1)", "M.Preparer(0)", "M.Assurer(0)", "M.ParDefaut(0)"}, true, 0},
      {"toutes, sans défauts", true, true, TGestionnaireEssai::Aucun,
       {"G.Preparer(1)", "G.Assurer(1)", "M.Preparer(1)", "M.Assurer(1)"}, true, 0},
      {"une seule classe", false, false, TGestionnaireEssai::Aucun, {"M.Preparer(0)", "M.Assurer(0)", "M.ParDefaut(0)"},
       true, 0},
      {"groupes en échec", true, false, TGestionnaireEssai::Exception_,
       {"G.Preparer(0)", "G.Assurer(0)", "M.Preparer(0)", "M.Assurer(0)", "M.ParDefaut(0)"}, false, 1},
      {"groupes en échec hors du système", true, true, TGestionnaireEssai::Std,
       {"G.Preparer(1)", "G.Assurer(1)", "M.Preparer(1)", "M.Assurer(1)"}, false, 1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    // Vider leaves "existant" as the only group before each case. The final count is therefore 2
    // when the groups' manager ran (existant plus Administration) and 1 when only the members'
    // class was processed.
    Base->Vider();
    Journaux->Evenements.clear();
    Groupes().Ajouter(QStringLiteral("existant"));
    QStringList appels;
    // The groups' manager creates "Administration" before it may raise.
    Base->DeclarerGestionnaireArticlesInitiaux(
        typeid(TXiGroupes), TRef<IGestionnaireArticlesInitiaux>(Creer<TGestionnaireEssai>(
                                appels, "G", [this] { Groupes().Ajouter(QStringLiteral("Administration")); }, c.EchecGroupes)));
    Base->DeclarerGestionnaireArticlesInitiaux(typeid(TXiMembres),
                                               TRef<IGestionnaireArticlesInitiaux>(Creer<TGestionnaireEssai>(appels, "M", nullptr)));
    // std::nullopt runs every declared manager in table order, while a type_index limits the run
    // to that class.
    const bool complet = c.ToutesLesTables ? Base->CreerArticlesInitiaux(std::nullopt, c.Flag)
                                           : Base->CreerArticlesInitiaux(std::type_index(typeid(TXiMembres)), c.Flag);
    EXPECT_EQ(appels, c.Attendu);
    EXPECT_EQ(complet, c.Complet);
    ASSERT_EQ(Journaux->Evenements.size(), c.Anomalies);
    if (c.Anomalies) {
      const QStringList e = Journaux->Evenements[0].split(u'|');
      EXPECT_EQ(e[0], "Base");
      EXPECT_EQ(e[1], "Anomalie");
      EXPECT_EQ(e[2], "Échec de la création des articles initiaux de la table TXiGroupes");
      // Only the presence of the detail is checked, since its text comes from the exception.
      EXPECT_FALSE(e[3].isEmpty());
    }
    // The base stays as far as the manager got.
    EXPECT_EQ(Groupes().NombreArticles(), c.ToutesLesTables ? 2 : 1);
  }
}

TEST_F(BaseXi, ArticlesInitiauxSansGestionnaireEtRemplacement) {
  QStringList appels;
  // No manager, or a class without table: nothing.
  EXPECT_TRUE(Base->CreerArticlesInitiaux(std::type_index(typeid(TXiGroupes)), false));
  Base->DeclarerGestionnaireArticlesInitiaux(typeid(TBaseEssai),
                                             TRef<IGestionnaireArticlesInitiaux>(Creer<TGestionnaireEssai>(appels, "X", nullptr)));
  // TBaseEssai is the base and not a registered table, so its manager is never called and the
  // result stays true, as it does for a class with no manager.
  EXPECT_TRUE(Base->CreerArticlesInitiaux(std::nullopt, false));
  EXPECT_TRUE(Base->CreerArticlesInitiaux(std::type_index(typeid(TBaseEssai)), false));
  EXPECT_TRUE(appels.isEmpty());
  // A second declaration replaces the first.
  Base->DeclarerGestionnaireArticlesInitiaux(typeid(TXiGroupes),
                                             TRef<IGestionnaireArticlesInitiaux>(Creer<TGestionnaireEssai>(appels, "A", nullptr)));
  Base->DeclarerGestionnaireArticlesInitiaux(typeid(TXiGroupes),
                                             TRef<IGestionnaireArticlesInitiaux>(Creer<TGestionnaireEssai>(appels, "B", nullptr)));
  // Flag true, so the expected calls contain no ParDefaut.
  Base->CreerArticlesInitiaux(std::nullopt, true);
  EXPECT_EQ(appels, (QStringList{"B.Preparer(1)", "B.Assurer(1)"}));
}

TEST_F(BaseXi, ArticlesInitiauxNeCachentNiManqueDeMemoireNiErreurDeProgrammation) {
  QStringList appels;
  // logic_error and bad_alloc pass out of CreerArticlesInitiaux and are not journalled, unlike the
  // runtime_error in ArticlesInitiaux.
  for (auto echec : {TGestionnaireEssai::Logique, TGestionnaireEssai::Memoire}) {
    Base->DeclarerGestionnaireArticlesInitiaux(
        typeid(TXiGroupes), TRef<IGestionnaireArticlesInitiaux>(Creer<TGestionnaireEssai>(appels, "G", nullptr, echec)));
    if (echec == TGestionnaireEssai::Logique)
      EXPECT_THROW(Base->CreerArticlesInitiaux(std::nullopt, false), std::logic_error);
    else
      EXPECT_THROW(Base->CreerArticlesInitiaux(std::nullopt, false), std::bad_alloc);
  }
  EXPECT_TRUE(Journaux->Evenements.isEmpty());
}

TEST_F(BaseXi, TransactionDeBaseSurDeuxTables) {
  const uint32_t profs = Groupes().Ajouter(QStringLiteral("Professeurs"));
  const uint32_t eleves = Groupes().Ajouter(QStringLiteral("Élèves"));
  const uint32_t anna = Membres().Ajouter(QStringLiteral("Anna"), profs);
  const uint32_t leo = Membres().Ajouter(QStringLiteral("Léo"), eleves);
  const auto groupesAvant = Groupes().Contenu();
  const auto membresAvant = Membres().Contenu();
  // Compared after the rollback, so the level's additions must not leave the last ident moved.
  const uint32_t identAvant = Groupes().DernierIdent();

  // Rollback runs first and restores everything, so the commit pass starts from the same four
  // articles.
  for (const bool valider : {false, true}) {
    SCOPED_TRACE(valider ? "commit" : "rollback");
    // One transaction object per pass. DebuterTransaction fills it with a level for each of the
    // two tables and a pointer to the base's singletons.
    TypeTransactionBaseXi t;
    Base->DebuterTransaction(t);
    ASSERT_EQ(t.FTables.size(), 2u);
    EXPECT_EQ(t.FSingletons, &Base->Singletons());
    // Reads the stored ident back through IdentParNumero so that only the name changes.
    Groupes().Modifier(profs, Groupe{Groupes().IdentParNumero(profs), QStringLiteral("Enseignants")});
    Groupes().Ajouter(QStringLiteral("Invités"));
    // Deleting Anna releases her reference to profs: after the commit profs is unreferenced, and
    // after the rollback it is referenced again.
    Membres().Supprimer(anna);
    Membres().Ajouter(QStringLiteral("Bruno"), eleves);
    EXPECT_NE(Groupes().Contenu(), groupesAvant);
    if (!valider) {
      t.Rollback();
      // Rollback and Commit both leave the transaction object empty and every table outside a
      // transaction.
      EXPECT_TRUE(t.EstVide());
      EXPECT_EQ(Groupes().Contenu(), groupesAvant);
      EXPECT_EQ(Membres().Contenu(), membresAvant);
      EXPECT_EQ(Groupes().DernierIdent(), identAvant);
      EXPECT_FALSE(Groupes().EstEnTransaction());
      EXPECT_FALSE(Membres().EstEnTransaction());
      // The unique index holds the old names again, and no longer the names of the level.
      EXPECT_THROW(Groupes().Ajouter(QStringLiteral("Professeurs")), EExceptionCreationImpossible);
      const uint32_t n = Groupes().Ajouter(QStringLiteral("Enseignants"));
      Groupes().Supprimer(n);
      // Anna is back and still holds her group.
      EXPECT_TRUE(Groupes().EstReference(profs));
    } else {
      t.Commit();
      EXPECT_TRUE(t.EstVide());
      EXPECT_FALSE(Groupes().EstEnTransaction());
      EXPECT_EQ(Groupes().Contenu().at(profs), "Enseignants");
      EXPECT_EQ(Groupes().NombreArticles(), 3);
      // Bruno takes the number Anna freed.
      EXPECT_EQ(Membres().Contenu(), (std::map<uint32_t, QString>{{anna, QStringLiteral("Bruno/%1").arg(eleves)},
                                                                   {leo, QStringLiteral("Léo/%1").arg(eleves)}}));
      EXPECT_THROW(Groupes().Ajouter(QStringLiteral("Enseignants")), EExceptionCreationImpossible);
      EXPECT_FALSE(Groupes().EstReference(profs));
    }
  }
}

namespace {

// Singleton whose Changer calls Materialiser before writing, so the open level can keep a copy
// through CreerCopie and put it back through RestaurerDepuis on rollback. Initialiser sets -1, the
// value expected after Vider.
class TCompteurBase : public TObjetTransactionnel {
 public:
  void Changer(int AValeur) {
    Materialiser();
    Valeur = AValeur;
  }
  void Initialiser() override { Valeur = -1; }
  int Valeur = 0;

 protected:
  std::unique_ptr<TObjetTransactionnel> CreerCopie() const override {
    auto c = std::make_unique<TCompteurBase>();
    c->Valeur = Valeur;
    return c;
  }
  void RestaurerDepuis(const TObjetTransactionnel& ACopie) override {
    Valeur = static_cast<const TCompteurBase&>(ACopie).Valeur;
  }
};

}  // namespace

TEST_F(BaseXi, TransactionsImbriqueesAvecSingletonEtVidage) {
  Base->Singletons().Ajouter(TObjetTransactionnelPossede(new TCompteurBase()));
  auto* compteur = Base->Singletons().Get<TCompteurBase>();
  const uint32_t profs = Groupes().Ajouter(QStringLiteral("Professeurs"));

  TypeTransactionBaseXi exterieure, interieure;
  Base->DebuterTransaction(exterieure);
  compteur->Changer(1);
  Membres().Ajouter(QStringLiteral("Anna"), profs);
  Base->DebuterTransaction(interieure);
  compteur->Changer(2);
  Groupes().Ajouter(QStringLiteral("Élèves"));
  // The inner rollback restores the counter to 1 and drops Élèves but keeps Anna, who belongs to
  // the outer level. The outer commit then keeps 1 and ends the singleton's transaction.
  interieure.Rollback();
  EXPECT_EQ(compteur->Valeur, 1);
  EXPECT_EQ(Groupes().NombreArticles(), 1);
  EXPECT_EQ(Membres().NombreArticles(), 1);
  exterieure.Commit();
  EXPECT_EQ(compteur->Valeur, 1);
  EXPECT_EQ(Membres().NombreArticles(), 1);
  EXPECT_FALSE(compteur->EnTransaction());

  // Forgetting a level leaves it open on the tables.
  TypeTransactionBaseXi oubliee;
  Base->DebuterTransaction(oubliee);
  // Oublier empties the object without closing the tables' levels, so the test must roll back each
  // table and the singletons itself before Vider.
  oubliee.Oublier();
  EXPECT_TRUE(oubliee.EstVide());
  EXPECT_TRUE(Groupes().EstEnTransaction());
  Groupes().Rollback();
  Membres().Rollback();
  Base->Singletons().Rollback();

  // Vider empties both tables and reinitialises the singleton, which sets the counter to -1
  // through Initialiser.
  Base->Vider();
  EXPECT_EQ(Groupes().NombreArticles(), 0);
  EXPECT_EQ(Membres().NombreArticles(), 0);
  EXPECT_EQ(compteur->Valeur, -1);
}

namespace {

// Refuses the deletion of the groups named "verrou".
class THookVerrou : public THookXi {
 public:
  // Returning false refuses the deletion. The purge test expects the base to journal this as
  // EExceptionArticleInexistant and continue.
  bool AvantSuppression(uint32_t, const void* ADonnees) override {
    return static_cast<const Groupe*>(ADonnees)->Nom != QStringLiteral("verrou");
  }
};

}  // namespace

TEST_F(BaseXi, PurgerSupprimeLesArticlesNonReferences) {
  const uint32_t utilise = Groupes().Ajouter(QStringLiteral("utilisé"));
  Groupes().Ajouter(QStringLiteral("libre 1"));
  const uint32_t verrou = Groupes().Ajouter(QStringLiteral("verrou"));
  Groupes().Ajouter(QStringLiteral("libre 2"));
  Membres().Ajouter(QStringLiteral("Anna"), utilise);
  Membres().Ajouter(QStringLiteral("Léo"), 0);
  // This hook is why one of the three unreferenced groups survives the purge.
  Groupes().AjouterHook(std::make_unique<THookVerrou>());

  // Nothing to purge here.
  EXPECT_EQ(Base->Purger(), 0);
  EXPECT_EQ(Groupes().NombreArticles(), 4);

  Base->APurger = {typeid(TXiGroupes), typeid(TBaseEssai)};
  // Only the listed classes are purged, and TBaseEssai has no table so it adds nothing. Of the
  // four groups, utilisé is referenced by Anna and verrou is refused, so 2 are deleted. Léo's
  // group 0 references no article.
  EXPECT_EQ(Base->Purger(), 2);
  EXPECT_EQ(Groupes().Contenu(), (std::map<uint32_t, QString>{{utilise, "utilisé"}, {verrou, "verrou"}}));
  // Membres is not in the list, so both members remain.
  EXPECT_EQ(Membres().NombreArticles(), 2);
  // The refused deletion is journalled and the purge went on.
  ASSERT_EQ(Journaux->Evenements.size(), 1);
  const QStringList e = Journaux->Evenements[0].split(u'|');
  EXPECT_EQ(e[0], "Base");
  EXPECT_EQ(e[1], "Anomalie");
  EXPECT_EQ(e[2], QStringLiteral("Échec de la suppression de l'article %1 de la table TXiGroupes lors de la purge").arg(verrou));
  EXPECT_TRUE(e[3].startsWith("EExceptionArticleInexistant"));
}

TEST_F(BaseXi, FournisseurDeTransactions) {
  // Holds the out parameter across every CreerTransaction call; neither the base nor the stub
  // provider fills it here.
  TSortieTransaction sortie;
  EXPECT_FALSE(Base->EstEnTransaction());
  try {
    Base->CreerTransaction(false, sortie.Ref);
    FAIL() << "une transaction sans fournisseur";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "Transaction demandée sur une base sans fournisseur de transactions");
  }

  TFournisseurEssai* fournisseur = Creer<TFournisseurEssai>();
  Base->SetBaseTrans(fournisseur);
  // With a provider, the request is forwarded and records the flag true, and EstEnTransaction now
  // returns the provider's flag.
  Base->CreerTransaction(true, sortie.Ref);
  EXPECT_EQ(fournisseur->Demandes, (QList<bool>{true}));
  fournisseur->EnTransaction = true;
  EXPECT_TRUE(Base->EstEnTransaction());
  Base->SetBaseTrans(nullptr);  // frees the provider, the base's reference being its last
  EXPECT_FALSE(Base->EstEnTransaction());
  EXPECT_THROW(Base->CreerTransaction(false, sortie.Ref), EInvalidOperation);
}

namespace {

// Listener that appends each published path, a list of strings, to Recus. Cb binds this object and
// its method into a notification callback.
struct TEcoute {
  QList<QStringList> Recus;
  void Recevoir(TPublisher*, const QStringList& AEvenement, void*) { Recus << AEvenement; }
  TypeCallbackNotification Cb() { return TypeCallbackNotification(this, &TEcoute::Recevoir); }
};

}  // namespace

TEST_F(BaseXi, PublicationDesTables) {
  TPublisherBaseXi& p = Base->Publisher();
  TEcoute racine, xics, groupes;
  p.AbonnerATout(racine.Cb());  // hears everything published, counts for no table

  // No subscription counted: nothing is published.
  p.NotifierTable(Base->Groupes, cNotifApresCreation, nullptr, 1);
  EXPECT_TRUE(racine.Recus.isEmpty());

  // Counted for the groups only.
  ASSERT_TRUE(p.GestionAbonnementTable(true, Base->Groupes, groupes.Cb()));
  EXPECT_FALSE(p.GestionAbonnementTable(true, Base->Groupes, groupes.Cb()));  // already there: not counted twice
  EXPECT_EQ(p.NombreAbonnements(Base->Groupes), 1);
  // The members' table has no counted subscription, so nothing is published even though the root
  // listens to everything.
  p.NotifierTable(Base->Membres, cNotifApresCreation, nullptr, 1);
  EXPECT_TRUE(racine.Recus.isEmpty());
  p.NotifierTable(Base->Groupes, cNotifAvantSuppression, nullptr, 12);
  ASSERT_EQ(racine.Recus.size(), 1);
  EXPECT_EQ(racine.Recus[0], (QStringList{"XICS", "TXiGroupes", "AvantSuppression", "12"}));
  EXPECT_EQ(groupes.Recus[0], (QStringList{"AvantSuppression", "12"}));

  // Counted for every table (nil): each table's paths.
  ASSERT_TRUE(p.GestionAbonnementTable(true, nullptr, xics.Cb()));
  racine.Recus.clear();
  // Trailing parts are dropped. cNotifGenerique with number 0 gives only XICS and the table. A
  // nonzero number adds the operation name and the number. Number 0 with any other operation stops
  // after the operation name. The number is printed unsigned, as in 4000000000.
  struct Cas {
    TypeOperation Operation;
    uint32_t Numero;
    QStringList Chemin;
  } cas[] = {
      {cNotifGenerique, 0, {"XICS", "TXiMembres"}},
      {cNotifGenerique, 5, {"XICS", "TXiMembres", "NotifGenerique", "5"}},
      {cNotifApresSuppression, 0, {"XICS", "TXiMembres", "ApresSuppression"}},
      {cNotifApresModification, 4000000000u, {"XICS", "TXiMembres", "ApresModification", "4000000000"}},
  };
  for (const Cas& c : cas) p.NotifierTable(Base->Membres, c.Operation, nullptr, c.Numero);
  ASSERT_EQ(racine.Recus.size(), 4);
  // The subscription on every table (nil) receives each path without its XICS head.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(racine.Recus[i], cas[i].Chemin);
    EXPECT_EQ(xics.Recus[i], cas[i].Chemin.mid(1));
  }

  // Held back while the base is in a transaction.
  TFournisseurEssai* fournisseur = Creer<TFournisseurEssai>();
  Base->SetBaseTrans(fournisseur);
  fournisseur->EnTransaction = true;
  racine.Recus.clear();
  // BlocageApi follows the provider's transaction state. While it is true, NotifierTable publishes
  // nothing, and nothing is delivered later either: after the transaction ends, only the next
  // notification arrives.
  EXPECT_TRUE(p.BlocageApi());
  p.NotifierTable(Base->Groupes, cNotifApresCreation, nullptr, 1);
  EXPECT_TRUE(racine.Recus.isEmpty());
  fournisseur->EnTransaction = false;
  p.NotifierTable(Base->Groupes, cNotifApresCreation, nullptr, 1);
  EXPECT_EQ(racine.Recus.size(), 1);

  // Unsubscribing uncounts.
  EXPECT_TRUE(p.GestionAbonnementTable(false, nullptr, xics.Cb()));
  EXPECT_TRUE(p.GestionAbonnementTable(false, Base->Groupes, groupes.Cb()));
  // With both subscriptions removed, the count for nil drops to 0 and publishing stops again.
  EXPECT_EQ(p.NombreAbonnements(nullptr), 0);
  racine.Recus.clear();
  p.NotifierTable(Base->Groupes, cNotifApresCreation, nullptr, 1);
  EXPECT_TRUE(racine.Recus.isEmpty());
}

TEST_F(BaseXi, PublicationDesParametres) {
  TPublisherBaseXi& p = Base->Publisher();
  TEcoute racine, seuil;
  p.AbonnerATout(racine.Cb());
  // Parameter objects are named by their class; nil reads "NIL".
  ASSERT_TRUE(p.GestionAbonnementParametreBase(true, nullptr, cNotifApresModification, "Seuil", seuil.Cb()));
  // A parameter path is PARAMBASE, the class (here NIL), the operation and the parameter name. The
  // name is dropped when empty, and cNotifGenerique stops after the class, dropping its name too.
  p.NotifierParametreBase(nullptr, cNotifApresModification, nullptr, "Seuil");
  p.NotifierParametreBase(nullptr, cNotifApresModification, nullptr, "Autre");
  p.NotifierParametreBase(nullptr, cNotifAvantModification, nullptr);
  p.NotifierParametreBase(nullptr, cNotifGenerique, nullptr, "ignoré");
  EXPECT_EQ(racine.Recus, (QList<QStringList>{{"PARAMBASE", "NIL", "ApresModification", "Seuil"},
                                              {"PARAMBASE", "NIL", "ApresModification", "Autre"},
                                              {"PARAMBASE", "NIL", "AvantModification"},
                                              {"PARAMBASE", "NIL"}}));
  // Only the "Seuil" notification reaches this subscriber, and its relative path is empty because
  // the subscription already names the class, the operation and the parameter.
  EXPECT_EQ(seuil.Recus, (QList<QStringList>{QStringList{}}));
  EXPECT_TRUE(p.GestionAbonnementParametreBase(false, nullptr, cNotifApresModification, "Seuil", seuil.Cb()));
}

// ---------------------------------------------------------------------------------------------

namespace {

// Writes 1000 whole and 7 element by element; reads back what it finds. Without IFSElements when
// asked.
class TObjetComplet : public TObjetInterfacable, public IFSComplet {
  ORB_INTERFACES(TObjetInterfacable, IFSComplet)
 public:
  TObjetComplet() : TObjetInterfacable(true) {}
  // Writes the single integer 1000 and records the format it was called with; Deserialiser reads
  // the value back into Lu.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    Formats << AFormat;
    AFormatter->WriteInteger(1000);
  }
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    Formats << AFormat;
    AFormatter->ReadInteger(Lu);
  }
  QList<TypeClasseFormatSerialisation> Formats;
  int32_t Lu = 0;

 protected:
  ~TObjetComplet() override = default;
};

// Adds IFSElements. With the element format, the element methods run instead of the full ones, so
// Lu stays 0 and LuElements becomes 7.
class TObjetElements : public TObjetComplet, public IFSElements {
  ORB_INTERFACES(TObjetComplet, IFSElements)
 public:
  void SerialiserElements(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    Formats << AFormat;
    AFormatter->WriteInteger(7);
  }
  void DeserialiserElements(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    Formats << AFormat;
    AFormatter->ReadInteger(LuElements);
  }
  int32_t LuElements = 0;

 protected:
  ~TObjetElements() override = default;
};

}  // namespace

TEST(FormatElements, ParElementsOuComplet) {
  // TFSElements derives from TFSComplet, so the element format also counts as the full format, but
  // not the other way round.
  const TypeClasseFormatSerialisation format = TFSElements::Classe();
  EXPECT_TRUE(EstFormat<TFSComplet>(format));
  EXPECT_FALSE(EstFormat<TFSElements>(TFSComplet::Classe()));
  EXPECT_EQ(QString::fromUtf8(format->NomClasse()), "TFSElements");
  EXPECT_TRUE(format->ClasseFormat()->HeriteDe(&ClasseTFSComplet));

  // Each case writes with the element format, compares the bytes WriteInteger produced, and reads
  // them back. An object without IFSElements falls back to Serialiser and Deserialiser.
  struct Cas {
    const char* Nom;
    TObjetComplet* Objet;
    QByteArray Octets;
  } cas[] = {{"éléments", Creer<TObjetElements>(), QByteArray::fromHex("07000000")},
             {"complet", Creer<TObjetComplet>(), QByteArray::fromHex("e8030000")}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    // Holds a reference for the whole pass so the created object is released when the pass ends.
    const TRef<IInterface> garde(c.Objet->CommeInterface());
    TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
    SerialiserObjet(format, c.Objet->CommeInterface(), f.Formatter());
    EXPECT_EQ(f.Octets(), c.Octets);

    // The reader owns the buffer LecteurSur gives it, so Liberer frees both.
    TBinaryFormatter* l = LecteurSur<TBinaryFormatter>(c.Octets);
    DeserialiserObjet(format, c.Objet->CommeInterface(), l->CommeFormatter());
    l->Liberer();
    // Exactly two entries, one for the write and one for the read, both the format the caller
    // passed, whichever path ran.
    EXPECT_EQ(c.Objet->Formats, (QList<TypeClasseFormatSerialisation>{format, format}));
    if (auto* e = dynamic_cast<TObjetElements*>(c.Objet)) {
      EXPECT_EQ(e->LuElements, 7);
      EXPECT_EQ(e->Lu, 0);
    } else {
      EXPECT_EQ(c.Objet->Lu, 1000);
    }
  }

  // An object with neither interface: nothing written.
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  // TFournisseurEssai implements neither IFSComplet nor IFSElements, so SerialiserObjet writes
  // nothing. Holding it in rien releases it at the end of the test.
  const TRef<IInterface> rien(Creer<TFournisseurEssai>()->CommeInterface());
  SerialiserObjet(format, rien.get(), f.Formatter());
  EXPECT_TRUE(f.Octets().isEmpty());
}
