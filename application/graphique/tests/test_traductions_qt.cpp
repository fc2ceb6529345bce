// Qt's own texts in the program's language: the language of a Windows language number, Qt's
// translation loaded from its translations folder and taken away again, and the program's own
// language (French for the compiled texts) followed once, whatever the number of calls.

#include "traductions_qt.h"

#include "changement_de_langue.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(TraductionsQt, LangueDuNumeroLocale) {
  struct Cas {
    const char* Numero;
    const char* Langue;
  };
  const Cas cas[] = {{"1036", "fr"},    {"3084", "fr"},    {"4108", "fr"}, {"1033", "en"}, {"2057", "en"},
                     {"1040", "it"},    {"1031", "de"},    {"3082", "es"}, {"2052", "zh_CN"},
                     {"1028", "zh_TW"}, {"1046", "pt_BR"}, {"2070", "pt_PT"},
                     {" 1036 ", "fr"},  {"", ""},          {"abc", ""},   {"0", ""},      {"70000", ""},
                     {"1151", ""}};
  for (const Cas& c : cas)
    EXPECT_EQ(LangueDeNumeroLocale(QString::fromLatin1(c.Numero)), QString::fromLatin1(c.Langue)) << c.Numero;
}

// The text Qt gives its standard Cancel button.
QString TexteAnnuler() {
  QDialogButtonBox boutons(QDialogButtonBox::Cancel);
  return boutons.button(QDialogButtonBox::Cancel)->text().remove(u'&');
}

TEST(TraductionsQt, ChargeesPuisRetirees) {
  const QString dossier = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  ASSERT_TRUE(QFile::exists(dossier + QStringLiteral("/qtbase_fr.qm")))
      << "qtbase_fr.qm absent de " << dossier.toStdString() << " (scripts/installer-dependances.sh l'installe)";
  ASSERT_TRUE(ChargerTraductionsQt(QStringLiteral("fr")));
  EXPECT_EQ(LangueTraductionsQt(), QStringLiteral("fr"));
  EXPECT_EQ(TexteAnnuler(), QStringLiteral("Annuler"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Ouvrir"));
  // Another language replaces it; none takes it away; a folder without translations loads nothing.
  ASSERT_TRUE(ChargerTraductionsQt(QStringLiteral("de")));
  EXPECT_EQ(TexteAnnuler(), QStringLiteral("Abbrechen"));
  EXPECT_FALSE(ChargerTraductionsQt(QString()));
  EXPECT_TRUE(LangueTraductionsQt().isEmpty());
  EXPECT_EQ(TexteAnnuler(), QStringLiteral("Cancel"));
  QTemporaryDir vide;
  EXPECT_FALSE(ChargerTraductionsQt(QStringLiteral("fr"), vide.path()));
  EXPECT_EQ(TexteAnnuler(), QStringLiteral("Cancel"));
}

TEST(TraductionsQt, LangueDuProgrammeSuivie) {
  ChargerTraductionsQt(QString());
  const size_t avant = TListeNotifiables::Liste().size();
  // The compiled texts are French.
  SuivreLangueDuProgrammePourQt();
  EXPECT_EQ(LangueTraductionsQt(), QStringLiteral("fr"));
  EXPECT_EQ(TexteAnnuler(), QStringLiteral("Annuler"));
  SuivreLangueDuProgrammePourQt();
  const std::vector<TRef<INotifiableChangementDeLangue>> notifiables = TListeNotifiables::Liste();
  ASSERT_EQ(notifiables.size(), avant + 1);
  // A change of language module brings the language of its texts, once the change is complete.
  ChargerTraductionsQt(QString());
  EXPECT_TRUE(notifiables.back()->AccepterModule(0));
  notifiables.back()->ModuleChange(0);
  EXPECT_TRUE(LangueTraductionsQt().isEmpty());
  QCoreApplication::processEvents();
  EXPECT_EQ(LangueTraductionsQt(), QStringLiteral("fr"));
}

}  // namespace
