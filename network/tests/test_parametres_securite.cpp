/*
 * Tests how the security settings of a client-server controller read their text, store it in a
 * settings file with two modes, and apply the chosen level to a blacklist and a presence limiter.
 * Each test gets a temporary folder that holds the settings file, a manual clock, and an installed
 * journal whose lines it inspects. It also gets a fresh blacklist and limiter. Demarrer wires
 * these together in a fixed order: create, attach the protections, reload, set the report folders,
 * then start the report timer. Tables of cases drive the figures for each level and mode and the
 * text parsing rules, and the last tests write the HTML connection report and check the places
 * where it refuses to write.
 */
#include "aide_reseau.h"

#include "limiteur_presence.h"
#include "liste_noire_ip.h"
#include "parametres_securite.h"
#include "persistance_parametres.h"
#include "utilitaires_xml.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The tests' clock, moved forward by the test itself.
struct THorlogeEssaiParametresSecurite : THorlogeManuelle {
  // The clock starts at ten o'clock on a fixed day, and the report file names and times checked in
  // the tests below follow from that start.
  THorlogeEssaiParametresSecurite() : THorlogeManuelle(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)), 5'000'000) {}
};

// Builds a privilege kind name as the settings text expects it: the common prefix followed by the
// given suffix, so Genre("AdresseClient") gives the prefix with AdresseClient appended.
const QString Genre(const char* AFin) { return QStringLiteral("ParametreSecuriteClientServeur_") + QLatin1String(AFin); }

// Delays are read back as fractions of a day. Multiplying by 86400 and rounding to the nearest
// whole second turns 59/86400 of a day back into exactly 59, so floating-point error cannot upset
// the comparisons.
int64_t EnSecondes(double ADelai) { return std::llround(ADelai * 86400); }

// The address privileges, one "kind/forbidden/start end/address[>end number]" per record.
QStringList Privileges(const TClassBlackListageClientServeur& AListe) {
  QStringList r;
  // Start and end flags are printed as two digits with no separator, so a record with Debut set
  // and Fin clear shows as 10. The ">n" suffix appears only when the end number is nonzero.
  for (const TypeBlackListageCSPrivilegeIP& p : AListe.PrivilegesIP())
    r << QStringLiteral("%1/%2/%3%4/%5.%6.%7.%8%9")
             .arg(p.Privilege)
             .arg(p.Interdiction)
             .arg(int(p.Debut))
             .arg(int(p.Fin))
             .arg(p.IP_1)
             .arg(p.IP_2)
             .arg(p.IP_3)
             .arg(p.IP_4)
             .arg(p.NumeroFinIntervalle ? QStringLiteral(">%1").arg(p.NumeroFinIntervalle) : QString());
  return r;
}

class ParametresSecurite : public ::testing::Test {
 protected:
  // The journal is installed before the list and limiter are made. FJournaux keeps a reference to
  // the journal's line store, so tests can read and clear lines while the journal stays installed.
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    FJournal.emplace();
    FJournaux = FJournal->Journal;
    FListe = std::make_unique<TClassBlackListageClientServeur>(&FHorloge);
    FLimiteur = std::make_unique<TClassLimitationDemandeDePresence>(&FHorloge);
  }
  // TearDown runs before the fixture's destructor, so resetting the optional destroys the
  // installed journal while the other fields still exist.
  void TearDown() override { FJournal.reset(); }

  QString FichierParametres() const { return FDossier.filePath(QStringLiteral("controleur.xcfg")); }
  // Each call makes a new persistence object on the same file, so anything read through it sees
  // only what has already been saved to disk.
  TRef<IPersistanceParametresApplicatif> Persistance() const {
    return TRef<IPersistanceParametresApplicatif>(
        Creer<TPersistanceParametresApplicatif>(FichierParametres(), TRef<IRecuperateurConfiguration>()));
  }
  // The controller's settings: made, then attached and reloaded as at start.
  TRef<TParametreSecuriteClientServeur> Demarrer(bool AConnexionLegere = true) {
    // Attaching before Recharger lets the reload apply the stored level to this test's list and
    // limiter. The folder names are set before ActualiserTimerJournal, which DefautsDuControleur
    // shows starting a timer that the bare object leaves off.
    TRef<TParametreSecuriteClientServeur> p(
        Creer<TParametreSecuriteClientServeur>(Persistance(), AConnexionLegere, &FHorloge));
    p->AttacherProtections(FListe.get(), FLimiteur.get());
    p->Recharger();
    p->SetDossierProgramme(FDossier.filePath(QStringLiteral("programme")));
    p->SetNomDossierJournal(QStringLiteral("journaux"));
    p->SetNomSousDossierJournal(QStringLiteral("connexions_controleur"));
    p->ActualiserTimerJournal();
    return p;
  }
  // Writes a text into the settings file as a hand edit would, under the node's version.
  void EcrireTexteStocke(const QString& ATexte, int AVersion = 1) const {
    TRef<IPersistanceParametresApplicatif> persistance = Persistance();
    QDomElement noeud;
    // The section is written under AVersion so a test can store a node of another version. The
    // text goes in as a TOUSPARAMETRES child, the same place the settings object reads it from.
    persistance->EcrireSection(QStringLiteral("PARAMETRESSECURITECLIENTSERVEUR"), AVersion, noeud, true);
    QDomElement valeur;
    AjouterElementTexte(noeud, QStringLiteral("TOUSPARAMETRES"), ATexte, valeur);
    ASSERT_TRUE(persistance->Enregistrer());
  }
  // The stored values of the node, read from the file by a new settings object.
  QStringList ValeursStockees() const {
    // Returns the version, text, no-blacklist mode and machine mode, in that order. An absent
    // section gives an empty list, so value(1) on it yields an empty string.
    QDomElement noeud;
    int version = 0;
    bool ancienne = false;
    if (!Persistance()->LireSection(QStringLiteral("PARAMETRESSECURITECLIENTSERVEUR"), noeud, version, ancienne))
      return {};
    return {QString::number(version), noeud.firstChildElement(QStringLiteral("TOUSPARAMETRES")).text(),
            noeud.firstChildElement(QStringLiteral("MODEPASDEBLACKLISTAGE")).text(),
            noeud.firstChildElement(QStringLiteral("MODEMACHINE")).text()};
  }
  // 9999 stands for "no record at all". It is above any count these tests reach, so a missing
  // record cannot be mistaken for zero points.
  uint32_t Points(const QString& AIp, const QString& AMachine = QString()) const {
    TypeBlackListageCSIP article;
    return FListe->LireEnregistrement(AIp, AMachine, article) ? article.PointBlackList : 9999;
  }

  // The folder and clock are declared before the list and limiter, which hold FHorloge. Fields are
  // destroyed in reverse order, so the clock outlives both of them.
  QTemporaryDir FDossier;
  THorlogeEssaiParametresSecurite FHorloge;
  std::optional<TJournalInstalle> FJournal;
  TRef<TJournauxEssai> FJournaux;
  std::unique_ptr<TClassBlackListageClientServeur> FListe;
  std::unique_ptr<TClassLimitationDemandeDePresence> FLimiteur;
};

