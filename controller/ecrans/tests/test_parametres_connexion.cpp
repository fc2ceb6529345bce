/*
 * Tests loading and saving connection settings across the user and machine registry roots.
 * Environment variables point both roots at subfolders of a temporary folder. Remplir writes raw
 * values into either root; ChargerParametresConnexion and EnregistrerParametresConnexion then run
 * against a real server object and a registry component whose root must be unchanged afterwards.
 * The tests cover which root wins on load, what a save writes and removes, and how a save behaves
 * when file replacements fail. DefinirAppelsSystemeFichier installs that failing call table, and
 * passing nullptr restores the real calls.
 */
#include "parametres_connexion.h"

#include "appels_fichier.h"
#include "objet.h"
#include "registre.h"
#include "serveur_controleur.h"
#include "variable_environnement_essai.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

// Root of the fixture's registry component; the connection values live under this root plus
// SousCleParametresConnexion.
const QString RacineControleurEssai = QStringLiteral("Software\\Velmora\\Orbalis\\Controleur");

// A value stored before the load: text when Texte is set, else the integer.
struct TypeValeurEssaiConnexion {
  QString Texte;
  int32_t Entier = 0;
  // Remplir chooses the writer from this flag, not from whether Texte is empty.
  bool EstTexte = false;
};
using TypeRacineEssaiConnexion = std::map<QString, TypeValeurEssaiConnexion>;

// T builds a text value and E an integer value, to keep the case tables short.
TypeValeurEssaiConnexion T(const char* ATexte) { return {QString::fromUtf8(ATexte), 0, true}; }
TypeValeurEssaiConnexion E(int32_t AEntier) { return {QString(), AEntier, false}; }

// Both registry roots in a temporary folder and a real server component.
class ParametresConnexion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    FRegistre.SetRacine(RacineControleurEssai);
    // Released with Liberer in TearDown rather than deleted.
    FServeur = Creer<TVmServeur>();
    // As the main window does: the first ports given become the defaults.
    FServeur->SetPortUdpServeur(QString::fromLatin1(TVmServeur::PortParDefaut));
    FServeur->SetPortTcpServeur(QString::fromLatin1(TVmServeur::PortParDefaut));
  }
  void TearDown() override { FServeur->Liberer(); }

  // A separate component writes under the sub-key, so FRegistre keeps the root SetUp gave it.
  void Remplir(const TypeRacineEssaiConnexion& AUser, const TypeRacineEssaiConnexion& AMachine) {
    TRegistreComposant r;
    r.SetRacine(RacineControleurEssai + SousCleParametresConnexion);
    for (const auto& [nom, v] : AUser) {
      if (v.EstTexte) r.EcrireChaineUtilisateur(nom, v.Texte);
      else r.EcrireEntierUtilisateur(nom, v.Entier);
    }
    for (const auto& [nom, v] : AMachine) {
      if (v.EstTexte) r.EcrireChaineMachine(nom, v.Texte);
      else r.EcrireEntierMachine(nom, v.Entier);
    }
  }
  // Members initialise in declaration order, so the folder must come before the two variables
  // whose values use its path.
  QTemporaryDir FDossier;
  TVariableEnvironnementEssai FVariableMachine{"ORB_REGISTRE_MACHINE", (FDossier.path() + "/machine").toUtf8()};
  TVariableEnvironnementEssai FVariableUtilisateur{"ORB_REGISTRE_UTILISATEUR",
                                                   (FDossier.path() + "/utilisateur").toUtf8()};
  TRegistreComposant FRegistre;
  TVmServeur* FServeur = nullptr;
};

struct TypeCasChargementConnexion {
  const char* Nom;
  TypeRacineEssaiConnexion User;
  TypeRacineEssaiConnexion Machine;
  const char* PortUdp;
  const char* PortTcp;
  bool UdpActive;
  bool Verrouillage;
};

