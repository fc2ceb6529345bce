// The user-base records: field order and stored offsets of the descriptors, the enumerations'
// ordinals and the checks of ordinals read from outside, the host address layout.

#include "enregistrements_utilisateurs.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstring>

namespace {

// Collects the descriptor's field names in declared order, so a whole expected list can be
// compared with one EXPECT_EQ and a failure shows both lists.
QStringList Champs(const TypeInfoType& AType) {
  QStringList noms;
  for (int32_t i = 0; i < AType.NombreChamps; ++i) noms << QString::fromUtf8(AType.Champs[i].Nom);
  return noms;
}

// Each field's declared offset follows the previous one (no overlap, inside the declared size).
void VerifierOffsets(const TypeInfoType& AType) {
  // The end of the previous field. It starts at 0, so the first field may sit at any offset from 0
  // upward.
  int32_t fin = 0;
  for (int32_t i = 0; i < AType.NombreChamps; ++i) {
    const TypeChampInfo& c = AType.Champs[i];
    EXPECT_GE(c.Offset, fin) << AType.Nom << "." << c.Nom;
    // A field with no type descriptor is counted as 8 bytes. For example, a field at 0 of size 4
    // sets the end to 4, so the next offset must be at least 4.
    const int32_t taille = c.Type ? c.Type->Taille : 8;
    fin = c.Offset + taille;
  }
  // The last field's end may reach the record's declared size but not pass it; padding after it is
  // allowed.
  EXPECT_LE(fin, AType.Taille) << AType.Nom;
}

}  // namespace

TEST(EnregistrementsUtilisateurs, ChampsDansLOrdreDeclare) {
  struct Cas {
    const TypeInfoType* Type;
    QStringList Champs;
  };
  // Each case pairs a record descriptor with its field names in the order the test requires.
  const Cas cas[] = {
      {&TypeInfoTypeUtilisateur,
       {"Ident", "GenreUtilisateur", "Civilite", "Nom", "Prenom", "LoginUtilisateur", "MotDePasse", "MDPModifiable",
        "AdminPotentiel", "Email", "NumTelephoneFixe", "NumTelephonePortable", "IdentifiantLDAP", "IdentifiantCAS",
        "NumeroTessaly", "Synchronise"}},
      {&TypeInfoTypeGroupeUtilisateurs,
       {"Ident", "Nom", "Autorisations", "Droits", "DeconnexionAuto", "DelaiDeconnexion", "Synchronise",
        "NumeroTessaly", "DroitsKRV"}},
      {&TypeInfoTypeProfilServeur,
       {"Ident", "Nom", "PortTcpEcoute", "BaseAssociee", "PosteHote", "AdresseHote", "Charge", "EnService",
        "Iconifier", "DemarrerEnService", "HeureActivation", "Synchronise"}},
      {&TypeInfoTypeAffectationUtilisateur,
       {"Ident", "NumeroProfilServeur", "NumeroGroupeUtilisateurs", "NumeroUtilisateur", "Synchronise"}},
      {&TypeInfoTypeTessaly, {"Ident", "Email", "MotDePasse", "Guid", "Etat", "Details", "Synchronise"}},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(Champs(*c.Type), c.Champs) << c.Type->Nom;
    EXPECT_EQ(c.Type->Genre, TTypeKind::tkRecord);
    VerifierOffsets(*c.Type);
  }
  // The credential carriers keep their stored sizes.
  EXPECT_EQ(TypeInfoTypeUtilisateur.Champs[5].Type->Taille, 68);
  // The indices follow the name lists above: index 6 of the user record is MotDePasse, and index 2
  // of the Tessaly record is also MotDePasse. Both must be 28 bytes.
  EXPECT_EQ(TypeInfoTypeUtilisateur.Champs[6].Type->Taille, 28);
  EXPECT_EQ(TypeInfoTypeTessaly.Champs[2].Type->Taille, 28);
  // These 16 bytes are the same layout that AdresseHoteDansLaDispositionSockaddrIn checks byte by
  // byte.
  EXPECT_EQ(TypeInfoTypeAdresseSocketIPv4.Taille, 16);
}

TEST(EnregistrementsUtilisateurs, OrdinauxDesEnumerations) {
  EXPECT_EQ(TypeInfoTypeGenreUtilisateur.NomsEnumeration(),
            (QStringList{"GU_SuperUtilisateur", "GU_Invite", "GU_ENT", "GU_SSO", "GU_Standard"}));
  EXPECT_EQ(TypeInfoTypeGenreAutorisation.NomsEnumeration(),
            (QStringList{"GA_Admin", "GA_Modif", "GA_ModifRestreinte", "GA_Consult"}));
  EXPECT_EQ(TypeInfoTypeEtatTessaly.NomsEnumeration(),
            (QStringList{"ETS_DemandeCreation", "ETS_EchecCreation", "ETS_Normal", "ETS_DemandeModification",
                         "ETS_EchecModification", "ETS_Fantome", "ETS_DemandeSuppression"}));
  EXPECT_EQ(TypeInfoTypeGenreModif.NomsEnumeration(), (QStringList{"GM_Creation", "GM_Modification", "GM_Suppression"}));
  // Every checked enumeration's descriptor must declare a one-byte unsigned ordinal, matching the
  // compile-time size check below.
  for (const TypeInfoType* t : {&TypeInfoTypeGenreUtilisateur, &TypeInfoTypeGenreAutorisation, &TypeInfoTypeEtatTessaly,
                                &TypeInfoTypeGenreModif}) {
    EXPECT_EQ(t->Taille, 1);
    EXPECT_EQ(t->TypeOrdinal, TOrdType::otUByte);
  }
  static_assert(sizeof(TypeGenreUtilisateur) == 1 && sizeof(TypeGenreAutorisation) == 1 && sizeof(TypeEtatTessaly) == 1);
}

