/*
 * Builds the status exceptions raised while a value is imported. Each exception takes a proposed
 * solution, the source text to show, and a message whose lines are broken with CRLF. It also
 * implements the string field and the telephone field. TChampImportString::SetFrom runs its checks
 * in a fixed order; under auto-correction it repairs the value, and otherwise it throws the
 * exception that carries the solution it would have applied. TChampImportTelephone keeps only
 * digits and "+" and then hands the result to the string rules.
 */
#include "champs_standard.h"

#include "format.h"

namespace {
const QString SautLigneStatut = QStringLiteral("\r\n");
}

// The quotes make the leading and trailing blanks visible in the text shown.
EExceptionImportExportTrim::EExceptionImportExportTrim(TypeSolutionErreurImportation ASolution, const QString& AValeurSource)
    : EExceptionImportStatut(ASolution, u'"' + AValeurSource + u'"',
                             QStringLiteral("Les espaces présents au début ou à la fin de la valeur seront supprimés.")) {}

EExceptionImportExportChaineObligatoireVide::EExceptionImportExportChaineObligatoireVide(
    TypeSolutionErreurImportation ASolution, const QString& ANomChamp)
    : EExceptionImportStatut(ASolution, ANomChamp, Format(u"Le champ obligatoire \"%s\" est vide", ANomChamp)) {}

EExceptionImportExportChaineVide::EExceptionImportExportChaineVide(TypeSolutionErreurImportation ASolution,
                                                                   const QString& ANomChamp)
    : EExceptionImportStatut(ASolution, ANomChamp,
                             Format(u"Le champ %s est vide et sera remplacé par la valeur par défaut", ANomChamp)) {}

EExceptionImportExportChaineTropLongue::EExceptionImportExportChaineTropLongue(TypeSolutionErreurImportation ASolution,
                                                                               int32_t ALongueurMax, const QString& AValeur)
    : EExceptionImportStatut(ASolution, AValeur,
                             Format(u"La valeur \"%s\" est trop longue (%d caractères maximum)", AValeur, ALongueurMax)),
      FLongueurMax(ALongueurMax) {}

EExceptionImportExportChaineTropCourte::EExceptionImportExportChaineTropCourte(TypeSolutionErreurImportation ASolution,
                                                                               int32_t ALongueurMin, const QString& AValeur)
    : EExceptionImportStatut(ASolution, AValeur,
                             Format(u"La valeur \"%s\" n'est pas assez longue (%d caractères minimum)", AValeur, ALongueurMin)),
      FLongueurMin(ALongueurMin) {}

EExceptionImportExportCaractereIncorrect::EExceptionImportExportCaractereIncorrect(TypeSolutionErreurImportation ASolution,
                                                                                   const QString& AValeurSource)
    : EExceptionImportStatut(ASolution, AValeurSource,
                             Format(u"Les caractères non numériques de la valeur \"%s\" seront supprimés.", AValeurSource)) {}

QString EExceptionImportExportEnumere::TexteListe(const QStringList& AValeursPermises) {
  QString texte;
  // Values are joined with ", " and the last one ends with "."; after index 10, 20, and so on, a
  // line break follows when more values remain. Twelve values put v0 to v10 on the first line and
  // v11 on the second; an empty list gives an empty text.
  for (qsizetype i = 0; i < AValeursPermises.size(); ++i) {
    texte += AValeursPermises.at(i);
    texte += i + 1 < AValeursPermises.size() ? QStringLiteral(", ") : QStringLiteral(".");
    if (i != 0 && i % 10 == 0 && i + 1 < AValeursPermises.size()) texte += SautLigneStatut;
  }
  return texte;
}

EExceptionImportExportEnumere::EExceptionImportExportEnumere(TypeSolutionErreurImportation ASolution,
                                                             const QStringList& AValeursPermises)
    : EExceptionImportStatut(ASolution, TexteListe(AValeursPermises),
                             Format(u"La valeur doit appartenir à la liste de valeurs suivantes : %s %s", SautLigneStatut,
                                    TexteListe(AValeursPermises))) {}

// The second example uses the decimal separator from ParametresFormat as it stands when the
// exception is built.
EExceptionImportExportDureeIncorrecte::EExceptionImportExportDureeIncorrecte(TypeSolutionErreurImportation ASolution,
                                                                             const QString& AValeur)
    : EExceptionImportStatut(
          ASolution, AValeur,
          Format(u"La valeur %s ne peut être convertie en durée.%sExemples corrects : 1%s15 pour 75 minutes ou 1%s25 pour 75 minutes.",
                 AValeur, SautLigneStatut, QStringLiteral("."), QString(ParametresFormat().SeparateurDecimal))) {}

namespace {
// Example: a minimum of "0" and no maximum gives "La valeur est hors bornes.", CRLF, then the
// "supérieure ou égale à 0" sentence. With neither bound the text is empty.
QString MessageHorsBornes(const QString& AValMin, const QString& AValMax) {
  QString suite;
  if (!AValMin.isEmpty() && !AValMax.isEmpty())
    suite = Format(u"Elle doit être supérieure ou égale à %s et inférieure ou égale à %s.", AValMin, AValMax);
  else if (!AValMin.isEmpty())
    suite = Format(u"Elle doit être supérieure ou égale à %s.", AValMin);
  else if (!AValMax.isEmpty())
    suite = Format(u"Elle doit être inférieure ou égale à %s.", AValMax);
  else
    return QString();
  return QStringLiteral("La valeur est hors bornes.") + SautLigneStatut + suite;
}
}  // namespace