// Each case starts from empty roots. The case with only the legacy UDP value shows it is used when
// no current value exists. The dated, newer root wins as a whole, so the machine case turns UDP
// off. The "echo" port shows that the load does not check port text.
TEST_F(ParametresConnexion, ChargementSurLesDeuxRacines) {
  const std::vector<TypeCasChargementConnexion> cas = {
      {"premier lancement", {}, {}, "49300", "49300", true, true},
      {"seulement l'ancienne valeur UDP", {{NomValeurPortUdpEcoute, E(49400)}}, {}, "49400", "49300", true, true},
      {"la valeur courante l'emporte sur l'ancienne",
       {{NomValeurPortUdpEcoute, E(49400)}, {NomValeurPortUdpServeur, T("49401")},
        {NomValeurPremierPortTcpEcoute, E(49402)}},
       {}, "49401", "49402", true, true},
      {"machine plus récente",
       {{NomValeurDerniereSauvegarde, T("11/03/2024 10:00:00")}, {NomValeurPortUdpServeur, T("1001")},
        {NomValeurPortTcpServeur, T("1002")}, {NomValeurVerrouillageAuto, E(1)}},
       {{NomValeurDerniereSauvegarde, T("12/03/2024 10:00:00")}, {NomValeurPortUdpServeur, T("2001")},
        {NomValeurPortTcpServeur, T("2002")}, {NomValeurVerrouillageAuto, E(0)}, {NomValeurActivationUdp, E(0)}},
       "2001", "2002", false, false},
      {"utilisateur plus récent",
       {{NomValeurDerniereSauvegarde, T("13/03/2024 10:00:00")}, {NomValeurPortUdpServeur, T("1001")},
        {NomValeurPortTcpServeur, T("echo")}, {NomValeurVerrouillageAuto, E(0)}},
       {{NomValeurDerniereSauvegarde, T("12/03/2024 10:00:00")}, {NomValeurPortUdpServeur, T("2001")},
        {NomValeurPortTcpServeur, T("2002")}, {NomValeurVerrouillageAuto, E(1)}},
       "1001", "echo", true, false},
      {"égalité : la machine",
       {{NomValeurDerniereSauvegarde, T("12/03/2024 10:00:00")}, {NomValeurPortUdpServeur, T("1001")}},
       {{NomValeurDerniereSauvegarde, T("12/3/2024 10:00:00")}, {NomValeurPortUdpServeur, T("2001")}},
       "2001", "49300", true, true},
      {"date illisible : l'autre racine",
       {{NomValeurDerniereSauvegarde, T("pas une date")}, {NomValeurPortUdpServeur, T("1001")}},
       {{NomValeurPortUdpServeur, T("2001")}},
       "2001", "49300", true, true},
      {"machine seule, sans date, utilisateur datée",
       {{NomValeurDerniereSauvegarde, T("01/01/2020 00:00:00")}},
       {{NomValeurPortTcpServeur, T("2002")}},
       "49300", "2002", true, true},
  };
  for (const TypeCasChargementConnexion& c : cas) {
    SCOPED_TRACE(c.Nom);
    // Deleting both folders resets the two roots between cases.
    QDir(FDossier.path() + "/machine").removeRecursively();
    QDir(FDossier.path() + "/utilisateur").removeRecursively();
    Remplir(c.User, c.Machine);
    // Ports and options that the load must put back first.
    FServeur->SetPortUdpServeur(QStringLiteral("7"));
    FServeur->SetPortTcpServeur(QStringLiteral("8"));
    FServeur->SetUdpActive(true);
    bool verrouillage = true;
    // verrouillage is an out parameter, set to true beforehand so that a false result shows the
    // load wrote it.
    ChargerParametresConnexion(*FServeur, verrouillage, FRegistre);
    EXPECT_EQ(FServeur->GetPortUdpServeur(), QString::fromUtf8(c.PortUdp));
    EXPECT_EQ(FServeur->GetPortTcpServeur(), QString::fromUtf8(c.PortTcp));
    EXPECT_EQ(FServeur->GetUdpActive(), c.UdpActive);
    EXPECT_EQ(verrouillage, c.Verrouillage);
    // The load may move the component to the sub-key, but it must hand it back at the fixture's
    // root.
    EXPECT_EQ(FRegistre.Racine(), RacineControleurEssai);
  }
}

