// The library's registration: a second call is harmless, and every text it declares in its
// sources is then in the catalogue (the language modules are written from it: a text missing
// there could be neither written into them nor translated).

#include "catalogue_textes_essai.h"
#include "module_imprimante.h"
#include "textes_declares_essai.h"

#include <gtest/gtest.h>

TEST(ModuleImprimante, EnregistrementRepete) { EnregistrerModuleImprimante(); }

TEST(ModuleImprimante, ChaqueTexteDeclareEstAuCatalogue) {
  const std::vector<TypeTexteDeclareEssai> textes =
      TextesDeclaresDansLesSources(QStringLiteral(ORB_SOURCE_DIR "/printing/imprimante"), {QStringLiteral("/tests/")});
  EXPECT_GE(textes.size(), 4u);
  const QStringList absents = TextesAbsentsDuCatalogue(textes);
  EXPECT_TRUE(absents.isEmpty()) << absents.join(QStringLiteral(", ")).toStdString();
}
