// The readers of older user-base files: every record version written by the independent Python
// writer is parsed field by field; truncated, foreign and inconsistent files are refused with a
// clear error before anything is allocated on their word.

#include "aide_vecteurs_utilisateurs.h"
#include "exceptions.h"
#include "lecteurs_versions_utilisateurs.h"
#include "login_chiffre.h"

#include <gtest/gtest.h>

namespace {

// A missing name records a test failure and returns an empty QByteArray, which the parser will
// then refuse.
QByteArray VecteurVersions(const char* ANom) {
  const auto& v = VecteursFichierUtilisateurs();
  EXPECT_TRUE(v.contains(QString::fromLatin1(ANom))) << ANom;
  return v.value(QString::fromLatin1(ANom));
}

// Only exceptions derived from Exception are caught. "<accepté>" marks a parse that threw nothing.
QString MessageDe(const QByteArray& AOctets) {
  try {
    AnalyserAncienneBaseUtilisateurs(AOctets);
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<accepté>");
}

// Each combination of list versions that the writer produces reads back the same values.
TEST(VersionsUtilisateurs, ToutesLesVersionsDonnentLesMemesValeurs) {
  int lus = 0;
  for (auto it = VecteursFichierUtilisateurs().begin(); it != VecteursFichierUtilisateurs().end(); ++it) {
    // Keys outside the "ancien_p" family are skipped, and so are those ending "_en_10", which
    // VersionsUtilisateurs tests separately. The count of 20 at the end catches a vector that has
    // gone missing.
    if (!it.key().startsWith(u"ancien_p") || it.key().endsWith(u"_en_10")) continue;
    SCOPED_TRACE(it.key().toStdString());
    const TypeAncienneBaseUtilisateurs b = AnalyserAncienneBaseUtilisateurs(it.value());
    ++lus;
    // TailleLue equal to the size shows that the parser consumed every byte of the file.
    EXPECT_EQ(b.TailleLue, it.value().size());
    ASSERT_EQ(b.Profils.Articles.size(), 2u);
    const TypeAncienProfilServeur& p = b.Profils.Articles[1];
    EXPECT_EQ(p.Ident, 2u);
    EXPECT_EQ(p.Nom, QStringLiteral("Collège Sud"));
    EXPECT_EQ(p.PortTcpEcoute, QStringLiteral("4501"));
    EXPECT_EQ(p.BaseAssociee, QStringLiteral("Planning.krv"));
    EXPECT_EQ(p.PosteHote, QStringLiteral("POSTE1"));
    EXPECT_EQ(p.AdresseHote[0], 2);
    EXPECT_EQ(p.AdresseHote[4], 192);
    EXPECT_TRUE(p.Iconifier);
    EXPECT_FALSE(p.DemarrerEnService);

    ASSERT_EQ(b.Utilisateurs.Articles.size(), 4u);
    const TypeAncienUtilisateur& u = b.Utilisateurs.Articles[2];
    EXPECT_EQ(u.Ident, 3u);
    EXPECT_EQ(u.Nom, QStringLiteral("Dupont"));
    EXPECT_TRUE(u.AdminPotentiel);
    EXPECT_TRUE(b.Utilisateurs.Articles[0].MDPModifiable);
    TypeLoginCrypte login;
    // The login may be stored in three forms: clear text, scrambled bytes, or the carrier's 68
    // bytes copied as they are. Each form must decode to the same text.
    switch (u.FormeLogin) {
      case FAL_Clair: login.SetValeur(QString::fromLatin1(u.Login)); break;
      case FAL_Brouille: login.DepuisTableauOctets(u.Login); break;
      case FAL_Porteur: std::memcpy(login.FValeurCryptee, u.Login.constData(), 68); break;
    }
    EXPECT_EQ(login.GetValeur(), QStringLiteral("SSO"));
    // The password length depends on the login form: 28 bytes in the carrier form, 16 otherwise.
    EXPECT_EQ(u.MotDePasse.size(), u.FormeLogin == FAL_Porteur ? 28 : 16);

    ASSERT_EQ(b.Groupes.Articles.size(), 4u);
    EXPECT_EQ(b.Groupes.Articles[0].Nom, QStringLiteral("Administration"));
    EXPECT_EQ(b.Groupes.Articles[0].Autorisations, 1);
    EXPECT_EQ(b.Groupes.Articles[0].Droits.size(), 32);
    EXPECT_EQ(uint8_t(b.Groupes.Articles[0].Droits[0]), 0x06);
    EXPECT_EQ(b.Groupes.Articles[3].Ident, 0u);

    ASSERT_EQ(b.Affectations.Articles.size(), 3u);
    EXPECT_EQ(b.Affectations.Articles[2].IdentUtilisateur, 9u);
    EXPECT_EQ(b.Affectations.Articles[0].IdentGroupeUtilisateurs, 2u);
    EXPECT_EQ(b.Affectations.IdentSuivant, 4u);
  }
  EXPECT_EQ(lus, 20);
}

TEST(VersionsUtilisateurs, ProfilsSansIdentOuSansNomNonPris) {
  // Versions 1 to 4 take no field of such a record.
  QByteArray o = VecteurVersions("ancien_p3_u2");
  // With that identifier at 0, the record is not taken. None of its fields, such as BaseAssociee,
  // is filled, while the second profile still is.
  o[12] = 0;  // the first profile's identifier
  const TypeAncienneBaseUtilisateurs b = AnalyserAncienneBaseUtilisateurs(o);
  EXPECT_FALSE(b.Profils.Articles[0].Pris);
  EXPECT_TRUE(b.Profils.Articles[0].BaseAssociee.isEmpty());
  EXPECT_TRUE(b.Profils.Articles[1].Pris);
}

TEST(VersionsUtilisateurs, UtilisateursEtGroupesVersion9ApresProfils5LusEnVersion10) {
  const TypeAncienneBaseUtilisateurs b = AnalyserAncienneBaseUtilisateurs(VecteurVersions("ancien_p5_u9_en_10"));
  // Lists read as version 9 are brought to version 10, and VersionLue keeps the version the file
  // held.
  EXPECT_EQ(b.Utilisateurs.VersionLue, 9u);
  EXPECT_EQ(b.Utilisateurs.Version, 10u);
  EXPECT_EQ(b.Utilisateurs.Articles[0].FormeLogin, FAL_Porteur);
  EXPECT_EQ(b.Groupes.Version, 10u);
  EXPECT_EQ(b.Groupes.Articles[1].Autorisations, 2);
}

TEST(VersionsUtilisateurs, DelaisSelonVersionDuGroupe) {
  // The two vectors differ in their group version. One reads a timeout of 900 and the other 0.
  EXPECT_EQ(AnalyserAncienneBaseUtilisateurs(VecteurVersions("ancien_p1_u1")).Groupes.Articles[0].DelaiDeconnexion, 900u);
  EXPECT_EQ(AnalyserAncienneBaseUtilisateurs(VecteurVersions("ancien_groupes_8")).Groupes.Articles[0].DelaiDeconnexion, 0u);
}

// Every refusal names its cause; none reads past the bytes or allocates on a count's word.
TEST(VersionsUtilisateurs, FichiersRefuses) {
  const struct {
    const char* Vecteur;
    const char* Debut;
  } cas[] = {
      {"erreur_marqueur_utilisateurs", "Un problème est survenu lors de la lecture des utilisateurs !"},
      {"erreur_version_profils", "Version ProfilServeur inconnue"},
      {"erreur_nombre_enorme", "Fichier profils illisible : liste des profils serveur incomplète"},
      {"erreur_nombre_negatif", "Fichier profils illisible : nombre de profils serveur incorrect (-1)"},
      {"erreur_tronque", "Fichier profils illisible : liste des affectations incomplète (4 octets attendus, 1 restant)"},
      {"erreur_vide", "Fichier profils illisible : liste des profils serveur incomplète (12 octets attendus, 0 restant)"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Vecteur);
    // Messages are compared by their start, so details added after it do not matter. The second
    // MessageDe call only prints the message when the check fails.
    EXPECT_TRUE(MessageDe(VecteurVersions(c.Vecteur)).startsWith(QString::fromUtf8(c.Debut))) << MessageDe(VecteurVersions(c.Vecteur)).toStdString();
  }
  // Each count of the refusal in the form its number asks.
  EXPECT_EQ(TexteAncienFichierTronque(QStringLiteral("groupes"), 1, 2),
            QStringLiteral("Fichier profils illisible : liste des groupes incomplète (1 octet attendu, 2 restants)"));
  EXPECT_EQ(TexteAncienFichierTronque(QStringLiteral("groupes"), 168, 167),
            QStringLiteral("Fichier profils illisible : liste des groupes incomplète (168 octets attendus, 167 restants)"));
  // Every cut of a valid file is refused.
  const QByteArray bon = VecteurVersions("ancien_p2_u2");
  // Cuts of n = 0, 7, 14 and so on, below the full size, must all be refused. The empty cut is
  // included.
  for (int n = 0; n < bon.size(); n += 7) EXPECT_NE(MessageDe(bon.left(n)), QStringLiteral("<accepté>")) << n;
}

TEST(VersionsUtilisateurs, MarqueursDesAutresListes) {
  QByteArray o = VecteurVersions("ancien_p1_u1");
  // The arithmetic gives offset 756, which the test takes as the end of the profile list. Changing
  // the byte there gives the profiles error.
  const int finProfils = 12 + 2 * 372;
  QByteArray p = o;
  p[finProfils] = 0x2A;
  EXPECT_EQ(MessageDe(p), QStringLiteral("Un problème est survenu lors de la lecture des profils serveur !"));
  QByteArray g = o;
  // The offset is counted back from the end: size minus 68. It therefore does not depend on the
  // lengths of the lists before it, and zeroing that byte gives the groups error.
  g[o.size() - 4 - 3 * 16 - 12 - 4] = 0;
  EXPECT_EQ(MessageDe(g), QStringLiteral("Problème de lecture des groupes utilisateurs"));
  QByteArray a = o;
  a[o.size() - 4] = 0;
  EXPECT_EQ(MessageDe(a), QStringLiteral("Problème de lecture de l'affectation utilisateur"));
  QByteArray u = o;
  // Offset 760 is set to 3, a version that does not exist, so the users version is refused.
  u[finProfils + 4] = 3;  // users version 3 does not exist
  EXPECT_EQ(MessageDe(u), QStringLiteral("Version Utilisateurs inconnue"));
}

}  // namespace
