// The import and export loops: the exact order of their hooks, what each kind of failure does to a
// record or to the run, and that the ending hooks run however the run ends.

#include "aide_import.h"
#include "champs_standard.h"
#include "import_export.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Journal = QStringList;

// A source of scripted records: each record is a list of values for the columns "a" and "b"; a
// record made of "!import" raises a validation exception, one made of "!autre" a foreign one.
class SourceScriptee : public TSourceImport {
 public:
  SourceScriptee(Journal& AJournal, std::vector<QStringList> ARecords)
      : TSourceImport(&FFormat), FJournal(AJournal), FRecords(std::move(ARecords)) {
    FChampSource = {QStringLiteral("a"), QStringLiteral("b")};
  }
  void InitialiserSource() override {
    FJournal.append(QStringLiteral("InitialiserSource"));
    // The flag is checked before FPosition is reset, so a failed start reads no record, and the
    // test expects no FinaliserSource after it.
    if (EchecInitialisation) throw std::runtime_error("source");
    FPosition = 0;
  }
  // With no records this is false at once, so the import goes straight from initialisation to
  // transfer and the ending hooks.
  bool ProchainTupleImport() override { return FPosition < FRecords.size(); }
  void ImporterTuple(TCorrespondanceImport& ACorresp) override {
    // The record is copied and the position advanced before anything can throw, so a failing
    // record is still used up. After the read, FPosition is the record's 1-based number, which
    // GetNumeroEntreeCourante reports: after the second record it is 2.
    const QStringList r = FRecords[FPosition++];
    FJournal.append(QStringLiteral("ImporterTuple"));
    // A foreign exception, not an EExceptionImportExport, so the import loop cannot treat it as a
    // failed record.
    if (r.value(0) == QStringLiteral("!autre")) throw std::runtime_error("panne");
    // QStringList::value gives an empty string for a missing index. Values reach the fields only
    // through the correspondence, so columns that are not associated leave the fields unset.
    for (int i = 0; i < 2; ++i) ACorresp.NotifierDonneeImport(FChampSource[i], FFormat, r.value(i));
  }
  void FinaliserSource() override { FJournal.append(QStringLiteral("FinaliserSource")); }
  void InitialiserCorrespondance(std::unique_ptr<TCorrespondanceImport>&) override {}
  std::unique_ptr<QStringList> GetEntreeCourante() override { return nullptr; }
  int32_t GetNumeroEntreeCourante() override { return int32_t(FPosition); }

  // Public so a test can make the next InitialiserSource fail on the same source.
  bool EchecInitialisation = false;

 private:
  TOptionsFormatImportExport FFormat;
  Journal& FJournal;
  std::vector<QStringList> FRecords;
  size_t FPosition = 0;
};

// An import with two mandatory text fields (column "a" to A, "b" to B) that notes its hooks; it
// refuses a record whose A is "refus".
class ImportJournalise : public TImport {
 public:
  // Must point at a live journal before any hook runs; the fixture sets it right after creation.
  Journal* FJournal = nullptr;
  // When set, the end-of-run transfer throws the import's own exception type; the test expects it
  // to leave LancerImport.
  bool EchecTransfert = false;
  void PreparerTuple(int32_t n, TSourceImport&, TCorrespondanceImport&) override {
    FJournal->append(QStringLiteral("PreparerTuple %1").arg(n));
  }
  void FinaliserImport() override { FJournal->append(QStringLiteral("FinaliserImport")); }
  void ValiderEtTransfererImport(TCorrespondanceImport&, const TypeHandlerImportExport&) override {
    FJournal->append(QStringLiteral("ValiderEtTransfererImport"));
    if (EchecTransfert) throw EExceptionImportExport(QStringLiteral("transfert"));
  }
  void InitialiserImport(TCorrespondanceImport&) override { FJournal->append(QStringLiteral("InitialiserImport")); }
  bool ValiderTuple(int32_t n, TCorrespondanceImport&, const TypeHandlerImportExport&) override {
    FJournal->append(QStringLiteral("ValiderTuple %1").arg(n));
    // Field 0 is the text field A, the first one DeclarerChamps adds, which makes the cast valid.
    // Returning false refuses the record, reported as CodeTupleRefuse with the source as sender.
    return static_cast<TChampImportString*>(GetChamp(0))->Val() != QStringLiteral("refus");
  }

