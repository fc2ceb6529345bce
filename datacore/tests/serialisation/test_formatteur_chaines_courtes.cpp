// Short strings through the formatters: found by the per-type registries, they travel as ordinary
// strings and are cut to their capacity when read back.

#include "aide_formatteur.h"
#include "serialisation_chaines_courtes.h"

#include <gtest/gtest.h>

namespace {

// Looks a serialiser up in the registry by the type info and its declared size. The tests check
// for null before calling the result, because the lookup can return null. In this test, each call
// returns the number of bytes it wrote. The empty string gives 4, which is only a 32-bit length.
// "abc" gives 4 + 3 = 7. "é" gives 4 + 2 = 6, because its UTF-8 form takes two bytes, as the hex
// dump shows.
TSerialiseur_ Serialiseur(const TypeInfoType& AInfo) { return TInfosGlobalesSerialiseurs::GetInfo(&AInfo, AInfo.Taille); }

TEST(FormatteurChainesCourtes, VoyagentCommeDesChainesOrdinaires) {
  TFormateurEssai<TBinaryFormatter> e;
  TypeChaineCourte60 vide, abc(QStringLiteral("abc"));
  TypeChaineCourte255Ansi ansi(QStringLiteral("é"));
  const TSerialiseur_ large = Serialiseur(TypeInfoChaineCourte60);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large(false, &vide, e.Formatter()), 4);
  EXPECT_EQ(large(false, &abc, e.Formatter()), 7);
  EXPECT_EQ(Serialiseur(TypeInfoChaineCourte255Ansi)(false, &ansi, e.Formatter()), 6);
  // The ANSI record travels as the converted text, in the formatter's encoding.
  EXPECT_EQ(e.Octets().toHex(), QByteArray("00000000" "03000000616263" "02000000c3a9"));
}

TEST(FormatteurChainesCourtes, CoupeesALaCapaciteALaLecture) {
  const QString long70 = QString(70, u'x');
  TFormateurEssai<TBinaryFormatter> e;
  e->WriteString(long70);
  e->WriteString(long70);
  TBinaryFormatter* l = LecteurSur<TBinaryFormatter>(e.Octets());
  TypeChaineCourte60 large;
  TypeChaineCourte31Ansi ansi;
  // Each read consumes the whole stored string: 4 length bytes plus 70 characters, so 74. The
  // result is then cut to the record's capacity, 60 and 31 characters.
  EXPECT_EQ(Serialiseur(TypeInfoChaineCourte60)(true, &large, l->CommeFormatter()), 74);
  EXPECT_EQ(Serialiseur(TypeInfoChaineCourte31Ansi)(true, &ansi, l->CommeFormatter()), 74);
  l->Liberer();
  EXPECT_EQ(large.Texte(), QString(60, u'x'));
  EXPECT_EQ(ansi.Texte(), QString(31, u'x'));
}

TEST(FormatteurChainesCourtes, LongueurStockeeAuDelaDeLaCapaciteRefusee) {
  TypeChaineCourte60 abimee;
  // A stored length of 61 breaks the capacity of 60. The serialiser must throw before it writes
  // anything, so the stream stays empty.
  abimee.FLongueur = 61;
  TFormateurEssai<TBinaryFormatter> e;
  try {
    Serialiseur(TypeInfoChaineCourte60)(false, &abimee, e.Formatter());
    ADD_FAILURE();
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message(), QString::fromUtf8("Une chaîne courte de taille 61 ne peut être traitée en tant que "
                                              "TypeChaineCourte60"));
  }
  EXPECT_TRUE(e.Octets().isEmpty());
}

TEST(FormatteurChainesCourtes, ComparateurEtTexteDesRegistres) {
  const TComparateur_ comparer = TInfosGlobalesComparateurs::GetInfo(&TypeInfoChaineCourte40, 82);
  ASSERT_NE(comparer, nullptr);
  TypeChaineCourte40 a(QStringLiteral("Dupont")), b(QStringLiteral("DUPONT"));
  // "Dupont" and "DUPONT" compare equal, so the registered comparator ignores letter case.
  EXPECT_EQ(comparer(&a, &b), 0);
  const TClassStringReprDecl texte = TInfosGlobalesStringRepr::GetInfo(&TypeInfoChaineCourte50Ansi, 51);
  ASSERT_NE(texte, nullptr);
  TypeChaineCourte50Ansi c;
  // An accented text has to survive the trip through the ANSI record, from text to record and back
  // to text.
  EXPECT_TRUE(texte->FromStrinRepr(&c, QStringLiteral("Émile")));
  QString repr;
  texte->ToStringRepr(&c, repr);
  EXPECT_EQ(repr, QStringLiteral("Émile"));
}

TEST(FormatteurChainesCourtes, SerialiseursDesTypesSimples) {
  TFormateurEssai<TBinaryFormatter> e;
  // 4000000000 lies above the signed 32-bit range, so it checks that the unsigned value is kept in
  // full.
  uint32_t cardinal = 4000000000u;
  QString texte = QStringLiteral("abc");
  EXPECT_EQ(TInfosGlobalesSerialiseurs::GetInfo(&TypeInfoCardinal, 4)(false, &cardinal, e.Formatter()), 4);
  EXPECT_EQ(TInfosGlobalesSerialiseurs::GetInfo(&TypeInfoUnicodeString, 4)(false, &texte, e.Formatter()), 7);
  TBinaryFormatter* l = LecteurSur<TBinaryFormatter>(e.Octets());
  uint32_t c = 0;
  // Starts non-empty to show that reading replaces the old text instead of appending to it.
  QString t = QStringLiteral("à vider");
  TInfosGlobalesSerialiseurs::GetInfo(&TypeInfoCardinal, 4)(true, &c, l->CommeFormatter());
  TInfosGlobalesSerialiseurs::GetInfo(&TypeInfoUnicodeString, 4)(true, &t, l->CommeFormatter());
  l->Liberer();
  EXPECT_EQ(c, 4000000000u);
  EXPECT_EQ(t, QStringLiteral("abc"));
}

}  // namespace
