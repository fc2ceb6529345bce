#include "aide_reseau.h"

#include "limiteur_presence.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tests' clock, moved forward by the test itself.
struct THorlogeEssai : THorlogeManuelle {
  THorlogeEssai() : THorlogeManuelle(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 5, 100)), 5'000'000) {}
};

// A run of datagrams: before each, the clocks move on by Apres milliseconds.
struct Datagramme {
  int64_t Apres;
  bool Autorise;
};

struct Scenario {
  const char* Nom;
  int32_t Maximum;
  int32_t Pause;
  std::vector<Datagramme> Datagrammes;
  int NombreEvenements;
};

// n datagrams at the same instant, all with the same answer.
void Ajouter(std::vector<Datagramme>& AListe, int ANombre, bool AAutorise, int64_t APremierApres = 0) {
  for (int i = 0; i < ANombre; ++i) AListe.push_back({i == 0 ? APremierApres : 0, AAutorise});
}

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> r;
  {
    // The first of the second is not counted, five are, the sixth counted starts the pause and is
    // handled: seven handled, the eighth refused.
    Scenario s{"Maximum5", 5, 10, {}, 1};
    Ajouter(s.Datagrammes, 7, true);
    Ajouter(s.Datagrammes, 3, false);
    r.push_back(s);
  }
  {
    // Level 3: the 103rd datagram of one second is the first refused; the pause holds while the
    // whole seconds elapsed are at most 20.
    Scenario s{"Niveau3", 100, 20, {}, 1};
    Ajouter(s.Datagrammes, 102, true);
    s.Datagrammes.push_back({0, false});
    s.Datagrammes.push_back({20'000, false});
    s.Datagrammes.push_back({999, false});  // 20.999 s: still 20 whole seconds
    s.Datagrammes.push_back({1, true});     // 21 s: the pause is over
    s.Datagrammes.push_back({0, true});     // counting again, the count was put back to 0
    r.push_back(s);
  }
  {
    // Level 1: no pause, yet the cap refuses until one whole second has elapsed, and each
    // saturation is recorded.
    Scenario s{"PauseNulle", 2, 0, {}, 2};
    Ajouter(s.Datagrammes, 4, true);
    s.Datagrammes.push_back({0, false});
    s.Datagrammes.push_back({999, false});
    s.Datagrammes.push_back({1, true});
    Ajouter(s.Datagrammes, 4, true, 0);  // a new second, not counted, then two, then a saturation
    s.Datagrammes.push_back({0, false});
    r.push_back(s);
  }
  {
    // A new clock second puts the count back to 0.
    Scenario s{"SecondeSuivante", 1, 10, {}, 0};
    Ajouter(s.Datagrammes, 2, true);
    Ajouter(s.Datagrammes, 2, true, 1000);
    Ajouter(s.Datagrammes, 2, true, 1000);
    r.push_back(s);
  }
  {
    // Two datagrams one minute apart with none between share a second: with no datagram allowed
    // per second, the second one starts a pause, the third is refused.
    Scenario s{"MinuteEntiere", 0, 10, {{0, true}, {60'000, true}, {0, false}}, 1};
    r.push_back(s);
  }
  return r;
}

TEST(LimiteurPresence, Sequences) {
  for (const Scenario& s : Scenarios()) {
    SCOPED_TRACE(s.Nom);
    THorlogeEssai horloge;
    TClassLimitationDemandeDePresence limiteur(&horloge);
    limiteur.SetNombreSignalerPresenceParSecondeMaximum(s.Maximum);
    limiteur.SetDelaiLimitationPourLesDemandesDePresenceEnSecondes(s.Pause);
    for (size_t i = 0; i < s.Datagrammes.size(); ++i) {
      horloge.Avancer(s.Datagrammes[i].Apres);
      EXPECT_EQ(limiteur.AutoriserSignalerPresence(), s.Datagrammes[i].Autorise) << "datagramme " << i + 1;
    }
    EXPECT_EQ(int(limiteur.Evenements().size()), s.NombreEvenements);
  }
}

TEST(LimiteurPresence, ValeursInitiales) {
  THorlogeEssai horloge;
  TClassLimitationDemandeDePresence limiteur(&horloge);
  EXPECT_EQ(limiteur.GetNombreSignalerPresenceParSecondeMaximum(), 5);
  EXPECT_EQ(limiteur.GetDelaiLimitationPourLesDemandesDePresenceEnSecondes(), 10);
  EXPECT_FALSE(limiteur.GetSignalerPresenceEnLimitation());
  EXPECT_EQ(limiteur.GetSecondeCourantePourSignalerPresence(), 0);
  EXPECT_EQ(limiteur.GetDateSortieLimitationSignalerPresence(), horloge.Murale);
  EXPECT_TRUE(limiteur.ProduireChainePourAffichageEvenementLimitationDemandeDePresence().isEmpty());
  EXPECT_TRUE(limiteur.ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence().isEmpty());
}

// The pause runs on the steady clock: setting the wall clock back neither prolongs it nor lifts it.
TEST(LimiteurPresence, PauseSurHorlogeMonotone) {
  THorlogeEssai horloge;
  TClassLimitationDemandeDePresence limiteur(&horloge);
  limiteur.SetNombreSignalerPresenceParSecondeMaximum(0);
  limiteur.SetDelaiLimitationPourLesDemandesDePresenceEnSecondes(5);
  ASSERT_TRUE(limiteur.AutoriserSignalerPresence());
  ASSERT_TRUE(limiteur.AutoriserSignalerPresence());
  ASSERT_TRUE(limiteur.GetSignalerPresenceEnLimitation());
  horloge.Murale = horloge.Murale.addSecs(3600);
  EXPECT_FALSE(limiteur.AutoriserSignalerPresence());
  horloge.Murale = horloge.Murale.addSecs(-7200);
  horloge.Monotone += 6000;
  EXPECT_TRUE(limiteur.AutoriserSignalerPresence());
}

// Twenty-one saturations keep the twenty newest, newest first, in both display forms.
TEST(LimiteurPresence, VingtEvenementsAuPlus) {
  THorlogeEssai horloge;
  horloge.Murale = QDateTime(QDate(2024, 3, 5), QTime(23, 59, 50));
  TClassLimitationDemandeDePresence limiteur(&horloge);
  limiteur.SetNombreSignalerPresenceParSecondeMaximum(0);
  limiteur.SetDelaiLimitationPourLesDemandesDePresenceEnSecondes(0);
  std::vector<QDateTime> moments;
  for (int i = 0; i < 21; ++i) {
    horloge.Avancer(1000);
    ASSERT_TRUE(limiteur.AutoriserSignalerPresence());  // the pause ends, or a new second
    ASSERT_FALSE(limiteur.GetSignalerPresenceEnLimitation());
    // Same second: counted, above 0, a saturation.
    ASSERT_TRUE(limiteur.AutoriserSignalerPresence());
    ASSERT_TRUE(limiteur.GetSignalerPresenceEnLimitation());
    moments.push_back(horloge.Murale);
    horloge.Avancer(1000);
    ASSERT_TRUE(limiteur.AutoriserSignalerPresence());  // the pause of 0 s is over after 1 s
  }
  const auto& evenements = limiteur.Evenements();
  ASSERT_EQ(evenements.size(), 20u);
  EXPECT_EQ(evenements.front().HeureEvenement, moments.back());
  EXPECT_EQ(evenements.back().HeureEvenement, moments[1]);

  // Two events for the texts: 23:59:52 on the 5th and 00:00:32 on the 6th.
  THorlogeEssai h2;
  h2.Murale = QDateTime(QDate(2024, 3, 5), QTime(23, 59, 52));
  TClassLimitationDemandeDePresence l2(&h2);
  l2.SetNombreSignalerPresenceParSecondeMaximum(0);
  l2.SetDelaiLimitationPourLesDemandesDePresenceEnSecondes(0);
  l2.AutoriserSignalerPresence();
  l2.AutoriserSignalerPresence();
  h2.Avancer(40'000);
  l2.AutoriserSignalerPresence();  // ends the pause
  l2.AutoriserSignalerPresence();  // new second
  l2.AutoriserSignalerPresence();  // saturation
  EXPECT_EQ(l2.ProduireChainePourAffichageEvenementLimitationDemandeDePresence(),
            QStringLiteral("06/03/2024 00:00:32;05/03/2024 23:59:52;"));
  EXPECT_EQ(l2.ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence(),
            QString::fromUtf8("<BR><TABLE cellspacing=\"0\" cellpadding=\"0\" width=300px>"
                              "<TR><TD COLSPAN=2 class=titreborddroit>Saturation du serveur sur le réseau "
                              "local</TD></TR>"
                              "<TR><TD class=contenubordgauche >06/03/2024</TD>"
                              "<TD class=contenuborddroit>00:00:32</TD></TR>"
                              "<TR><TD class=contenubordgauche >05/03/2024</TD>"
                              "<TD class=contenuborddroit>23:59:52</TD></TR>"
                              "</TABLE><BR>"));
}

// Per source: one station past its share is refused for the pause while the others go on; the
// shared count still stops the whole server when many stations share the flood.
TEST(LimiteurPresence, ParSource) {
  TJournalInstalle journal;
  THorlogeEssai horloge;
  TClassLimitationDemandeDePresence limiteur(&horloge);
  limiteur.SetNombreSignalerPresenceParSecondeMaximum(100);  // level 3: 25 per source
  limiteur.SetDelaiLimitationPourLesDemandesDePresenceEnSecondes(20);
  ASSERT_EQ(limiteur.GetNombreParSourceMaximum(), 25);
  constexpr uint32_t Inondeur = 0x0A000001, Autre = 0x0A000002;
  int acceptes = 0;
  for (int i = 0; i < 200; ++i) acceptes += limiteur.AutoriserSignalerPresence(Inondeur);
  EXPECT_EQ(acceptes, 26);  // the first of the second, then 25
  EXPECT_TRUE(limiteur.AutoriserSignalerPresence(Autre));
  EXPECT_FALSE(limiteur.GetSignalerPresenceEnLimitation());
  // The source's pause is a saturation event, on the screen and in the report, and is journalled
  // once with its address.
  ASSERT_EQ(limiteur.Evenements().size(), 1u);
  EXPECT_EQ(limiteur.Evenements().front().HeureEvenement, horloge.Murale);
  EXPECT_FALSE(limiteur.ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence().isEmpty());
  EXPECT_EQ(journal.Journal->Lignes,
            QStringList{QString::fromUtf8("Sécurité|Avertissement|Demandes de présence|Saturation par la station "
                                          "10.0.0.1 : ses demandes de présence sont ignorées pendant 20 s")});
  horloge.Avancer(20'999);
  EXPECT_FALSE(limiteur.AutoriserSignalerPresence(Inondeur));
  horloge.Avancer(1);
  EXPECT_TRUE(limiteur.AutoriserSignalerPresence(Inondeur));

  // Five stations in turn within one second: the 103rd datagram is the first refused.
  THorlogeEssai h2;
  TClassLimitationDemandeDePresence partage(&h2);
  partage.SetNombreSignalerPresenceParSecondeMaximum(100);
  partage.SetDelaiLimitationPourLesDemandesDePresenceEnSecondes(20);
  int premierRefus = 0;
  for (int i = 1; i <= 110 && premierRefus == 0; ++i)
    if (!partage.AutoriserSignalerPresence(0x0A000010u + uint32_t(i % 5))) premierRefus = i;
  EXPECT_EQ(premierRefus, 103);
  EXPECT_EQ(partage.Evenements().size(), 1u);

  // With no pause (level 1) sources are not counted apart: one station alone gets the whole
  // count, and the 1003rd datagram of the second is the first refused.
  THorlogeEssai h3;
  TClassLimitationDemandeDePresence niveau1(&h3);
  niveau1.SetNombreSignalerPresenceParSecondeMaximum(1000);
  niveau1.SetDelaiLimitationPourLesDemandesDePresenceEnSecondes(0);
  premierRefus = 0;
  for (int i = 1; i <= 1010 && premierRefus == 0; ++i)
    if (!niveau1.AutoriserSignalerPresence(Inondeur)) premierRefus = i;
  EXPECT_EQ(premierRefus, 1003);
  EXPECT_EQ(niveau1.NombreSourcesSuivies(), 0);
}

// Many addresses paused together (forged or not) write one journal line per pause length; the
// next one counts the sources paused without a line. Every pause is still an event.
TEST(LimiteurPresence, JournalDesSourcesBorne) {
  TJournalInstalle journal;
  THorlogeEssai horloge;
  TClassLimitationDemandeDePresence limiteur(&horloge);
  limiteur.SetNombreSignalerPresenceParSecondeMaximum(1'000'000);  // the shared count never stops
  limiteur.SetDelaiLimitationPourLesDemandesDePresenceEnSecondes(10);
  const int32_t part = limiteur.GetNombreParSourceMaximum();
  const auto inonder = [&](uint32_t AAdresse) {
    for (int i = 0; i < part + 2; ++i) limiteur.AutoriserSignalerPresence(AAdresse);
  };
  for (uint32_t i = 1; i <= 30; ++i) inonder(0x0C000000u + i);
  EXPECT_EQ(journal.Journal->Lignes.size(), 1);
  EXPECT_EQ(int(limiteur.Evenements().size()), TClassLimitationDemandeDePresence::NombreMaximumEvenements);
  horloge.Avancer(10'000);
  inonder(0x0D000001u);
  ASSERT_EQ(journal.Journal->Lignes.size(), 2);
  EXPECT_TRUE(journal.Journal->Lignes[1].endsWith(
      QString::fromUtf8("13.0.0.1 : ses demandes de présence sont ignorées pendant 10 s (29 autres stations "
                        "suspendues depuis le message précédent)")))
      << journal.Journal->Lignes[1].toStdString();
  // One station between two messages is said in the singular.
  inonder(0x0D000002u);
  horloge.Avancer(10'000);
  inonder(0x0D000003u);
  ASSERT_EQ(journal.Journal->Lignes.size(), 3);
  EXPECT_TRUE(journal.Journal->Lignes[2].endsWith(
      QString::fromUtf8("13.0.0.3 : ses demandes de présence sont ignorées pendant 10 s (1 autre station "
                        "suspendue depuis le message précédent)")))
      << journal.Journal->Lignes[2].toStdString();
}

// A flood from more addresses than are followed keeps the table at its bound.
TEST(LimiteurPresence, SourcesBornees) {
  THorlogeEssai horloge;
  TClassLimitationDemandeDePresence limiteur(&horloge);
  limiteur.SetNombreSignalerPresenceParSecondeMaximum(1'000'000);
  for (uint32_t i = 0; i < 5000; ++i) limiteur.AutoriserSignalerPresence(0x0B000000u + i);
  EXPECT_EQ(limiteur.NombreSourcesSuivies(), TClassLimitationDemandeDePresence::NombreMaximumSources);
}

}  // namespace