// The user root holds the legacy UDP and TCP values and the machine root only the legacy UDP one.
// After the load and the save, both roots must hold the migrated ports under the current names,
// and every legacy value must be gone.
TEST_F(ParametresConnexion, EnregistrementDansLesDeuxRacinesSansLesAnciennesValeurs) {
  Remplir({{NomValeurPortUdpEcoute, E(49400)}, {NomValeurPremierPortTcpEcoute, E(49401)},
           {NomValeurIconifierControleur, E(1)}},
          {{NomValeurPortUdpEcoute, E(49400)}, {NomValeurIconifierControleur, E(1)}});
  bool verrouillage = true;
  ChargerParametresConnexion(*FServeur, verrouillage, FRegistre);
  FServeur->SetUdpActive(false);
  const QDateTime date(QDate(2026, 12, 13), QTime(9, 5, 7));
  // The false argument is saved as the auto-lock value, which reads back as 0 in both roots.
  EnregistrerParametresConnexion(*FServeur, false, FRegistre, date);
  EXPECT_EQ(FRegistre.Racine(), RacineControleurEssai);

  TRegistreComposant r;
  r.SetRacine(RacineControleurEssai + SousCleParametresConnexion);
  for (int racine = 0; racine < 2; ++racine) {
    SCOPED_TRACE(racine == 0 ? "utilisateur" : "machine");
    // The "absent" and -1 defaults tell a missing value apart from any stored one.
    auto chaine = [&](const QString& n) {
      return racine == 0 ? r.LireChaineUtilisateur(n, "absent") : r.LireChaineMachine(n, "absent");
    };
    auto entier = [&](const QString& n) {
      return racine == 0 ? r.LireEntierUtilisateur(n, -1) : r.LireEntierMachine(n, -1);
    };
    // The save date is written as text in the same form in both roots.
    EXPECT_EQ(chaine(NomValeurDerniereSauvegarde), "13/12/2026 09:05:07");
    EXPECT_EQ(entier(NomValeurActivationUdp), 0);
    EXPECT_EQ(chaine(NomValeurPortUdpServeur), "49400");
    EXPECT_EQ(chaine(NomValeurPortTcpServeur), "49401");
    EXPECT_EQ(entier(NomValeurVerrouillageAuto), 0);
    for (const QString& ancienne : {NomValeurPortUdpEcoute, NomValeurPremierPortTcpEcoute, NomValeurIconifierControleur})
      EXPECT_EQ(entier(ancienne), -1) << ancienne.toStdString();
  }

  // Read back: the same settings, whatever the server held before.
  FServeur->SetUdpActive(true);
  verrouillage = true;
  ChargerParametresConnexion(*FServeur, verrouillage, FRegistre);
  EXPECT_EQ(FServeur->GetPortUdpServeur(), "49400");
  EXPECT_EQ(FServeur->GetPortTcpServeur(), "49401");
  EXPECT_FALSE(FServeur->GetUdpActive());
  EXPECT_FALSE(verrouillage);
  // The text form of a save date converts back to the same date and time.
  EXPECT_EQ(LireDateDerniereSauvegarde(TexteDateDerniereSauvegarde(date)), date);
}

// A dying disk: the n-th replacement of a registry file fails, the others pass. Each root holds
// all the new settings or all the former ones, never the new date over former ports; when neither
// root took them the save says so, and the settings read back are the former ones.
struct TRenommageConnexionEnPanne {
  static inline int Rang = 0;
  static inline int Compte = 0;
  static int Renommer(const char* s, const char* d) {
    // The comma expression sets errno and then returns -1, as rename does on failure.
    if (++Compte == Rang) return errno = EIO, -1;
    return ::rename(s, d);
  }
};