 protected:
  friend class TImportExport;
  // The constructor is protected, so instances come from TImportExport::Creer, which the friend
  // declaration lets build it.
  ImportJournalise() = default;
  // The order of these calls fixes the indices: GetChamp(0) is A and GetChamp(1) is B, as the
  // fixture and ValiderTuple expect.
  void DeclarerChamps() override {
    AjouterChamp(std::make_unique<TChampImportString>(QStringLiteral("A"), true));
    AjouterChamp(std::make_unique<TChampImportString>(QStringLiteral("B"), true));
  }
};

class LancerImport : public ::testing::Test {
 protected:
  // FImport is created before FCorresp in both the member order and this list, so the fields exist
  // when the constructor body associates them.
  LancerImport() : FImport(TImportExport::Creer<ImportJournalise>()), FCorresp(false) {
    FImport->FJournal = &FJournal;
    FCorresp.Associer(QStringLiteral("a"), FImport->GetChamp(0));
    FCorresp.Associer(QStringLiteral("b"), FImport->GetChamp(1));
  }
  // Declared before FImport, so it is destroyed after it and the import's pointer never dangles.
  Journal FJournal;
  std::unique_ptr<ImportJournalise> FImport;
  TCorrespondanceImport FCorresp;
  JournalHandlerEssai FHandler;
};

TEST_F(LancerImport, AnEmptySourceRunsOnlyTheFrame) {
  SourceScriptee source(FJournal, {});
  // With no record nothing is imported, so the count is 0.
  EXPECT_EQ(FImport->LancerImport(source, FCorresp, FHandler.Handler()), 0);
  EXPECT_EQ(FJournal, (Journal{"InitialiserImport", "InitialiserSource", "ValiderEtTransfererImport", "FinaliserSource",
                               "FinaliserImport"}));
  // The frame alone reports nothing.
  EXPECT_TRUE(FHandler.Evenements.empty());
}

TEST_F(LancerImport, EachFailureSkipsItsRecordWithItsCodeAndTheRunGoesOn) {
  SourceScriptee source(FJournal, {{"x", "y"}, {"x", " y"}, {"", ""}, {"refus", "y"}, {"z", "t"}});
  // Records 1 and 5 pass. Records 2 and 3 fail while being read, so ValiderTuple is never called
  // for them. Record 4 reaches ValiderTuple and is refused. That leaves 2 imported.
  EXPECT_EQ(FImport->LancerImport(source, FCorresp, FHandler.Handler()), 2);
  EXPECT_EQ(FJournal, (Journal{"InitialiserImport", "InitialiserSource",
                               "PreparerTuple 1", "ImporterTuple", "ValiderTuple 1",
                               "PreparerTuple 2", "ImporterTuple",
                               "PreparerTuple 3", "ImporterTuple",
                               "PreparerTuple 4", "ImporterTuple", "ValiderTuple 4",
                               "PreparerTuple 5", "ImporterTuple", "ValiderTuple 5",
                               "ValiderEtTransfererImport", "FinaliserSource", "FinaliserImport"}));
  // Record 2: the blank is refused without automatic correction (code 21, from the import).
  // Record 3: empty mandatory values are refused as they arrive (code 21 as well).
  // Record 4: refused by the import (code 32, from the source).
  const std::vector<EvenementImportEssai> attendus = {
      {CodeErreurLectureTuple, FImport.get(), QStringLiteral("Les espaces présents au début ou à la fin de la valeur seront supprimés."), 2, {}},
      {CodeErreurLectureTuple, FImport.get(), QStringLiteral("Le champ obligatoire \"A\" est vide"), 3, {}},
      {CodeTupleRefuse, &source, QString(), 4, {}},
  };
  EXPECT_EQ(FHandler.Evenements, attendus);
}

