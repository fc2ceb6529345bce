// The counts an import's journal gives when a run did not go to its end: "1 ligne importée sur 1
// lue", "0 ligne importée sur 2 lues", each count in the form its number asks.

#include "fenetres_import_commun.h"
#include "format.h"
#include "import_export.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class ImportCompte : public TImport {
 public:
  void Compter(int32_t ALus, int32_t AAcceptes, bool AInterrompu, bool AParVerrouillage) {
    FNbTuplesLus = ALus;
    FNbTuplesAcceptes = AAcceptes;
    FInterrompu = AInterrompu;
    FInterrompuParVerrouillage = AParVerrouillage;
  }
  QString DesignationDernierEnregistre() const override { return Dernier; }
  void ValiderEtTransfererImport(TCorrespondanceImport&, const TypeHandlerImportExport&) override {}
  void InitialiserImport(TCorrespondanceImport&) override {}
  QString Dernier;

 protected:
  void DeclarerChamps() override {}
};

class SourceCompte : public TSourceImport {
 public:
  SourceCompte() : TSourceImport(nullptr) {}
  void InitialiserSource() override {}
  bool ProchainTupleImport() override { return false; }
  void ImporterTuple(TCorrespondanceImport&) override {}
  void InitialiserCorrespondance(std::unique_ptr<TCorrespondanceImport>&) override {}
  std::unique_ptr<QStringList> GetEntreeCourante() override { return nullptr; }
  int32_t GetNumeroEntreeCourante() override { return 0; }
  QString DesignationEntreeLue() override { return QStringLiteral("Ligne 9"); }
};

QStringList& Traces() {
  static QStringList traces;
  return traces;
}

// What the interrupted run wrote to the process's log.
QString Journalise(const ImportCompte& AImport) {
  Traces().clear();
  const QtMessageHandler avant =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& AMessage) { Traces() << AMessage; });
  SourceCompte source;
  JournaliserImportInterrompu(AImport, source, QStringLiteral("eleves.csv"));
  qInstallMessageHandler(avant);
  return Traces().isEmpty() ? QString() : Traces().constLast();
}

}  // namespace

TEST(ComptesImport, ChaqueCompteSeDitAuSingulierPourZeroEtUnLigne) {
  const struct {
    int32_t Nombre;
    const char* Importees;
    const char* Lues;
  } cas[] = {{0, "0 ligne importée", "0 lue"},
             {1, "1 ligne importée", "1 lue"},
             {2, "2 lignes importées", "2 lues"},
             {1000, "1000 lignes importées", "1000 lues"}};
  const std::exception_ptr erreur = std::make_exception_ptr(std::runtime_error("disque plein"));
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nombre);
    const QString importees = QString::fromUtf8(c.Importees);
    const QString lues = QString::fromUtf8(c.Lues);
    // The program stops: as many lines imported as read, then one read more than imported.
    ImportCompte import;
    import.Compter(c.Nombre, c.Nombre, true, false);
    EXPECT_EQ(Journalise(import), QStringLiteral("Import interrompu par l'arrêt de l'application : %1 sur %2, arrêt après "
                                                 "« Ligne 9 » de eleves.csv")
                                      .arg(importees, lues));
    import.Compter(c.Nombre + 1, c.Nombre, true, false);
    EXPECT_TRUE(Journalise(import).contains(QStringLiteral(": %1 sur %2 lue").arg(importees).arg(c.Nombre + 1)));
    // The window locks: the same counts, kept for whoever unlocks.
    import.Compter(c.Nombre, c.Nombre, true, true);
    const QString verrou = Journalise(import);
    EXPECT_EQ(verrou, QStringLiteral("Import interrompu par le verrouillage de la fenêtre : %1 sur %2, arrêt après "
                                     "« Ligne 9 » de eleves.csv")
                          .arg(importees, lues));
    EXPECT_EQ(PrendreRapportsImportsVerrouilles(), QStringList{verrou});
    // A failure: what was kept up to the last line saved, or nothing.
    import.Compter(c.Nombre, c.Nombre, false, false);
    import.Dernier = QStringLiteral("Ligne 4");
    EXPECT_EQ(JournaliserImportEnEchec(import, QStringLiteral("eleves.csv"), QStringLiteral("Ligne 5"), erreur),
              QStringLiteral("Import interrompu par une erreur à « Ligne 5 » de eleves.csv : %1 sur %2 ; rien n'a été "
                             "gardé après « Ligne 4 »")
                  .arg(importees, lues));
    import.Compter(c.Nombre, 0, false, false);
    import.Dernier.clear();
    EXPECT_EQ(JournaliserImportEnEchec(import, QStringLiteral("eleves.csv"), QStringLiteral("Ligne 5"), erreur),
              QStringLiteral("Import interrompu par une erreur à « Ligne 5 » de eleves.csv : aucune ligne importée sur %1")
                  .arg(lues));
  }
  // The count of lines no run could read, for the same numbers.
  EXPECT_EQ(FormatNombre(FicheImport_RS_LignesNonImportees, 1),
            QStringLiteral("1 ligne n'a pas pu être lue ou était incomplète et n'a pas été importée"));
  EXPECT_EQ(FormatNombre(FicheImport_RS_LignesNonImportees, 2),
            QStringLiteral("2 lignes n'ont pas pu être lues ou étaient incomplètes et n'ont pas été importées"));
}
