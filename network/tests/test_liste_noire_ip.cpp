/*
 * Tests the client-server blacklist, which gives points to addresses, and to machines unless it
 * counts by address only. It lists an entity once its points reach a limit, lets it out after a
 * delay with fewer points, and purges old records. A manual clock drives time, Niveau3 applies one
 * fixed configuration, and Jouer plays scenario steps: report an event, ask AutoriserEvenement,
 * read the record. Other tests cover allowed and forbidden ranges and the two modes, application
 * filtering by range kind, purging, addresses given as values, the text and HTML reports, the
 * record bound under a flood, and the security journal.
 */
#include "aide_reseau.h"

#include "liste_noire_ip.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The tests' clock, moved forward by the test itself.
struct THorlogeEssaiListeNoireIp : THorlogeManuelle {
  // The wall clock starts at 10:00:00, the time the report test expects on its first record.
  THorlogeEssaiListeNoireIp() : THorlogeManuelle(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)), 1'000'000) {}
};

// Delays are set as fractions of a day, so one second is 1/86400 and 59 * Seconde is 59 s.
constexpr double Seconde = 1.0 / 86400;

// The numbers of the middle security level: limit 300 on the machine, exit at 200 points,
// 59 s in the list for a machine and 1 min 59 s for an address, records purged after 31 min, at
// most 1000 of them. By address only, the address takes the machine's numbers; otherwise its
// limit is ten times the machine's.
void Niveau3(TClassBlackListageClientServeur& AListe, bool AParAdresseSeulement) {
  // Every call here sets a value a later scenario depends on; a Preparer runs after this and may
  // override any of them.
  AListe.SetBLackListageUniquementParIP(AParAdresseSeulement);
  AListe.SetLimiteBlackListage(EntiteMachine, 300);
  AListe.SetValeurSortieBlacklistage(EntiteMachine, 200);
  AListe.SetValeurSortieBlacklistage(EntiteIP, 200);
  AListe.SetDelaiSortieBlackList(EntiteMachine, 59 * Seconde);
  AListe.SetDelaiSortieBlackList(EntiteIP, 119 * Seconde);
  AListe.SetDelaiDePermanenceDansLaBlackListe(31 * 60 * Seconde);
  AListe.SetLimiteNombreEnregistrementBlackList(1000);
  // After the name come two flags, the points a failure adds and the points a success takes off.
  // Only Authentification has a bonus, 20, so 100 points followed by a success leaves 80.
  // EchangeDonnées gives 500, over the 300 limit, so a single failure lists the entity at once.
  AListe.DeclarerEvenement(QStringLiteral("Connexion"), false, true, 1, 0);
  AListe.DeclarerEvenement(QStringLiteral("IdentificationMachine"), true, false, 20, 0);
  AListe.DeclarerEvenement(QStringLiteral("Identification"), true, true, 100, 0);
  AListe.DeclarerEvenement(QStringLiteral("Authentification"), true, true, 100, 20);
  AListe.DeclarerEvenement(QString::fromUtf8("EchangeDonnées"), true, true, 500, 0);
  // By address only, the address gets the machine's limit 300 and delay 59 s; otherwise its limit
  // is 3000 and its delay stays 119 s.
  if (AParAdresseSeulement) {
    AListe.SetLimiteBlackListage(EntiteIP, 300);
    AListe.SetDelaiSortieBlackList(EntiteIP, 59 * Seconde);
  } else {
    AListe.SetLimiteBlackListage(EntiteIP, 3000);
  }
}

// One step of a scenario: time passes, then an event is reported (no name: nothing reported),
// then the entity may be checked.
struct Etape {
  int64_t Apres = 0;  // milliseconds before the step
  const char* Evenement = nullptr;
  const char* Ip = "10.0.0.5";
  const char* Machine = "";
  bool Echec = true;
  // Defaults to TCP; results reported over UDP are counted for nobody.
  TypeTransportEvenement Transport = TypeTransportEvenement::Tcp;
  // Checks after the step (Points < 0: no record expected; -2: not checked).
  int Points = -2;
  bool EnListe = false;
  int Entrees = 0;
  int Autorise = -1;  // -1 not asked, else the expected answer of AutoriserEvenement
};

