/*
 * Implements the day-based duration type and its text forms. All arithmetic and comparisons on
 * TypeDuree go through its single double FValeur, and comparisons are handed to
 * ComparerReelsAvecTolerance. The type's runtime description attaches ComparerDuree as its default
 * comparer, so generic code orders durations the same way as the operators.
 * TFormateurDureePourDebogage writes a value as a number followed by its breakdown into units, and
 * reads back only the leading number, so its own output reads back as the same value. Its unit
 * names are resource strings that DeclarerChainesDuree registers in the catalogue.
 */
#include "duree.h"

#include "format.h"
#include "formatteur_texte.h"
#include "mathematiques.h"

#include <cmath>

// Unit names and the separator used by the debugging formatter. They are looked up at run time
// through LireChaine, so a catalogue can replace these default texts.
ORB_CHAINE_RESSOURCE(RS_DureeSoit, "FormateurDuree", "RS_DureeSoit", " soit");
ORB_CHAINE_RESSOURCE(RS_DureeJour, "FormateurDuree", "RS_DureeJour", "jour");
ORB_CHAINE_RESSOURCE(RS_DureeJours, "FormateurDuree", "RS_DureeJours", "jours");
ORB_CHAINE_RESSOURCE(RS_DureeHeure, "FormateurDuree", "RS_DureeHeure", "heure");
ORB_CHAINE_RESSOURCE(RS_DureeHeures, "FormateurDuree", "RS_DureeHeures", "heures");
ORB_CHAINE_RESSOURCE(RS_DureeMinute, "FormateurDuree", "RS_DureeMinute", "minute");
ORB_CHAINE_RESSOURCE(RS_DureeMinutes, "FormateurDuree", "RS_DureeMinutes", "minutes");
ORB_CHAINE_RESSOURCE(RS_DureeSeconde, "FormateurDuree", "RS_DureeSeconde", "seconde");
ORB_CHAINE_RESSOURCE(RS_DureeSecondes, "FormateurDuree", "RS_DureeSecondes", "secondes");
ORB_CHAINE_RESSOURCE(RS_DureeMilliSeconde, "FormateurDuree", "RS_DureeMilliSeconde", "milli-seconde");
ORB_CHAINE_RESSOURCE(RS_DureeMilliSecondes, "FormateurDuree", "RS_DureeMilliSecondes", "milli-secondes");

// Also registers RS_ConversionChaineEnDuree_S, which the header defines, so the catalogue holds
// every text the module reads.
void DeclarerChainesDuree() {
  TCatalogueChaines::Declarer({&RS_ConversionChaineEnDuree_S, &RS_DureeSoit, &RS_DureeJour, &RS_DureeJours,
                               &RS_DureeHeure, &RS_DureeHeures, &RS_DureeMinute, &RS_DureeMinutes,
                               &RS_DureeSeconde, &RS_DureeSecondes, &RS_DureeMilliSeconde,
                               &RS_DureeMilliSecondes});
}

namespace {
// Shared by writing and reading, so NaN and both infinities read back from their own text instead
// of going through number parsing.
const QString TexteNAN = QStringLiteral("NAN");
const QString TexteInfiniPositif = QStringLiteral("+ infini");
const QString TexteInfiniNegatif = QStringLiteral("- infini");
}  // namespace

int32_t TypeDuree::EnNombreDUnites(double AFacteur) const {
  return TMethodesMathematique::ReelEnEntier(FValeur * AFacteur, ArrondiAuPlusProche);
}

bool TypeDuree::EstInfinie() const { return std::isinf(FValeur); }
bool TypeDuree::EstNAN() const { return std::isnan(FValeur); }

int TypeDuree::ComparerAvec(const TypeDuree& ADuree) const { return ComparerReelsAvecTolerance(FValeur, ADuree.FValeur); }
int TypeDuree::ComparerAvec(double AJours) const { return ComparerReelsAvecTolerance(FValeur, AJours); }

// Only an exactly zero divisor takes the fixed result; a tiny nonzero one goes through
// PartieEntiere of a huge quotient. Example: 2.5 days divided by 1 day gives 2.
int32_t Div(const TypeDuree& A, const TypeDuree& B) {
  if (B.FValeur == 0) return 2147483647;
  return TMethodesMathematique::PartieEntiere(A.FValeur / B.FValeur);
}

double AjouterDuree(double ADateHeure, const TypeDuree& ADuree) { return ADateHeure + ADuree.FValeur; }

// Takes untyped pointers so it matches the callback that GetComparateur hands out; both pointers
// must point to a TypeDuree.
int TComparerDuree::ComparerDurees(const void* A, const void* B) {
  return ComparerReelsAvecTolerance(static_cast<const TypeDuree*>(A)->FValeur, static_cast<const TypeDuree*>(B)->FValeur);
}

