#pragma once
// What the security panel of connected addresses shows, without its widgets: a snapshot of the
// addresses the IP blacklist follows and of the presence limiter's saturations, taken from their
// records (never from a display text, so that a machine identifier chosen by a peer is shown as
// it is), the four orders of the addresses list, the address cell and the level reminder.

#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

struct TypeBlackListageCSIP;
struct TypeEvenementLimitationDemandeDePresence;
class TClassBlackListageClientServeur;
class TClassLimitationDemandeDePresence;

struct TypePointeurAffichageIPPosteConnecte {
  double Heure = 0;  // date-time of the last event
  QString IdentifiantMachine;
  uint32_t IP_1 = 0, IP_2 = 0, IP_3 = 0, IP_4 = 0;
  bool EnBlackListe = false;
  int32_t NombreSuspension = 0;
};

struct TypePointeurAffichageDateHeureSaturation {
  double DateHeureSaturation = 0;
};

enum class TypeOrdrePanneauSecurite { Heure, Adresse, Etat, Suspensions };

// The address cell: its text and style.
struct TypeCelluleAdressePanneau {
  QString Texte;
  bool Gras = false;
  bool Italique = false;
};

class TEtatPanneauSecurite {
 public:
  // The column identifiers of the addresses list.
  static constexpr const char* ColHeure = "ColPosteconnecteHeure";
  static constexpr const char* ColIP = "ColPosteconnecteIP";
  static constexpr const char* ColEtat = "ColPosteconnecteEtat";
  static constexpr const char* ColNbSusp = "ColPosteconnecteNbSusp";

  // A new snapshot from the records (the blacklist is purged of its expired entries first). Either
  // source may be nil.
  void Instantane(TClassBlackListageClientServeur* ABlackListe, const TClassLimitationDemandeDePresence* ALimiteur);
  void Instantane(const std::vector<TypeBlackListageCSIP>& AAdresses,
                  const std::deque<TypeEvenementLimitationDemandeDePresence>& ASaturations);

  // The order by the list's first sort column; another column gives the time order and answers
  // true in ARetabli (the time column is then to be made the first sort column).
  void SetOrdreParColonne(const QString& AColonne, bool* ARetabli = nullptr);
  TypeOrdrePanneauSecurite Ordre() const { return FOrdre; }
  void SetOrdre(TypeOrdrePanneauSecurite AOrdre) { FOrdre = AOrdre; }

  // The addresses in the current order, and the saturations in time order.
  std::vector<TypePointeurAffichageIPPosteConnecte> Adresses() const;
  const std::vector<TypePointeurAffichageDateHeureSaturation>& Saturations() const { return FSaturations; }
  int NombreAdresses() const { return int(FAdresses.size()); }

  // The address cell of a record in the current order.
  TypeCelluleAdressePanneau CelluleAdresse(const TypePointeurAffichageIPPosteConnecte& AArticle) const;

  // The level reminder and the band's title for a level (1 to 4).
  static QString RappelNiveau(int ANiveau);
  static QString TitreBandeau(int ANiveau);
  static QString AdressePointee(const TypePointeurAffichageIPPosteConnecte& AArticle);

 private:
  std::vector<TypePointeurAffichageIPPosteConnecte> FAdresses;
  std::vector<TypePointeurAffichageDateHeureSaturation> FSaturations;
  TypeOrdrePanneauSecurite FOrdre = TypeOrdrePanneauSecurite::Heure;
};
