// libFuzzer target: the application's settings file (".xcfg"). The input is the file: read as the
// program reads it at start; an unreadable file must be set aside whole, a readable one saved,
// read again and found unchanged (what was read is written back as it was), its sections found
// the same way in both. A crash, a leak, an undefined behaviour, a slow input or a round trip
// that changes the settings is a finding.

#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "persistance_parametres.h"
#include "utilitaires_xml.h"

#include <QByteArray>
#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir* GDossier = nullptr;

void Ignorer(const QString&, const QString&) {}

bool Ecrire(const QString& AChemin, const QByteArray& AOctets) {
  QFile f(AChemin);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(AOctets) == AOctets.size();
}

QByteArray Lire(const QString& AChemin) {
  QFile f(AChemin);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text of each section named by the elements under the document element, as LireSection finds
// them.
QList<QByteArray> Sections(TPersistanceParametresApplicatif& AParametres) {
  QList<QByteArray> r;
  for (QDomElement e = AParametres.GetRacine().firstChildElement(); !e.isNull() && r.size() < 16;
       e = e.nextSiblingElement()) {
    QDomElement section;
    int version = 0;
    bool ancienne = false;
    if (AParametres.LireSection(e.tagName(), section, version, ancienne))
      r << TexteXML(section) + QByteArray::number(version) + (ancienne ? "A" : "N");
    else
      r << QByteArray("absente");
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  DefinirSignalementParametres(&Ignorer);
  // In memory where the system has it: each input is written and replaced on disk.
  GDossier = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                 ? new QTemporaryDir(QStringLiteral("/dev/shm/orb-fuzz-XXXXXX"))
                 : new QTemporaryDir();
  if (!GDossier->isValid()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  const QByteArray entree(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille));
  const QString fichier = GDossier->filePath(QStringLiteral("parametres.xcfg"));
  if (!Ecrire(fichier, entree)) std::abort();
  {
    TRef<TPersistanceParametresApplicatif> lu(Creer<TPersistanceParametresApplicatif>(fichier, nullptr));
    if (!QFile::exists(fichier)) {
      // Unreadable: set aside whole under another name, the defaults in place.
      const QStringList mis = QDir(GDossier->path()).entryList({QStringLiteral("parametres.xcfg.corrompu-*")});
      if (mis.size() != 1 || Lire(GDossier->filePath(mis.first())) != entree) __builtin_trap();
      if (lu->GetRacine().tagName() != QLatin1String("ROOT") || !lu->GetRacine().firstChildElement().isNull()) __builtin_trap();
    } else {
      const QByteArray texte = TexteXML(lu->Document());
      const QList<QByteArray> sections = Sections(*lu);
      if (!lu->Enregistrer()) __builtin_trap();
      TRef<TPersistanceParametresApplicatif> relu(Creer<TPersistanceParametresApplicatif>(fichier, nullptr));
      if (!QFile::exists(fichier)) {
        fprintf(stderr, "Lu :\n%s\nEnregistré et illisible\n", texte.constData());
        __builtin_trap();
      }
      if (const QByteArray reecrit = TexteXML(relu->Document()); reecrit != texte) {
        fprintf(stderr, "Lu :\n%s\nRelu après l'enregistrement :\n%s\n", texte.constData(), reecrit.constData());
        __builtin_trap();
      }
      if (Sections(*relu) != sections) __builtin_trap();
    }
  }
  for (const QString& nom : QDir(GDossier->path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
    QFile::remove(GDossier->filePath(nom));
  return 0;
}
