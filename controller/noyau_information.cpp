/*
 * Holds the process-wide distribution country and builds the product's display texts: names by
 * application kind, version texts, logo resource names and the about box's version line.
 * TInformationApplicationOb fixes its name, year, country code and full name at construction. Its
 * version texts pick a prefix from the flags, then hand it to TexteAvecPrefixe.
 */
#include "noyau_information.h"

#include <algorithm>

namespace {
// Process-wide: CodePaysInstallation reads it at each call, but each TInformationApplicationOb
// copies it once, at its construction.
TypePaysDistribution GPaysDistributionControleur = ITALIE;
}  // namespace

void SetPaysDistribution(TypePaysDistribution APays) { GPaysDistributionControleur = APays; }
TypePaysDistribution GetPaysDistribution() { return GPaysDistributionControleur; }

QString CodePays(uint8_t APays) {
  static const char* const codes[] = {"fr", "it", "be", "ch", "ne", "al", "en", "ar"};
  // Indexed by the country value; a value out of range gives the empty text, e.g. 1 gives "it" and
  // 8 gives "".
  return APays < std::size(codes) ? QString::fromLatin1(codes[APays]) : QString();
}

QString CodePaysInstallation() { return CodePays(GPaysDistributionControleur); }

TypeVersion VersionProduitOb() { return TypeVersion({10, 0, 5, 3}, QStringLiteral("ORBALIS")); }

TInformationApplicationOb::TInformationApplicationOb(const QString& ACodeApplication, uint8_t AGenreApplication,
                                                     const QString& ACodeProduit)
    : TInformationApplication(VersionProduitOb(), NomCompletGenre(AGenreApplication), QStringLiteral("ORBALIS"),
                              ACodeApplication, ACodeProduit),
      FVersionOb(VersionProduitOb()),
      FGenreApplication(AGenreApplication),
      FNomComplet(NomCompletGenre(AGenreApplication)),
      FAnnee(QStringLiteral("2012")),
      FCodeApplication(ACodeApplication),
      FCodePays(CodePaysInstallation()) {
  // FNomProduitOb already holds its default member value here, so this gives "ORBALIS 2012".
  FNomAvecAnnee = FNomProduitOb + QLatin1Char(' ') + FAnnee;
}

QString TInformationApplicationOb::NomCompletGenre(uint8_t AGenre) {
  const QString produit = QStringLiteral("ORBALIS");
  switch (AGenre) {
    case 0:
      return produit + QLatin1Char(' ') + LireChaine(InformationApplicationOb_RS_Monoposte);
    case 1:
      return LireChaine(InformationApplicationOb_RS_Client) + QLatin1Char(' ') + produit;
    case 2:
      return LireChaine(InformationApplicationOb_RS_Serveur) + QLatin1Char(' ') + produit;
    case 4:
      // No space here: with the default text the name is "ORBALIS.net".
      return produit + LireChaine(InformationApplicationOb_RS_Net);
    case 5:
      return LireChaine(InformationApplicationOb_RS_Controleur) + QLatin1Char(' ') + produit;
    case 6:
      return LireChaine(InformationApplicationOb_RS_ServiceWeb) + QLatin1Char(' ') + produit;
    default:
      return QString();
  }
}

QString TInformationApplicationOb::TexteAvecPrefixe(const QString& APrefixe, const TypeVersion& AVersion,
                                                    int ANombre) {
  // Zero or fewer numbers give the prefix alone, without even the space.
  if (ANombre <= 0) return APrefixe;
  const int disponibles = int(AVersion.Numeros.size());
  if (AVersion.VersionMajeure() > 3) {
    // The major number names the year: 10 is 2012.
    QString texte = APrefixe + QLatin1Char(' ') + QString::number(int(AVersion.VersionMajeure()) + 2002);
    if (ANombre > 1 && disponibles > 1) {
      const TypeVersion debut = TypeVersion::Create(AVersion, std::min(ANombre, disponibles));
      texte += QStringLiteral(" - ") + debut.EnChaine(QStringLiteral("."), 1);
    }
    return texte;
  }
  // A version has at least two numbers in the text; never more than it holds.
  const int nombre = std::min(std::max(ANombre, 2), std::max(disponibles, 2));
  return APrefixe + QLatin1Char(' ') + TypeVersion::Create(AVersion, nombre).EnChaine(QStringLiteral("."));
}

QString TInformationApplicationOb::TexteVersion(const TypeVersion& AVersion, int ANombre, uint8_t AFlags) const {
  return TexteVersionGenre(AVersion, ANombre, FGenreApplication, AFlags);
}

QString TInformationApplicationOb::TexteVersionGenre(const TypeVersion& AVersion, int ANombre, uint8_t AGenre,
                                                     uint8_t AFlags) const {
  QString prefixe;
  // SansPrefixe wins when both flags are set; the cached full name serves only this object's own
  // kind.
  if (AFlags & SansPrefixe)
    prefixe.clear();
  else if (AFlags & AvecNomComplet)
    prefixe = AGenre == FGenreApplication ? FNomComplet : NomCompletGenre(AGenre);
  else
    prefixe = FNomProduitOb;
  return TexteAvecPrefixe(prefixe, AVersion, ANombre);
}

QString NomLogoAccueil(uint8_t AGenre, int AHauteurEcran) {
  QString nom;
  // The high bit is ignored, e.g. 0x85 is kind 5.
  switch (AGenre & 0x7F) {
    case 0: nom = QStringLiteral("AccueilObMonoposte"); break;
    case 1: nom = QStringLiteral("AccueilObClient"); break;
    case 2: nom = QStringLiteral("AccueilObServeur"); break;
    case 4: nom = QStringLiteral("AccueilObNet"); break;
    case 5: nom = QStringLiteral("AccueilObControleur"); break;
    case 6: nom = QStringLiteral("AccueilObServiceWeb"); break;
    default: return QString();
  }
  // Only kinds 0 and 1 take a size suffix; a height above 1200 keeps the bare name, and e.g. 900
  // gives "_1024x1639".
  if ((AGenre & 0x7F) <= 1) {
    if (AHauteurEcran <= 768)
      nom += QStringLiteral("_768x1229");
    else if (AHauteurEcran <= 1024)
      nom += QStringLiteral("_1024x1639");
    else if (AHauteurEcran <= 1200)
      nom += QStringLiteral("_1200x1920");
  }
  return nom;
}

QString NomLogoAPropos(uint8_t AGenre) {
  switch (AGenre & 0x7F) {
    case 0: return QStringLiteral("APropos_ObMonoposte");
    case 1: return QStringLiteral("APropos_ObClient");
    case 2: return QStringLiteral("APropos_ObServeur");
    case 4: return QStringLiteral("APropos_ObNet");
    case 5: return QStringLiteral("APropos_ObControleur");
    case 6: return QStringLiteral("APropos_ObServiceWeb");
    default: return QString();
  }
}

QString TexteVersionAPropos(TypePaysDistribution APays) {
  QString texte = LireChaine(EcrPropo_RS_Version) + QLatin1Char(' ') + LireChaine(EcrPropo_RS_Reseau);
  QString langue;
  if (APays == FRANCE)
    langue = LireChaine(EcrPropo_RS_Francaise);
  else if (APays == ANGLETERRE)
    langue = LireChaine(EcrPropo_RS_Anglaise);
  else if (APays == ITALIE)
    langue = LireChaine(EcrPropo_RS_Italienne);
  // Countries other than these three add no language.
  if (!langue.isEmpty()) texte += QLatin1Char(' ') + langue;
  return texte;
}
