#pragma once
// The standard import fields (text and telephone) and the validation exceptions through which a
// field refuses a value, each saying what is wrong (its message) and what would be done about it
// (its solution).

#include "champs_import_export.h"

#include <QString>
#include <QStringList>

#include <cstdint>

enum TypeSolutionErreurImportation : uint8_t {
  SEI_OK,
  SEI_Modification,
  SEI_AIgnorer,
  SEI_ValeurDefaut,
  SEI_PasDeSolution,
  SEI_ImportImpossible,
};

// A validation exception: the solution and the value concerned, and a formatted message.
class EExceptionImportStatut : public EExceptionImportExport {
 public:
  EExceptionImportStatut(TypeSolutionErreurImportation ASolution, const QString& AValeur, const QString& AMessage)
      : EExceptionImportExport(AMessage), FSolution(ASolution), FValeur(AValeur) {}
  QString NomClasse() const override { return QStringLiteral("EExceptionImportStatut"); }
  TypeGenreExceptionImport Genre() const override { return TypeGenreExceptionImport::Statut; }
  TypeSolutionErreurImportation Solution() const { return FSolution; }
  const QString& Valeur() const { return FValeur; }

 protected:
  TypeSolutionErreurImportation FSolution;
  QString FValeur;
};

#define ORB_EXCEPTION_STATUT(Nom, GenreException)                                          \
  QString NomClasse() const override { return QStringLiteral(#Nom); }                      \
  TypeGenreExceptionImport Genre() const override { return TypeGenreExceptionImport::GenreException; }

// The value has blanks at its ends; Valeur is the value between double quotes.
class EExceptionImportExportTrim : public EExceptionImportStatut {
 public:
  EExceptionImportExportTrim(TypeSolutionErreurImportation ASolution, const QString& AValeurSource);
  ORB_EXCEPTION_STATUT(EExceptionImportExportTrim, Trim)
};
// Valeur is the field's name.
class EExceptionImportExportChaineObligatoireVide : public EExceptionImportStatut {
 public:
  EExceptionImportExportChaineObligatoireVide(TypeSolutionErreurImportation ASolution, const QString& ANomChamp);
  ORB_EXCEPTION_STATUT(EExceptionImportExportChaineObligatoireVide, ChaineObligatoireVide)
};
// Valeur is the field's name.
class EExceptionImportExportChaineVide : public EExceptionImportStatut {
 public:
  EExceptionImportExportChaineVide(TypeSolutionErreurImportation ASolution, const QString& ANomChamp);
  ORB_EXCEPTION_STATUT(EExceptionImportExportChaineVide, ChaineVide)
};
class EExceptionImportExportChaineTropLongue : public EExceptionImportStatut {
 public:
  EExceptionImportExportChaineTropLongue(TypeSolutionErreurImportation ASolution, int32_t ALongueurMax, const QString& AValeur);
  ORB_EXCEPTION_STATUT(EExceptionImportExportChaineTropLongue, ChaineTropLongue)
  int32_t LongueurMax() const { return FLongueurMax; }

 private:
  int32_t FLongueurMax;
};
class EExceptionImportExportChaineTropCourte : public EExceptionImportStatut {
 public:
  EExceptionImportExportChaineTropCourte(TypeSolutionErreurImportation ASolution, int32_t ALongueurMin, const QString& AValeur);
  ORB_EXCEPTION_STATUT(EExceptionImportExportChaineTropCourte, ChaineTropCourte)
  int32_t LongueurMin() const { return FLongueurMin; }

 private:
  int32_t FLongueurMin;
};
class EExceptionImportExportCaractereIncorrect : public EExceptionImportStatut {
 public:
  EExceptionImportExportCaractereIncorrect(TypeSolutionErreurImportation ASolution, const QString& AValeurSource);
  ORB_EXCEPTION_STATUT(EExceptionImportExportCaractereIncorrect, CaractereIncorrect)
};
// Valeur is the list text: the values joined by ", " and ended by ".", a line break after every
// tenth value past the first (the first line holds eleven).
class EExceptionImportExportEnumere : public EExceptionImportStatut {
 public:
  EExceptionImportExportEnumere(TypeSolutionErreurImportation ASolution, const QStringList& AValeursPermises);
  ORB_EXCEPTION_STATUT(EExceptionImportExportEnumere, Enumere)
  static QString TexteListe(const QStringList& AValeursPermises);
};
class EExceptionImportExportDureeIncorrecte : public EExceptionImportStatut {
 public:
  EExceptionImportExportDureeIncorrecte(TypeSolutionErreurImportation ASolution, const QString& AValeur);
  ORB_EXCEPTION_STATUT(EExceptionImportExportDureeIncorrecte, DureeIncorrecte)
};
// Without any bound: an empty message, no value and SEI_OK.
class EExceptionImportExportHorsBornes : public EExceptionImportStatut {
 public:
  EExceptionImportExportHorsBornes(TypeSolutionErreurImportation ASolution, const QString& AValMin, const QString& AValMax,
                                   const QString& AValeur);
  ORB_EXCEPTION_STATUT(EExceptionImportExportHorsBornes, HorsBornes)
  const QString& ValMax() const { return FValMax; }
  const QString& ValMin() const { return FValMin; }

 private:
  QString FValMax;
  QString FValMin;
};
class EExceptionImportExportDureeMultiplePasHoraire : public EExceptionImportStatut {
 public:
  EExceptionImportExportDureeMultiplePasHoraire(TypeSolutionErreurImportation ASolution, const QString& AValeur,
                                                const QString& APasHoraire);
  ORB_EXCEPTION_STATUT(EExceptionImportExportDureeMultiplePasHoraire, DureeMultiplePasHoraire)
  const QString& PasHoraire() const { return FPasHoraire; }

 private:
  QString FPasHoraire;
};
// The three format refusals carry the message their raiser gives.
class EExceptionImportExportFormatDate : public EExceptionImportStatut {
 public:
  using EExceptionImportStatut::EExceptionImportStatut;
  ORB_EXCEPTION_STATUT(EExceptionImportExportFormatDate, FormatDate)
};
class EExceptionImportExportFormatEntier : public EExceptionImportStatut {
 public:
  using EExceptionImportStatut::EExceptionImportStatut;
  ORB_EXCEPTION_STATUT(EExceptionImportExportFormatEntier, FormatEntier)
};
class EExceptionImportExportFormatDouble : public EExceptionImportStatut {
 public:
  using EExceptionImportStatut::EExceptionImportStatut;
  ORB_EXCEPTION_STATUT(EExceptionImportExportFormatDouble, FormatDouble)
};

#undef ORB_EXCEPTION_STATUT

// ---------------------------------------------------------------------------------------------
// Fields

// A text field: trimmed, optionally bounded in length, with a default value.
class TChampImportString : public TChampImport {
 public:
  TChampImportString(const QString& ANom, bool AObligatoire) : TChampImport(ANom, AObligatoire) {}
  TChampImportString(const QString& ANom, bool AObligatoire, int32_t ALgMax)
      : TChampImport(ANom, AObligatoire), FLongueurMax(ALgMax) {}
  TChampImportString(const QString& ANom, bool AObligatoire, int32_t ALgMax, int32_t ALgMin)
      : TChampImport(ANom, AObligatoire), FLongueurMax(ALgMax), FLongueurMin(ALgMin) {}

  const QString& Val() const { return FVal; }
  void SetVal(const QString& AValeur) { FVal = AValeur; }
  void SetAccepterChaineVide(bool AValeur) { FAccepterChaineVide = AValeur; }
  void SetLongueurMax(int32_t AValeur) { FLongueurMax = AValeur; }
  void SetValDefaut(const QString& AValeur) { FValDefaut = AValeur; }

  // The value differs from the default value.
  bool ValeurEstRenseignee() const override { return FVal != FValDefaut; }
  void InitialiserValeur() override;
  void SetFrom(const QVariant& AVal, const TOptionsFormatImportExport& AFormat, bool AAutoCorrection) override;
  QString StrValeur() const override { return FVal; }
  // True (and AOldValue takes the value) when the field holds a value that differs from
  // AOldValue and, with ASSIOldVide, AOldValue was the default value.
  virtual bool LaValeurEstChangee(QString& AOldValue, bool ASSIOldVide) const;

  // Removes every character with a code up to 32 at both ends.
  static QString Rogner(const QString& AValeur);

 protected:
  QString FVal;
  bool FAccepterChaineVide = true;
  int32_t FLongueurMax = -1;
  int32_t FLongueurMin = -1;
  QString FValDefaut;
  bool FTrim = true;
};

// A telephone number: digits and "+" only.
class TChampImportTelephone : public TChampImportString {
 public:
  using TChampImportString::TChampImportString;
  void SetFrom(const QVariant& AVal, const TOptionsFormatImportExport& AFormat, bool AAutoCorrection) override;
};
