// libFuzzer target: a saved import format from outside (a file the user opens). The first byte
// chooses the window whose views read it (the delimited-text user import, or the directory
// import); the rest is the file. It is read as the window reads it, written back, and that file
// read again and written again: what is read is written back unchanged (the second file is the
// first, byte for byte). Any error must be one of the system's exceptions or a refusal of the
// file: a crash, a leak, an unbounded allocation, or a round trip that changes the format is a
// finding.

#include "import_utilisateurs.h"
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_import.h"
#include "module_utilisateurs.h"
#include "sauvegarde_format.h"
#include "source_ldap.h"
#include "visualisation_import.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QTemporaryDir* GDossier = nullptr;

bool Ecrire(const QString& AChemin, const QByteArray& AOctets) {
  QFile f(AChemin);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(AOctets) == AOctets.size();
}

QByteArray Lire(const QString& AChemin) {
  QFile f(AChemin);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The format read by a window's views from AEntree, then written to ASortie; false when not written.
bool Traverser(bool ALDAP, const QString& AEntree, const QString& ASortie) {
  auto base = TViewImportExportBase::Creer<TViewImportBaseUtilisateurs>();
  base->SetTableActive(0);
  std::unique_ptr<TViewImportSimulation> vue;
  if (ALDAP) vue = std::make_unique<TViewImportSimulationLDAP>();
  else vue = std::make_unique<TViewImportSimulationUtilisateurs>();
  TCorrespondanceImport corresp(true);
  TImportExportSauvegardeFormat format;
  format.LireLesParametresDImport(AEntree, base.get(), vue.get(), &corresp, true);
  return format.EcrireLesParametresDImport(ASortie, base.get(), vue.get(), &corresp);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv) {
  static QCoreApplication application(*AArgc, *AArgv);
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleUtilisateurs();
  EnregistrerModuleImport();
  GDossier = new QTemporaryDir;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  if (ATaille == 0) return 0;
  const bool ldap = AOctets[0] & 1;
  const QString entree = GDossier->filePath(QStringLiteral("entree.xml"));
  const QString premier = GDossier->filePath(QStringLiteral("premier.xml"));
  const QString second = GDossier->filePath(QStringLiteral("second.xml"));
  if (!Ecrire(entree, QByteArray(reinterpret_cast<const char*>(AOctets + 1), qsizetype(ATaille - 1)))) std::abort();
  QFile::remove(premier);
  QFile::remove(second);
  try {
    if (!Traverser(ldap, entree, premier)) return 0;
    if (!Traverser(ldap, premier, second)) std::abort();
  } catch (const Exception&) {
    return 0;
  }
  const QByteArray a = Lire(premier);
  const QByteArray b = Lire(second);
  if (a != b) {
    std::fprintf(stderr, "premier :\n%s\nsecond :\n%s\n", a.constData(), b.constData());
    std::abort();
  }
  return 0;
}