TEST(EnregistrementsUtilisateurs, OrdinauxVenusDeLExterieurVerifies) {
  // Every byte value: in range gives the value, out of range nothing (or the safe value).
  for (int64_t o = -1; o <= 256; ++o) {
    // The range runs from -1 to 256, one past each end of a byte. A value is accepted only below
    // the count of names listed above: 5, 4, 7 and 3.
    EXPECT_EQ(GenreUtilisateurDepuisOrdinal(o).has_value(), o >= 0 && o <= 4) << o;
    EXPECT_EQ(GenreAutorisationDepuisOrdinal(o).has_value(), o >= 0 && o <= 3) << o;
    EXPECT_EQ(EtatTessalyDepuisOrdinal(o).has_value(), o >= 0 && o <= 6) << o;
    EXPECT_EQ(GenreModifDepuisOrdinal(o).has_value(), o >= 0 && o <= 2) << o;
  }
  EXPECT_EQ(GenreAutorisationDepuisOrdinal(2), GA_ModifRestreinte);
  // An ordinal past the range gives a fixed fallback rather than nothing. For authorisations the
  // fallback is GA_Consult, also for 0xFFFFFFFF, which must not wrap into range.
  EXPECT_EQ(GenreAutorisationOuValeurSure(0, QStringLiteral("essai")), GA_Admin);
  EXPECT_EQ(GenreAutorisationOuValeurSure(4, QStringLiteral("essai")), GA_Consult);
  EXPECT_EQ(GenreAutorisationOuValeurSure(0xFFFFFFFF, QStringLiteral("essai")), GA_Consult);
  EXPECT_EQ(GenreUtilisateurOuValeurSure(0, QStringLiteral("essai")), GU_SuperUtilisateur);
  // For user kinds the fallback is GU_Standard; for Tessaly states (below) it is
  // ETS_EchecCreation.
  EXPECT_EQ(GenreUtilisateurOuValeurSure(5, QStringLiteral("essai")), GU_Standard);
  EXPECT_EQ(EtatTessalyOuValeurSure(6, QStringLiteral("essai")), ETS_DemandeSuppression);
  EXPECT_EQ(EtatTessalyOuValeurSure(7, QStringLiteral("essai")), ETS_EchecCreation);
  // A value with no name gives an empty string rather than a made-up name.
  EXPECT_EQ(NomGenreAutorisation(static_cast<TypeGenreAutorisation>(9)), QString());
  EXPECT_EQ(NomGenreUtilisateur(GU_SSO), QStringLiteral("GU_SSO"));
}

TEST(EnregistrementsUtilisateurs, AdresseHoteDansLaDispositionSockaddrIn) {
  const TypeAdresseSocketIPv4 a = TypeAdresseSocketIPv4::Depuis(0xC0A80A05u, 8080);
  unsigned char octets[16];
  std::memcpy(octets, &a, 16);
  const unsigned char attendus[16] = {2, 0, 0x1F, 0x90, 192, 168, 10, 5, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(octets, attendus, 16), 0);
  EXPECT_EQ(a.PortHote(), 8080);
  EXPECT_EQ(a.AdresseHote(), 0xC0A80A05u);
  EXPECT_EQ(a.AdresseTexte(), QStringLiteral("192.168.10.5"));
  EXPECT_FALSE(a.EstVide());
  // A default-built address counts as empty.
  EXPECT_TRUE(TypeAdresseSocketIPv4{}.EstVide());
}

TEST(EnregistrementsUtilisateurs, EgaliteChampParChamp) {
  TypeGroupeUtilisateurs a, b;
  // Droits set on one side only must make the groups differ, so the field is part of the
  // comparison.
  a.Droits = QByteArray(32, '\0');
  EXPECT_FALSE(MemesValeurs(a, b));
  b.Droits = a.Droits;
  EXPECT_TRUE(MemesValeurs(a, b));
  TypeUtilisateur u, v;
  u.LoginUtilisateur.SetValeur(u"dupont");
  // A copy keeps the stored login as it is, so the two users compare equal.
  v.LoginUtilisateur = u.LoginUtilisateur;
  EXPECT_TRUE(MemesValeurs(u, v));
  v.LoginUtilisateur.SetValeur(u"dupont");  // same clear login, new random prefix
  EXPECT_FALSE(MemesValeurs(u, v));
}
