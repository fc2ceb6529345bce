/*
 * Tests the security settings screen state. Its text form is "version 1.0;" followed by the level,
 * two booleans and one "IP:first:last:kind:kind" item per range, ended by ";;". LireTexte parses
 * that text and ConstruireTexte writes it back. Ranges are entered in two steps, SaisirDebut then
 * SaisirFin, and the result of each step tells whether the range was added, is still waiting, is
 * invalid, has no first address or is a duplicate. Lignes gives the rows that one kind's list
 * shows. Separate checks cover the strict IPv4 parser and the fixed level descriptions.
 */
#include "etat_parametres_securite.h"

#include <gtest/gtest.h>

namespace {

using TResultatSaisieSecurite = TEtatEcranParametreSecurite::TypeResultatSaisie;

// This string is also what a fresh state writes after one range is added, so a fresh state means
// level 3, management by interdiction and filtering off.
const QString Exemple = QStringLiteral(
    "version 1.0;NiveauSecurite:3;BOOLEAN:GererParInterdiction:1;BOOLEAN:FiltrageDesApplications:0;"
    "IP:10.0.0.1:10.0.0.9:ParametreSecuriteClientServeur_AdressePrivilegiee:ParametreSecuriteClientServeur_Aucune;;");

TEST(EtatParametresSecurite, ExempleConstruitEtRelu) {
  TEtatEcranParametreSecurite e;
  // A first address alone adds nothing; it waits for SaisirFin.
  ASSERT_EQ(e.SaisirDebut(QStringLiteral("10.0.0.1")), TResultatSaisieSecurite::Attente);
  ASSERT_EQ(e.SaisirFin(GenreAdressePrivilegiee, QStringLiteral("10.0.0.9")), TResultatSaisieSecurite::Ajoutee);
  EXPECT_EQ(e.ConstruireTexte(), Exemple);
  TEtatEcranParametreSecurite relu;
  // Reading and rebuilding must give back the same text, byte for byte.
  ASSERT_TRUE(relu.LireTexte(Exemple));
  EXPECT_EQ(relu.ConstruireTexte(), Exemple);
  ASSERT_EQ(relu.Lignes(GenreAdressePrivilegiee).size(), 1u);
}

TEST(EtatParametresSecurite, CeQueLEcranNeMontrePasEstRendu) {
  // Hidden kinds 6 and 8, kinds no list shows (7, 9), a range whose second kind is not 1, the
  // hidden filters (6, 9) and (8, 9), an unknown kind name (read as 0), by authorisation, level 4.
  const QString texte = QStringLiteral(
      "version 1.0;NiveauSecurite:4;BOOLEAN:GererParInterdiction:0;BOOLEAN:FiltrageDesApplications:1;"
      "IP:1.1.1.1:1.1.1.2:ParametreSecuriteClientServeur_AdresseServeurHttp:ParametreSecuriteClientServeur_Aucune;"
      "IP:2.2.2.2:2.2.2.2:ParametreSecuriteClientServeur_AdresseRelais:ParametreSecuriteClientServeur_Aucune;"
      "IP:3.3.3.3:3.3.3.4:ParametreSecuriteClientServeur_AdresseServiceWeb:ParametreSecuriteClientServeur_AdresseClient;"
      "IP:4.4.4.4:4.4.4.4:ParametreSecuriteClientServeur_AdresseClient:ParametreSecuriteClientServeur_Aucune;"
      "IP:5.5.5.5:5.5.5.5:Inconnu:ParametreSecuriteClientServeur_Aucune;"
      "IP:::ParametreSecuriteClientServeur_AdresseServeur:ParametreSecuriteClientServeur_AdresseClient;"
      "IP:::ParametreSecuriteClientServeur_AdresseServeurHttp:ParametreSecuriteClientServeur_AdresseClient;"
      "IP:::ParametreSecuriteClientServeur_AdresseServiceWeb:ParametreSecuriteClientServeur_AdresseClient;;");
  TEtatEcranParametreSecurite e;
  ASSERT_TRUE(e.LireTexte(texte));
  EXPECT_EQ(e.Niveau(), 4);
  EXPECT_FALSE(e.GererParInterdiction());
  // With GererParInterdiction off, the list being edited is the controlled-address kind rather
  // than the forbidden one.
  EXPECT_EQ(e.GenreListeControlee(), GenreAdresseControlee);
  // The two hidden filter ranges read earlier appear here as filters 1, 3 and 4 on, and 0 and 2
  // off.
  EXPECT_TRUE(e.Filtre(1) && e.Filtre(3) && e.Filtre(4));
  EXPECT_FALSE(e.Filtre(0) || e.Filtre(2));
  // Ranges in kind order: the unknown kind (0) first, then 6, 7, 8, 9.
  const QString attendu = QStringLiteral(
      "version 1.0;NiveauSecurite:4;BOOLEAN:GererParInterdiction:0;BOOLEAN:FiltrageDesApplications:1;"
      "IP:5.5.5.5:5.5.5.5:ParametreSecuriteClientServeur_Erreur:ParametreSecuriteClientServeur_Aucune;"
      "IP:1.1.1.1:1.1.1.2:ParametreSecuriteClientServeur_AdresseServeurHttp:ParametreSecuriteClientServeur_Aucune;"
      "IP:2.2.2.2:2.2.2.2:ParametreSecuriteClientServeur_AdresseRelais:ParametreSecuriteClientServeur_Aucune;"
      "IP:3.3.3.3:3.3.3.4:ParametreSecuriteClientServeur_AdresseServiceWeb:ParametreSecuriteClientServeur_AdresseClient;"
      "IP:4.4.4.4:4.4.4.4:ParametreSecuriteClientServeur_AdresseClient:ParametreSecuriteClientServeur_Aucune;"
      "IP:::ParametreSecuriteClientServeur_AdresseServeur:ParametreSecuriteClientServeur_AdresseClient;"
      "IP:::ParametreSecuriteClientServeur_AdresseServeurHttp:ParametreSecuriteClientServeur_AdresseClient;"
      "IP:::ParametreSecuriteClientServeur_AdresseServiceWeb:ParametreSecuriteClientServeur_AdresseClient;;");
  // Nothing read is dropped: the unknown kind is written back as "_Erreur", placed first as kind
  // 0, and the other ranges follow in kind order.
  EXPECT_EQ(e.ConstruireTexte(), attendu);
  // A range whose second kind is not 1 is kept but listed nowhere.
  EXPECT_TRUE(e.Lignes(GenreAdresseServiceWeb).empty());
}

TEST(EtatParametresSecurite, TexteRefuseOuIncomplet) {
  TEtatEcranParametreSecurite e;
  e.SetFiltre(0, true);
  // A refused version returns false but still resets the state to the defaults, so the filter set
  // just before is cleared.
  EXPECT_FALSE(e.LireTexte(QStringLiteral("version 2.0;NiveauSecurite:1;BOOLEAN:GererParInterdiction:0;;")));
  EXPECT_FALSE(e.Filtre(0));
  EXPECT_EQ(e.Niveau(), 3);
  EXPECT_TRUE(e.GererParInterdiction());
  EXPECT_TRUE(e.Plages().empty());
  // No level item: the level stays at 3.
  ASSERT_TRUE(e.LireTexte(QStringLiteral("version 1.0;BOOLEAN:FiltrageDesApplications:1;;")));
  EXPECT_EQ(e.Niveau(), 3);
  EXPECT_TRUE(e.Filtrage());
}

// Strict means exactly four dot-separated decimal parts from 0 to 255, with no leading zero, sign,
// space or empty part.
TEST(EtatParametresSecurite, AdressesStrictes) {
  struct Cas {
    const char* Texte;
    bool Valide;
  } cas[] = {{"10.0.0.1", true},  {"255.255.255.255", true}, {"0.0.0.0", true}, {"10.0.0", false},
             {"10.0.0.1.2", false}, {"10.0.0.256", false},  {"10.0.0.01", false}, {"10.0..1", false},
             {" 10.0.0.1", false}, {"10.0.0.+1", false},    {"a.b.c.d", false},   {"", false}};
  for (const Cas& c : cas) EXPECT_EQ(EstAdresseIPv4Stricte(QString::fromLatin1(c.Texte)), c.Valide) << c.Texte;
}

TEST(EtatParametresSecurite, SaisieDesPlages) {
  TEtatEcranParametreSecurite e;
  // "10.0.0" is refused and clears the pending address.
  e.SaisirDebut(QStringLiteral("10.0.0.1"));
  // A rejected last address also drops the pending first one, so the next SaisirFin has no start.
  EXPECT_EQ(e.SaisirFin(GenreAdresseInterdite, QStringLiteral("10.0.0")), TResultatSaisieSecurite::Invalide);
  EXPECT_TRUE(e.DebutEnAttente().isEmpty());
  // The last address without a first is refused.
  EXPECT_EQ(e.SaisirFin(GenreAdresseInterdite, QStringLiteral("10.0.0.5")), TResultatSaisieSecurite::SansDebut);
  // Enter twice: the "A" cell opens on the pending address, a one-address range.
  e.SaisirDebut(QStringLiteral("10.0.0.1"));
  // Using the pending address as the last one gives a range of one address.
  EXPECT_EQ(e.SaisirFin(GenreAdresseInterdite, e.DebutEnAttente()), TResultatSaisieSecurite::Ajoutee);
  // A reversed range is put in order; the same range again is refused.
  e.SaisirDebut(QStringLiteral("10.0.0.20"));
  EXPECT_EQ(e.SaisirFin(GenreAdresseInterdite, QStringLiteral("10.0.0.3")), TResultatSaisieSecurite::Ajoutee);
  e.SaisirDebut(QStringLiteral("10.0.0.3"));
  EXPECT_EQ(e.SaisirFin(GenreAdresseInterdite, QStringLiteral("10.0.0.20")), TResultatSaisieSecurite::Doublon);
  const auto lignes = e.Lignes(GenreAdresseInterdite);
  ASSERT_EQ(lignes.size(), 2u);
  // Rows come back in order of their first address.
  EXPECT_EQ(lignes[0].IP1 + QLatin1Char('-') + lignes[0].IP2, QStringLiteral("10.0.0.1-10.0.0.1"));
  EXPECT_EQ(lignes[1].IP1 + QLatin1Char('-') + lignes[1].IP2, QStringLiteral("10.0.0.3-10.0.0.20"));
  // Switching to authorisation shows the kind-2 list; the kind-4 ranges stay in the text.
  e.SetGererParInterdiction(false);
  // Ranges of the other kind are not lost when the mode changes; they are only not listed.
  EXPECT_TRUE(e.Lignes(e.GenreListeControlee()).empty());
  EXPECT_TRUE(e.ConstruireTexte().contains(QStringLiteral("IP:10.0.0.3:10.0.0.20:")));
  // Deleting the row shown.
  EXPECT_TRUE(e.Supprimer(GenreAdresseInterdite, 0));
  EXPECT_FALSE(e.Supprimer(GenreAdresseInterdite, 1));
  EXPECT_EQ(e.Lignes(GenreAdresseInterdite).size(), 1u);
}

TEST(EtatParametresSecurite, DescriptionsDesNiveaux) {
  EXPECT_EQ(DescriptionNiveauSecurite(2).Lignes[0],
            QStringLiteral("Protection des identifiants et mots de passe des utilisateurs (1 minute de blocage après 5 essais)"));
  EXPECT_EQ(DescriptionNiveauSecurite(4).Lignes[1],
            QStringLiteral("Journalisation de la saturation du serveur et des dernières connexions toutes les 10 minutes"));
  EXPECT_EQ(DescriptionNiveauSecurite(4).Titre, QStringLiteral("Niveau élevé"));
  EXPECT_EQ(DescriptionNiveauSecurite(3).Lignes[2],
            QStringLiteral("Limitation du nombre de tentatives de connexion UDP par seconde (100)"));
}

}  // namespace
