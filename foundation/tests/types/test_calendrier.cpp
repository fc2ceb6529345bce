/*
 * Checks the school-calendar functions against Python's datetime. A script prints a J line for
 * each day from 2000 to 2040, plus M and S lines giving month and week ranges for every default
 * school year. The test replays each line through TMethodesCalendrier and compares every field.
 * Dates are day numbers held as doubles, built from QDate through DepuisQDate. A second test
 * covers edge cases: days before the first week, the default year start, month ranks, French month
 * and day names, and date parsing.
 */
#include "calendrier_scolaire.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

// Its result is the script's printed output, which the test splits into lines.
QByteArray ExecuterPythonChaines(const QString& AScript, const QByteArray& AEntree);

namespace {

// Gives the same day number that the script's n() computes from the same date.
double Jour(int AAnnee, int AMois, int AJour) { return TMethodesCalendrier::DepuisQDate(QDate(AAnnee, AMois, AJour)); }

// Python's datetime is the oracle: every date of 2000 to 2040, and the weeks of the months of
// every default school year of those years. Dates are day numbers from 30 December 1899.
const char* const ScriptCalendrier = R"PY(
import calendar, datetime
O = datetime.date(1899, 12, 30)
n = lambda d: (d - O).days
premieres = [datetime.date(2013, 9, 2), datetime.date(2024, 9, 4), datetime.date(2031, 8, 31)]
def defaut(d):
    s = datetime.date(d.year if d.month > 7 else d.year - 1, 9, 1)
    w = s.weekday()
    return s - datetime.timedelta(w) if w <= 2 else s + datetime.timedelta(7 - w)
def lundi(d):
    w = d.weekday()
    return d - datetime.timedelta(w) if w <= 3 else d + datetime.timedelta(7 - w)
d = datetime.date(2000, 1, 1)
while d <= datetime.date(2040, 12, 31):
    champs = [n(d), d.isocalendar()[1], n(lundi(d)), n(defaut(d))]
    for p in premieres:
        e = (d - p).days
        champs += [e // 7 + 1, e % 7]
    print("J", *champs)
    d += datetime.timedelta(1)
def tronque(a): return -((-a) // 7) if a < 0 else a // 7
def semaines_mois(p, r):
    i = p.month - 1 + r - 1
    a, m = p.year + i // 12, i % 12 + 1
    premier, dernier = datetime.date(a, m, 1), datetime.date(a, m, calendar.monthrange(a, m)[1])
    return a, m, max(tronque((premier - p).days) + 1, 1), tronque((dernier - p).days) + 1
for annee in range(2000, 2041):
    p = defaut(datetime.date(annee, 9, 15))
    for r in range(1, 14):
        a, m, deb, fin = semaines_mois(p, r)
        print("M", n(p), r, deb, min(fin, 52))
    for s in range(1, 53):
        debut = p + datetime.timedelta(7 * (s - 1))
        fin = debut + datetime.timedelta(6)
        a, m = debut.year, debut.month
        if fin.month != debut.month and fin.day >= 4:
            a, m = fin.year, fin.month
        r = (a - p.year) * 12 + m - p.month + 1
        _, _, deb, f = semaines_mois(p, r)
        if r > 1 and datetime.date(a, m, 1).weekday() >= 4: deb += 1
        if r <= 12 and datetime.date(a, m, calendar.monthrange(a, m)[1]).weekday() <= 2: f -= 1
        print("S", n(p), s, deb, r, m, min(f, 52))
)PY";

TEST(Calendrier, ToutesLesDatesDe2000A2040CommePython) {
  // Runs with empty input. trimmed() drops the final newline, so the split yields no empty last
  // line.
  const QList<QByteArray> lignes = ExecuterPythonChaines(QString::fromLatin1(ScriptCalendrier), {}).trimmed().split('\n');
  // 14976 days alone give more than 14000 lines, so a script that failed or printed little is
  // caught before the comparisons.
  ASSERT_GT(lignes.size(), 14000);
  // Must list the same first days, in the same order, as premieres in the script, since fields 5
  // to 10 follow that order.
  const double premieres[] = {Jour(2013, 9, 2), Jour(2024, 9, 4), Jour(2031, 8, 31)};
  int ecarts = 0;
  for (const QByteArray& ligne : lignes) {
    const QList<QByteArray> c = ligne.split(' ');
    auto v = [&](int i) { return c[i].toInt(); };
    if (c[0] == "J") {
      const double d = v(1) + 0.75;  // the time of day never matters
      // J fields: 1 is the day, 2 the ISO week, 3 the nearest Monday, 4 the default first day of
      // the school year.
      bool ok = TMethodesCalendrier::NumeroSemaine(true, 0, d) == v(2) && TMethodesCalendrier::LundiLePlusProche(d) == v(3) &&
                TMethodesCalendrier::PremierJourAnneeScolaireParDefaut(d) == v(4);
      for (int k = 0; k < 3; ++k) {
        int semaine = 0, jour = 0;
        TMethodesCalendrier::DateEnSemaineEtJour(semaine, jour, premieres[k], d);
        // Week is (days since first day) floor-divided by 7, plus 1, and the day in the week is
        // the remainder 0 to 6. For example, 8 days before gives week -1 and day 6.
        ok = ok && TMethodesCalendrier::NumeroSemaine(false, premieres[k], d) == v(5 + 2 * k) && semaine == v(5 + 2 * k) &&
             jour == v(6 + 2 * k);
      }
      // Only the first nine mismatches are printed, but ecarts counts all of them for the final
      // check.
      if (!ok && ++ecarts < 10) ADD_FAILURE() << ligne.constData();
    } else if (c[0] == "M") {
      int debut = 0, fin = 0;
      // M fields: first day of the year, month rank, first week, and last week capped at 52.
      TMethodesCalendrier::CalculerSemainesDuMoisNumero(v(2), debut, true, fin, v(1));
      if ((debut != v(3) || fin != v(4)) && ++ecarts < 10) ADD_FAILURE() << ligne.constData();
    } else {
      int debut = 0, rang = 0, mois = 0, fin = 0;
      // S fields: first day of the year, week number, then the month's first week, its rank, its
      // calendar month and its last week.
      TMethodesCalendrier::CalculerSemainesEtMoisPourLaSemaineNumero(v(2), debut, rang, mois, fin, v(1));
      if ((debut != v(3) || rang != v(4) || mois != v(5) || fin != v(6)) && ++ecarts < 10) ADD_FAILURE() << ligne.constData();
    }
  }
  EXPECT_EQ(ecarts, 0);
}

TEST(Calendrier, CasParticuliers) {
  const double lundi = Jour(2013, 9, 2);
  EXPECT_EQ(TMethodesCalendrier::NumeroSemaine(false, lundi, lundi), 1);
  EXPECT_EQ(TMethodesCalendrier::NumeroSemaine(false, lundi, lundi + 6), 1);
  EXPECT_EQ(TMethodesCalendrier::NumeroSemaine(false, lundi, lundi + 7), 2);
  // One day before gives week 0, and eight days before gives week -1, because the division floors.
  EXPECT_EQ(TMethodesCalendrier::NumeroSemaine(false, lundi, lundi - 1), 0);
  EXPECT_EQ(TMethodesCalendrier::NumeroSemaine(false, lundi, lundi - 8), -1);
  // 1 September 2021 is a Wednesday, 2022 a Thursday.
  EXPECT_EQ(TMethodesCalendrier::PremierJourAnneeScolaireParDefaut(Jour(2022, 1, 10)), Jour(2021, 8, 30));
  // August already belongs to the coming school year because its month exceeds 7. 1 September 2022
  // falls on a Thursday, so the start moves forward to Monday 5 September.
  EXPECT_EQ(TMethodesCalendrier::PremierJourAnneeScolaireParDefaut(Jour(2022, 8, 1)), Jour(2022, 9, 5));
  EXPECT_EQ(TMethodesCalendrier::LundiLePlusProche(Jour(2013, 9, 5)), lundi);
  // 5 September 2013 is a Thursday and moves back to the Monday; the Friday moves forward to the
  // next Monday.
  EXPECT_EQ(TMethodesCalendrier::LundiLePlusProche(Jour(2013, 9, 6)), lundi + 7);
  // Day 1 means Sunday here, matching JourDelphiToStr(1), so the nearest first day before Monday 2
  // September is Sunday 1 September.
  EXPECT_EQ(TMethodesCalendrier::PremierJourSemaineLePlusProche(1, lundi), lundi - 1);  // Sunday
  EXPECT_EQ(TMethodesCalendrier::DernierJourSemaineLePlusProche(2, lundi + 3), lundi + 6);
  EXPECT_EQ(TMethodesCalendrier::NumeroDuMoisDeRang(5, lundi), 1);
  // Rank 13 counted from September is September again, in the following year.
  EXPECT_EQ(TMethodesCalendrier::GetNumeroMoisAbsolu(13, lundi), 9);
  EXPECT_EQ(TMethodesCalendrier::PremierJourDuMois(5, false, lundi), Jour(2014, 1, 1));
  // With true, the month starts on the Monday of its first week, 30 December 2013, rather than on
  // 1 January.
  EXPECT_EQ(TMethodesCalendrier::PremierJourDuMois(5, true, lundi), Jour(2013, 12, 30));
  int annee = 0, dernier = 0, premier = 0, mois = 0;
  TMethodesCalendrier::AnalyserMois(13, annee, dernier, premier, mois, lundi);
  EXPECT_EQ(QList<int>({annee, mois, premier, dernier}), QList<int>({2014, 9, 1, 1}));
  TMethodesCalendrier::AnalyserMois(1, annee, dernier, premier, mois, lundi);
  EXPECT_EQ(QList<int>({annee, mois, premier, dernier}), QList<int>({2013, 9, 2, 30}));
  EXPECT_EQ(TMethodesCalendrier::NombreJours(2024, 2), 29);
  // 2100 is divisible by 100 but not by 400, so it is not a leap year.
  EXPECT_EQ(TMethodesCalendrier::NombreJours(2100, 2), 28);
  EXPECT_EQ(TMethodesCalendrier::StrAnneeScolaire(lundi), QStringLiteral("2013-2014"));
  EXPECT_EQ(TMethodesCalendrier::NumeroSemaineEnChaine(3, false, lundi), QStringLiteral("3"));
  // Week 3 from 2 September 2013 starts on 16 September, which is ISO week 38.
  EXPECT_EQ(TMethodesCalendrier::NumeroSemaineEnChaine(3, true, lundi), QStringLiteral("38"));
  EXPECT_EQ(TMethodesCalendrier::PlusXSemainesEnChaine(2, lundi), QStringLiteral("16/09/2013"));
  EXPECT_EQ(TMethodesCalendrier::ChaineEnDate(QStringLiteral("02/09/2013")), lundi);
  EXPECT_EQ(TMethodesCalendrier::ChaineEnDate(QStringLiteral("2.9.2013")), lundi);
  // Each malformed or impossible date returns -1 instead of throwing.
  for (const char* mauvais : {"", "31/02/2013", "a/b/c", "1/2/3/4", "12"})
    EXPECT_EQ(TMethodesCalendrier::ChaineEnDate(QString::fromLatin1(mauvais)), -1) << mauvais;
  EXPECT_EQ(TMethodesCalendrier::StrNumeroMoisEnFrancais(8, true, true), QStringLiteral("Août"));
  EXPECT_EQ(TMethodesCalendrier::StrNumeroMoisEnFrancais(13, true, true), QString());
  QString texte = QStringLiteral("05 03 2013");
  TMethodesCalendrier::ConvertirLeMoisEnFrancais(texte, true, false);
  EXPECT_EQ(texte, QStringLiteral("05 mars 2013"));
  texte = QStringLiteral("05/03/2013");
  TMethodesCalendrier::ConvertirLeMoisEnFrancais(texte, true, false);
  // Only the space-separated form is rewritten; a slash-separated date is left as it is.
  EXPECT_EQ(texte, QStringLiteral("05/03/2013"));
  EXPECT_EQ(TMethodesCalendrier::JourDelphiToStr(1, true), QStringLiteral("dimanche"));
  EXPECT_EQ(TMethodesCalendrier::JourDelphiToStr(2, true), QStringLiteral("lundi"));
  EXPECT_EQ(TMethodesCalendrier::JourDelphiToStr(8, true), QString());
}

}  // namespace
