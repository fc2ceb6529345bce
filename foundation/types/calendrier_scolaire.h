#pragma once
// The school-year calendar: conversions between dates, school weeks, calendar (ISO 8601) weeks and
// the months of the school year, and the names of months and days.
//
// Week 1 of a school year starts on its first date (normally a Monday) and the year has 52 weeks;
// the days before the first date are in week 0, -1 ... Dates are date-time values (days since
// 30 December 1899, see date_heure.h); only their day counts here, and the dates answered carry no
// time. Days of the week are numbered 1 = Sunday, 2 = Monday ... 7 = Saturday. Month ranks count
// the months of the school year from 1, the first date's month; rank 13 is that month a year
// later. Texts of dates use the fixed short date format "dd/mm/yyyy"; names of months and days are
// French.

#include <QDate>
#include <QString>

#include <cstdint>

class TMethodesCalendrier {
 public:
  // Days of the month (28 or 29 for February by leap year); 0 for a month outside 1..12.
  static int NombreJours(int AAnnee, int AMois);
  // With ACalendaire the ISO 8601 week of the date, otherwise its school week: floor(d / 7) + 1
  // where d is the number of whole days from the first date to the date.
  static int NumeroSemaine(bool ACalendaire, double APremiereDate, double ADate);
  // The school week and the day within it, 0..6 (0 = the weekday of the first date).
  static void DateEnSemaineEtJour(int& ASemaine, int& AJour, double APremiereDate, double ADate);
  // The text read as a date ("dd/mm/yyyy", "." and "-" also accepted as separators, a missing year
  // is this year's, a two-digit year falls within 50 years of today); -1 when it is not a date.
  static double ChaineEnDate(const QString& AChaine);
  // The date on a Monday, the previous Monday from Tuesday to Thursday, else the next Monday.
  static double LundiLePlusProche(double ADate);
  // The day within 3 days before or after the date that falls on the weekday APremierJourSemaine.
  static double PremierJourSemaineLePlusProche(int APremierJourSemaine, double ADate);
  // The day within 3 days of the date that falls on the weekday before APremierJourSemaine.
  static double DernierJourSemaineLePlusProche(int APremierJourSemaine, double ADate);
  // The Monday nearest 1 September of the school year holding the date (August already counts as
  // the new year): 1 September on a Monday, the Monday before it on a Tuesday or Wednesday, the
  // Monday after it from Thursday to Sunday.
  static double PremierJourAnneeScolaireParDefaut(double ADate);
  // "2013-2014" for a date in 2013.
  static QString StrAnneeScolaire(double ADate);
  // The school week number, or with ACalendaire the ISO week of the week's first day, as text.
  static QString NumeroSemaineEnChaine(int ANumeroSemaine, bool ACalendaire, double APremiereDate);
  // The calendar month (1..12) of the month of that rank.
  static int NumeroDuMoisDeRang(int ARangMois, double APremiereDate);
  // The first day of the month of that rank; with AChercherLundi the Monday on or before it.
  static double PremierJourDuMois(int ARangMois, bool AChercherLundi, double APremiereDate);
  // The date plus ANombreSemaines weeks as "dd/mm/yyyy".
  static QString PlusXSemainesEnChaine(int ANombreSemaines, double ADate);
  // The short or long French name of the month (1..12), optionally with an upper-case first
  // letter; empty outside 1..12.
  static QString StrNumeroMoisEnFrancais(int ANumeroDuMois, bool AvecMoisLong, bool APremiereLettreMajuscule);
  // In a date text whose month is the two digits after the first blank, replaces those digits by
  // the month's name; any other text is left as it is.
  static void ConvertirLeMoisEnFrancais(QString& AChaineDate, bool AvecMoisLong, bool APremiereLettreMajuscule);
  // The first and last school weeks touching the month of rank AMois; ADebut is at least 1 and,
  // with ACorrigerHorsAnnee, AFin at most 52.
  static void CalculerSemainesDuMoisNumero(int AMois, int& ADebut, bool ACorrigerHorsAnnee, int& AFin,
                                           double APremiereDate);
  // The month a school week belongs to (the month of its first day, or the next one when it holds
  // 4 days or more of it), that month's rank and calendar month, and the weeks of that month.
  static void CalculerSemainesEtMoisPourLaSemaineNumero(int ANumeroSemaine, int& ADebut, int& ANumeroMois, int& AMois,
                                                        int& AFin, double APremiereDate);
  // Year and month of the month of that rank, its first day (the first date's day for rank 1,
  // else 1) and last day (the month's length; for rank 13 the first date's day minus 1, the day
  // before the anniversary of the first date, so 0 when the first date is a 1st).
  static void AnalyserMois(int AMoisRelatif, int& AAnnee, int& ADernierJour, int& APremierJour, int& AMois,
                           double APremiereDate);
  static void AnalyserMois(int AMoisRelatif, int& AAnnee, int& AMois, double APremiereDate);
  // The calendar month of that rank.
  static int GetNumeroMoisAbsolu(int AMoisRelatif, double APremiereDate);
  // The short or long French name of the weekday (1 = Sunday); empty outside 1..7.
  static QString JourDelphiToStr(int AJourDelphi, bool NomLong);

  // Helpers shared by the calendar's users.
  // The day of a date-time value (its whole part; 0 for a value that is no number).
  static int64_t JourDe(double ADate);
  static QDate EnQDate(double ADate);
  static double DepuisQDate(const QDate& ADate);
  // The weekday, 1 = Sunday ... 7 = Saturday.
  static int JourDeLaSemaine(double ADate);
  // "dd/mm/yyyy".
  static QString DateEnChaine(double ADate);
};
