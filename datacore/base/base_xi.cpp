/*
 * Implements the base of tables. Construction runs the hooks and wires every table, and tables are
 * found by rank or by dynamic class. Initial articles and purges run table by table, with their
 * failures journalled. A transaction level is opened, committed or rolled back on every table and
 * the singletons together. DebuterTransaction fills a TypeTransactionBaseXi, and its Commit or
 * Rollback empties it again.
 */
#include "base_xi.h"

#include "format.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"
#include "publisher_base.h"

#include <new>
#include <stdexcept>

namespace {

// Raises EListError with the offending rank in its message; used by both rank accessors.
[[noreturn]] void LeverIndexHorsLimites(int32_t ARang) {
  throw EListError(Format(LireChaine(SListIndexError), ARang));
}

}  // namespace

// With a registered journal the anomaly goes there with the error priority and no warning is
// printed; only without one does it reach qWarning, infos then detail.
void JournaliserAnomalieBase(const QString& AInfos, const QString& ADetail) {
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) {
    journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteErreur), AInfos, ADetail, 0);
    return;
  }
  qWarning("%s %s", qUtf8Printable(AInfos), qUtf8Printable(ADetail));
}

// ---------------------------------------------------------------------------------------------

void TypeTransactionBaseXi::Commit() {
  // The record is emptied before any table is called, so a table whose Commit raises still leaves
  // an empty record and the level cannot be closed a second time through it.
  const std::vector<TypeTransactionXi> tables = std::move(FTables);
  TCollectionSingletonsTransactionnels* singletons = std::exchange(FSingletons, nullptr);
  FTables.clear();
  for (TXi* table : tables)
    if (table) table->Commit();
  if (singletons) singletons->Commit();
}

// Emptied first in the same way as Commit.
void TypeTransactionBaseXi::Rollback() {
  const std::vector<TypeTransactionXi> tables = std::move(FTables);
  TCollectionSingletonsTransactionnels* singletons = std::exchange(FSingletons, nullptr);
  FTables.clear();
  for (TXi* table : tables)
    if (table) table->Rollback();
  if (singletons) singletons->Rollback();
}

void TypeTransactionBaseXi::Oublier() {
  FTables.clear();
  FSingletons = nullptr;
}

// ---------------------------------------------------------------------------------------------

TBaseXi::TBaseXi(int32_t AValeur)
    : FSingletons(std::make_unique<TCollectionSingletonsTransactionnels>()),
      FValeur(AValeur),
      FAssociation(std::make_unique<TAssocParGenreValeurEtTable>()),
      FPublisher(std::make_unique<TPublisherBaseXi>(this)),
      FGestionnaireEvenements(std::make_unique<TMulticastEventsManager>()) {}

// Managers and singletons go first, then the tables while the publisher, events manager and
// association still exist; the provider reference is dropped last.
TBaseXi::~TBaseXi() {
  FGestionnairesArticlesInitiaux.clear();
  FSingletons.reset();
  FRequetesXi.clear();
  FParametresBase.clear();
  // Tables last registered first: references towards a table are forgotten when it goes.
  while (!FTables.empty()) FTables.pop_back();
  FPublisher.reset();
  FGestionnaireEvenements.reset();
  FAssociation.reset();
  FTablesParClasse.clear();
  FDictParClasseTable.clear();
  FDictObjets.clear();
  FObjets.clear();
  FBaseTrans = nullptr;
}

void TBaseXi::Construire() {
  // The flag is set before the first hook, so a base whose hook raised still refuses a second
  // Construire.
  if (FConstruite) throw EInvalidOperation(QStringLiteral("TBaseXi.Construire"));
  FConstruite = true;
  AvantCreationTables();
  CreerTables();
  ApresCreationTables();
  // Every table receives the association before any table declares its references.
  for (const auto& table : FTables) table->SetAssociation(FAssociation.get());
  for (const auto& table : FTables) table->DeclarerReferences();
  ApresDeclarationReferences();
  FinConstruction();
}

TXiClientServeur_* TBaseXi::AjouterTable(std::unique_ptr<TXiClientServeur_> ATable) {
  if (!ATable) return nullptr;
  TXiClientServeur_* table = ATable.get();
  FTables.push_back(std::move(ATable));
  // Keyed by the dynamic class, so a table of a derived class is found under that class, not under
  // its base class.
  FTablesParClasse[std::type_index(typeid(*table))] = table;
  return table;
}

TXiClientServeur_* TBaseXi::GetTableFromIndex(int32_t ARang) const {
  // With three tables, ranks 0 to 2 answer, while 3 or -1 raise.
  if (ARang < 0 || ARang >= NombreTables()) LeverIndexHorsLimites(ARang);
  return FTables[std::size_t(ARang)].get();
}

TXiClientServeur_* TBaseXi::GetTableFromType(std::type_index AClasse) const {
  const auto it = FTablesParClasse.find(AClasse);
  return it == FTablesParClasse.end() ? nullptr : it->second;
}

TParametresBase* TBaseXi::GetParametresBaseFromIndex(int32_t ARang) const {
  if (ARang < 0 || ARang >= NombreParametresBase()) LeverIndexHorsLimites(ARang);
  return FParametresBase[std::size_t(ARang)].get();
}