// Rang 1 fails the user file, rang 2 fails the machine file, and rang 3 is never reached, so each
// root is either wholly former or wholly new.
TEST_F(ParametresConnexion, UnDisqueQuiLacheNeLaissePasUneRacineAMoitieEcrite) {
  const TAppelsSystemeFichier appels{&::pwrite, &::fsync, &TRenommageConnexionEnPanne::Renommer};
  for (int rang = 1; rang <= 3; ++rang) {
    SCOPED_TRACE(rang);
    FServeur->SetUdpActive(true);
    FServeur->SetPortUdpServeur(QStringLiteral("49500"));
    FServeur->SetPortTcpServeur(QStringLiteral("49501"));
    // The first save uses the real calls and writes the former settings, with the auto-lock value
    // 1, into both roots.
    ASSERT_TRUE(EnregistrerParametresConnexion(*FServeur, true, FRegistre, QDateTime(QDate(2026, 1, 1), QTime(8, 0))));
    FServeur->SetUdpActive(false);
    FServeur->SetPortUdpServeur(QStringLiteral("49600"));
    FServeur->SetPortTcpServeur(QStringLiteral("49601"));
    TRenommageConnexionEnPanne::Rang = rang;
    TRenommageConnexionEnPanne::Compte = 0;
    DefinirAppelsSystemeFichier(&appels);
    const bool enregistre =
        EnregistrerParametresConnexion(*FServeur, false, FRegistre, QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
    // The real calls come back before any read, so the checks and later saves do not fail.
    DefinirAppelsSystemeFichier(nullptr);
    // The rang-th file replacement failed: the user's (1) or the machine's (2); 3: none.
    EXPECT_TRUE(enregistre);
    EXPECT_EQ(FRegistre.WasError(), rang < 3);
    TRegistreComposant r;
    r.SetRacine(RacineControleurEssai + SousCleParametresConnexion);
    const bool userNouveau = rang != 1, machineNouveau = rang != 2;
    EXPECT_EQ(r.LireChaineUtilisateur(NomValeurPortUdpServeur, QString()), userNouveau ? "49600" : "49500");
    // The first two characters are the day of the month, which differs between the two saves.
    EXPECT_EQ(r.LireChaineUtilisateur(NomValeurDerniereSauvegarde, QString()).left(2), userNouveau ? "02" : "01");
    EXPECT_EQ(r.LireEntierUtilisateur(NomValeurVerrouillageAuto, -1), userNouveau ? 0 : 1);
    EXPECT_EQ(r.LireChaineMachine(NomValeurPortTcpServeur, QString()), machineNouveau ? "49601" : "49501");
    EXPECT_EQ(r.LireChaineMachine(NomValeurDerniereSauvegarde, QString()).left(2), machineNouveau ? "02" : "01");
    // Read back, the root saved last wins: the new settings.
    bool verrouillage = true;
    // The root holding the newer date is read, so the new ports come back in every rang.
    ChargerParametresConnexion(*FServeur, verrouillage, FRegistre);
    EXPECT_EQ(FServeur->GetPortUdpServeur(), "49600");
    EXPECT_EQ(FServeur->GetPortTcpServeur(), "49601");
    EXPECT_FALSE(verrouillage);
  }
  // Neither root can be written: said, and the former settings are what a start reads.
  FServeur->SetPortUdpServeur(QStringLiteral("49700"));
  // A lambda with no capture converts to the plain function pointer the table holds.
  const TAppelsSystemeFichier enPanne{&::pwrite, &::fsync, [](const char*, const char*) { return errno = EIO, -1; }};
  DefinirAppelsSystemeFichier(&enPanne);
  const bool enregistre = EnregistrerParametresConnexion(*FServeur, true, FRegistre);
  DefinirAppelsSystemeFichier(nullptr);
  EXPECT_FALSE(enregistre);
  EXPECT_TRUE(FRegistre.WasError());
  bool verrouillage = true;
  ChargerParametresConnexion(*FServeur, verrouillage, FRegistre);
  // 49600 is the port of the last good save, not the 49700 that could not be written.
  EXPECT_EQ(FServeur->GetPortUdpServeur(), "49600");
}

}  // namespace
