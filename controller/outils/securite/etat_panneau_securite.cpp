/*
 * Holds the security panel's snapshot: the addresses the blacklist follows, the limiter's
 * saturation times and the sort order chosen by column. Instantane replaces both collections
 * whole. Adresses returns a freshly sorted copy at each call. CelluleAdresse formats a row
 * according to that order.
 */
#include "etat_panneau_securite.h"

#include "chaines_securite.h"
#include "date_heure.h"
#include "limiteur_presence.h"
#include "liste_noire_ip.h"

#include <algorithm>
#include <tuple>

void TEtatPanneauSecurite::Instantane(TClassBlackListageClientServeur* ABlackListe,
                                      const TClassLimitationDemandeDePresence* ALimiteur) {
  std::vector<TypeBlackListageCSIP> adresses;
  if (ABlackListe) {
    // The blacklist is purged before its records are read, so the snapshot holds what remains
    // after the purge. A nil source gives an empty collection.
    ABlackListe->PurgerBlackList();
    adresses = ABlackListe->EnregistrementsBlackList();
  }
  Instantane(adresses, ALimiteur ? ALimiteur->Evenements() : std::deque<TypeEvenementLimitationDemandeDePresence>());
}

void TEtatPanneauSecurite::Instantane(const std::vector<TypeBlackListageCSIP>& AAdresses,
                                      const std::deque<TypeEvenementLimitationDemandeDePresence>& ASaturations) {
  FAdresses.clear();
  FSaturations.clear();
  for (const TypeBlackListageCSIP& a : AAdresses) {
    TypePointeurAffichageIPPosteConnecte p;
    p.Heure = a.DateDeDernierEvenement;
    p.IdentifiantMachine = a.IdentifiantMachine;
    p.IP_1 = a.IP_1;
    p.IP_2 = a.IP_2;
    p.IP_3 = a.IP_3;
    p.IP_4 = a.IP_4;
    p.EnBlackListe = a.EnBlacklist;
    p.NombreSuspension = int32_t(a.NombreEntreeEnBlackList);
    FAdresses.push_back(p);
  }
  // Each saturation is kept only as a date-time value and sorted oldest first; the stable sort
  // keeps equal times in their given order.
  for (const auto& s : ASaturations) FSaturations.push_back({DateHeureDepuisQDateTime(s.HeureEvenement)});
  std::stable_sort(FSaturations.begin(), FSaturations.end(),
                   [](const auto& a, const auto& b) { return a.DateHeureSaturation < b.DateHeureSaturation; });
}

void TEtatPanneauSecurite::SetOrdreParColonne(const QString& AColonne, bool* ARetabli) {
  // An unknown column name falls back to time order and, when ARetabli is given, reports that
  // fallback through it.
  if (ARetabli) *ARetabli = false;
  if (AColonne == QLatin1String(ColHeure))
    FOrdre = TypeOrdrePanneauSecurite::Heure;
  else if (AColonne == QLatin1String(ColIP))
    FOrdre = TypeOrdrePanneauSecurite::Adresse;
  else if (AColonne == QLatin1String(ColEtat))
    FOrdre = TypeOrdrePanneauSecurite::Etat;
  else if (AColonne == QLatin1String(ColNbSusp))
    FOrdre = TypeOrdrePanneauSecurite::Suspensions;
  else {
    FOrdre = TypeOrdrePanneauSecurite::Heure;
    if (ARetabli) *ARetabli = true;
  }
}