void TBaseXi::DeclarerGestionnaireArticlesInitiaux(std::type_index AClasseTable,
                                                   const TRef<IGestionnaireArticlesInitiaux>& AGestionnaire) {
  // A null manager may be stored; CreerArticlesInitiauxTable then treats the class as having none.
  FGestionnairesArticlesInitiaux.insert_or_assign(AClasseTable, AGestionnaire);
}

bool TBaseXi::CreerArticlesInitiaux(std::optional<std::type_index> AClasseTable, bool ASansArticlesParDefaut) {
  if (AClasseTable) return CreerArticlesInitiauxTable(*AClasseTable, ASansArticlesParDefaut);
  // The list may change under a manager: walk a copy of the classes.
  std::vector<std::type_index> classes;
  classes.reserve(FTables.size());
  // Two tables of one class put that class twice in the copy, so its manager runs twice on the
  // table keyed for that class.
  for (const auto& table : FTables) {
    const TXiClientServeur_& t = *table;
    classes.emplace_back(typeid(t));
  }
  bool complet = true;
  // Every class is tried even after a failure; the answer is false as soon as one manager raised.
  for (const std::type_index& classe : classes)
    if (!CreerArticlesInitiauxTable(classe, ASansArticlesParDefaut)) complet = false;
  return complet;
}

bool TBaseXi::CreerArticlesInitiauxTable(std::type_index AClasseTable, bool ASansArticlesParDefaut) {
  const auto it = FGestionnairesArticlesInitiaux.find(AClasseTable);
  // No manager, or no table of that class, counts as success because there is nothing to create.
  if (it == FGestionnairesArticlesInitiaux.end() || !it->second) return true;
  TXiClientServeur_* table = GetTableFromType(AClasseTable);
  if (!table) return true;
  const TRef<IGestionnaireArticlesInitiaux> gestionnaire = it->second;
  const QString infos = Format(LireChaine(RS_EchecArticlesInitiaux_S), table->NomClasse());
  try {
    // Counted before PreparerArticlesInitiaux, so CreerArticlesParDefaut receives the count from
    // before both steps; with ASansArticlesParDefaut that last step is skipped.
    const int32_t avant = table->NombreArticles();
    gestionnaire->PreparerArticlesInitiaux(ASansArticlesParDefaut);
    gestionnaire->AssurerArticlesInitiaux(ASansArticlesParDefaut);
    if (!ASansArticlesParDefaut) gestionnaire->CreerArticlesParDefaut(avant);
    return true;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::logic_error&) {
    throw;
  } catch (const Exception& e) {
    JournaliserAnomalieBase(infos, e.NomClasse() + QStringLiteral(" : ") + e.Message());
  } catch (const std::exception& e) {
    JournaliserAnomalieBase(infos, QString::fromUtf8(e.what()));
  } catch (...) {
    JournaliserAnomalieBase(infos, QString());
  }
  return false;
}

void TBaseXi::ApresDeclarationReferences() {
  for (const auto& table : FTables) table->ApresDeclarationReferences();
}

int32_t TBaseXi::Purger() {
  int32_t supprimes = 0;
  // ClassesAPurger gives none in this class, so only a subclass that overrides it purges anything.
  for (const std::type_index& classe : ClassesAPurger()) {
    TXiClientServeur_* table = GetTableFromType(classe);
    if (!table) continue;
    for (uint32_t numero : table->GetNumerosArticles()) {
      // Articles that no longer exist or still have a reference are left alone; only successful
      // deletions are counted.
      if (!table->ArticleExiste(numero) || table->NombreReferences(numero) != 0) continue;
      try {
        table->Supprimer(numero);
        ++supprimes;
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::logic_error&) {
        throw;
      } catch (const Exception& e) {
        JournaliserAnomalieBase(Format(LireChaine(RS_EchecPurge_DS), int32_t(numero), table->NomClasse()),
                                e.NomClasse() + QStringLiteral(" : ") + e.Message());
      } catch (const std::exception& e) {
        JournaliserAnomalieBase(Format(LireChaine(RS_EchecPurge_DS), int32_t(numero), table->NomClasse()),
                                QString::fromUtf8(e.what()));
      }
    }
  }
  return supprimes;
}

void TBaseXi::Vider() {
  for (const auto& table : FTables) table->Vider();
  FSingletons->Initialiser();
}

void TBaseXi::CreerTransaction(bool ASimulation, TRef<ITransactionBase>& ATransaction) {
  if (!FBaseTrans) throw EInvalidOperation(LireChaine(RS_BaseSansFournisseurTransactions));
  FBaseTrans->CreerTransaction(ASimulation, ATransaction);
}

bool TBaseXi::EstEnTransaction() const { return FBaseTrans && FBaseTrans->EstEnTransaction(); }

void TBaseXi::DebuterTransaction(TypeTransactionBaseXi& ATransaction) {
  // Any earlier content of the record is dropped; each table's InitTransaction gives the pointer
  // later used for its Commit or Rollback.
  ATransaction.FTables.clear();
  ATransaction.FTables.reserve(FTables.size());
  for (const auto& table : FTables) ATransaction.FTables.push_back(table->InitTransaction());
  // The record points at the base's own collection, so it must not be used after the base is gone.
  ATransaction.FSingletons = FSingletons.get();
  FSingletons->InitTransaction();
}
