#pragma once
// Text formatters: the typed values of IFormatter written as readable text, so that any
// serialisable object can be written to a log or a report. TCustomFormateurTexte writes each value
// as text with no separator; TFormateurTexte writes every value on a line of its own after the
// current indentation, and shows elements as indented blocks under their name.
//
// Both are writers: their text-reading primitive answers an empty text. The reading conversions
// are those a descendant that supplies text gets.

#include "formatteur.h"
#include "mathematiques.h"

ORB_CHAINE_RESSOURCE(SInvalidBoolean, "SysConst", "SInvalidBoolean", "'%s' n'est pas une valeur booléenne");
ORB_CHAINE_RESSOURCE(SInvalidInteger, "SysConst", "SInvalidInteger", "''%s'' n'est pas une valeur entière valide");
ORB_CHAINE_RESSOURCE(SInvalidFloat, "SysConst", "SInvalidFloat",
                     "'%s' n'est pas une valeur en virgule flottante correcte");
ORB_CHAINE_RESSOURCE(SInvalidGUID, "SysConst", "SInvalidGUID", "'%s' n'est pas un GUID valide");
ORB_CHAINE_RESSOURCE(SDateEncodeError, "SysConst", "SDateEncodeError", "Argument d'encodage de date incorrect");
ORB_CHAINE_RESSOURCE(STimeEncodeError, "SysConst", "STimeEncodeError", "Argument d'encodage d'heure incorrect");
ORB_CHAINE_RESSOURCE(RS_NombreCaracteres_S, "FormateurTexte", "RS_NombreCaracteres_S",
                     "L'expression \"%s\" n'a pas le nombre de caractères attendu.");
ORB_CHAINE_RESSOURCE(RS_MauvaisFormat, "FormateurTexte", "RS_MauvaisFormat", "Mauvais format");

// A real in the general format: the shortest form of up to 15 significant digits, exponent when
// needed, "." as decimal separator whatever the regional settings (1.5, 1E20, 1E-7).
QString ReelEnTexte(long double AValeur);
// Reads a real written with "." as decimal separator (an optional exponent); false when the text
// is not one.
bool TexteEnReel(const QString& ATexte, long double& AValeur);
// A date-time value as "yyyy-mm-ddThh:nn:ss", milliseconds dropped.
QString DateHeureEnTexte(double AValeur);

class TCustomFormateurTexte : public TCustomFormatter {
 public:
  TCustomFormateurTexte(TEncoding AEncoding, bool AStrict, TStream* AFlux, bool AProprietaireFlux,
                        const QString& AEnTete, IInterface* AConteneur = nullptr);

  QString NomClasse() const override { return QStringLiteral("TCustomFormateurTexte"); }

  // Writes the text encoded (no byte-order mark), after the header when the stream is at its
  // start; an empty text writes nothing. Answers the number of bytes written.
  virtual int32_t EcrireTexte(const QString& ATexte);
  // The next text; empty (and 0) here.
  virtual int32_t LireTexte(QString& ATexte);

  ORB_FORMATTER_VALEURS_SIMPLES
  int32_t Write(const void* AValeur, const TypeInfoType* AInfo) override;
  int32_t Read(void* AValeur, const TypeInfoType* AInfo) override;

  const QString& EnTete() const { return FEnTete; }

 protected:
  ~TCustomFormateurTexte() override = default;

 private:
  // Reads a text and converts it to a 64-bit integer within [AMin, AMax].
  int32_t LireEntier(int64_t& AValeur, int64_t AMin, int64_t AMax);
  int32_t LireReel(long double& AValeur);

  QString FEnTete;
};

class TFormateurTexte : public TCustomFormateurTexte {
 public:
  TFormateurTexte(TEncoding AEncoding, const QString& AModuleIndentation, const QString& AEnTete,
                  bool AProprietaireFlux, TStream* AFlux, bool AStrict);

  QString NomClasse() const override { return QStringLiteral("TFormateurTexte"); }

  // The current indentation, the text and CR LF, as one text.
  int32_t EcrireTexte(const QString& ATexte) override;

  // The name on a line, then one more indentation unit.
  int32_t DebutEcritureElement(const QString& ANom) override;
  int32_t DebutLectureElement(const QString& ANom) override;
  int32_t FinEcritureElement() override;
  int32_t FinLectureElement() override;

  const QString& Indentation() const { return FIndentation; }

 protected:
  ~TFormateurTexte() override = default;

 private:
  void Desindenter();

  QString FModuleIndentation;
  QString FIndentation;
};
