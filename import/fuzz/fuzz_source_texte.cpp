// libFuzzer target: delimited text from outside (a file chosen by the user, the clipboard). The
// first byte chooses the separator, the header lines and the encoding of bytes without mark; the
// rest is the text. The reader decodes and cuts it, the source names the first record's columns
// (at most the cap: past it, its error) and runs an import of three text fields over every record
// (a malformed line is refused, never a crash). Each line's values joined again and split back
// are the same values. Any error must be one of the system's exceptions: a crash, a leak, an
// unbounded allocation or a time that grows faster than the text is a finding.

#include "champs_standard.h"
#include "encodage_texte.h"
#include "import_export.h"
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_import.h"
#include "module_utilisateurs.h"
#include "sources_texte.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class ImportTroisChamps : public TImport {
 public:
  void InitialiserImport(TCorrespondanceImport&) override {}
  void ValiderEtTransfererImport(TCorrespondanceImport&, const TypeHandlerImportExport&) override {}
  bool ValiderTuple(int32_t, TCorrespondanceImport&, const TypeHandlerImportExport&) override {
    for (int32_t i = 0; i < GetNbChamps(); ++i) (void)static_cast<TChampImportString*>(GetChamp(i))->Val().size();
    return true;
  }

 protected:
  friend class TImportExport;
  ImportTroisChamps() = default;
  void DeclarerChamps() override {
    for (const char* nom : {"A", "B", "C"}) AjouterChamp(std::make_unique<TChampImportString>(QString::fromLatin1(nom), false));
  }
};

const QChar Separateurs[] = {u';', u',', u'\t', u' ', u':', u'|'};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleUtilisateurs();
  EnregistrerModuleImport();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  if (ATaille == 0) return 0;
  const uint8_t choix = AOctets[0];
  const QChar separateur = Separateurs[choix % 6];
  const int32_t entetes = (choix >> 3) % 4;
  const TEncodage* sansMarque = (choix & 0x80) ? TEncodage::Unicode() : nullptr;
  QBuffer flux;
  flux.setData(reinterpret_cast<const char*>(AOctets + 1), qsizetype(ATaille - 1));
  flux.open(QIODevice::ReadOnly);

  // Every line: its values joined and split again are the same values.
  const QStringList lignes = TTextStreamReader::LireLignes(&flux, sansMarque);
  for (const QString& ligne : lignes) {
    bool ouvert = false;
    const QStringList valeurs = DecouperLigneDelimitee(ligne, separateur, &ouvert);
    if (valeurs.isEmpty() || valeurs == QStringList{QString()}) continue;
    if (DecouperLigneDelimitee(JoindreValeursDelimitees(valeurs, separateur), separateur) != valeurs) std::abort();
  }

  TOptionsFormatImportExport format;
  TSourceImportTxt source(&flux, separateur, entetes, &format, sansMarque);
  std::unique_ptr<TCorrespondanceImport> corresp;
  try {
    source.InitialiserCorrespondance(corresp);
  } catch (const EExceptionImportExport&) {
    // More columns than a source may declare: refused with its reason.
    if (source.GetNbChampsSources() > NbMaxColonnesSource) std::abort();
    return 0;
  }
  if (source.GetNbChampsSources() > NbMaxColonnesSource) std::abort();
  auto import = TImportExport::Creer<ImportTroisChamps>();
  if (!corresp) corresp = std::make_unique<TCorrespondanceImport>(true);
  for (int32_t i = 0; i < 3 && i < corresp->NbChampsSources(); ++i) corresp->Associer(QString::number(i + 1), import->GetChamp(i));
  try {
    const int32_t acceptes = import->LancerImport(source, *corresp, TypeHandlerImportExport());
    // At most a record per line (an empty text read without a gauge gives its one empty record).
    if (acceptes > std::max<int32_t>(int32_t(lignes.size()), 1)) std::abort();
  } catch (const Exception&) {
  }
  return 0;
}
