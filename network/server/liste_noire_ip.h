#pragma once
// The IP blacklist: whether a peer may talk to the controller. It keeps the address privileges
// (single addresses, ranges and application interdictions, by kind of address), the declared
// events with their points, and one record per entity, an address alone or an address with a
// machine identifier. Each step of a peer's connection reports a success or a failure: a failure
// adds the event's malus to the entity's points, a success takes its bonus off; an entity whose
// points reach the limit is blacklisted for a while, then leaves the list with fewer points. The
// numbers come from the security level.
//
// Kinds of address: 2 controlled, 3 privileged, 4 forbidden, 5 data server, 6 HTTP server,
// 7 relay, 8 web service, 9 client.
//
// Defences of its own: the records stay bounded under a flood of addresses (past the limit the
// oldest record that is not an active ban goes; active bans are kept up to four times the limit,
// past which a new entity is not tracked); results that arrive over UDP, whose source anyone can
// forge, count for nobody; a machine event without a machine identifier is not counted a second
// time on the address. Every delay runs on the clock given at construction. Main thread only.
// Its generation (Generation) tells a reader whether an answer it got may have changed since.

#include "horloge_injectable.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

enum TypeGenreEntiteABlacklister : uint8_t { EntiteIP = 0, EntiteMachine = 1 };

// How the result of an event reached the server.
enum class TypeTransportEvenement : uint8_t { Tcp, Udp };

struct TypeBlackListageCSPrivilegeIP {
  uint32_t IP_1 = 0, IP_2 = 0, IP_3 = 0, IP_4 = 0;
  bool Debut = false;                // starts a range, or is a single address
  bool Fin = false;                  // ends a range, or is a single address
  uint32_t NumeroFinIntervalle = 0;  // for a range start: the article number of its end
  uint32_t Privilege = 0;            // the kind of address
  uint32_t Interdiction = 0;         // 1 for addresses; for an interdiction, the forbidden kind of peer
};

struct TypeBlackListageCSEvenement {
  QString NomEvenement;
  bool Machine = false;  // counts for the machine entity
  bool Ip = false;       // counts for the address entity
  uint32_t Malus = 0;
  uint32_t Bonus = 0;
};

struct TypeBlackListageCSIP {
  uint32_t IP_1 = 0, IP_2 = 0, IP_3 = 0, IP_4 = 0;
  QString IdentifiantMachine;  // empty for an address entity
  bool EnBlacklist = false;
  uint32_t PointBlackList = 0;
  uint32_t NombreEntreeEnBlackList = 0;
  double DateDeDernierEvenement = 0;  // date-time value of the wall clock
};

class TClassBlackListageClientServeur {
 public:
  // AHorloge, which must outlive the blacklist, gives every time; the system's clock when nil.
  explicit TClassBlackListageClientServeur(const THorloge* AHorloge = nullptr);
  TClassBlackListageClientServeur(const TClassBlackListageClientServeur&) = delete;
  TClassBlackListageClientServeur& operator=(const TClassBlackListageClientServeur&) = delete;

  // Past this many times the records limit, active bans are no longer joined by new records.
  static constexpr uint32_t FacteurLimiteAbsolue = 4;

  // --- Settings per entity (delays as date-time values, in days) ---
  uint32_t GetLimiteBlackListage(TypeGenreEntiteABlacklister AEntite) const { return FLimiteBlackListage[AEntite]; }
  void SetLimiteBlackListage(TypeGenreEntiteABlacklister AEntite, uint32_t aValeur);
  uint32_t GetValeurSortieBlacklistage(TypeGenreEntiteABlacklister AEntite) const {
    return FValeurSortieBlacklistage[AEntite];
  }
  void SetValeurSortieBlacklistage(TypeGenreEntiteABlacklister AEntite, uint32_t aValeur);
  double GetDelaiSortieBlackList(TypeGenreEntiteABlacklister AEntite) const { return FDelaiSortieBlackList[AEntite]; }
  void SetDelaiSortieBlackList(TypeGenreEntiteABlacklister AEntite, double aValeur);

