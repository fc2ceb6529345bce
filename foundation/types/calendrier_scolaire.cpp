/*
 * Calendar arithmetic for a school year, as static methods of TMethodesCalendrier. Dates are
 * doubles counting days from OrigineDatesHeures: JourDe reduces them to whole days and
 * EnQDate/DepuisQDate convert to and from QDate for calendar fields. Week numbers and month ranks
 * are counted from a first date, APremiereDate, whose week and month are number 1, with floored
 * division so earlier days get 0, -1 and so on. Weekdays are numbered 1 = Sunday to 7 = Saturday,
 * and month and day names come from a French QLocale.
 */
#include "calendrier_scolaire.h"

#include "date_heure.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Floored division and remainder: the days before the first date are in week 0, -1 ...
int64_t DivBas(int64_t A, int64_t B) { return A / B - ((A % B != 0 && ((A < 0) != (B < 0))) ? 1 : 0); }
// Remainder taken with the divisor's sign, paired with DivBas: DivBas(-3, 7) = -1 and ModBas(-3,
// 7) = 4.
int64_t ModBas(int64_t A, int64_t B) { return A - DivBas(A, B) * B; }

// The locale is built once, on the first call.
const QLocale& LocaleFrancaise() {
  static const QLocale locale(QLocale::French, QLocale::France);
  return locale;
}

// Only the first character is upper-cased; an empty text is returned as it is.
QString PremiereLettreMajuscule(QString ATexte) {
  if (!ATexte.isEmpty()) ATexte[0] = ATexte[0].toUpper();
  return ATexte;
}

// Year and calendar month of the month of rank ARang counted from the first date's month.
void AnneeEtMoisDeRang(int ARang, double APremiereDate, int& AAnnee, int& AMois) {
  // Rank 1 is the first date's own month. Example: first date 15 Sep 2023 and ARang 5 give index 8
  // + 4 = 12, so year 2024, month 1. ARang 0 gives August 2023.
  const QDate premiere = TMethodesCalendrier::EnQDate(APremiereDate);
  const int64_t index = int64_t(premiere.month() - 1) + int64_t(ARang) - 1;
  AAnnee = int(premiere.year() + DivBas(index, 12));
  AMois = int(ModBas(index, 12)) + 1;
}

}  // namespace

// NaN and infinities give day 0. The value is clamped to ±1e7 days, then truncated toward zero, so
// -0.5 becomes day 0, not -1.
int64_t TMethodesCalendrier::JourDe(double ADate) {
  // Beyond about 27,000 years either way no calendar rule matters any more.
  if (!std::isfinite(ADate)) return 0;
  const double borne = 1.0e7;
  return int64_t(std::trunc(std::clamp(ADate, -borne, borne)));
}

QDate TMethodesCalendrier::EnQDate(double ADate) { return OrigineDatesHeures().addDays(JourDe(ADate)); }

double TMethodesCalendrier::DepuisQDate(const QDate& ADate) { return double(OrigineDatesHeures().daysTo(ADate)); }

// Qt numbers Monday 1 to Sunday 7; % 7 + 1 makes Sunday 1, Monday 2 and Saturday 7.
int TMethodesCalendrier::JourDeLaSemaine(double ADate) { return EnQDate(ADate).dayOfWeek() % 7 + 1; }

// Gives dd/mm/yyyy; the year is only padded to two digits.
QString TMethodesCalendrier::DateEnChaine(double ADate) {
  const QDate d = EnQDate(ADate);
  return QStringLiteral("%1/%2/%3")
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.year(), 2, 10, QLatin1Char('0'));
}

// A month outside 1..12 gives 0 days.
int TMethodesCalendrier::NombreJours(int AAnnee, int AMois) {
  if (AMois < 1 || AMois > 12) return 0;
  return QDate(AAnnee, AMois, 1).daysInMonth();
}

