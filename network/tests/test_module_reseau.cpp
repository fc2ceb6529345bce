#include "chaines_ressources.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

// The library's registration runs once in the test main; a second call must be harmless.
void EnregistrerModuleReseau();
TEST(ModuleReseau, EnregistrementRepete) { EnregistrerModuleReseau(); }

// Every text the library declares in its sources is in the catalogue once the library is
// registered: the language modules are written from the catalogue, and a text missing there could
// be neither written into them nor translated.
TEST(ModuleReseau, ChaqueTexteDeclareEstAuCatalogue) {
  const QRegularExpression declaration(
      QStringLiteral("ORB_CHAINE_(RESSOURCE|NOMBRE)\\(\\s*\\w+\\s*,\\s*\"([^\"]+)\"\\s*,\\s*\"([^\"]+)\""));
  QStringList absents;
  int nombre = 0;
  QDirIterator fichiers(QStringLiteral(ORB_SOURCE_DIR "/network"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
  while (fichiers.hasNext()) {
    const QString chemin = fichiers.next();
    if (chemin.contains(QStringLiteral("/tests/"))) continue;
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << chemin.toStdString();
    const QString texte = QString::fromUtf8(f.readAll());
    for (auto it = declaration.globalMatch(texte); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      QStringList identifiants = {m.captured(3)};
      if (m.captured(1) == QStringLiteral("NOMBRE")) identifiants << m.captured(3) + QStringLiteral("_Un");
      for (const QString& identifiant : identifiants) {
        ++nombre;
        if (!TCatalogueChaines::Chercher(m.captured(2), identifiant)) absents << m.captured(2) + u'.' + identifiant;
      }
    }
  }
  EXPECT_GT(nombre, 50);
  EXPECT_TRUE(absents.isEmpty()) << absents.join(QStringLiteral(", ")).toStdString();
}