// With neither bound, the exception carries SEI_OK, an empty source and an empty message.
EExceptionImportExportHorsBornes::EExceptionImportExportHorsBornes(TypeSolutionErreurImportation ASolution,
                                                                   const QString& AValMin, const QString& AValMax,
                                                                   const QString& AValeur)
    : EExceptionImportStatut(AValMin.isEmpty() && AValMax.isEmpty() ? SEI_OK : ASolution,
                             AValMin.isEmpty() && AValMax.isEmpty() ? QString() : AValeur, MessageHorsBornes(AValMin, AValMax)),
      FValMax(AValMax),
      FValMin(AValMin) {}

EExceptionImportExportDureeMultiplePasHoraire::EExceptionImportExportDureeMultiplePasHoraire(
    TypeSolutionErreurImportation ASolution, const QString& AValeur, const QString& APasHoraire)
    : EExceptionImportStatut(ASolution, AValeur, Format(u"La durée doit être un multiple du pas horaire %s", APasHoraire)),
      FPasHoraire(APasHoraire) {}

// --- TChampImportString -------------------------------------------------------------------------

QString TChampImportString::Rogner(const QString& AValeur) {
  // The same blank rule as the name splitter: any code of 32 or less is cut at both ends, so "
  // ab\t" gives "ab", and an all-blank text gives an empty one.
  qsizetype debut = 0;
  qsizetype fin = AValeur.size();
  while (debut < fin && AValeur.at(debut).unicode() <= 32) ++debut;
  while (fin > debut && AValeur.at(fin - 1).unicode() <= 32) --fin;
  return AValeur.mid(debut, fin - debut);
}

void TChampImportString::InitialiserValeur() {
  // The base call runs first and recurses into any sub-fields; then the value returns to the
  // default.
  TChampImport::InitialiserValeur();
  FVal = FValDefaut;
}

void TChampImportString::SetFrom(const QVariant& AVal, const TOptionsFormatImportExport& AFormat, bool AAutoCorrection) {
  // Only the string format reads AVal; with the other formats the checks below run on the value
  // the field already holds.
  if (AFormat.TypeFormat() == ieFormatString) FVal = AVal.toString();
  if (EstObligatoireEffectif() && FVal.isEmpty())
    throw EExceptionImportExportChaineObligatoireVide(SEI_PasDeSolution, Nom());
  // An empty value that is not accepted is replaced by a non-empty default under auto-correction;
  // otherwise the error proposes SEI_ValeurDefaut.
  if (FVal.isEmpty() && !FAccepterChaineVide) {
    if (AAutoCorrection && !FValDefaut.isEmpty()) FVal = FValDefaut;
    else throw EExceptionImportExportChaineVide(SEI_ValeurDefaut, Nom());
  }
  // Trimming comes before the length checks, so the cut blanks do not count toward the length.
  if (FTrim) {
    const QString rogne = Rogner(FVal);
    if (rogne != FVal) {
      if (!AAutoCorrection) throw EExceptionImportExportTrim(SEI_Modification, FVal);
      FVal = rogne;
    }
  }
  // Example: with a maximum of 5, "abcdefg" becomes "abcde" under auto-correction; otherwise
  // ChaineTropLongue is thrown.
  if (FLongueurMax > 0 && FVal.size() > FLongueurMax) {
    if (!AAutoCorrection) throw EExceptionImportExportChaineTropLongue(SEI_Modification, FLongueurMax, FVal);
    FVal.truncate(FLongueurMax);
  }
  // An accepted empty value escapes the minimum length; under auto-correction a value that is too
  // short is replaced by the default.
  if (FLongueurMin > 0 && FVal.size() < FLongueurMin && !(FVal.isEmpty() && FAccepterChaineVide)) {
    if (!AAutoCorrection) throw EExceptionImportExportChaineTropCourte(SEI_AIgnorer, FLongueurMin, FVal);
    FVal = FValDefaut;
  }
}

// With ASSIOldVide, only an old value equal to the default is replaced. Example: old "", default
// "", new "x" gives true and sets AOldValue to "x"; an old value of "y" gives false. Whenever the
// answer is true, AOldValue receives the new value.
bool TChampImportString::LaValeurEstChangee(QString& AOldValue, bool ASSIOldVide) const {
  if (!ValeurEstRenseignee() || FVal == AOldValue) return false;
  if (ASSIOldVide && AOldValue != FValDefaut) return false;
  AOldValue = FVal;
  return true;
}

// --- TChampImportTelephone ----------------------------------------------------------------------

void TChampImportTelephone::SetFrom(const QVariant& AVal, const TOptionsFormatImportExport& AFormat, bool AAutoCorrection) {
  // Other formats go straight to the string rules, without filtering.
  if (AFormat.TypeFormat() != ieFormatString) {
    TChampImportString::SetFrom(AVal, AFormat, AAutoCorrection);
    return;
  }
  const QString source = AVal.toString();
  QString chiffres;
  chiffres.reserve(source.size());
  // Example: "01 23-45" keeps only "012345"; the lengths differ, which shows that characters were
  // dropped.
  for (const QChar c : source)
    if ((c >= u'0' && c <= u'9') || c == u'+') chiffres += c;
  // If the exception below is thrown, the field keeps the raw text; otherwise the string rules
  // overwrite it.
  FVal = source;
  if (chiffres.size() != source.size()) {
    if (!AAutoCorrection) throw EExceptionImportExportCaractereIncorrect(SEI_Modification, source);
    // The filtered text then goes through the usual checks, such as mandatory, empty and length.
    TChampImportString::SetFrom(chiffres, AFormat, AAutoCorrection);
    return;
  }
  TChampImportString::SetFrom(source, AFormat, AAutoCorrection);
}