  // --- Flags and limits ---
  bool GetBLackListageUniquementParIP() const { return FBLackListageUniquementParIP; }
  void SetBLackListageUniquementParIP(bool AValeur) {
    FBLackListageUniquementParIP = AValeur;
    ++FGeneration;
  }
  bool GetModePasDeBlacklistage() const { return FModePasDeBlacklistage; }
  void SetModePasDeBlacklistage(bool AValeur) {
    FModePasDeBlacklistage = AValeur;
    ++FGeneration;
  }
  bool GetGererParInterdiction() const { return FGererParInterdiction; }
  void SetGererParInterdiction(bool AValeur) {
    FGererParInterdiction = AValeur;
    ++FGeneration;
  }
  bool GetFiltrageDesApplications() const { return FFiltrageDesApplications; }
  void SetFiltrageDesApplications(bool AValeur) {
    FFiltrageDesApplications = AValeur;
    ++FGeneration;
  }
  bool GetDesactiverLaBlackliste() const { return FDesactiverLaBlackListe; }
  void SetDesactiverLaBlackliste(bool AValeur) {
    FDesactiverLaBlackListe = AValeur;
    ++FGeneration;
  }
  uint32_t GetLimiteNombreEnregistrementBlackList() const { return FLimiteNombreEnregistrementBlackList; }
  void SetLimiteNombreEnregistrementBlackList(uint32_t AValeur) { FLimiteNombreEnregistrementBlackList = AValeur; }
  double GetDelaiDePermanenceDansLaBlackListe() const { return FDelaiDePermanenceDansLaBlackListe; }
  void SetDelaiDePermanenceDansLaBlackListe(double AValeur);
  QString GetSeparateurPourAffichage() const { return FSeparateurPourAffichage; }
  void SetSeparateurPourAffichage(const QString& AValeur) { FSeparateurPourAffichage = AValeur; }
  int32_t GetNombreColonnePourAffichageBlackListIP() const { return FNombreColonnePourAffichageBlackListIP; }
  void SetNombreColonnePourAffichageBlackListIP(int32_t AValeur) { FNombreColonnePourAffichageBlackListIP = AValeur; }
  int32_t GetNombreColonnePourAffichageBlackListMachine() const { return FNombreColonnePourAffichageBlackListMachine; }
  void SetNombreColonnePourAffichageBlackListMachine(int32_t AValeur) {
    FNombreColonnePourAffichageBlackListMachine = AValeur;
  }

  // --- Address privileges ---
  void AutorisationIP(const QString& AIp, uint32_t APrivilege);
  // Bounds given in either order are stored in order.
  void AutorisationPlageIP(const QString& AIPDebut, const QString& AIPFin, uint32_t APrivilege);
  void InterdictionApplication(uint32_t APrivilege, uint32_t AInterdiction);
  void EffacerIP();
  // Whether the address is of the kind, by the rules of the current mode.
  bool EstDeGenre(const QString& AIp, uint32_t AGenre) const;

  // --- Kinds of peer allowed on an address ---
  bool EstUneIPServeurAutorise(const QString& AIp) const;
  bool EstUneIPServeurHttpAutorise(const QString& AIp) const;
  bool EstUneIPRelaisAutorise(const QString& AIp) const;
  bool EstUneIPServiceWebAutorise(const QString& AIp) const;
  bool EstUneIPClientAutorise(const QString& AIp) const;

  // --- Events ---
  void DeclarerEvenement(const QString& ANomEvenement, bool AMachine, bool AIp, uint32_t AMalus, uint32_t ABonus);
  // Whether the peer may go on; ADelaiSortie is the machine's time in the list when a machine
  // identifier counts, else the address's.
  bool AutoriserEvenement(const QString& AIp, const QString& AIdentifiantMachine, double& ADelaiSortie);
  // Counts the event's points. Results that came over UDP are not counted.
  void EnregistrerResultatEvenement(const QString& ANomEvenement, const QString& AIp,
                                    const QString& AIdentifiantMachine, bool AEchec, const QString& ARaison,
                                    TypeTransportEvenement ATransport = TypeTransportEvenement::Tcp);
  // The same for an address given as its value (a.b.c.d is a << 24 | b << 16 | c << 8 | d).
  void EnregistrerResultatEvenement(const QString& ANomEvenement, uint32_t AAdresse,
                                    const QString& AIdentifiantMachine, bool AEchec, const QString& ARaison,
                                    TypeTransportEvenement ATransport = TypeTransportEvenement::Tcp);

  // --- Maintenance and display ---
  void PurgerBlackList();
  void EffacerBlacklist();
  // One line per record, oldest last event first, each field followed by the separator.
  QString ProduireChainePourAffichageBlackListIP();
  QString ProduireChainePourAffichageHTMLBlackListIP();