struct ScenarioListeNoireIp {
  const char* Nom;
  bool ParAdresseSeulement;
  std::function<void(TClassBlackListageClientServeur&)> Preparer;
  std::vector<Etape> Etapes;
};

// Each scenario gets its own clock and list, so nothing carries from one scenario to the next.
void Jouer(const ScenarioListeNoireIp& AScenario) {
  THorlogeEssaiListeNoireIp horloge;
  TClassBlackListageClientServeur liste(&horloge);
  Niveau3(liste, AScenario.ParAdresseSeulement);
  if (AScenario.Preparer) AScenario.Preparer(liste);
  int numero = 0;
  for (const Etape& e : AScenario.Etapes) {
    ++numero;
    SCOPED_TRACE(std::string(AScenario.Nom) + ", step " + std::to_string(numero));
    // Time moves before the event, so a step's Apres delay counts toward the entity's time in the
    // list.
    horloge.Avancer(e.Apres);
    const QString ip = QString::fromLatin1(e.Ip), machine = QString::fromLatin1(e.Machine);
    if (e.Evenement)
      liste.EnregistrerResultatEvenement(QString::fromUtf8(e.Evenement), ip, machine, e.Echec,
                                         QStringLiteral("essai"), e.Transport);
    // The delay is an out value only; its content is not checked here.
    if (e.Autorise >= 0) {
      double delai = -1;
      EXPECT_EQ(liste.AutoriserEvenement(ip, machine, delai), e.Autorise == 1);
    }
    // Points -2 skips the record check; -1 expects no record at all.
    if (e.Points == -2) continue;
    TypeBlackListageCSIP article;
    const bool existe = liste.LireEnregistrement(ip, machine, article);
    if (e.Points < 0) {
      EXPECT_FALSE(existe);
      continue;
    }
    ASSERT_TRUE(existe);
    // The record's fields are unsigned, so the expected numbers are converted before comparing.
    EXPECT_EQ(article.PointBlackList, uint32_t(e.Points));
    EXPECT_EQ(article.EnBlacklist, e.EnListe);
    EXPECT_EQ(article.NombreEntreeEnBlackList, uint32_t(e.Entrees));
  }
}

// A failure step with the record expected after it; Autorise stays -1, so the list is not asked.
Etape Echec(const char* AEvenement, int APoints, bool AEnListe = false, int AEntrees = 0, int64_t AApres = 0) {
  Etape e;
  e.Apres = AApres;
  e.Evenement = AEvenement;
  e.Points = APoints;
  e.EnListe = AEnListe;
  e.Entrees = AEntrees;
  return e;
}

// Builds the same step as a failure, then turns it into a success.
Etape Succes(const char* AEvenement, int APoints, bool AEnListe = false, int AEntrees = 0, int64_t AApres = 0) {
  Etape e = Echec(AEvenement, APoints, AEnListe, AEntrees, AApres);
  e.Echec = false;
  return e;
}

// Reports nothing; asks the list and, unless Points is -2, checks the record.
Etape Demander(int64_t AApres, bool AAutorise, int APoints = -2, bool AEnListe = false, int AEntrees = 0) {
  Etape e;
  e.Apres = AApres;
  e.Autorise = AAutorise ? 1 : 0;
  e.Points = APoints;
  e.EnListe = AEnListe;
  e.Entrees = AEntrees;
  return e;
}

// With no machine name the step targets the address record.
Etape Sur(Etape AEtape, const char* AIp, const char* AMachine = "") {
  AEtape.Ip = AIp;
  AEtape.Machine = AMachine;
  return AEtape;
}

Etape ParUdp(Etape AEtape) {
  AEtape.Transport = TypeTransportEvenement::Udp;
  return AEtape;
}

}  // namespace