const TComparerDuree ComparerDuree;
namespace {
constexpr TDeclarationAttribut AttributsDuree[] = {AttributDefaultComparer(ComparerDuree)};
}
// Taille 8 is the width of the single double. The one attribute makes ComparerDuree the type's
// default comparer.
const TypeInfoType TypeInfoTypeDuree{.Genre = TTypeKind::tkRecord, .Nom = "TypeDuree", .Taille = 8,
                                     .TailleMemoire = int32_t(sizeof(TypeDuree)), .Attributs = AttributsDuree,
                                     .NombreAttributs = 1};

ORB_DEFINIR_CLASSE(TErreurChaineEnDuree, TErreur, &ConstruireErreur<TErreurChaineEnDuree>)

QString TErreurChaineEnDuree::Message(const QString& AChaine, const QString& ADetail) {
  QString message = Format(LireChaine(RS_ConversionChaineEnDuree_S), AChaine);
  if (!ADetail.isEmpty()) message += u' ' + ADetail;
  return message;
}

// ---------------------------------------------------------------------------------------------

TypeDuree TCustomFormateurDuree::ChaineEnDureeDef(const QString& AChaine, const TypeDuree& ADefaut) const {
  TypeDuree duree;
  // A non-null error means the read failed, so the default is returned instead of the partial
  // result.
  if (TryChaineEnDuree(AChaine, duree)) return ADefaut;
  return duree;
}

TypeDuree TCustomFormateurDuree::ChaineEnDuree(const QString& AChaine) const {
  TypeDuree duree;
  // Turns the error result into an exception that carries the same message.
  if (TRef<IErreur> erreur = TryChaineEnDuree(AChaine, duree)) throw EConvertError(erreur->GetMessage());
  return duree;
}

QString TFormateurDureePourDebogage::DureeEnChaine(const TypeDuree& ADuree) const {
  const double v = ADuree.FValeur;
  if (std::isnan(v)) return TexteNAN;
  if (std::isinf(v)) return v > 0 ? TexteInfiniPositif : TexteInfiniNegatif;
  // Uses the tolerant ==, so a value that compares equal to zero prints as 0 instead of as tiny
  // units.
  if (ADuree == 0.0) return QStringLiteral("0");
  QString texte = ReelEnTexte(v) + LireChaine(RS_DureeSoit);
  if (v < 0) texte += QStringLiteral("- ");
  struct TUnite {
    double Facteur;
    const TypeChaineRessource* Singulier;
    const TypeChaineRessource* Pluriel;
  };
  // Each factor converts the remainder of the unit above it: days, then times 24 to hours, times
  // 60 to minutes, times 60 to seconds, times 1000 to milliseconds.
  static const TUnite Unites[] = {{1, &RS_DureeJour, &RS_DureeJours},
                                  {24, &RS_DureeHeure, &RS_DureeHeures},
                                  {60, &RS_DureeMinute, &RS_DureeMinutes},
                                  {60, &RS_DureeSeconde, &RS_DureeSecondes},
                                  {1000, &RS_DureeMilliSeconde, &RS_DureeMilliSecondes}};
  // The units always describe the magnitude; the sign appears once, before them.
  double reste = std::fabs(v);
  // Example: 1.5 gives 1 whole day with 0.5 left over; times 24 gives 12 hours with 0 left over;
  // the later units are 0 and are skipped. The result is "1.5 soit 1 jour 12 heures".
  for (const TUnite& unite : Unites) {
    reste *= unite.Facteur;
    // Kept as a real: a huge duration has more days than any integer type holds.
    const double n = std::trunc(reste);
    if (n == 1)
      texte += QStringLiteral(" 1 ") + LireChaine(*unite.Singulier);
    else if (n != 0)
      texte += u' ' + QString::number(n, 'f', 0) + u' ' + LireChaine(*unite.Pluriel);
    // Only the fraction is carried to the next unit; anything left below one millisecond is not
    // shown.
    reste -= n;
  }
  return texte;
}

TRef<IErreur> TFormateurDureePourDebogage::TryChaineEnDuree(const QString& AChaine, TypeDuree& ADuree) const {
  if (AChaine == TexteNAN) {
    ADuree = TypeDuree(std::nan(""));
    return nullptr;
  }
  if (AChaine == TexteInfiniPositif || AChaine == TexteInfiniNegatif) {
    ADuree = TypeDuree(AChaine == TexteInfiniPositif ? HUGE_VAL : -HUGE_VAL);
    return nullptr;
  }
  qsizetype fin = 0;
  while (fin < AChaine.size() && !AChaine.at(fin).isSpace()) ++fin;
  long double valeur = 0;
  if (TexteEnReel(AChaine.left(fin), valeur)) {
    ADuree = TypeDuree(double(valeur));
    return nullptr;
  }
  // On failure the output holds NaN, not its previous value.
  ADuree = TypeDuree(std::nan(""));
  return TRef<IErreur>(Creer<TErreurChaineEnDuree>(TErreurChaineEnDuree::Message(AChaine)));
}