TEST_F(LancerImport, MissingMandatoryValuesGiveCodeOnePerFieldThenThirtyOne) {
  // Columns that are not associated leave both mandatory fields empty.
  TCorrespondanceImport vide(false);
  SourceScriptee source(FJournal, {{"x", "y"}});
  // Record "x","y" reaches no field, so nothing is imported.
  EXPECT_EQ(FImport->LancerImport(source, vide, FHandler.Handler()), 0);
  // Each empty field is reported with number 0 before the record-level report that carries number
  // 1.
  const std::vector<EvenementImportEssai> attendus = {
      {CodeObligationNonSatisfaite, FImport->GetChamp(0), QString(), 0, {}},
      {CodeObligationNonSatisfaite, FImport->GetChamp(1), QString(), 0, {}},
      {CodeTupleIncomplet, &source, QString(), 1, {}},
  };
  EXPECT_EQ(FHandler.Evenements, attendus);
  // Without handler: the same result, nothing reported, and no call fails.
  FJournal.clear();
  // An empty handler: the failures are only counted, not reported.
  EXPECT_EQ(FImport->LancerImport(source, vide, TypeHandlerImportExport()), 0);
  // A record with missing mandatory values stops before ValiderTuple.
  EXPECT_FALSE(FJournal.contains(QStringLiteral("ValiderTuple 1")));
}

TEST_F(LancerImport, AForeignExceptionEndsTheRunAfterBothEndingHooks) {
  SourceScriptee source(FJournal, {{"x", "y"}, {"!autre"}, {"z", "t"}});
  EXPECT_THROW(FImport->LancerImport(source, FCorresp, FHandler.Handler()), std::runtime_error);
  // The run stops on the second record, whose ImporterTuple is the last loop entry before both
  // ending hooks.
  EXPECT_EQ(FJournal.mid(FJournal.size() - 3), (Journal{"ImporterTuple", "FinaliserSource", "FinaliserImport"}));
  // The third record is never prepared.
  EXPECT_FALSE(FJournal.contains(QStringLiteral("PreparerTuple 3")));
  // The transfer step is skipped when the loop is left by an exception.
  EXPECT_FALSE(FJournal.contains(QStringLiteral("ValiderEtTransfererImport")));
}

TEST_F(LancerImport, FailuresOfTheFrameStillEndInOrder) {
  // A failing transfer: both ending hooks, and the exception goes out.
  SourceScriptee source(FJournal, {{"x", "y"}});
  FImport->EchecTransfert = true;
  EXPECT_THROW(FImport->LancerImport(source, FCorresp, FHandler.Handler()), EExceptionImportExport);
  // The transfer fails after the loop, yet FinaliserSource and FinaliserImport still follow it in
  // that order.
  EXPECT_EQ(FJournal.mid(FJournal.size() - 3), (Journal{"ValiderEtTransfererImport", "FinaliserSource", "FinaliserImport"}));
  // A source that cannot start: only the import's ending hook.
  FJournal.clear();
  FImport->EchecTransfert = false;
  source.EchecInitialisation = true;
  EXPECT_THROW(FImport->LancerImport(source, FCorresp, FHandler.Handler()), std::runtime_error);
  // InitialiserSource threw, so the source's ending hook is not called, but the import's still is.
  EXPECT_EQ(FJournal, (Journal{"InitialiserImport", "InitialiserSource", "FinaliserImport"}));
  // A handler that raises ends the run too.
  FJournal.clear();
  source.EchecInitialisation = false;
  // A fresh source, so the first record "refus" reaches ValiderTuple and its refusal calls the
  // handler.
  SourceScriptee refus(FJournal, {{"refus", "y"}, {"x", "y"}});
  const TypeHandlerImportExport qui_leve = [](TypeCodeValidationImportExport, TObject*, const EExceptionImportExport*, int32_t,
                                              const QStringList&) { throw std::logic_error("handler"); };
  EXPECT_THROW(FImport->LancerImport(refus, FCorresp, qui_leve), std::logic_error);
  // The exception thrown by the handler leaves the run, and both ending hooks still close it.
  EXPECT_EQ(FJournal.mid(FJournal.size() - 2), (Journal{"FinaliserSource", "FinaliserImport"}));
}