  // Changes whenever an address may have become refused: a ban begins, the address privileges or
  // a setting change. A connection allowed at one generation stays allowed until the next (bans
  // only end with time, and an ended ban refuses nobody).
  uint64_t Generation() const { return FGeneration; }

  // --- The tables as they stand ---
  const std::vector<TypeBlackListageCSPrivilegeIP>& PrivilegesIP() const { return FPrivileges; }
  // The records, oldest last event first.
  std::vector<TypeBlackListageCSIP> EnregistrementsBlackList() const;
  bool LireEnregistrement(const QString& AIp, const QString& AIdentifiantMachine, TypeBlackListageCSIP& AArticle) const;
  int32_t NombreEnregistrementsBlackList() const { return int32_t(FEntites.size()); }

 private:
  // An entity: the address as a number in dotted order (first octet highest) and the machine.
  using TypeCle = std::pair<uint32_t, QString>;
  using TypeOrdre = std::pair<int64_t, uint64_t>;  // steady time of the last event, then sequence
  struct TEntite {
    TypeBlackListageCSIP Article;
    int64_t Moment = 0;  // steady milliseconds of the last event
    QDateTime Date;      // wall time of the last event
    TypeOrdre Ordre;
  };
  using TypeIterateur = std::map<TypeCle, TEntite>::iterator;

  static uint32_t ValeurAdresse(const QString& AIp);
  static TypeGenreEntiteABlacklister GenreDe(const TypeCle& ACle) {
    return ACle.second.isEmpty() ? EntiteIP : EntiteMachine;
  }
  int64_t Ecoule(const TEntite& AEntite) const;
  static int64_t EnMillisecondes(double ADelai);

  bool EstDeGenreValeur(uint32_t AAdresse, uint32_t AGenre) const;
  bool DansPlagesDeGenre(uint32_t AAdresse, uint32_t AGenre) const;
  bool EstUneIPAutorise(const QString& AIp, uint32_t AGenrePair) const;
  bool AutoriserConnexion(uint32_t AAdresse, const QString& AMachine);
  bool EstBlackliste(const TypeCle& ACle);
  bool EstBanActif(const TEntite& AEntite, const TypeCle& ACle) const;
  void CompterPoints(const TypeCle& ACle, bool AEchec, uint32_t APoints, const QString& ARaison);
  // The address record of a machine record's address loses points (not below 0).
  void RetirerPointsAdresse(uint32_t AAdresse, uint32_t APoints, bool AChangerDate);
  void Toucher(TypeIterateur AEntite);
  TypeIterateur Creer(const TypeCle& ACle);
  // Removes a record; a machine record first takes its points off its address's record.
  void Retirer(TypeIterateur AEntite);
  void LimiterNombre(const TypeCle& ANouvelle);
  void Journaliser(const QString& AAction, const QString& ARaison, const TypeBlackListageCSIP& AArticle) const;
  static QString TexteAdresse(const TypeBlackListageCSIP& AArticle);

  const THorloge* FHorloge;
  bool FBLackListageUniquementParIP = false;
  bool FModePasDeBlacklistage = false;
  bool FGererParInterdiction = true;
  bool FFiltrageDesApplications = false;
  bool FDesactiverLaBlackListe = false;
  std::array<uint32_t, 2> FLimiteBlackListage{0, 0};
  std::array<uint32_t, 2> FValeurSortieBlacklistage{0, 0};
  std::array<double, 2> FDelaiSortieBlackList;
  double FDelaiDePermanenceDansLaBlackListe;
  uint32_t FLimiteNombreEnregistrementBlackList = 500;
  QString FSeparateurPourAffichage = QStringLiteral(";");
  int32_t FNombreColonnePourAffichageBlackListIP = 5;
  int32_t FNombreColonnePourAffichageBlackListMachine = 5;
  // The quick filter: [octet position][octet value][kind].
  std::array<std::array<std::array<bool, 10>, 256>, 4> FTableHashCodingIP{};

  std::vector<TypeBlackListageCSPrivilegeIP> FPrivileges;  // article n at n - 1
  std::vector<TypeBlackListageCSEvenement> FEvenements;
  std::map<TypeCle, TEntite> FEntites;
  std::map<TypeOrdre, TypeCle> FOrdre;  // oldest last event first
  uint64_t FSequence = 0;
  uint64_t FGeneration = 1;
};