// Calendar mode gives the ISO week of the date. Otherwise 10 days after the first date is week
// DivBas(10, 7) + 1 = 2, and the day before it is week 0.
int TMethodesCalendrier::NumeroSemaine(bool ACalendaire, double APremiereDate, double ADate) {
  if (ACalendaire) return EnQDate(ADate).weekNumber();
  return int(DivBas(JourDe(ADate) - JourDe(APremiereDate), 7) + 1);
}

// AJour is 0..6 within the week: one day before the first date gives week 0, day 6.
void TMethodesCalendrier::DateEnSemaineEtJour(int& ASemaine, int& AJour, double APremiereDate, double ADate) {
  const int64_t d = JourDe(ADate) - JourDe(APremiereDate);
  ASemaine = int(DivBas(d, 7) + 1);
  AJour = int(ModBas(d, 7));
}

// Accepts day/month[/year] separated by '/', '.' or '-', each part of one to four digits. A
// missing year means the current year. Any failure, including an invalid date, answers -1.
double TMethodesCalendrier::ChaineEnDate(const QString& AChaine) {
  QString texte = AChaine.trimmed();
  texte.replace(u'.', u'/').replace(u'-', u'/');
  const QStringList parties = texte.split(u'/');
  if (parties.size() < 2 || parties.size() > 3) return -1;
  int valeurs[3] = {0, 0, QDate::currentDate().year()};
  for (int i = 0; i < parties.size(); ++i) {
    const QString p = parties[i].trimmed();
    if (p.isEmpty() || p.size() > 4) return -1;
    for (QChar c : p)
      if (c < u'0' || c > u'9') return -1;
    valeurs[i] = p.toInt();
    // A one- or two-digit year joins the current century and moves a century later if that is over
    // 50 years back. In 2025, "05-03-24" is 5 March 2024.
    if (i == 2 && p.size() <= 2) {
      const int courante = QDate::currentDate().year();
      valeurs[2] += courante / 100 * 100;
      if (valeurs[2] < courante - 50) valeurs[2] += 100;
    }
  }
  const QDate d(valeurs[2], valeurs[1], valeurs[0]);
  if (!d.isValid() || valeurs[2] < 1) return -1;
  return DepuisQDate(d);
}

// Moves at most three days either way. Wanted Monday (2) from a Friday (6): ModBas(-1, 7) - 3 = 3,
// the next Monday. From a Wednesday (4): 1 - 3 = -2, the Monday before.
double TMethodesCalendrier::PremierJourSemaineLePlusProche(int APremierJourSemaine, double ADate) {
  const int64_t jour = JourDe(ADate);
  // The offset in -3..3 that lands on the wanted weekday.
  const int64_t ecart = ModBas(int64_t(APremierJourSemaine) - JourDeLaSemaine(ADate) + 3, 7) - 3;
  return double(jour + ecart);
}

double TMethodesCalendrier::DernierJourSemaineLePlusProche(int APremierJourSemaine, double ADate) {
  // Looks for the weekday before APremierJourSemaine: 2 (Monday) becomes ModBas(0, 7) + 1 = 1
  // (Sunday).
  return PremierJourSemaineLePlusProche(int(ModBas(APremierJourSemaine - 2, 7)) + 1, ADate);
}

double TMethodesCalendrier::LundiLePlusProche(double ADate) { return PremierJourSemaineLePlusProche(2, ADate); }

double TMethodesCalendrier::PremierJourAnneeScolaireParDefaut(double ADate) {
  const QDate d = EnQDate(ADate);
  // From August on, the school year is the date's year; otherwise it is the previous year.
  const int annee = d.month() > 7 ? d.year() : d.year() - 1;
  const double premierSeptembre = DepuisQDate(QDate(annee, 9, 1));
  int pas = 0;
  double jour = premierSeptembre;
  // Steps back from 1 September to a Monday. When that takes three days or more, the next Monday
  // is used instead. Thursday 1 Sep goes back 3 days, then forward 7, to Monday 5 Sep.
  while (JourDeLaSemaine(jour) != 2) {
    jour -= 1;
    ++pas;
  }
  if (pas >= 3) jour += 7;
  return jour;
}