// ---- export

class CibleEssai : public TCibleExport {
 public:
  explicit CibleEssai(Journal& AJournal) : FJournal(AJournal) {}
  void InitialiserCible(TCorrespondanceExport&) override { FJournal.append(QStringLiteral("InitialiserCible")); }
  void ExporterTuple(TCorrespondanceExport&) override {
    ++Tentatives;
    FJournal.append(QStringLiteral("ExporterTuple"));
    // Every second attempt fails: attempts 2, 4, 6 and 8 throw.
    if (Tentatives % 2 == 0) throw EExceptionImportExport(QStringLiteral("écriture"));
  }
  void FinaliserCible() override { FJournal.append(QStringLiteral("FinaliserCible")); }
  const TOptionsFormatImportExport& GetOptionsFormat() const override { return FFormat; }
  int Tentatives = 0;

 private:
  Journal& FJournal;
  TOptionsFormatImportExport FFormat;
};

class ExportEssai : public TExport {
 public:
  Journal* FJournal = nullptr;
  // With post-decrement, ProchainTupleExport answers true for exactly 8 calls, then false.
  int Restants = 8;
  void InitialiserExport(TCibleExport&) override { FJournal->append(QStringLiteral("InitialiserExport")); }
  void FinaliserExport() override { FJournal->append(QStringLiteral("FinaliserExport")); }
  bool ProchainTupleExport(TCibleExport&, TCorrespondanceExport&) override { return Restants-- > 0; }

 protected:
  friend class TImportExport;
  ExportEssai() = default;
  void DeclarerChamps() override {}
};

TEST(LancerExport, TheLimitCountsAttemptsAndFailuresAreReported) {
  struct Cas {
    int32_t Limite;
    int32_t Ecrits;
    int Tentatives;
  };
  // Limit 0 writes nothing. Limit 5 makes 5 attempts, of which 2 and 4 fail, leaving 3 written.
  // Limit -1 makes all 8 attempts, of which 4 fail, leaving 4 written. So the limit counts
  // attempts, not successful writes.
  for (const Cas& c : {Cas{0, 0, 0}, Cas{5, 3, 5}, Cas{-1, 4, 8}}) {
    Journal journal;
    auto export_ = TImportExport::Creer<ExportEssai>();
    export_->FJournal = &journal;
    // The limit starts at 0 before SetNombreTuple.
    EXPECT_EQ(export_->NombreTuple(), 0);
    export_->SetNombreTuple(c.Limite);
    CibleEssai cible(journal);
    TCorrespondanceExport corresp(QStringLiteral("R"));
    JournalHandlerEssai handler;
    EXPECT_EQ(export_->LancerExport(cible, corresp, handler.Handler(), nullptr), c.Ecrits) << c.Limite;
    EXPECT_EQ(cible.Tentatives, c.Tentatives) << c.Limite;
    // One event per failed attempt: integer division gives 5 / 2 = 2 and 8 / 2 = 4.
    ASSERT_EQ(handler.Evenements.size(), size_t(c.Tentatives / 2));
    for (size_t i = 0; i < handler.Evenements.size(); ++i) {
      EXPECT_EQ(handler.Evenements[i].Code, CodeErreurEcritureTuple);
      // Each event carries the number of its failing attempt: 2, 4, 6 and so on.
      EXPECT_EQ(handler.Evenements[i].Numero, int32_t(2 * (i + 1)));
      EXPECT_EQ(handler.Evenements[i].Emetteur, export_.get());
    }
    EXPECT_EQ(journal.first(), QStringLiteral("InitialiserExport"));
    // The target's ending hook runs before the export's.
    EXPECT_EQ(journal.mid(journal.size() - 2), (Journal{"FinaliserCible", "FinaliserExport"}));
  }
}

}  // namespace