// The text the controller writes when no node is stored: level 3, handling by interdiction on,
// application filtering off.
const QString TexteDefaut = QStringLiteral(
    "version 1.0;NiveauSecurite:3;BOOLEAN:GererParInterdiction:1;BOOLEAN:FiltrageDesApplications:0;");

}  // namespace

TEST_F(ParametresSecurite, DefautsDuControleur) {
  // Made without Demarrer, so no protections are attached and no timer is started; this is why the
  // timer is still off below.
  TRef<TParametreSecuriteClientServeur> p(Creer<TParametreSecuriteClientServeur>(Persistance(), true, &FHorloge));
  EXPECT_EQ(p->GetTexteParametres(), TexteDefaut);
  EXPECT_EQ(p->GetNiveauSecurite(), 3);
  EXPECT_TRUE(p->GetGererParInterdiction());
  EXPECT_FALSE(p->GetFiltrageDesApplications());
  EXPECT_FALSE(p->GetModeMachine());
  EXPECT_FALSE(p->GetModePasDeBlacklistage());
  EXPECT_FALSE(p->TimerJournal().isActive());
  EXPECT_EQ(p->GetNomLog(), QStringLiteral("ConnexionsTCP"));
  // The node was missing: the settings were saved at once.
  EXPECT_EQ(ValeursStockees(), QStringList({"1", TexteDefaut, "false", "false"}));
  // Releasing the first object before Demarrer makes the second object read the node this one
  // saved.
  p = nullptr;

  p = Demarrer();
  // Level 3 by address only: the address takes the machine's numbers.
  EXPECT_TRUE(FListe->GetBLackListageUniquementParIP());
  EXPECT_EQ(FListe->GetLimiteBlackListage(EntiteIP), 300u);
  EXPECT_EQ(EnSecondes(FListe->GetDelaiSortieBlackList(EntiteIP)), 59);
  EXPECT_EQ(FListe->GetValeurSortieBlacklistage(EntiteIP), 200u);
  EXPECT_TRUE(p->TimerJournal().isActive());
  EXPECT_EQ(p->TimerJournal().interval(), 1'800'000);
  // A connection costs the controller 1 point; an identification 100; three blacklist.
  const QString ip = QStringLiteral("10.0.0.5");
  // Trace: the connection brings the address to 1 point, and the three identifications add 300 to
  // reach 301. That is above the level 3 limit of 300, so the next event is refused and the delay
  // returned is the 59-second exit delay.
  FListe->EnregistrerResultatEvenement(QStringLiteral("Connexion"), ip, QString(), true, QStringLiteral("r"));
  EXPECT_EQ(Points(ip), 1u);
  for (int i = 0; i < 3; ++i)
    FListe->EnregistrerResultatEvenement(QStringLiteral("Identification"), ip, QString(), true, QStringLiteral("r"));
  double delai = 0;
  EXPECT_FALSE(FListe->AutoriserEvenement(ip, QString(), delai));
  EXPECT_EQ(EnSecondes(delai), 59);
}

