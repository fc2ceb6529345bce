/*
 * Tests three services: the wait window and its trace and counter rules, the application registry
 * with its list of remembered bases, and the process-kind texts and comparison helpers. The
 * registry test points the user registry at a temporary folder through an environment variable
 * before initialising it, and clears the variable at the end. The comparison helpers return true
 * when their two values differ and write the order, -1, 0 or 1, into their last argument.
 */
#include "registre.h"
#include "services_interface_utilisateur.h"
#include "types_application.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FichePatience, HeadlessWindowNeverWaits) {
  TFichePatience* f = CreerFichePatience(QStringLiteral("Contrôleur"), QStringLiteral("Import"), true, true, true, true, true);
  f->AjouterTrace(QStringLiteral("un"));
  f->AjouterTrace(QStringLiteral("deux"));
  f->TerminerEtAttendre();
  // TerminerEtAttendre returns at once here, and the traces come back newest first, after its own
  // closing line.
  EXPECT_EQ(f->Traces(), (QStringList{"Fin de traitement", "deux", "un"}));
  f->SetValeurMax(10);
  // The value is clamped to the range from 0 to the maximum: 25 added to a maximum of 10 gives 10,
  // and -40 from 10 gives 0 rather than a wrapped unsigned value.
  f->Incrementer(25);
  EXPECT_EQ(f->Valeur(), 10u);
  f->Incrementer(-40);
  EXPECT_EQ(f->Valeur(), 0u);
  f->Liberer();

  bool execute = false;
  ExecuterAvecAttente(QStringLiteral("Patientez"), [&] { execute = true; });
  EXPECT_TRUE(execute);
}

TEST(RegistreApplication, RememberedBases) {
  QTemporaryDir dossier;
  // Set before InitialiserRegistreApplication, so the registry it creates writes into the
  // temporary folder.
  qputenv("ORB_REGISTRE_UTILISATEUR", dossier.path().toUtf8());
  InitialiserRegistreApplication(TypeVersion({10, 0, 3}, QStringLiteral("Contrôleur")), 10);
  VCLRegis::TRegistre* r = RegistreApplication();
  ASSERT_TRUE(r);
  // Only the major and minor parts of version 10.0.3 appear in the root, so the patch 3 is
  // dropped.
  EXPECT_EQ(r->Racine(), QStringLiteral("Software\\Velmora\\Contrôleur\\10.0\\"));
  EXPECT_EQ(r->LireEntierUtilisateur(QStringLiteral("NombreBasesMemorisees"), -1), 5);

  // After 21 calls the list holds 20 entries, newest first: Base 1 is b21 and Base 20 is b2, while
  // b1 has fallen off and no Base 21 exists.
  for (int i = 1; i <= 21; ++i) MemoriserBase(QStringLiteral("/bases/b%1.base").arg(i));
  EXPECT_EQ(r->LireChaineUtilisateur(QStringLiteral("Base 1"), QString()), QStringLiteral("/bases/b21.base"));
  EXPECT_EQ(r->LireChaineUtilisateur(QStringLiteral("Base 20"), QString()), QStringLiteral("/bases/b2.base"));
  EXPECT_EQ(r->LireChaineUtilisateur(QStringLiteral("Base 21"), QStringLiteral("absent")), QStringLiteral("absent"));
  // An existing entry moves to the top; the others move down by one.
  MemoriserBase(QStringLiteral("/bases/b10.base"));
  // b10 sat at Base 12 (b21 at 1, so b(22-n) at n), so only Bases 1 to 11 shift down and Base 20
  // keeps b2.
  EXPECT_EQ(r->LireChaineUtilisateur(QStringLiteral("Base 1"), QString()), QStringLiteral("/bases/b10.base"));
  EXPECT_EQ(r->LireChaineUtilisateur(QStringLiteral("Base 2"), QString()), QStringLiteral("/bases/b21.base"));
  EXPECT_EQ(r->LireChaineUtilisateur(QStringLiteral("Base 20"), QString()), QStringLiteral("/bases/b2.base"));
  qunsetenv("ORB_REGISTRE_UTILISATEUR");
}

TEST(TypesApplication, ProcessKindsAndComparisons) {
  EXPECT_EQ(TexteGenreProcess(GP_Inconnu), QStringLiteral("Inconnu"));
  EXPECT_EQ(TexteGenreProcess(GP_ServiceWeb), QStringLiteral("ServiceWeb"));
  EXPECT_EQ(int(PVM_OUTIL), 7);
  int r = 9;
  EXPECT_FALSE(ComparerCardinal(4, 4, r));
  EXPECT_EQ(r, 0);
  // 200 compares above 1, so r is -1.
  EXPECT_TRUE(ComparerOctet(1, 200, r));
  EXPECT_EQ(r, -1);
  const char a[] = {1, 2, 3}, b[] = {1, 2, 4};
  // The arrays first differ at their third byte, so over a length of 2 they are equal.
  EXPECT_TRUE(ComparerOctets(a, b, 3, r));
  EXPECT_EQ(r, -1);
  EXPECT_FALSE(ComparerOctets(a, b, 2, r));
  // Accented capitals fold too: É equals é when case is ignored.
  EXPECT_FALSE(ComparerChaineSansCasse(u"Élève", u"élève", r));
  EXPECT_TRUE(ComparerChaineAvecCasse(u"Élève", u"élève", r));
  EXPECT_TRUE(ComparerReel(2.5, 1.0, r));
  EXPECT_EQ(r, 1);
}