QString TMethodesCalendrier::StrAnneeScolaire(double ADate) {
  // Uses the date's calendar year, not the rule of PremierJourAnneeScolaireParDefaut.
  const int annee = EnQDate(ADate).year();
  return QString::number(annee) + u'-' + QString::number(annee + 1);
}

QString TMethodesCalendrier::NumeroSemaineEnChaine(int ANumeroSemaine, bool ACalendaire, double APremiereDate) {
  if (!ACalendaire) return QString::number(ANumeroSemaine);
  // Calendar mode shows the ISO week of the day ANumeroSemaine - 1 weeks after the first date.
  const double debut = double(JourDe(APremiereDate) + 7 * (int64_t(ANumeroSemaine) - 1));
  return QString::number(EnQDate(debut).weekNumber());
}

int TMethodesCalendrier::NumeroDuMoisDeRang(int ARangMois, double APremiereDate) {
  int annee = 0, mois = 0;
  AnneeEtMoisDeRang(ARangMois, APremiereDate, annee, mois);
  return mois;
}

double TMethodesCalendrier::PremierJourDuMois(int ARangMois, bool AChercherLundi, double APremiereDate) {
  int annee = 0, mois = 0;
  AnneeEtMoisDeRang(ARangMois, APremiereDate, annee, mois);
  double jour = DepuisQDate(QDate(annee, mois, 1));
  // Steps back to the Monday on or before the 1st: a Sunday 1st (1) goes back ModBas(-1, 7) = 6
  // days.
  if (AChercherLundi) jour -= double(ModBas(JourDeLaSemaine(jour) - 2, 7));
  return jour;
}

QString TMethodesCalendrier::PlusXSemainesEnChaine(int ANombreSemaines, double ADate) {
  return DateEnChaine(double(JourDe(ADate) + 7 * int64_t(ANombreSemaines)));
}

QString TMethodesCalendrier::StrNumeroMoisEnFrancais(int ANumeroDuMois, bool AvecMoisLong, bool APremiereLettreMajuscule) {
  if (ANumeroDuMois < 1 || ANumeroDuMois > 12) return {};
  const QString nom =
      LocaleFrancaise().monthName(ANumeroDuMois, AvecMoisLong ? QLocale::LongFormat : QLocale::ShortFormat);
  return APremiereLettreMajuscule ? PremiereLettreMajuscule(nom) : nom;
}

// Needs a space followed by two digits, which are taken as a month number and replaced by its
// name. Example: "5 03 2024" has "03" replaced by March's French name. Any other shape, or a
// number outside 1..12, leaves the text unchanged.
void TMethodesCalendrier::ConvertirLeMoisEnFrancais(QString& AChaineDate, bool AvecMoisLong, bool APremiereLettreMajuscule) {
  const qsizetype blanc = AChaineDate.indexOf(u' ');
  if (blanc < 0 || blanc + 2 >= AChaineDate.size()) return;
  const QChar c1 = AChaineDate[blanc + 1], c2 = AChaineDate[blanc + 2];
  if (c1 < u'0' || c1 > u'9' || c2 < u'0' || c2 > u'9') return;
  const int mois = (c1.unicode() - u'0') * 10 + (c2.unicode() - u'0');
  const QString nom = StrNumeroMoisEnFrancais(mois, AvecMoisLong, APremiereLettreMajuscule);
  if (nom.isEmpty()) return;
  AChaineDate.replace(blanc + 1, 2, nom);
}