TEST_F(ParametresSecurite, ChiffresParNiveauEtMode) {
  struct Cas {
    int Niveau;
    bool Machine;
    bool SansBlacklistage;
    uint32_t LimiteMachine, LimiteIP;
    int DelaiIP, DelaiMachine;  // seconds
    uint32_t Sortie;
    int PermanenceMinutes;
    uint32_t Maximum;
    bool Desactivee;
    int ParSeconde, Pause;
    int Intervalle;  // 0: the report timer is off
  };
  // A new blacklist leaves its limits at 0, its delays at 2 and 1 minutes, 500 records at most:
  // level 1 leaves them so.
  const std::vector<Cas> cas = {
      {1, false, false, 0, 0, 60, 60, 0, 59, 500, true, 1000, 0, 0},
      {1, true, false, 0, 0, 120, 60, 0, 59, 500, true, 1000, 0, 0},
      {2, false, false, 500, 500, 59, 59, 300, 31, 1000, false, 200, 5, 1'800'000},
      {2, false, true, 500'000, 500'000, 59, 59, 300, 31, 1000, false, 200, 5, 1'800'000},
      {2, true, false, 500, 5000, 119, 59, 300, 31, 1000, false, 200, 5, 1'800'000},
      {2, true, true, 500'000, 5'000'000, 119, 59, 300, 31, 1000, false, 200, 5, 1'800'000},
      {3, false, false, 300, 300, 59, 59, 200, 31, 1000, false, 100, 20, 1'800'000},
      {3, true, false, 300, 3000, 119, 59, 200, 31, 1000, false, 100, 20, 1'800'000},
      {3, true, true, 300'000, 3'000'000, 119, 59, 200, 31, 1000, false, 100, 20, 1'800'000},
      {4, false, false, 300, 300, 300, 300, 200, 11, 500, false, 50, 30, 600'000},
      {4, true, false, 300, 3000, 600, 300, 200, 11, 500, false, 50, 30, 600'000},
      {4, false, true, 300'000, 300'000, 300, 300, 200, 11, 500, false, 50, 30, 600'000},
  };
  // Reading the table at level 2: the machine limit is 500, and machine mode makes the address
  // limit ten times that, 5000. No-blacklist mode multiplies both by 1000, giving 500'000 and
  // 5'000'000. Machine mode also doubles the address exit delay, from 59 to 119 seconds at levels
  // 2 and 3 and from 300 to 600 at level 4.
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << "niveau " << c.Niveau << " machine " << c.Machine << " sans " << c.SansBlacklistage);
    QFile::remove(FichierParametres());
    FListe = std::make_unique<TClassBlackListageClientServeur>(&FHorloge);
    FLimiteur = std::make_unique<TClassLimitationDemandeDePresence>(&FHorloge);
    TRef<TParametreSecuriteClientServeur> p(Creer<TParametreSecuriteClientServeur>(Persistance(), true, &FHorloge));
    // Each case starts from no file and a fresh list and limiter, so no earlier case's figures or
    // stored modes carry over.
    p->SetModeMachine(c.Machine);
    p->SetModePasDeBlacklistage(c.SansBlacklistage);
    ASSERT_TRUE(p->SetTexteParametres(QStringLiteral("version 1.0;NiveauSecurite:%1;").arg(c.Niveau)));
    // Both modes and the level are set before the protections are attached, so the figures below
    // come from attaching alone. Level 1 therefore leaves the new list's own figures in place,
    // with the blacklist disabled.
    p->AttacherProtections(FListe.get(), FLimiteur.get());
    const TClassBlackListageClientServeur& l = *FListe;
    EXPECT_EQ(l.GetBLackListageUniquementParIP(), !c.Machine);
    EXPECT_EQ(l.GetModePasDeBlacklistage(), c.SansBlacklistage);
    EXPECT_EQ(l.GetLimiteBlackListage(EntiteMachine), c.LimiteMachine);
    EXPECT_EQ(l.GetLimiteBlackListage(EntiteIP), c.LimiteIP);
    EXPECT_EQ(EnSecondes(l.GetDelaiSortieBlackList(EntiteIP)), c.DelaiIP);
    EXPECT_EQ(EnSecondes(l.GetDelaiSortieBlackList(EntiteMachine)), c.DelaiMachine);
    EXPECT_EQ(l.GetValeurSortieBlacklistage(EntiteMachine), c.Sortie);
    EXPECT_EQ(l.GetValeurSortieBlacklistage(EntiteIP), c.Sortie);
    // The time spent in the list is compared in seconds: 31 minutes at levels 2 and 3 gives 1860.
    EXPECT_EQ(EnSecondes(l.GetDelaiDePermanenceDansLaBlackListe()), c.PermanenceMinutes * 60);
    EXPECT_EQ(l.GetLimiteNombreEnregistrementBlackList(), c.Maximum);
    EXPECT_EQ(l.GetDesactiverLaBlackliste(), c.Desactivee);
    EXPECT_EQ(FLimiteur->GetNombreSignalerPresenceParSecondeMaximum(), c.ParSeconde);
    EXPECT_EQ(FLimiteur->GetDelaiLimitationPourLesDemandesDePresenceEnSecondes(), c.Pause);
    EXPECT_EQ(p->TimerJournal().isActive(), c.Intervalle != 0);
    if (c.Intervalle) {
      EXPECT_EQ(p->TimerJournal().interval(), c.Intervalle);
    }
  }
}

TEST_F(ParametresSecurite, EvenementsDuNiveau) {
  // Level 2 for a program that does not ask light connections, by machine: the malus is 5.
  TRef<TParametreSecuriteClientServeur> p(Creer<TParametreSecuriteClientServeur>(Persistance(), false, &FHorloge));
  // Machine mode is set before attaching and the level after, so here SetTexteParametres applies
  // the figures to protections that are already attached.
  p->SetModeMachine(true);
  p->AttacherProtections(FListe.get(), FLimiteur.get());
  ASSERT_TRUE(p->SetTexteParametres(QStringLiteral("version 1.0;NiveauSecurite:2;")));
  const QString ip = QStringLiteral("10.1.0.1"), pc = QStringLiteral("PC7");
  // Every event below is reported for the same address and machine. All are failures except the
  // authentication.
  const auto rapporter = [&](const char* AEvenement, bool AEchec) {
    FListe->EnregistrerResultatEvenement(QString::fromUtf8(AEvenement), ip, pc, AEchec, QStringLiteral("r"));
  };
  rapporter("Connexion", true);  // the address only
  EXPECT_EQ(Points(ip), 5u);
  EXPECT_EQ(Points(ip, pc), 9999u);
  rapporter("IdentificationMachine", true);  // the machine only
  EXPECT_EQ(Points(ip), 5u);
  EXPECT_EQ(Points(ip, pc), 5u);
  rapporter("EchangeDonnées", true);
  // Data exchange costs 500 on both sides: 5 + 500 = 505 for the address, and 5 + 500 for the
  // machine.
  EXPECT_EQ(Points(ip), 505u);
  EXPECT_EQ(Points(ip, pc), 505u);
  rapporter("Authentification", false);  // a success takes the bonus off
  // The success takes 5 off the address, 505 - 5 = 500. That is still under the address limit of
  // 5000 that machine mode sets at level 2.
  EXPECT_EQ(Points(ip), 500u);
  EXPECT_EQ(Points(ip, pc), 505u);  // past the machine's limit: blacklisted, so no bonus counted
  double delai = 0;
  // Refused because the machine is over its limit of 500, even though the address on its own is
  // not.
  EXPECT_FALSE(FListe->AutoriserEvenement(ip, pc, delai));
}

TEST_F(ParametresSecurite, LesModesNeMultiplientPasDeuxFois) {
  // Demarrer leaves level 3 in force, and switching to level 1 then keeps its limits of 300.
  TRef<TParametreSecuriteClientServeur> p = Demarrer();
  ASSERT_TRUE(p->SetTexteParametres(QStringLiteral("version 1.0;NiveauSecurite:1;")));
  // Level 1 keeps the limits of the level before it, whatever the toggles.
  for (int i = 0; i < 5; ++i) {
    p->SetModePasDeBlacklistage(true);
    EXPECT_EQ(FListe->GetLimiteBlackListage(EntiteIP), 300'000u);
    // Trace: no-blacklist turns the address's 300 into 300 × 1000 = 300'000. Adding machine mode
    // gives the address 300 × 10 × 1000 = 3'000'000, while the machine stays at 300'000.
    p->SetModeMachine(true);
    EXPECT_EQ(FListe->GetLimiteBlackListage(EntiteIP), 3'000'000u);
    EXPECT_EQ(FListe->GetLimiteBlackListage(EntiteMachine), 300'000u);
    p->SetModePasDeBlacklistage(false);
    p->SetModeMachine(false);
    // With both modes off, each limit is exactly 300 again on every round and after a reload. Over
    // five rounds, any factor applied on top of an already multiplied limit would show here.
    EXPECT_EQ(FListe->GetLimiteBlackListage(EntiteIP), 300u);
    EXPECT_EQ(FListe->GetLimiteBlackListage(EntiteMachine), 300u);
    p->Recharger();
    EXPECT_EQ(FListe->GetLimiteBlackListage(EntiteIP), 300u);
  }
  EXPECT_TRUE(FListe->GetDesactiverLaBlackliste());
}

TEST_F(ParametresSecurite, UnModeVideLaListeEtEstEnregistre) {
  TRef<TParametreSecuriteClientServeur> p = Demarrer();
  FListe->EnregistrerResultatEvenement(QStringLiteral("Connexion"), QStringLiteral("10.0.0.1"), QString(), true,
                                       QStringLiteral("r"));
  ASSERT_EQ(FListe->NombreEnregistrementsBlackList(), 1);
  // Turning a mode on empties the list and saves the modes at once. The stored list reads version,
  // text, no-blacklist, machine.
  p->SetModeMachine(true);
  EXPECT_EQ(FListe->NombreEnregistrementsBlackList(), 0);
  EXPECT_EQ(ValeursStockees(), QStringList({"1", TexteDefaut, "false", "true"}));
  FListe->EnregistrerResultatEvenement(QStringLiteral("Connexion"), QStringLiteral("10.0.0.1"), QString(), true,
                                       QStringLiteral("r"));
  p->SetModePasDeBlacklistage(true);
  EXPECT_EQ(FListe->NombreEnregistrementsBlackList(), 0);
  EXPECT_EQ(ValeursStockees(), QStringList({"1", TexteDefaut, "true", "true"}));
  // Level 4 is saved as well, then the object is released so the next one reads everything from
  // disk.
  ASSERT_TRUE(p->SetTexteParametres(QStringLiteral("version 1.0;NiveauSecurite:4;")));
  p = nullptr;

  // Another run reads all three back and applies them when reloaded.
  FListe = std::make_unique<TClassBlackListageClientServeur>(&FHorloge);
  TRef<TParametreSecuriteClientServeur> q(Creer<TParametreSecuriteClientServeur>(Persistance(), true, &FHorloge));
  // The constructor alone reads the text and modes back. The level reaches the protections only
  // after attaching and Recharger.
  EXPECT_EQ(q->GetTexteParametres(), QStringLiteral("version 1.0;NiveauSecurite:4;"));
  EXPECT_TRUE(q->GetModeMachine());
  EXPECT_TRUE(q->GetModePasDeBlacklistage());
  q->AttacherProtections(FListe.get(), FLimiteur.get());
  q->Recharger();
  EXPECT_EQ(q->GetNiveauSecurite(), 4);
  // Trace at level 4: the address limit of 300, times 10 for machine mode and times 1000 for
  // no-blacklist, gives 3'000'000.
  EXPECT_EQ(FListe->GetLimiteBlackListage(EntiteIP), 3'000'000u);
  EXPECT_EQ(FLimiteur->GetNombreSignalerPresenceParSecondeMaximum(), 50);
}

// A save that fails changes nothing: neither the settings in force nor the list, nor what a later
// save writes; the text's answer says it failed.
TEST_F(ParametresSecurite, EnregistrementImpossibleNeChangeRien) {
  TRef<TParametreSecuriteClientServeur> p = Demarrer();
  FListe->EnregistrerResultatEvenement(QStringLiteral("Connexion"), QStringLiteral("10.0.0.1"), QString(), true,
                                       QStringLiteral("r"));
  ASSERT_EQ(FListe->NombreEnregistrementsBlackList(), 1);
  // The machine limit before the failed calls, kept to show that the refused mode changes left it
  // untouched.
  const uint32_t limite = FListe->GetLimiteBlackListage(EntiteMachine);
  // A folder in the file's place: the file cannot be replaced.
  ASSERT_TRUE(QFile::remove(FichierParametres()));
  ASSERT_TRUE(QDir().mkdir(FichierParametres()));
  // The mode setters return nothing, so their failure shows only in the getters below and in the
  // journal.
  p->SetModeMachine(true);
  p->SetModePasDeBlacklistage(true);
  EXPECT_FALSE(p->SetTexteParametres(QStringLiteral("version 1.0;NiveauSecurite:1;")));
  EXPECT_FALSE(p->GetModeMachine());
  EXPECT_FALSE(p->GetModePasDeBlacklistage());
  EXPECT_EQ(p->GetTexteParametres(), TexteDefaut);
  EXPECT_EQ(p->GetNiveauSecurite(), 3);
  EXPECT_EQ(FListe->NombreEnregistrementsBlackList(), 1);
  EXPECT_EQ(FListe->GetLimiteBlackListage(EntiteMachine), limite);
  // One journal line for each refused save: the two modes and the text.
  EXPECT_EQ(FJournaux->Compter(QString::fromUtf8("|Impossible d'enregistrer les paramètres de sécurité")), 3);
  // Once the file can be written again, the next save carries none of the refused changes.
  ASSERT_TRUE(QDir().rmdir(FichierParametres()));
  // This save succeeds and still stores both modes as false.
  ASSERT_TRUE(p->SetTexteParametres(TexteDefaut));
  EXPECT_EQ(ValeursStockees(), QStringList({"1", TexteDefaut, "false", "false"}));
}

TEST_F(ParametresSecurite, NoeudDUneAutreVersionIgnore) {
  // The stored node is version 2 with level 1. A node of that version is ignored, so the
  // constructor keeps the defaults and, since a node is present, does not write over it.
  EcrireTexteStocke(QStringLiteral("version 1.0;NiveauSecurite:1;"), 2);
  TRef<TParametreSecuriteClientServeur> p(Creer<TParametreSecuriteClientServeur>(Persistance(), true, &FHorloge));
  EXPECT_EQ(p->GetTexteParametres(), TexteDefaut);
  // Not written over either.
  EXPECT_EQ(ValeursStockees(), QStringList({"2", "version 1.0;NiveauSecurite:1;", "", ""}));
}

TEST_F(ParametresSecurite, TexteStockeRefuseNonAffiche) {
  // The file was edited by hand with a level that does not read.
  const QString refuse = QStringLiteral("version 1.0;NiveauSecurite:deux;");
  // Stored under version 1, so the node is read, but its level does not parse and the whole text
  // is refused.
  EcrireTexteStocke(refuse);
  TRef<TParametreSecuriteClientServeur> p(Creer<TParametreSecuriteClientServeur>(Persistance(), true, &FHorloge));
  EXPECT_EQ(p->GetTexteParametres(), TexteDefaut);
  p->AttacherProtections(FListe.get(), FLimiteur.get());
  p->Recharger();
  // The screen shows what is in force: the defaults, level 3.
  EXPECT_EQ(p->GetTexteParametres(), TexteDefaut);
  EXPECT_EQ(p->GetNiveauSecurite(), 3);
  // 100 per second is the limiter's figure at level 3, the level of the defaults.
  EXPECT_EQ(FLimiteur->GetNombreSignalerPresenceParSecondeMaximum(), 100);
  // The hand-edited text is left in the file for the administrator to see.
  EXPECT_EQ(ValeursStockees().value(1), refuse);
}

TEST_F(ParametresSecurite, LectureDuTexte) {
  // Every case starts from this text: level 2 and one forbidden range.
  const QString avant = QStringLiteral("version 1.0;NiveauSecurite:2;IP:10.0.0.1:10.0.0.9:") + Genre("AdresseInderdite") +
                        QStringLiteral(":;");
  // What Privileges prints for that range: kind 4, forbidden, a record flagged 01 for the upper
  // address, and a record flagged 10 for the lower address with end number 1.
  const QStringList privilegesAvant = {"4/1/01/10.0.0.9", "4/1/10/10.0.0.1>1"};
  struct Cas {
    const char* Nom;
    QString Texte;
    // Applique is what SetTexteParametres returns. Stocke says whether the text replaces the
    // previous one, both in the getter and in the file. A text can be stored without being
    // applied.
    bool Applique;
    bool Stocke;
    QStringList Privileges;
    int Niveau;
    bool Gerer, Filtrage;
  };
  // What the table shows: a reversed range gives the same records as a forward one, with the lower
  // address as start. An unknown kind reads as kind 0, and a nonzero boolean such as 7 reads as
  // true. A text of another version, or an empty one, is stored but not applied, so the previous
  // range and level 2 stay. Any unreadable item rejects the whole text, and a text with no level
  // keeps level 2.
  const std::vector<Cas> cas = {
      {"interdiction d'application",
       QStringLiteral("version 1.0;IP:::") + Genre("AdresseServeur") + QStringLiteral(":") + Genre("AdresseClient") +
           QStringLiteral(";"),
       true, true, {"5/9/00/0.0.0.0"}, 2, true, false},
      {"plage à l'envers",
       QStringLiteral("version 1.0;IP:192.168.1.20:192.168.1.10:") + Genre("AdressePrivilegiee") + QStringLiteral(":;"),
       true, true, {"3/1/01/192.168.1.20", "3/1/10/192.168.1.10>1"}, 2, true, false},
      // A missing bound would read as 0.0.0.0 and stretch the range down to it.
      {"adresse de fin seule",
       QStringLiteral("version 1.0;IP::10.1.1.1:") + Genre("AdressePrivilegiee") + QStringLiteral(":;"), false, false,
       privilegesAvant, 2, true, false},
      {"adresse de début seule",
       QStringLiteral("version 1.0;IP:10.1.1.1::") + Genre("AdressePrivilegiee") + QStringLiteral(":;"), false, false,
       privilegesAvant, 2, true, false},
      {"booléen inconnu de valeur non numérique",
       QStringLiteral("version 1.0;BOOLEAN:Autre:oui;NiveauSecurite:4;"), true, true, {}, 4, true, false},
      {"mots, booléens et genres inconnus, dernier élément sans point-virgule",
       QStringLiteral("version 1.0;Inconnu:1;;BOOLEAN:Autre:1;IP:10.2.0.1:10.2.0.2:Nimporte:;"
                      "BOOLEAN:GererParInterdiction:0;BOOLEAN:FiltrageDesApplications:7;NiveauSecurite:4"),
       true, true, {"0/1/01/10.2.0.2", "0/1/10/10.2.0.1>1"}, 4, false, true},
      {"autre version", QStringLiteral("version 2.0;NiveauSecurite:1;"), false, true, privilegesAvant, 2, true, false},
      {"texte vide", QString(), false, true, privilegesAvant, 2, true, false},
      {"niveau illisible", QStringLiteral("version 1.0;NiveauSecurite:trois;"), false, false, privilegesAvant, 2, true,
       false},
      {"niveau hors limites", QStringLiteral("version 1.0;NiveauSecurite:5;"), false, false, privilegesAvant, 2, true,
       false},
      {"booléen illisible", QStringLiteral("version 1.0;BOOLEAN:GererParInterdiction:oui;"), false, false,
       privilegesAvant, 2, true, false},
      {"adresse illisible",
       QStringLiteral("version 1.0;IP:10.0.0.300:10.0.1.1:") + Genre("AdressePrivilegiee") + QStringLiteral(":;"),
       false, false, privilegesAvant, 2, true, false},
      {"caractère de contrôle", QStringLiteral("version 1.0;NiveauSecurite:3;\x01;"), false, false, privilegesAvant, 2,
       true, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    QFile::remove(FichierParametres());
    FListe = std::make_unique<TClassBlackListageClientServeur>(&FHorloge);
    // Demarrer runs inside the loop, so each case gets a new object on a new file.
    TRef<TParametreSecuriteClientServeur> p = Demarrer();
    ASSERT_TRUE(p->SetTexteParametres(avant));
    // The line count so far, so that only the lines written by this case's own call are checked.
    const int lignes = int(FJournaux->Lignes.size());
    EXPECT_EQ(p->SetTexteParametres(c.Texte), c.Applique);
    EXPECT_EQ(p->GetTexteParametres(), c.Stocke ? c.Texte : avant);
    EXPECT_EQ(ValeursStockees().value(1), c.Stocke ? c.Texte : avant);
    EXPECT_EQ(Privileges(*FListe), c.Privileges);
    EXPECT_EQ(p->GetNiveauSecurite(), c.Niveau);
    // The limiter allows 200 per second at level 2 and 50 at level 4, so this checks which level
    // was applied.
    EXPECT_EQ(FLimiteur->GetNombreSignalerPresenceParSecondeMaximum(), c.Niveau == 4 ? 50 : 200);
    EXPECT_EQ(FListe->GetGererParInterdiction(), c.Gerer);
    EXPECT_EQ(FListe->GetFiltrageDesApplications(), c.Filtrage);
    // Every text given is journalled: applied as information, otherwise as a warning.
    const QStringList nouvelles = FJournaux->Lignes.mid(lignes);
    ASSERT_FALSE(nouvelles.isEmpty());
    EXPECT_TRUE(nouvelles.first().contains(c.Applique ? QStringLiteral("|Informations|") : QStringLiteral("|Avertissement|")))
        << nouvelles.first().toStdString();
  }
}

TEST_F(ParametresSecurite, FiltrageDesApplications) {
  TRef<TParametreSecuriteClientServeur> p = Demarrer();
  // Filtering is turned on with three entries: a data-server range, a record with no addresses
  // that names two kinds, and one HTTP-server address.
  ASSERT_TRUE(p->SetTexteParametres(QStringLiteral("version 1.0;NiveauSecurite:3;BOOLEAN:FiltrageDesApplications:1;") +
                                    QStringLiteral("IP:10.5.0.1:10.5.0.20:") + Genre("AdresseServeur") +
                                    QStringLiteral(":;IP:::") + Genre("AdresseServeur") + QStringLiteral(":") +
                                    Genre("AdresseClient") + QStringLiteral(";IP:10.6.0.1:10.6.0.1:") +
                                    Genre("AdresseServeurHttp") + QStringLiteral(":;")));
  // Clients are refused on the data servers' addresses.
  EXPECT_FALSE(FListe->EstUneIPClientAutorise(QStringLiteral("10.5.0.7")));
  EXPECT_TRUE(FListe->EstUneIPServeurAutorise(QStringLiteral("10.5.0.7")));
  // An address just past the end of the server range is still allowed for clients.
  EXPECT_TRUE(FListe->EstUneIPClientAutorise(QStringLiteral("10.5.0.21")));
  // An HTTP server only from its own addresses.
  EXPECT_TRUE(FListe->EstUneIPServeurHttpAutorise(QStringLiteral("10.6.0.1")));
  EXPECT_FALSE(FListe->EstUneIPServeurHttpAutorise(QStringLiteral("10.5.0.7")));
}

TEST_F(ParametresSecurite, JournalDesChangements) {
  TRef<TParametreSecuriteClientServeur> p = Demarrer();
  // Cleared so the counts below cover only the change to level 1.
  FJournaux->Lignes.clear();
  ASSERT_TRUE(p->SetTexteParametres(QStringLiteral("version 1.0;NiveauSecurite:1;")));
  EXPECT_EQ(FJournaux->Compter(QString::fromUtf8("Sécurité|Informations|Paramètres de sécurité|Paramètres de sécurité "
                                                  "appliqués : niveau 1")),
            1);
  // Going down from level 3 to level 1 also writes a warning that protection was lowered.
  EXPECT_EQ(FJournaux->Compter(QString::fromUtf8("|Avertissement|Paramètres de sécurité|Protection abaissée : niveau")),
            1);
  EXPECT_FALSE(p->TimerJournal().isActive());
  EXPECT_EQ(FLimiteur->GetNombreSignalerPresenceParSecondeMaximum(), 1000);
  EXPECT_EQ(FLimiteur->GetDelaiLimitationPourLesDemandesDePresenceEnSecondes(), 0);

  FJournaux->Lignes.clear();
  // Turning no-blacklist on writes its information line, then the level 1 warning, then its own
  // warning about the factor of 1000. The repeated call writes nothing, and machine mode writes
  // only its information line.
  p->SetModePasDeBlacklistage(true);
  p->SetModePasDeBlacklistage(true);  // no change: nothing more
  p->SetModeMachine(true);
  EXPECT_EQ(FJournaux->Lignes,
            QStringList({QString::fromUtf8("Sécurité|Informations|Paramètres de sécurité|Mode sans blacklistage : activé"),
                         QString::fromUtf8("Sécurité|Avertissement|Paramètres de sécurité|Protection abaissée : niveau "
                                           "de sécurité 1, la blacklist est désactivée et le serveur répond à 1000 "
                                           "demandes de présence par seconde"),
                         QString::fromUtf8("Sécurité|Avertissement|Paramètres de sécurité|Protection abaissée : mode "
                                           "sans blacklistage, les limites de la blacklist sont multipliées par 1000"),
                         QString::fromUtf8("Sécurité|Informations|Paramètres de sécurité|Blacklistage par machine : "
                                           "activé")}));

  // A level is stored only when it is one of the four.
  FJournaux->Lignes.clear();
  // 0 is refused with a journal line, and level 1 stays stored.
  p->SetNiveauSecurite(0);
  EXPECT_EQ(p->GetNiveauSecurite(), 1);
  EXPECT_EQ(FJournaux->Compter(QString::fromUtf8("Niveau de sécurité 0 refusé")), 1);
  p->SetNiveauSecurite(4);
  EXPECT_EQ(p->GetNiveauSecurite(), 4);
  EXPECT_EQ(FJournaux->Compter(QString::fromUtf8("Sécurité|Informations|Paramètres de sécurité|Niveau de sécurité 4 "
                                                  "enregistré")),
            1);
  p->SetNiveauSecurite(4);  // no change: nothing more
  // Only two lines: the refusal of 0 and the storing of 4.
  EXPECT_EQ(FJournaux->Lignes.size(), 2);
  EXPECT_EQ(FLimiteur->GetNombreSignalerPresenceParSecondeMaximum(), 1000);  // not yet applied
  // A text without a level applies the stored one.
  ASSERT_TRUE(p->SetTexteParametres(QStringLiteral("version 1.0;")));
  // Trace: the text has no level, so the stored 4 is applied, giving 50 presences per second and a
  // report every 600'000 ms, that is ten minutes.
  EXPECT_EQ(FLimiteur->GetNombreSignalerPresenceParSecondeMaximum(), 50);
  EXPECT_EQ(p->TimerJournal().interval(), 600'000);
}

TEST_F(ParametresSecurite, TexteAffichage) {
  TRef<TParametreSecuriteClientServeur> p = Demarrer();
  FListe->EnregistrerResultatEvenement(QStringLiteral("Connexion"), QStringLiteral("10.0.0.1"), QString(), true,
                                       QStringLiteral("r"));
  // The display text is split on '?' into seven fields: three label and value pairs, then an empty
  // last field after the trailing separator.
  const QStringList champs = p->GetTexteAffichage().split(u'?');
  ASSERT_EQ(champs.size(), 7);
  EXPECT_EQ(champs[0], QStringLiteral("IPPosteConnecte"));
  EXPECT_EQ(champs[1], FListe->ProduireChainePourAffichageBlackListIP());
  // The one record starts with its address, an empty machine and the clock's start time.
  EXPECT_TRUE(champs[1].startsWith(QStringLiteral("No Black-Liste;10.0.0.1;;10:00:00;0;1;")));
  EXPECT_EQ(champs.mid(2, 3), QStringList({"PosteConnecteIdentifie", "", "DateHeureSaturation"}));
  EXPECT_EQ(champs[5], FLimiteur->ProduireChainePourAffichageEvenementLimitationDemandeDePresence());
  EXPECT_EQ(champs[6], QString());

  // Without protections the texts are empty.
  TRef<TParametreSecuriteClientServeur> q(Creer<TParametreSecuriteClientServeur>(
      TRef<IPersistanceParametresApplicatif>(), true, &FHorloge));
  // With a null persistence and nothing attached, the labels remain and every value is empty.
  EXPECT_EQ(q->GetTexteAffichage(), QStringLiteral("IPPosteConnecte??PosteConnecteIdentifie??DateHeureSaturation??"));
}

TEST_F(ParametresSecurite, RapportDesConnexions) {
  TRef<TParametreSecuriteClientServeur> p = Demarrer();
  p->SetModeMachine(true);
  // A machine that names itself with markup, and a saturation of the presence limiter.
  FListe->EnregistrerResultatEvenement(QStringLiteral("Identification"), QStringLiteral("10.0.0.8"),
                                       QStringLiteral("<b>PC&1</b>"), true, QStringLiteral("r"));
  // At level 3 the limiter allows 100 presences per second, so 102 calls at one clock instant make
  // it record one saturation event.
  for (int i = 0; i < 102; ++i) FLimiteur->AutoriserSignalerPresence();
  ASSERT_EQ(FLimiteur->Evenements().size(), 1u);

  // Two reports go into the same day's file: one now, and one from the timer ten minutes later.
  // Each section therefore appears twice, while the page head appears once.
  p->EcrireJournalHTML();
  FHorloge.Avancer(10 * 60 * 1000);
  p->SurTimerJournal();  // the timed report writes when no third level is set

  const QString dossier = FDossier.filePath(QStringLiteral("programme/journaux/connexions_controleur"));
  const QString chemin = dossier + QStringLiteral("/2024-03-05.log");
  // The day's file is named after the date and sits inside the folder chain set by Demarrer.
  EXPECT_EQ(p->FichierJournal(QDate(2024, 3, 5)), chemin);
  QFile fichier(chemin);
  ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
  const QByteArray octets = fichier.readAll();
  EXPECT_TRUE(octets.startsWith("\xEF\xBB\xBF<HTML>"));
  EXPECT_EQ(octets.count("<HTML>"), 1);
  EXPECT_EQ(octets.count("Suivi des connexions du 2024-03-05<BR><BR>"), 1);
  EXPECT_EQ(octets.count("<br><hr align=\"left\" width=\"800px\">10:00:00<br><BR><TABLE"), 1);
  EXPECT_EQ(octets.count("<br><hr align=\"left\" width=\"800px\">10:10:00<br>"), 1);
  EXPECT_EQ(octets.count("Saturation du serveur sur le r\xC3\xA9seau local"), 2);
  EXPECT_EQ(octets.count("Adresses IP connect\xC3\xA9" "es<TABLE"), 2);
  EXPECT_EQ(octets.count("</td><td class=body valign=\"top\">Postes connect\xC3\xA9s identifi\xC3\xA9s</td></tr></table>"),
            2);
  // The machine name is written escaped, so its markup cannot open tags in the page.
  EXPECT_EQ(octets.count("10.0.0.8 - &lt;b&gt;PC&amp;1&lt;/b&gt;"), 2);
  EXPECT_FALSE(octets.contains("<b>PC"));
  // Other users get neither read nor write permission on the report.
  EXPECT_EQ(QFile::permissions(chemin) & (QFileDevice::ReadOther | QFileDevice::WriteOther), QFileDevice::Permissions());

  // The file is HTML that a real parser reads without a complaint.
  if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) GTEST_SKIP() << "xmllint absent";
  // Reached only when xmllint is found. Its HTML parse of the report must exit 0 and print nothing
  // on its error output.
  QProcess xmllint;
  xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), chemin});
  ASSERT_TRUE(xmllint.waitForFinished(30000));
  EXPECT_EQ(xmllint.exitCode(), 0);
  EXPECT_EQ(xmllint.readAllStandardError(), QByteArray());
}

TEST_F(ParametresSecurite, RapportParJour) {
  TRef<TParametreSecuriteClientServeur> p = Demarrer();
  const QString dossier = FDossier.filePath(QStringLiteral("programme/journaux/connexions_controleur"));
  // Before any write, the previous day's file is the one dated the day before the clock's start.
  EXPECT_EQ(p->GetFichierLogVeille(), dossier + QStringLiteral("/2024-03-04.log"));
  p->EcrireJournalHTML();
  // The clock starts at 10:00, so 14 hours reach midnight. The second write opens the new day's
  // file, which starts its own page.
  FHorloge.Avancer(14 * 3600 * 1000);  // the next day, 00:00
  p->EcrireJournalHTML();
  EXPECT_EQ(p->GetFichierLogVeille(), dossier + QStringLiteral("/2024-03-05.log"));
  QFile nouveau(dossier + QStringLiteral("/2024-03-06.log"));
  ASSERT_TRUE(nouveau.open(QIODevice::ReadOnly));
  const QByteArray octets = nouveau.readAll();
  EXPECT_TRUE(octets.startsWith("\xEF\xBB\xBF<HTML>"));
  EXPECT_TRUE(octets.contains("Suivi des connexions du 2024-03-06<BR><BR><br><hr align=\"left\" width=\"800px\">00:00:00"));

  // With a third level the timer leaves the report to its owner; the command still writes it.
  p->SetNomSousSousDossierJournal(QStringLiteral("poste"));
  p->SurTimerJournal();
  EXPECT_FALSE(QFileInfo::exists(dossier + QStringLiteral("/poste")));
  p->EcrireJournalHTML();
  EXPECT_TRUE(QFileInfo::exists(dossier + QStringLiteral("/poste/2024-03-06.log")));
}

TEST_F(ParametresSecurite, RapportImpossible) {
  TRef<TParametreSecuriteClientServeur> p = Demarrer();
  // The first level exists as a file: the folder cannot be made.
  QDir().mkpath(FDossier.filePath(QStringLiteral("programme")));
  QFile bloquant(FDossier.filePath(QStringLiteral("programme/journaux")));
  ASSERT_TRUE(bloquant.open(QIODevice::WriteOnly));
  bloquant.close();
  // The command lets the EJournalConnexions failure reach its caller, while the timer path catches
  // it and writes a single anomaly line.
  EXPECT_THROW(p->EcrireJournalHTML(), EJournalConnexions);
  FJournaux->Lignes.clear();
  EXPECT_NO_THROW(p->SurTimerJournal());
  ASSERT_EQ(FJournaux->Lignes.size(), 1);
  EXPECT_TRUE(FJournaux->Lignes.first().startsWith(QString::fromUtf8("Sécurité|Anomalie|Suivi des connexions|Impossible "
                                                                     "de créer le dossier ")));
}

#include <unistd.h>

// The report's folders and file, made first by someone else or replaced by links: nothing is written
// there, and the journal says why.
TEST_F(ParametresSecurite, RapportDansUnDossierEtranger) {
  TRef<TParametreSecuriteClientServeur> p = Demarrer();
  const QString journaux = FDossier.filePath(QStringLiteral("programme/journaux"));
  const QString dossier = journaux + QStringLiteral("/connexions_controleur");
  const QString jour = p->FichierJournal(QDate(2024, 3, 5));
  ASSERT_EQ(jour, dossier + QStringLiteral("/2024-03-05.log"));
  const QString ailleurs = FDossier.filePath(QStringLiteral("ailleurs"));
  ASSERT_TRUE(QDir().mkpath(ailleurs));
  // Each refusal runs the timer and expects exactly one anomaly line that names what was refused
  // and ends with the report not written. It also checks that nothing appeared in the folder
  // elsewhere.
  const auto refuse = [&](const char* AQuoi) {
    FJournaux->Lignes.clear();
    EXPECT_NO_THROW(p->SurTimerJournal());
    ASSERT_EQ(FJournaux->Lignes.size(), 1);
    const QString attendu = QString::fromUtf8("Sécurité|Anomalie|Suivi des connexions|%1 ").arg(QString::fromUtf8(AQuoi));
    EXPECT_TRUE(FJournaux->Lignes.first().startsWith(attendu)) << FJournaux->Lignes.first().toStdString();
    EXPECT_TRUE(FJournaux->Lignes.first().endsWith(QString::fromUtf8("rapport non écrit")));
    EXPECT_TRUE(QDir(ailleurs).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
  };

  // A link in place of the last folder, to a folder of the one who planted it.
  ASSERT_TRUE(QDir().mkpath(journaux));
  // A link to the folder elsewhere takes the place of the report folder itself.
  ASSERT_TRUE(QFile::link(ailleurs, dossier));
  refuse("Le dossier");
  ASSERT_TRUE(QFile::remove(dossier));

  // A link in place of the day's file, dangling: followed, it would create the file it names.
  ASSERT_TRUE(QDir().mkpath(dossier));
  // The link points to a file that does not exist yet, and the check is that no file appears
  // behind it.
  ASSERT_TRUE(QFile::link(ailleurs + QStringLiteral("/vole.log"), jour));
  refuse("Le fichier");
  ASSERT_TRUE(QFile::remove(jour));

  // Made first by another local user (giving them away needs root).
  if (::geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
  // Changing owners needs root, and the steps below give ownership back to user 0, so they run
  // only under effective user id 0. The journals folder is handed to another user id, so the chain
  // under it is refused and no day's file is made.
  ASSERT_EQ(::chown(QFile::encodeName(journaux).constData(), 65534, 65534), 0);
  refuse("Le dossier");
  EXPECT_FALSE(QFileInfo::exists(jour));
  ASSERT_EQ(::chown(QFile::encodeName(journaux).constData(), 0, 0), 0);
  {
    QFile piege(jour);
    ASSERT_TRUE(piege.open(QIODevice::WriteOnly));
  }
  // The day's file exists but belongs to another user. It is refused and left at size 0.
  ASSERT_EQ(::chown(QFile::encodeName(jour).constData(), 65534, 65534), 0);
  refuse("Le fichier");
  EXPECT_EQ(QFileInfo(jour).size(), 0);

  // Once they are the program's own again, the report is written.
  ASSERT_EQ(::chown(QFile::encodeName(jour).constData(), 0, 0), 0);
  FJournaux->Lignes.clear();
  // With the file owned by the running user again, the command writes the report and journals
  // nothing.
  EXPECT_NO_THROW(p->EcrireJournalHTML());
  EXPECT_TRUE(FJournaux->Lignes.isEmpty());
  EXPECT_GT(QFileInfo(jour).size(), 0);
}

// Garbage stored in the text leaves the defaults in force.
TEST_F(ParametresSecurite, TexteStockeIllisible) {
  // Garbage, a huge number, a bad address and a text of empty items stored in place of the text.
  for (const QString& texte : {QString::fromUtf8("version 1.0;\xC3\xBF\xEF\xBF\xBD;NiveauSecurite:3x;BOOLEAN:GererParInterdiction:oui;"),
                               QStringLiteral("version 1.0;NiveauSecurite:99999999999999999999;"),
                               QStringLiteral("version 1.0;IP:1.2.3.4:999.1.1.1;"), QString(100000, u';')}) {
    // Each text overwrites the stored one before a new list and a Demarrer that reloads it. The
    // level 3 of the defaults and its 100 per second must remain.
    EcrireTexteStocke(texte);
    FListe = std::make_unique<TClassBlackListageClientServeur>(&FHorloge);
    TRef<TParametreSecuriteClientServeur> q = Demarrer();
    EXPECT_EQ(q->GetNiveauSecurite(), 3);
    EXPECT_EQ(FLimiteur->GetNombreSignalerPresenceParSecondeMaximum(), 100);
  }
}
