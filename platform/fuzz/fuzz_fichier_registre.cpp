// libFuzzer target: the registry stand-in's root files (INI). The input is the user root's file.
// A file that is read must be written back as read: its text, read again, gives the same text;
// a value added then removed through the registry leaves the file as that text. A refused file
// is refused by every change and left as it was. A crash, a leak, an undefined behaviour, a slow
// input or a round trip that loses or changes a value is a finding.

#include "registre_windows.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace plateforme;

namespace {

QTemporaryDir* GDossier = nullptr;

QByteArray Lire(const QString& AChemin) {
  QFile f(AChemin);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In memory where the system has it: each input is written and replaced on disk.
  GDossier = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                 ? new QTemporaryDir(QStringLiteral("/dev/shm/orb-fuzz-XXXXXX"))
                 : new QTemporaryDir();
  if (!GDossier->isValid()) std::abort();
  setenv("ORB_REGISTRE_UTILISATEUR", GDossier->path().toLocal8Bit().constData(), 1);
  setenv("ORB_REGISTRE_MACHINE", GDossier->filePath(QStringLiteral("machine")).toLocal8Bit().constData(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  const QByteArray entree(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille));
  QByteArray texte;
  const int code = TexteRacineRelue(entree, texte);
  if (code == ERREUR_AUCUNE) {
    QByteArray relu;
    if (TexteRacineRelue(texte, relu) != ERREUR_AUCUNE || relu != texte) __builtin_trap();
  }

  const QString fichier = FichierRacineRegistre(RacineRegistre::Utilisateur);
  {
    QFile f(fichier);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(entree) != entree.size()) std::abort();
  }
  const QString cle = QStringLiteral("ZzMarqueEssai");
  if (texte.toLower().contains(cle.toLower().toUtf8())) return 0;
  TypeValeurBrute valeur;
  valeur.Type = TypeValeurRegistre::Chaine;
  valeur.Octets = QByteArray("x\0\0\0", 4);
  const int ecriture = EcrireValeurRegistre(RacineRegistre::Utilisateur, cle, QStringLiteral("v"), valeur);
  if (code != ERREUR_AUCUNE) {
    if (ecriture == ERREUR_AUCUNE || Lire(fichier) != entree) __builtin_trap();
  } else if (ecriture == ERREUR_AUCUNE) {
    TypeValeurBrute lue;
    if (LireValeurRegistre(RacineRegistre::Utilisateur, cle, QStringLiteral("v"), lue) != ERREUR_AUCUNE ||
        lue.Octets != valeur.Octets)
      __builtin_trap();
    if (SupprimerCleRegistre(RacineRegistre::Utilisateur, QString(), cle) != ERREUR_AUCUNE) __builtin_trap();
    if (Lire(fichier) != texte) __builtin_trap();
  } else if (ecriture != ERREUR_FICHIER_TROP_GRAND) {
    __builtin_trap();
  }
  return 0;
}
