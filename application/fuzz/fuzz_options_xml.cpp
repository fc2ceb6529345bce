// libFuzzer target: the options files. The input is an options file:
//   - read into a property tree as the options wrappers read it; a tree read is written under a new
//     "Options" element, and that text reads back to a tree that writes the very same text (reals
//     keep the 15 significant digits of the format);
//   - then read whole by the declared option set "Options CommunProduits" from the options folder
//     (a development configuration: no question asked), and every option it lists is shown, as the
//     options list shows them, without an error.
// Every option variable is put back after each input.

#include "exceptions.h"
#include "module_application.h"
#include "module_fondation.h"
#include "options_declarees.h"
#include "options_wrapper.h"
#include "sauvegardeur_xml.h"
#include "utilitaires_xml.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> GDossier;

QByteArray Ecrire(const TProprietes& AProps) {
  QDomDocument document;
  QDomElement racine = document.createElement(QStringLiteral("Options"));
  document.appendChild(racine);
  TSauvegardeurXML::EcrireXML(AProps, racine);
  return document.toByteArray(2);
}

void AllerRetour(const QByteArray& AOctets) {
  QDomDocument document;
  if (!AnalyserXML(AOctets, document)) return;
  TProprietes lu;
  try {
    TSauvegardeurXML::LireXML(lu, document.documentElement());
  } catch (const Exception&) {
    return;
  }
  const QByteArray ecrit = Ecrire(lu);
  QDomDocument relu;
  if (!AnalyserXML(ecrit, relu)) __builtin_trap();
  TProprietes arbre;
  try {
    TSauvegardeurXML::LireXML(arbre, relu.documentElement());
  } catch (const Exception&) {
    __builtin_trap();
  }
  // The text is the judge: the format keeps 15 significant digits of a real, so a real read with
  // more comes back rounded once, and is then written the same way for ever.
  if (Ecrire(arbre) != ecrit) __builtin_trap();
}

void LireCommeFichierOptions(const QByteArray& AOctets) {
  const TypeOptionsCommunProduits avant = OptionsCommunProduits();
  TOptionsWrapperCommunProduits w;
  QFile fichier(w.FichierSauvegarde());
  if (!fichier.open(QIODevice::WriteOnly | QIODevice::Truncate) || fichier.write(AOctets) != AOctets.size())
    __builtin_trap();
  fichier.close();
  if (w.FromFile()) {
    for (int i = 0; i < w.NbOptions(); ++i) {
      w.StrIdentifiant(i);
      w.StrDescription(i);
      w.StrType(i);
      w.StrValeur(i);
      w.EstValeurParDefaut(i);
    }
  }
  // A refused file is renamed aside: the folder is emptied for the next input.
  for (const QString& nom : QDir(GDossier->path()).entryList(QDir::Files)) QFile::remove(GDossier->filePath(nom));
  OptionsCommunProduits() = avant;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // Kept to the end of the process: Qt's objects outlive the fuzzer's loop.
  static int argc = 1;
  static char nom[] = "fuzz_options_xml";
  static char* argv[] = {nom, nullptr};
  new QCoreApplication(argc, argv);
  EnregistrerModuleFondation();
  EnregistrerModuleApplication();
  GDossier = std::make_unique<QTemporaryDir>();
  if (!GDossier->isValid()) __builtin_trap();
  qputenv("ORB_DOSSIER_OPTIONS", GDossier->path().toUtf8());
  DefinirConfigurationDeveloppement(true);
  DefinirJournalOptions([](const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  const QByteArray octets(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille));
  AllerRetour(octets);
  LireCommeFichierOptions(octets);
  return 0;
}