void TMethodesCalendrier::CalculerSemainesDuMoisNumero(int AMois, int& ADebut, bool ACorrigerHorsAnnee, int& AFin,
                                                       double APremiereDate) {
  int annee = 0, mois = 0;
  AnneeEtMoisDeRang(AMois, APremiereDate, annee, mois);
  const int64_t premiere = JourDe(APremiereDate);
  const QDate debutMois(annee, mois, 1);
  const int64_t jourDebut = int64_t(DepuisQDate(debutMois)) - premiere;
  const int64_t jourFin = int64_t(DepuisQDate(debutMois.addDays(debutMois.daysInMonth() - 1))) - premiere;
  // Truncating divisions, as the weeks of a month are counted.
  ADebut = std::max<int>(int(jourDebut / 7 + 1), 1);
  AFin = int(jourFin / 7 + 1);
  if (ACorrigerHorsAnnee) AFin = std::min(AFin, 52);
}

void TMethodesCalendrier::CalculerSemainesEtMoisPourLaSemaineNumero(int ANumeroSemaine, int& ADebut, int& ANumeroMois,
                                                                    int& AMois, int& AFin, double APremiereDate) {
  const QDate premiere = EnQDate(APremiereDate);
  const QDate debut = premiere.addDays(7 * (int64_t(ANumeroSemaine) - 1));
  const QDate fin = debut.addDays(6);
  QDate mois = QDate(debut.year(), debut.month(), 1);
  // The week belongs to its starting month unless it ends on the 4th or a later day of the next
  // month.
  if (fin.month() != debut.month() && fin.day() >= 4) mois = QDate(fin.year(), fin.month(), 1);
  const int rang = (mois.year() - premiere.year()) * 12 + mois.month() - premiere.month() + 1;
  CalculerSemainesDuMoisNumero(rang, ADebut, false, AFin, APremiereDate);
  const int jourDebut = mois.dayOfWeek();  // 1 = Monday ... 7 = Sunday
  // A month after rank 1 that starts Friday to Sunday loses its first week, and a month up to rank
  // 12 that ends Monday to Wednesday loses its last.
  if (rang > 1 && jourDebut >= 5) ++ADebut;
  const int jourFin = mois.addDays(mois.daysInMonth() - 1).dayOfWeek();
  if (rang <= 12 && jourFin <= 3) --AFin;
  AFin = std::min(AFin, 52);
  AMois = mois.month();
  ANumeroMois = rang;
}

void TMethodesCalendrier::AnalyserMois(int AMoisRelatif, int& AAnnee, int& ADernierJour, int& APremierJour, int& AMois,
                                       double APremiereDate) {
  AnneeEtMoisDeRang(AMoisRelatif, APremiereDate, AAnnee, AMois);
  const int jourPremiere = EnQDate(APremiereDate).day();
  // Rank 1 starts on the first date's day and rank 13 ends the day before it. With a first date of
  // 15 Sep, rank 13 is the next September, days 1 to 14.
  APremierJour = AMoisRelatif == 1 ? jourPremiere : 1;
  ADernierJour = AMoisRelatif == 13 ? jourPremiere - 1 : NombreJours(AAnnee, AMois);
}

void TMethodesCalendrier::AnalyserMois(int AMoisRelatif, int& AAnnee, int& AMois, double APremiereDate) {
  AnneeEtMoisDeRang(AMoisRelatif, APremiereDate, AAnnee, AMois);
}

int TMethodesCalendrier::GetNumeroMoisAbsolu(int AMoisRelatif, double APremiereDate) {
  return NumeroDuMoisDeRang(AMoisRelatif, APremiereDate);
}

QString TMethodesCalendrier::JourDelphiToStr(int AJourDelphi, bool NomLong) {
  if (AJourDelphi < 1 || AJourDelphi > 7) return {};
  // Turns the 1 = Sunday numbering into Qt's 1 = Monday: 1 gives 7 (Sunday) and 2 gives 1
  // (Monday). A value outside 1..7 answers an empty text.
  const int jourQt = (AJourDelphi + 5) % 7 + 1;  // 1 = Monday ... 7 = Sunday
  return LocaleFrancaise().dayName(jourQt, NomLong ? QLocale::LongFormat : QLocale::ShortFormat);
}