// First scenario trace: three identifications a second apart give 100, 200, 300; at 300 the limit
// lists the address, first entry. Exactly 59 s after the third it is still refused; 1 ms later it
// is let out at the exit value 200, and one more failure brings it to 300 and a second entry.
TEST(ListeNoireIP, PointsBannissementsEtSorties) {
  // Second scenario trace: 500 points list the entity at once. A success at 30 s and a failure at
  // 50 s change nothing; at 59 s it is refused, at 59.001 s it leaves at 200, so the later events
  // did not restart its time.
  const std::vector<ScenarioListeNoireIp> scenarios = {
      {"three failed identifications blacklist the address for 59 s after the last one", true, nullptr,
       {Echec("Identification", 100), Echec("Identification", 200, false, 0, 1000),
        Echec("Identification", 300, true, 1, 1000), Demander(0, false), Demander(59'000, false, 300, true, 1),
        // It leaves the list with 200 points, and one more failure puts it back.
        Demander(1, true, 200, false, 1), Echec("Identification", 300, true, 2)}},
      {"a blacklisted entity gains and loses nothing, and its time does not restart", true, nullptr,
       {Echec("EchangeDonnées", 500, true, 1), Succes("Authentification", 500, true, 1, 30'000),
        Echec("Identification", 500, true, 1, 20'000), Demander(9'000, false), Demander(1, true, 200, false, 1)}},
      {"a bonus takes points off, never below 0", true, nullptr,
       {Echec("Connexion", 1), Succes("Authentification", 0), Echec("Authentification", 100),
        Succes("Authentification", 80), Demander(0, true)}},
      {"a success makes a record with 0 points", true, nullptr, {Succes("Authentification", 0)}},
      {"event names are matched without case, unknown names do nothing", true, nullptr,
       {Echec("IDENTIFICATION", 100), Echec("Inconnu", 100), Sur(Echec("Inconnu", -1), "10.0.0.6")}},
      {"results over UDP count for nobody", true, nullptr,
       {ParUdp(Echec("EchangeDonnées", -1)), Demander(0, true, -1), Echec("Connexion", 1),
        ParUdp(Succes("Authentification", 1)), ParUdp(Echec("EchangeDonnées", 1)), Demander(0, true)}},
      {"a privileged address stays at 0 points and is always accepted", true,
       [](TClassBlackListageClientServeur& l) { l.AutorisationIP(QStringLiteral("10.0.0.5"), 3); },
       {Echec("EchangeDonnées", 0), Echec("EchangeDonnées", 0), Demander(0, true, 0)}},
      {"a forbidden address is refused even with no points", true,
       [](TClassBlackListageClientServeur& l) {
         l.AutorisationPlageIP(QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.9"), 4);
       },
       {Demander(0, false, -1), Sur(Demander(0, true, -1), "10.0.0.10")}},
      {"a switched-off blacklist keeps records at 0 and refuses nobody", true,
       [](TClassBlackListageClientServeur& l) { l.SetDesactiverLaBlackliste(true); },
       {Echec("EchangeDonnées", 0), Demander(0, true)}},
      {"a text that is no address counts as 0.0.0.0", true, nullptr,
       {Sur(Echec("Identification", -2), "pas une adresse"), Sur(Echec("Identification", 200), "0.0.0.0")}},
      {"by machine: the machine and its address both count, each with its own numbers", false, nullptr,
       {Sur(Echec("Identification", 100), "10.0.0.5", "PC1"), Sur(Echec("Identification", 200), "10.0.0.5", "PC1"),
        Sur(Echec("Identification", 300, true, 1), "10.0.0.5", "PC1"), Demander(0, true, 300),
        Sur(Demander(0, false), "10.0.0.5", "PC1"), Sur(Demander(0, true), "10.0.0.5", "PC2"),
        // The machine leaves the list after 59 s with 200 points, and its address loses 300 - 200.
        Sur(Demander(59'001, true, 200, false, 1), "10.0.0.5", "PC1"), Demander(0, true, 200)}},
      {"by machine: an event without a machine identifier counts once, on the address", false, nullptr,
       {Echec("Identification", 100), Echec("IdentificationMachine", -2), Demander(0, true, 100)}},
      {"by address only, the machine identifier is ignored", true, nullptr,
       {Sur(Echec("Identification", -1), "10.0.0.5", "PC1"), Echec("Identification", 200)}},
      {"records older than the permanence age go at the next test", true, nullptr,
       {Echec("Identification", 100), Sur(Demander(31 * 60'000 + 1, true, -1), "10.0.0.7"), Demander(0, true, -1)}},
  };
  // By-machine trace: each failure gives 100 to PC1 and to 10.0.0.5. At 300 only the machine is
  // listed (limit 300 against 3000), so the bare address and PC2 still pass. After 59.001 s the
  // machine leaves at 200 and its address drops by 300 - 200 to 200.
  for (const ScenarioListeNoireIp& s : scenarios) Jouer(s);
}

TEST(ListeNoireIP, ModeAutorisationEtPlages) {
  THorlogeEssaiListeNoireIp horloge;
  TClassBlackListageClientServeur liste(&horloge);
  Niveau3(liste, true);
  // Authorisation mode: an address passes only inside an allowed or privileged range, so unlisted
  // addresses are refused even with no points.
  liste.SetGererParInterdiction(false);
  liste.AutorisationPlageIP(QStringLiteral("192.168.1.200"), QStringLiteral("192.168.1.10"), 2);  // reversed
  liste.AutorisationIP(QStringLiteral("172.16.0.1"), 3);

  // The range adds two entries and the single address one, so three. The reversed bounds are put
  // in order: entry 0 holds last octet 200 as the end, entry 1 holds 10 as the start.
  ASSERT_EQ(liste.PrivilegesIP().size(), 3u);
  const TypeBlackListageCSPrivilegeIP& fin = liste.PrivilegesIP()[0];
  const TypeBlackListageCSPrivilegeIP& debut = liste.PrivilegesIP()[1];
  EXPECT_EQ(std::vector<uint32_t>({fin.IP_4, uint32_t(fin.Debut), uint32_t(fin.Fin)}), std::vector<uint32_t>({200, 0, 1}));
  EXPECT_EQ(std::vector<uint32_t>({debut.IP_4, uint32_t(debut.Debut), uint32_t(debut.Fin), debut.NumeroFinIntervalle}),
            std::vector<uint32_t>({10, 1, 0, 1}));

  struct Cas {
    const char* ip;
    bool autorise;
  };
  for (const Cas& c : {Cas{"192.168.1.10", true}, Cas{"192.168.1.100", true}, Cas{"192.168.1.200", true},
                       Cas{"192.168.1.9", false}, Cas{"192.168.1.201", false}, Cas{"192.168.2.100", false},
                       Cas{"172.16.0.1", true}, Cas{"10.0.0.1", false}}) {
    double delai = 0;
    EXPECT_EQ(liste.AutoriserEvenement(QString::fromLatin1(c.ip), QString(), delai), c.autorise) << c.ip;
    // Even when the answer is yes, the delay is set to the address delay, 59 s in address-only
    // mode.
    EXPECT_DOUBLE_EQ(delai, 59 * Seconde);
  }
  // Every address is forbidden outside the interdiction mode; in it, only the forbidden ranges.
  EXPECT_TRUE(liste.EstDeGenre(QStringLiteral("8.8.8.8"), 4));
  liste.SetGererParInterdiction(true);
  EXPECT_FALSE(liste.EstDeGenre(QStringLiteral("8.8.8.8"), 4));
  EXPECT_TRUE(liste.EstDeGenre(QStringLiteral("8.8.8.8"), 2));

  // A controlled address is refused while blacklisted.
  liste.SetGererParInterdiction(false);
  const QString ip = QStringLiteral("192.168.1.50");
  liste.EnregistrerResultatEvenement(QString::fromUtf8("EchangeDonnées"), ip, QString(), true, QStringLiteral("x"));
  double delai = 0;
  EXPECT_FALSE(liste.AutoriserEvenement(ip, QString(), delai));

  // Removing every range leaves authorisation mode with nothing allowed, so even the former
  // privileged address is refused.
  liste.EffacerIP();
  EXPECT_TRUE(liste.PrivilegesIP().empty());
  EXPECT_FALSE(liste.AutoriserEvenement(QStringLiteral("172.16.0.1"), QString(), delai));
}

TEST(ListeNoireIP, FiltrageDesApplications) {
  // Built without a clock; only address kinds are used here, so no time is involved.
  TClassBlackListageClientServeur liste;
  liste.AutorisationPlageIP(QStringLiteral("10.1.0.0"), QStringLiteral("10.1.0.255"), 6);  // HTTP servers
  liste.AutorisationPlageIP(QStringLiteral("10.2.0.0"), QStringLiteral("10.2.0.255"), 5);  // data servers
  liste.InterdictionApplication(5, 9);  // no clients on the data servers' addresses
  const auto tout = [&](const char* AIp) {
    const QString ip = QString::fromLatin1(AIp);
    return std::vector<bool>({liste.EstUneIPServeurAutorise(ip), liste.EstUneIPServeurHttpAutorise(ip),
                              liste.EstUneIPRelaisAutorise(ip), liste.EstUneIPServiceWebAutorise(ip),
                              liste.EstUneIPClientAutorise(ip)});
  };
  // With filtering off, every application kind is allowed on any address, even a data server's.
  EXPECT_EQ(tout("10.2.0.7"), std::vector<bool>({true, true, true, true, true}));  // no filtering
  liste.SetFiltrageDesApplications(true);
  EXPECT_EQ(tout("10.1.0.7"), std::vector<bool>({true, true, false, true, true}));
  EXPECT_EQ(tout("10.2.0.7"), std::vector<bool>({true, false, false, true, false}));
  EXPECT_EQ(tout("10.3.0.7"), std::vector<bool>({true, false, false, true, true}));
  // 10.5.0.1 passes the quick filter octet by octet (10, 5, 0, 1) but lies in no HTTP range.
  liste.AutorisationIP(QStringLiteral("10.5.5.5"), 6);
  EXPECT_FALSE(liste.EstUneIPServeurHttpAutorise(QStringLiteral("10.5.0.1")));
  EXPECT_TRUE(liste.EstUneIPServeurHttpAutorise(QStringLiteral("10.5.5.5")));
  EXPECT_FALSE(liste.EstUneIPServeurHttpAutorise(QStringLiteral("10.1.1.0")));
}

TEST(ListeNoireIP, MachineSortieEtPurge) {
  THorlogeEssaiListeNoireIp horloge;
  TClassBlackListageClientServeur liste(&horloge);
  Niveau3(liste, false);
  const QString ip = QStringLiteral("10.0.0.5"), pc = QStringLiteral("PC1");
  // Three identifications give both the PC1 record and the address record 300 points; only the
  // machine reaches its limit.
  for (int i = 0; i < 3; ++i)
    liste.EnregistrerResultatEvenement(QStringLiteral("Identification"), ip, pc, true, QStringLiteral("x"));
  TypeBlackListageCSIP machine, adresse;
  ASSERT_TRUE(liste.LireEnregistrement(ip, pc, machine));
  ASSERT_TRUE(liste.LireEnregistrement(ip, QString(), adresse));
  EXPECT_TRUE(machine.EnBlacklist);
  EXPECT_EQ(adresse.PointBlackList, 300u);
  double delai = 0;
  // The refusal gives the machine's delay, 59 s.
  EXPECT_FALSE(liste.AutoriserEvenement(ip, pc, delai));
  EXPECT_DOUBLE_EQ(delai, 59 * Seconde);
  const double date = machine.DateDeDernierEvenement;

  // The purge lets it out without touching its date; the address loses 300 - 200.
  horloge.Avancer(60'000);
  // At 60 s the purge lets the machine out to 200 as AutoriserEvenement would, and the address
  // loses the same 100.
  liste.PurgerBlackList();
  ASSERT_TRUE(liste.LireEnregistrement(ip, pc, machine));
  ASSERT_TRUE(liste.LireEnregistrement(ip, QString(), adresse));
  EXPECT_FALSE(machine.EnBlacklist);
  EXPECT_EQ(machine.PointBlackList, 200u);
  EXPECT_DOUBLE_EQ(machine.DateDeDernierEvenement, date);
  EXPECT_EQ(adresse.PointBlackList, 200u);

  // Past the permanence age the purge removes both; the machine first gives its points back.
  horloge.Avancer(31 * 60'000);
  liste.PurgerBlackList();
  EXPECT_EQ(liste.NombreEnregistrementsBlackList(), 0);
}

// An event given by the address's value counts on the record of that address's text, the first
// byte of the text the highest of the value; over UDP it counts nowhere, as the text form.
TEST(ListeNoireIP, EvenementParValeurDAdresse) {
  THorlogeEssaiListeNoireIp horloge;
  TClassBlackListageClientServeur liste(&horloge);
  Niveau3(liste, true);
  const struct {
    const char* Texte;
    uint32_t Valeur;
  } adresses[] = {{"192.168.10.200", 0xC0A80AC8u}, {"10.0.0.5", 0x0A000005u}, {"255.1.2.3", 0xFF010203u}};
  for (const auto& a : adresses) {
    SCOPED_TRACE(a.Texte);
    const QString texte = QString::fromLatin1(a.Texte);
    // The value form and the text form each add one point to the same record, while the UDP value
    // form adds none; the witness, given two text-form reports, must show the same total, 2.
    liste.EnregistrerResultatEvenement(QStringLiteral("Connexion"), a.Valeur, QString(), true, QStringLiteral("x"));
    liste.EnregistrerResultatEvenement(QStringLiteral("Connexion"), texte, QString(), true, QStringLiteral("x"));
    liste.EnregistrerResultatEvenement(QStringLiteral("Connexion"), a.Valeur, QString(), true, QStringLiteral("x"),
                                       TypeTransportEvenement::Udp);
    TypeBlackListageCSIP article;
    ASSERT_TRUE(liste.LireEnregistrement(texte, QString(), article));
    TypeBlackListageCSIP parTexte;
    // The witness shares the clock, so both lists see the same times.
    TClassBlackListageClientServeur temoin(&horloge);
    Niveau3(temoin, true);
    for (int i = 0; i < 2; ++i)
      temoin.EnregistrerResultatEvenement(QStringLiteral("Connexion"), texte, QString(), true, QStringLiteral("x"));
    ASSERT_TRUE(temoin.LireEnregistrement(texte, QString(), parTexte));
    EXPECT_EQ(article.PointBlackList, parTexte.PointBlackList);
    // Guards against both counts being 0, which would make the comparison pass by accident.
    EXPECT_GT(article.PointBlackList, 0u);
  }
}

TEST(ListeNoireIP, TextesAffiches) {
  THorlogeEssaiListeNoireIp horloge;
  TClassBlackListageClientServeur liste(&horloge);
  Niveau3(liste, false);
  liste.EnregistrerResultatEvenement(QStringLiteral("Connexion"), QStringLiteral("10.0.0.5"), QString(), true,
                                     QStringLiteral("x"));
  horloge.Avancer(2000);
  liste.EnregistrerResultatEvenement(QString::fromUtf8("EchangeDonnées"), QStringLiteral("10.0.0.6"),
                                     QStringLiteral("<b>&poste"), true, QStringLiteral("x"));
  EXPECT_EQ(liste.ProduireChainePourAffichageBlackListIP(),
            QStringLiteral("No Black-Liste;10.0.0.5;;10:00:00;0;1;\r\n"
                           "En Black-Liste;10.0.0.6;<b>&poste;10:00:02;1;500;\r\n"
                           "No Black-Liste;10.0.0.6;;10:00:02;0;500;\r\n"));
  // In HTML the machine name is escaped and joined to the address, a listed row is marked S on
  // red, and the entry count comes before the points.
  const QString html = liste.ProduireChainePourAffichageHTMLBlackListIP();
  EXPECT_TRUE(html.startsWith(QStringLiteral(
      "<TABLE cellspacing=\"0\" cellpadding=\"0\"><TR align=center><TD class=titre width=74px>Heure</TD>"
      "<TD class=titre width=240px>IP</TD><TD class=titre width=34px>Etat</TD><TD class=titre width=48px>Nb. sus.</TD>"
      "<TD class=titreborddroit width=48px>Points</TD></TR>")));
  EXPECT_TRUE(html.contains(QStringLiteral(
      "<TR><TD class=contenubordgauche>10:00:02</TD><TD class=contenu>10.0.0.6 - &lt;b&gt;&amp;poste</TD>"
      "<TD align=\"center\" bgcolor=\"#FF0000\" class=contenu>S</TD><TD align=\"center\" class=contenu>1</TD>"
      "<TD align=\"center\" class=contenuborddroit>500</TD></TR>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<TD class=contenu>&nbsp;</TD>")));
  EXPECT_TRUE(html.endsWith(QStringLiteral("</TR></TABLE>")));

  // An HTML parser reads three rows and no element from the peer's text.
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  // xmllint runs as an outside process and reads the page from standard input; the test fails if
  // it cannot start or takes over 30 s.
  QProcess xmllint;
  xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--xpath"),
                                            QStringLiteral("concat(count(//tr),'/',count(//b))"), QStringLiteral("-")});
  ASSERT_TRUE(xmllint.waitForStarted());
  xmllint.write(("<html><body>" + html + "</body></html>").toUtf8());
  xmllint.closeWriteChannel();
  ASSERT_TRUE(xmllint.waitForFinished(30000));
  // Four rows, the header plus three records, and no b element, so the machine name's markup
  // stayed text.
  EXPECT_EQ(xmllint.readAllStandardOutput().trimmed(), QByteArray("4/0"));

  // Controls in a machine's name, C1 (NEL, CSI) as well as line breaks, reach the report as \uXXXX.
  horloge.Avancer(1000);
  liste.EnregistrerResultatEvenement(QString::fromUtf8("EchangeDonnées"), QStringLiteral("10.0.0.7"),
                                     QString::fromUtf16(u"PC\r\n\u0085\u009b31m<i>"), true, QStringLiteral("x"));
  const QString rapport = liste.ProduireChainePourAffichageHTMLBlackListIP();
  EXPECT_TRUE(rapport.contains(QStringLiteral("10.0.0.7 - PC\\u000D\\u000A\\u0085\\u009B31m&lt;i&gt;</TD>")))
      << rapport.toStdString();
  // No C0 control, DEL or C1 control may remain anywhere in the report.
  for (const QChar c : rapport) EXPECT_FALSE(c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) << int(c.unicode());
}

// A flood of distinct addresses: the records stay at the limit, the oldest go first, and active
// bans stay whatever their age.
TEST(ListeNoireIP, MemoireBorneeSousUnAfflux) {
  THorlogeEssaiListeNoireIp horloge;
  TClassBlackListageClientServeur liste(&horloge);
  Niveau3(liste, true);
  liste.SetLimiteNombreEnregistrementBlackList(500);
  // n is split into three bytes after 10: for example 19,510 gives 10.0.76.54.
  const auto adresse = [](int n) { return QStringLiteral("10.%1.%2.%3").arg(n >> 16).arg((n >> 8) & 0xFF).arg(n & 0xFF); };
  const auto rapporter = [&](int n, const char* AEvenement) {
    liste.EnregistrerResultatEvenement(QString::fromUtf8(AEvenement), adresse(n), QString(), true, QStringLiteral("x"));
  };

  // Ten banned addresses first, then a flood.
  for (int n = 0; n < 10; ++n) rapporter(n, "EchangeDonnées");
  for (int n = 10; n < 20'000; ++n) {
    // Each flood record is 1 ms newer than the last, so age order among them is strict.
    horloge.Avancer(1);
    rapporter(n, "Connexion");
  }
  // 500 kept: the 10 bans plus the 490 newest of the flood.
  EXPECT_EQ(liste.NombreEnregistrementsBlackList(), 500);
  TypeBlackListageCSIP article;
  for (int n = 0; n < 10; ++n) {
    ASSERT_TRUE(liste.LireEnregistrement(adresse(n), QString(), article)) << n;
    EXPECT_TRUE(article.EnBlacklist);
    double delai;
    EXPECT_FALSE(liste.AutoriserEvenement(adresse(n), QString(), delai));
  }
  // The 490 newest of the flood are kept, the 501st record removed the oldest.
  EXPECT_FALSE(liste.LireEnregistrement(adresse(19'509), QString(), article));
  // 20,000 - 490 = 19,510 is the oldest flood address kept, so 19,509 has gone.
  EXPECT_TRUE(liste.LireEnregistrement(adresse(19'510), QString(), article));
  EXPECT_TRUE(liste.LireEnregistrement(adresse(19'999), QString(), article));

  // A flood of bans: they stay up to four times the limit; past it new entities are not tracked.
  liste.EffacerBlacklist();
  liste.SetLimiteNombreEnregistrementBlackList(50);
  for (int n = 0; n < 1000; ++n) rapporter(n, "EchangeDonnées");
  // Addresses 0 to 199 are tracked; from 200 on the new bans are not recorded.
  EXPECT_EQ(liste.NombreEnregistrementsBlackList(), 200);
  EXPECT_TRUE(liste.LireEnregistrement(adresse(199), QString(), article));
  EXPECT_FALSE(liste.LireEnregistrement(adresse(200), QString(), article));
  // Once their time is over the bans give way to new records.
  horloge.Avancer(59'001);
  // 59.001 s later every ban is over, so this new record brings the count back to the limit of 50
  // and is itself kept.
  rapporter(5000, "Connexion");
  EXPECT_EQ(liste.NombreEnregistrementsBlackList(), 50);
  EXPECT_TRUE(liste.LireEnregistrement(adresse(5000), QString(), article));
}

TEST(ListeNoireIP, JournalDeSecurite) {
  QStringList lignes;
  {
    // The journal lines are copied inside the block, before the journal and the list go at its
    // end.
    TJournalInstalle journal(true);
    THorlogeEssaiListeNoireIp horloge;
    TClassBlackListageClientServeur liste(&horloge);
    Niveau3(liste, false);
    liste.EnregistrerResultatEvenement(QString::fromUtf8("EchangeDonnées"), QStringLiteral("10.0.0.6"),
                                       QStringLiteral("PC1"), true, QStringLiteral("Trame invalide"));
    horloge.Avancer(59'001);
    double delai = 0;
    EXPECT_TRUE(liste.AutoriserEvenement(QStringLiteral("10.0.0.6"), QStringLiteral("PC1"), delai));
    lignes = journal.Journal->Lignes;
  }
  // One ban line with the event's text, the machine and its address, then one release line when
  // AutoriserEvenement lets the machine out after 59.001 s.
  EXPECT_EQ(lignes,
            QStringList({QString::fromUtf8("Sécurité|Informations|Blacklistage|Trame invalide (ceci concerne le poste "
                                           "PC1 d'adresse IP 10.0.0.6|1"),
                         QString::fromUtf8("Sécurité|Informations|Déblacklistage|Délai de blacklistage dépassé (ceci "
                                           "concerne le poste PC1 d'adresse IP 10.0.0.6|1")}));
}