std::vector<TypePointeurAffichageIPPosteConnecte> TEtatPanneauSecurite::Adresses() const {
  std::vector<TypePointeurAffichageIPPosteConnecte> r = FAdresses;
  // Every key ends with the address and the identifier (compared with case).
  auto fin = [](const TypePointeurAffichageIPPosteConnecte& a) {
    return std::make_tuple(a.IP_1, a.IP_2, a.IP_3, a.IP_4, a.IdentifiantMachine);
  };
  const TypeOrdrePanneauSecurite ordre = FOrdre;
  // The order's key comes first: oldest time first, blacklisted before not, or the most
  // suspensions first. Ties, and Adresse order itself, fall to the address then identifier tuple.
  std::stable_sort(r.begin(), r.end(), [&](const auto& a, const auto& b) {
    switch (ordre) {
      case TypeOrdrePanneauSecurite::Heure:
        if (a.Heure != b.Heure) return a.Heure < b.Heure;
        break;
      case TypeOrdrePanneauSecurite::Etat:
        if (a.EnBlackListe != b.EnBlackListe) return a.EnBlackListe;
        break;
      case TypeOrdrePanneauSecurite::Suspensions:
        if (a.NombreSuspension != b.NombreSuspension) return a.NombreSuspension > b.NombreSuspension;
        break;
      case TypeOrdrePanneauSecurite::Adresse:
        break;
    }
    return fin(a) < fin(b);
  });
  return r;
}

QString TEtatPanneauSecurite::AdressePointee(const TypePointeurAffichageIPPosteConnecte& AArticle) {
  return QStringLiteral("%1.%2.%3.%4").arg(AArticle.IP_1).arg(AArticle.IP_2).arg(AArticle.IP_3).arg(AArticle.IP_4);
}

TypeCelluleAdressePanneau TEtatPanneauSecurite::CelluleAdresse(const TypePointeurAffichageIPPosteConnecte& AArticle) const {
  TypeCelluleAdressePanneau c;
  const QString adresse = AdressePointee(AArticle);
  // Outside address order, or with no identifier, the cell shows the address plus " - identifier"
  // when there is one. It is bold only in address order.
  if (FOrdre != TypeOrdrePanneauSecurite::Adresse || AArticle.IdentifiantMachine.isEmpty()) {
    c.Texte = AArticle.IdentifiantMachine.isEmpty() ? adresse : adresse + QStringLiteral(" - ") + AArticle.IdentifiantMachine;
    c.Gras = FOrdre == TypeOrdrePanneauSecurite::Adresse;
    return c;
  }
  // In address order, rows sharing all four parts are counted. A shared address is shown indented
  // and in italics, identifier first and address in brackets.
  int memeAdresse = 0;
  for (const auto& a : FAdresses)
    if (a.IP_1 == AArticle.IP_1 && a.IP_2 == AArticle.IP_2 && a.IP_3 == AArticle.IP_3 && a.IP_4 == AArticle.IP_4)
      ++memeAdresse;
  if (memeAdresse <= 1) {
    c.Texte = adresse + QStringLiteral(" - ") + AArticle.IdentifiantMachine;
  } else {
    c.Texte = QStringLiteral("   ") + AArticle.IdentifiantMachine + QStringLiteral(" (") + adresse + QLatin1Char(')');
    c.Italique = true;
  }
  return c;
}

QString TEtatPanneauSecurite::RappelNiveau(int ANiveau) {
  // Levels 1, 2 and 4 have their own reminders; any other value, 3 or out of range, gets the
  // medium reminder.
  switch (ANiveau) {
    case 1:
      return LireChaine(PanneauSecurite_RS_RappelDesactive);
    case 2:
      return LireChaine(PanneauSecurite_RS_RappelFaible);
    case 4:
      return LireChaine(PanneauSecurite_RS_RappelEleve);
    default:
      return LireChaine(PanneauSecurite_RS_RappelMoyen);
  }
}

QString TEtatPanneauSecurite::TitreBandeau(int ANiveau) {
  // Levels 1 and 4 have their own titles; every other value, 2 and 3 included, gets the default
  // title.
  switch (ANiveau) {
    case 1:
      return LireChaine(PanneauSecurite_RS_Connexions60);
    case 4:
      return LireChaine(PanneauSecurite_RS_Connexions10);
    default:
      return LireChaine(PanneauSecurite_RS_Connexions30);
  }
}
