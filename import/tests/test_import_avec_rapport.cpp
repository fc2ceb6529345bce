// The report of an import: entities in the order of their first count, principal lines first,
// the other data under their heading, then the ignored lines and the lines in error.

#include "aide_import.h"
#include "import_avec_rapport.h"

#include <gtest/gtest.h>

namespace {

// Checks how the final report of an import is built from per-entity counts of creations and
// modifications, plus the counts of ignored lines and lines in error. A small subclass makes the
// protected counting method public. For each case, the test resets the import, registers the texts
// for entities A and B, replays the counts and compares the whole report. The same import object
// serves every case, so InitialiserImport must clear the counts and the error code between runs.
ORB_CHAINE_RESSOURCE(RapportEssai_Cree, "RapportEssai", "RapportEssai_Cree", "Un A créé");
ORB_CHAINE_RESSOURCE(RapportEssai_Crees, "RapportEssai", "RapportEssai_Crees", "%d A créés");
ORB_CHAINE_RESSOURCE(RapportEssai_Modifs, "RapportEssai", "RapportEssai_Modifs", "%d A modifiés");
ORB_CHAINE_RESSOURCE(RapportEssai_BCree, "RapportEssai", "RapportEssai_BCree", "Un B créé");

class ImportRapportEssai : public TImportAvecRapport {
 public:
  using TImportAvecRapport::AjouterCreationEntite;
  // The test never runs a real import, so there is nothing to validate or transfer.
  void ValiderEtTransfererImport(TCorrespondanceImport&, const TypeHandlerImportExport&) override {}

 protected:
  // TImportExport::Creer needs this to reach the protected constructor.
  friend class TImportExport;
  ImportRapportEssai() = default;
  void DeclarerChamps() override {}
};

struct Comptage {
  QString Entite;
  bool Principale;
  int32_t Creations, Modifications;
};

TEST(ImportAvecRapport, ReportTable) {
  struct Cas {
    const char* Nom;
    std::vector<Comptage> Comptages;
    int32_t Ignorees, Erreurs;
    QString Rapport;
  };
  const std::vector<Cas> cas = {
      {"rien", {}, 0, 0, "Aucune nouvelle donnée n'a été importée"},
      {"rien, des lignes ignorees et en erreur", {}, 1, 2,
       "Aucune nouvelle donnée n'a été importée\r\n\r\nUne ligne a été ignorée\r\n\r\n2 lignes n'ont pas étés traitées correctement"},
      {"principale", {{"A", true, 3, 1}}, 0, 0, "\r\n- 3 A créés\r\n- "},
      {"ordre du premier comptage et drapeau fixe",
       {{"B", false, 1, 0}, {"A", true, 1, 0}, {"b", true, 0, 0}, {"a", true, 0, 2}}, 5, 1,
       "\r\n- Un A créé\r\n- 2 A modifiés\r\n\r\nAutre donnée créée ou modifiée\r\n\r\n- Un B créé\r\n\r\n5 lignes ont été ignorées"
       "\r\n\r\nUne ligne n'a pas été traitée correctement"},
      {"une entite comptee a zero compte pour l'entete",
       {{"A", true, 1, 0}, {"B", false, 1, 0}, {"C", false, 0, 0}}, 0, 0,
       "\r\n- Un A créé\r\n\r\nAutres données créées ou modifiées\r\n\r\n- Un B créé"},
      {"secondaires seules", {{"B", false, 1, 0}}, 0, 0, "\r\n\r\n- Un B créé"},
      {"entite sans texte", {{"Z", true, 2, 0}}, 0, 0, "\r\n- "},
  };
  auto import_ = TImportExport::Creer<ImportRapportEssai>();
  for (const Cas& c : cas) {
    TCorrespondanceImport corresp(true);
    // Setting the error code to 5 first proves that InitialiserImport puts it back to -1.
    import_->SetCodeErreur(5);
    import_->InitialiserImport(corresp);
    EXPECT_EQ(import_->CodeErreur(), -1);
    // Entity A has singular and plural creation texts and a plural modification text; B has only a
    // singular creation text.
    import_->InitialiserTexteRapport({{"A", &RapportEssai_Cree, &RapportEssai_Crees, nullptr, &RapportEssai_Modifs},
                                      {"B", &RapportEssai_BCree, nullptr, nullptr, nullptr}});
    for (const Comptage& k : c.Comptages) {
      // Entity names match regardless of case, and an entity keeps the principal flag of its first
      // count. In the "ordre du premier comptage" case, "b" stays under the secondary heading, and
      // "a" adds its 2 modifications to A.
      import_->AjouterCreationEntite(k.Entite, k.Principale, k.Creations);
      import_->AjouterModificationEntite(k.Entite, k.Principale, k.Modifications);
    }
    import_->SetNbLigneIgnoree(c.Ignorees);
    import_->SetNbLignesErreurs(c.Erreurs);
    EXPECT_EQ(import_->RecupererRapportFinal(), c.Rapport) << c.Nom;
  }
  // The report appends to the text it is given; a new run starts it afresh.
  QString texte = QStringLiteral("Début");
  // The report is appended after the existing "Début" text, without replacing it.
  import_->RecupererRapportFinal(texte);
  EXPECT_TRUE(texte.startsWith(QStringLiteral("Début\r\n- ")));
  TCorrespondanceImport corresp(true);
  import_->InitialiserImport(corresp);
  EXPECT_EQ(import_->RecupererRapportFinal(), QStringLiteral("Aucune nouvelle donnée n'a été importée"));
  // Each name is counted as one creation of a secondary entity, so the two "A" entries give the
  // plural text with 2.
  import_->AjouterCreationAutresEntites({QStringLiteral("A"), QStringLiteral("A")});
  EXPECT_EQ(import_->RecupererRapportFinal(), QStringLiteral("\r\n\r\n- 2 A créés"));  // secondary entities
}

}  // namespace
