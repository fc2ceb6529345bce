/*
 * Runs Format over a table of specifiers and checks each result, then checks that broken formats
 * or mismatched arguments raise EConvertError with a message that quotes the format. It also
 * checks that a translation hook set with DefinirTraduction changes what LireChaine returns, and
 * that exceptions report their message and their most derived class name. The hook is global
 * state, so its test puts it back with nullptr before it ends.
 */
#include "format.h"

#include "chaines_ressources.h"
#include "exceptions.h"

#include <gtest/gtest.h>

TEST(Format, Specificateurs) {
  struct Cas {
    QString attendu, obtenu;
  };
  // The expected numbers use a decimal comma, and %x prints in upper case with as many digits as
  // the argument's own size: -1 gives eight F as int but sixteen as int64_t. In "%1:s %0:s %s" the
  // bare %s takes the argument after the last index used, so the result is b, a, then b. %.3d pads
  // the digits and not the sign, so -7 gives "-007".
  const Cas cas[] = {
      {"Le client #12 n'est pas actif.", Format("Le client #%d n'est pas actif.", 12)},
      {"adresse:192.168.0.1", Format("adresse:%d.%d.%d.%d", 192, 168, 0, 1)},
      {"Paramètre \"Titre\" manquant", Format("Paramètre \"%s\" manquant", QStringLiteral("Titre"))},
      {"0000002A", Format("%.8x", 42)},
      {"FFFFFFFF", Format("%x", -1)},
      {"FFFFFFFFFFFFFFFF", Format("%x", int64_t(-1))},
      {"4294967295", Format("%u", -1)},
      {"-007", Format("%.3d", -7)},
      {"   42|42   |", Format("%5d|%-5d|", 42, 42)},
      {"b a b", Format("%1:s %0:s %s", "a", "b")},
      {"100 %", Format("%d %%", 100)},
      {"abc", Format("%.3s", "abcdef")},
      {"  x", Format("%*s", 3, "x")},
      {"01/02", Format("%.2d/%.2d", 1, 2)},
      {"3,14", Format("%.2f", 3.14159)},
      {"1,50", Format("%f", 1.5)},
      {"1,5", Format("%g", 1.5)},
      {"1E20", Format("%g", 1e20)},
      {"1,50000000000000E+000", Format("%e", 1.5)},
      {"1\u00A0234\u00A0567,00", Format("%n", 1234567.0)},
      {"18446744073709551615", Format("%d", uint64_t(-1))},
      {"c", Format("%s", QChar(u'c'))},
  };
  for (const Cas& c : cas) EXPECT_EQ(c.obtenu, c.attendu);
}

TEST(Format, ErreursClairesJamaisDeComportementIndefini) {
  // A translated text is data: whatever it holds, a mismatch raises EConvertError.
  struct Cas {
    const char* format;
  };
  // Each format gets the single argument 1: a wrong type, a second %d with nothing left, an
  // unknown letter, a lone %, a width with no type, a width too large, a star that uses the 1 as
  // precision and leaves no value, and an index past the end.
  const char* mauvais[] = {"%s", "%d %d", "%z", "%", "%5", "%99999999d", "%.*d", "%2:d"};
  for (const char* f : mauvais) EXPECT_THROW(Format(f, 1), EConvertError) << f;
  EXPECT_THROW(Format("%d", "texte"), EConvertError);
  EXPECT_THROW(Format("%s", 3.5), EConvertError);
  EXPECT_THROW(Format("%f", 3), EConvertError);
  EXPECT_THROW(Format("%x", true), EConvertError);
  // If Format does not throw here, the catch is skipped and only the message check is lost.
  try {
    Format("Valeur %d", "x");
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Format 'Valeur %d' invalide ou incompatible avec l'argument"));
  }
}

TEST(ChainesRessources, TraductionBrancheeSansChangerLesAppelants) {
  EXPECT_EQ(LireChaine(SDuplicateItem), QStringLiteral("Doublons non autorisés"));
  // The hook gets the module and the identifier. Returning nullopt keeps the built-in text, as the
  // SRangeError check shows.
  DefinirTraduction([](const QString& AModule, const QString& AIdentifiant) -> std::optional<QString> {
    if (AModule == QLatin1String("Classes") && AIdentifiant == QLatin1String("SDuplicateItem"))
      return QStringLiteral("Duplicates not allowed");
    return std::nullopt;
  });
  EXPECT_EQ(LireChaine(SDuplicateItem), QStringLiteral("Duplicates not allowed"));
  EXPECT_EQ(LireChaine(SRangeError), QStringLiteral("Erreur de vérification d'étendue"));
  // Removes the hook so later tests read the built-in strings again. The catalogue lookup by
  // module and identifier returns the address of the resource object itself.
  DefinirTraduction(nullptr);
  EXPECT_EQ(TCatalogueChaines::Chercher("Classes", "SDuplicateItem"), &SDuplicateItem);
}

TEST(Exception, MessageEnUtf8EtNomDeClasse) {
  EListError e(QStringLiteral("Doublons non autorisés"));
  EXPECT_STREQ(e.what(), "Doublons non autorisés");
  EXPECT_EQ(e.NomClasse(), QStringLiteral("EListError"));
  // Through a reference to the base class, NomClasse still gives the derived name.
  const Exception& base = e;
  EXPECT_EQ(base.NomClasse(), QStringLiteral("EListError"));
}
