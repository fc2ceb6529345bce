// The French language module the build writes beside the program holds every text that the
// libraries the program links declare: a text missing from it could be neither shown from it nor
// translated (a language module is made from it).

#include "textes_declares_essai.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(ModuleFrancais, ChaqueTexteDesBibliothequesDuProgrammeYEst) {
  QFile module(QStringLiteral(ORB_BINARY_DIR "/controller/francais.lng"));
  ASSERT_TRUE(module.open(QIODevice::ReadOnly)) << module.fileName().toStdString();
  QSet<QString> cles;
  const QRegularExpression chaine(QStringLiteral("<chaine cle=\"([^\"]+)\""));
  for (auto it = chaine.globalMatch(QString::fromUtf8(module.readAll())); it.hasNext();) cles.insert(it.next().captured(1));
  // The preview and the printer target are libraries of their own that the program does not link.
  const QStringList exclus = {QStringLiteral("/tests/"),          QStringLiteral("/tests_fenetre/"),
                              QStringLiteral("/fuzz/"),           QStringLiteral("/printing/apercu/"),
                              QStringLiteral("/printing/imprimante/")};
  QStringList absents;
  std::size_t nombre = 0;
  for (const char* dossier : {"platform", "foundation", "datacore", "application", "userbase", "network", "messaging",
                              "import", "ui", "printing", "controller"}) {
    for (const TypeTexteDeclareEssai& t :
         TextesDeclaresDansLesSources(QStringLiteral(ORB_SOURCE_DIR "/") + QLatin1String(dossier), exclus)) {
      ++nombre;
      if (!cles.contains(t.NomRessource())) absents << t.NomRessource() + QStringLiteral(" (") + t.Fichier + u')';
    }
  }
  EXPECT_GT(nombre, 1000u);
  // The report engine's texts among them.
  EXPECT_TRUE(cles.contains(QStringLiteral("Impression_RS_SAucuneDonneeAImprimer")));
  EXPECT_TRUE(absents.isEmpty()) << absents.join(u'\n').toStdString();
}

}  // namespace
