/*
 * Decides whether a peer may talk to the server and keeps the points that lead to a ban. Address
 * kinds are stored as articles in FPrivileges, mirrored in a per-octet filter (FTableHashCodingIP)
 * that rejects most addresses before the list is scanned. Event results go through CompterPoints
 * into records keyed by address and machine. Each record sits both in FEntites and, under its
 * last-event time, in FOrdre; Toucher keeps the two in step. Bans end lazily in EstBlackliste or
 * PurgerBlackList, and LimiterNombre bounds the count. Settings changes and new bans bump
 * FGeneration.
 */
#include "liste_noire_ip.h"

#include "adresses_ip.h"
#include "comparaison_textes.h"
#include "date_heure.h"
#include "format.h"
#include "journal_evenements.h"
#include "trace_simple.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Kind numbers index the last dimension of FTableHashCodingIP, whose size NombreGenres (10) also
// bounds every kind test below.
constexpr uint32_t GenreControle = 2;
constexpr uint32_t GenrePrivilegie = 3;
constexpr uint32_t GenreInterdit = 4;
constexpr uint32_t GenreServeur = 5;
constexpr uint32_t GenreServeurHttp = 6;
constexpr uint32_t GenreRelais = 7;
constexpr uint32_t GenreServiceWeb = 8;
constexpr uint32_t GenreClient = 9;
constexpr uint32_t NombreGenres = 10;

// Delays are kept as date-time values in days: one minute is 1/1440 of a day, turned into
// milliseconds by EnMillisecondes.
constexpr double MinuteEnJours = 1.0 / (24 * 60);

const char* const TexteJournal = "%s (ceci concerne le poste %s d'adresse IP %d.%d.%d.%d";

uint32_t OctetsEnValeur(uint32_t A1, uint32_t A2, uint32_t A3, uint32_t A4) {
  return (A1 << 24) | (A2 << 16) | (A3 << 8) | A4;
}

uint32_t ValeurPrivilege(const TypeBlackListageCSPrivilegeIP& AArticle) {
  return OctetsEnValeur(AArticle.IP_1, AArticle.IP_2, AArticle.IP_3, AArticle.IP_4);
}

// Inverse of OctetsEnValeur: 3232235786 gives back 192, 168, 1, 10.
void ValeurEnOctets(uint32_t AValeur, uint32_t& A1, uint32_t& A2, uint32_t& A3, uint32_t& A4) {
  A1 = AValeur >> 24;
  A2 = (AValeur >> 16) & 0xFF;
  A3 = (AValeur >> 8) & 0xFF;
  A4 = AValeur & 0xFF;
}

// Position 0 is the first, highest octet; position 1 of 3232235786 is 168.
uint32_t Octet(uint32_t AValeur, int APosition) { return (AValeur >> (8 * (3 - APosition))) & 0xFF; }

}  // namespace

// Defaults: an address ban lasts 2 minutes, a machine ban 1 minute, and a record idle for 10
// minutes is dropped.
TClassBlackListageClientServeur::TClassBlackListageClientServeur(const THorloge* AHorloge)
    : FHorloge(AHorloge ? AHorloge : &HorlogeSysteme()),
      FDelaiSortieBlackList{2 * MinuteEnJours, 1 * MinuteEnJours},
      FDelaiDePermanenceDansLaBlackListe(10 * MinuteEnJours) {}

// --- Settings -------------------------------------------------------------------------------------

void TClassBlackListageClientServeur::SetLimiteBlackListage(TypeGenreEntiteABlacklister AEntite, uint32_t aValeur) {
  // The array index is the entity kind, 0 for an address and 1 for a machine. Bumping the
  // generation tells any holder of an earlier answer that it may be stale.
  ++FGeneration;
  FLimiteBlackListage[AEntite] = aValeur;
}

void TClassBlackListageClientServeur::SetValeurSortieBlacklistage(TypeGenreEntiteABlacklister AEntite,
                                                                  uint32_t aValeur) {
  ++FGeneration;
  FValeurSortieBlacklistage[AEntite] = aValeur;
}

void TClassBlackListageClientServeur::SetDelaiSortieBlackList(TypeGenreEntiteABlacklister AEntite, double aValeur) {
  ++FGeneration;
  FDelaiSortieBlackList[AEntite] = aValeur;
}

void TClassBlackListageClientServeur::SetDelaiDePermanenceDansLaBlackListe(double AValeur) {
  ++FGeneration;
  FDelaiDePermanenceDansLaBlackListe = AValeur;
}

// One day is 86,400,000 ms, so 2 minutes (2/1440 day) gives 120000. Zero, negative and NaN delays
// give 0; large ones are capped at half the int64 range.
int64_t TClassBlackListageClientServeur::EnMillisecondes(double ADelai) {
  if (!(ADelai > 0)) return 0;  // negative or not a number
  const double ms = std::round(ADelai * 86400000.0);
  return ms >= double(std::numeric_limits<int64_t>::max() / 2) ? std::numeric_limits<int64_t>::max() / 2
                                                                 : int64_t(ms);
}

// Counted on the steady clock, so changing the wall clock neither shortens nor lengthens a ban.
int64_t TClassBlackListageClientServeur::Ecoule(const TEntite& AEntite) const {
  return FHorloge->MillisecondesMonotones() - AEntite.Moment;
}

uint32_t TClassBlackListageClientServeur::ValeurAdresse(const QString& AIp) {
  uint32_t a, b, c, d;
  DecomposerAdresseIP(AIp, a, b, c, d);  // a text that is no address counts as 0.0.0.0
  return OctetsEnValeur(a, b, c, d);
}

// --- Address privileges ---------------------------------------------------------------------------

void TClassBlackListageClientServeur::AutorisationIP(const QString& AIp, uint32_t APrivilege) {
  // A single address is one article with both Debut and Fin set. At each of the four positions,
  // the filter is marked for the address's octet and the kind.
  ++FGeneration;
  TypeBlackListageCSPrivilegeIP article;
  const uint32_t valeur = ValeurAdresse(AIp);
  ValeurEnOctets(valeur, article.IP_1, article.IP_2, article.IP_3, article.IP_4);
  article.Debut = true;
  article.Fin = true;
  article.Privilege = APrivilege;
  article.Interdiction = 1;
  FPrivileges.push_back(article);
  // A kind of 10 or more is still stored, but DansPlagesDeGenre refuses it before the filter is
  // read.
  if (APrivilege < NombreGenres)
    for (int p = 0; p < 4; ++p) FTableHashCodingIP[p][Octet(valeur, p)][APrivilege] = true;
}

// A range is two articles, end first. Its start's NumeroFinIntervalle is then the list size, the
// 1-based number of that end: in an empty list the end goes to index 0 and the start records 1.
void TClassBlackListageClientServeur::AutorisationPlageIP(const QString& AIPDebut, const QString& AIPFin,
                                                          uint32_t APrivilege) {
  ++FGeneration;
  uint32_t debut = ValeurAdresse(AIPDebut);
  uint32_t fin = ValeurAdresse(AIPFin);
  if (debut > fin) std::swap(debut, fin);
  TypeBlackListageCSPrivilegeIP finPlage;
  ValeurEnOctets(fin, finPlage.IP_1, finPlage.IP_2, finPlage.IP_3, finPlage.IP_4);
  finPlage.Debut = false;
  finPlage.Fin = true;
  finPlage.Privilege = APrivilege;
  finPlage.Interdiction = 1;
  FPrivileges.push_back(finPlage);
  TypeBlackListageCSPrivilegeIP debutPlage;
  ValeurEnOctets(debut, debutPlage.IP_1, debutPlage.IP_2, debutPlage.IP_3, debutPlage.IP_4);
  debutPlage.Debut = true;
  debutPlage.Fin = false;
  debutPlage.NumeroFinIntervalle = uint32_t(FPrivileges.size());
  debutPlage.Privilege = APrivilege;
  debutPlage.Interdiction = 1;
  FPrivileges.push_back(debutPlage);
  if (APrivilege < NombreGenres)
    for (int p = 0; p < 4; ++p) {
      const uint32_t a = Octet(debut, p), b = Octet(fin, p);
      for (uint32_t o = std::min(a, b); o <= std::max(a, b); ++o) FTableHashCodingIP[p][o][APrivilege] = true;
    }
}

// An interdiction has neither Debut nor Fin, so range lookups skip it. EstUneIPAutorise reads it
// through its Interdiction field, and the filter is left unchanged.
void TClassBlackListageClientServeur::InterdictionApplication(uint32_t APrivilege, uint32_t AInterdiction) {
  ++FGeneration;
  TypeBlackListageCSPrivilegeIP article;
  article.Privilege = APrivilege;
  article.Interdiction = AInterdiction;
  FPrivileges.push_back(article);
}

// Empties both the list and the filter, so every kind test falls back to the mode rules of
// EstDeGenreValeur.
void TClassBlackListageClientServeur::EffacerIP() {
  ++FGeneration;
  FPrivileges.clear();
  FTableHashCodingIP = {};
}

// Works in two stages. The filter refuses as soon as one position's octet was never marked for the
// kind. Otherwise the articles are scanned for an exact single address or a range holding the
// address.
bool TClassBlackListageClientServeur::DansPlagesDeGenre(uint32_t AAdresse, uint32_t AGenre) const {
  if (AGenre >= NombreGenres) return false;
  for (int p = 0; p < 4; ++p)
    if (!FTableHashCodingIP[p][Octet(AAdresse, p)][AGenre]) return false;
  for (const TypeBlackListageCSPrivilegeIP& article : FPrivileges) {
    if (article.Privilege != AGenre || !article.Debut) continue;
    const uint32_t bas = ValeurPrivilege(article);
    if (article.Fin) {
      if (AAdresse == bas) return true;
    } else if (article.NumeroFinIntervalle >= 1 && article.NumeroFinIntervalle <= FPrivileges.size()) {
      const uint32_t haut = ValeurPrivilege(FPrivileges[article.NumeroFinIntervalle - 1]);
      if (AAdresse >= bas && AAdresse <= haut) return true;
    }
  }
  return false;
}

// In interdiction mode every address counts as controlled; otherwise every address counts as
// forbidden. All other kinds come only from the lists.
bool TClassBlackListageClientServeur::EstDeGenreValeur(uint32_t AAdresse, uint32_t AGenre) const {
  if (AGenre == GenreControle && FGererParInterdiction) return true;
  if (AGenre == GenreInterdit && !FGererParInterdiction) return true;
  return DansPlagesDeGenre(AAdresse, AGenre);
}

bool TClassBlackListageClientServeur::EstDeGenre(const QString& AIp, uint32_t AGenre) const {
  return EstDeGenreValeur(ValeurAdresse(AIp), AGenre);
}

// Only HTTP server, relay and client checks can refuse, and only while application filtering is
// on. HTTP server and relay addresses must be listed under their own kind. A client is refused by
// any interdiction of kind 9 whose Privilege kind the address has. For example, with
// GererParInterdiction off, InterdictionApplication(4, 9) refuses every client, since every
// address then counts as forbidden.
bool TClassBlackListageClientServeur::EstUneIPAutorise(const QString& AIp, uint32_t AGenrePair) const {
  if (!FFiltrageDesApplications) return true;
  const uint32_t adresse = ValeurAdresse(AIp);
  if ((AGenrePair == GenreServeurHttp || AGenrePair == GenreRelais) && !EstDeGenreValeur(adresse, AGenrePair))
    return false;
  if (AGenrePair == GenreClient)
    for (const TypeBlackListageCSPrivilegeIP& article : FPrivileges)
      if (!article.Debut && !article.Fin && article.Interdiction == GenreClient &&
          EstDeGenreValeur(adresse, article.Privilege))
        return false;
  return true;
}

bool TClassBlackListageClientServeur::EstUneIPServeurAutorise(const QString& AIp) const {
  return EstUneIPAutorise(AIp, GenreServeur);
}
bool TClassBlackListageClientServeur::EstUneIPServeurHttpAutorise(const QString& AIp) const {
  return EstUneIPAutorise(AIp, GenreServeurHttp);
}
bool TClassBlackListageClientServeur::EstUneIPRelaisAutorise(const QString& AIp) const {
  return EstUneIPAutorise(AIp, GenreRelais);
}
bool TClassBlackListageClientServeur::EstUneIPServiceWebAutorise(const QString& AIp) const {
  return EstUneIPAutorise(AIp, GenreServiceWeb);
}
bool TClassBlackListageClientServeur::EstUneIPClientAutorise(const QString& AIp) const {
  return EstUneIPAutorise(AIp, GenreClient);
}

// --- Events ---------------------------------------------------------------------------------------

void TClassBlackListageClientServeur::DeclarerEvenement(const QString& ANomEvenement, bool AMachine, bool AIp,
                                                        uint32_t AMalus, uint32_t ABonus) {
  // Names match ignoring case. Declaring a name again replaces its flags and points but keeps its
  // first spelling and its place.
  auto it = std::find_if(FEvenements.begin(), FEvenements.end(), [&](const TypeBlackListageCSEvenement& e) {
    return TextesEgauxSansCasse(e.NomEvenement, ANomEvenement);
  });
  if (it == FEvenements.end()) {
    FEvenements.push_back({ANomEvenement, AMachine, AIp, AMalus, ABonus});
    return;
  }
  it->Machine = AMachine;
  it->Ip = AIp;
  it->Malus = AMalus;
  it->Bonus = ABonus;
}

bool TClassBlackListageClientServeur::AutoriserEvenement(const QString& AIp, const QString& AIdentifiantMachine,
                                                         double& ADelaiSortie) {
  // When bans go by address only, the identifier is dropped: the address's delay is reported and
  // only the address record is checked.
  const QString machine = FBLackListageUniquementParIP ? QString() : AIdentifiantMachine;
  ADelaiSortie = FDelaiSortieBlackList[machine.isEmpty() ? EntiteIP : EntiteMachine];
  return AutoriserConnexion(ValeurAdresse(AIp), machine);
}

// The order matters. A privileged address passes before any ban is looked at. Next comes the mode
// rule: in interdiction mode forbidden addresses are refused, otherwise only controlled ones pass.
// Last, the address record's ban and then the machine record's ban are checked. EstBlackliste may
// end bans and drop records, so this method is not const.
bool TClassBlackListageClientServeur::AutoriserConnexion(uint32_t AAdresse, const QString& AMachine) {
  if (EstDeGenreValeur(AAdresse, GenrePrivilegie)) return true;
  if (FGererParInterdiction) {
    if (EstDeGenreValeur(AAdresse, GenreInterdit)) return false;
  } else if (!EstDeGenreValeur(AAdresse, GenreControle)) {
    return false;
  }
  if (EstBlackliste({AAdresse, QString()})) return false;
  if (!AMachine.isEmpty() && EstBlackliste({AAdresse, AMachine})) return false;
  return true;
}

void TClassBlackListageClientServeur::EnregistrerResultatEvenement(const QString& ANomEvenement, const QString& AIp,
                                                                   const QString& AIdentifiantMachine, bool AEchec,
                                                                   const QString& ARaison,
                                                                   TypeTransportEvenement ATransport) {
  // Returning before the address is parsed; the other overload checks again for callers that give
  // a number.
  if (ATransport == TypeTransportEvenement::Udp) return;
  EnregistrerResultatEvenement(ANomEvenement, ValeurAdresse(AIp), AIdentifiantMachine, AEchec, ARaison, ATransport);
}

void TClassBlackListageClientServeur::EnregistrerResultatEvenement(const QString& ANomEvenement, uint32_t AAdresse,
                                                                   const QString& AIdentifiantMachine, bool AEchec,
                                                                   const QString& ARaison,
                                                                   TypeTransportEvenement ATransport) {
  // A datagram's source address proves nothing: counting it would let anyone blacklist a third
  // party, or buy points back, with forged datagrams.
  if (ATransport == TypeTransportEvenement::Udp) return;
  // Results for undeclared names are dropped. The malus is counted on failure and the bonus on
  // success.
  const auto evenement = std::find_if(FEvenements.begin(), FEvenements.end(), [&](const TypeBlackListageCSEvenement& e) {
    return TextesEgauxSansCasse(e.NomEvenement, ANomEvenement);
  });
  if (evenement == FEvenements.end()) return;
  const TypeBlackListageCSEvenement e = *evenement;
  const uint32_t points = AEchec ? e.Malus : e.Bonus;
  const uint32_t adresse = AAdresse;
  // Without an identifier the machine's record would be the address's own, counted twice.
  if (e.Machine && !FBLackListageUniquementParIP && !AIdentifiantMachine.isEmpty())
    CompterPoints({adresse, AIdentifiantMachine}, AEchec, points, ARaison);
  // An event flagged for both entities counts the same points on the machine record and on the
  // address record.
  if (e.Ip) CompterPoints({adresse, QString()}, AEchec, points, ARaison);
}

// --- Records --------------------------------------------------------------------------------------

void TClassBlackListageClientServeur::Toucher(TypeIterateur AEntite) {
  FOrdre.erase(AEntite->second.Ordre);
  AEntite->second.Moment = FHorloge->MillisecondesMonotones();
  AEntite->second.Date = FHorloge->Maintenant();
  AEntite->second.Article.DateDeDernierEvenement = DateHeureDepuisQDateTime(AEntite->second.Date);
  AEntite->second.Ordre = {AEntite->second.Moment, ++FSequence};
  FOrdre.emplace(AEntite->second.Ordre, AEntite->first);
}

// The placeholder order is never in FOrdre, so Toucher's erase does nothing and its emplace
// inserts the record for the first time.
TClassBlackListageClientServeur::TypeIterateur TClassBlackListageClientServeur::Creer(const TypeCle& ACle) {
  TEntite entite;
  ValeurEnOctets(ACle.first, entite.Article.IP_1, entite.Article.IP_2, entite.Article.IP_3, entite.Article.IP_4);
  entite.Article.IdentifiantMachine = ACle.second;
  entite.Ordre = {std::numeric_limits<int64_t>::min(), 0};  // not yet ordered
  const TypeIterateur it = FEntites.emplace(ACle, std::move(entite)).first;
  Toucher(it);
  return it;
}

// The key and points are copied first, because erasing invalidates the iterator.
void TClassBlackListageClientServeur::Retirer(TypeIterateur AEntite) {
  const TypeCle cle = AEntite->first;
  const uint32_t points = AEntite->second.Article.PointBlackList;
  FOrdre.erase(AEntite->second.Ordre);
  FEntites.erase(AEntite);
  if (!cle.second.isEmpty()) RetirerPointsAdresse(cle.first, points, false);
}

// Does nothing when the address has no record or is banned, so a ban keeps its points. Points stop
// at 0: 7 minus 10 leaves 0. A date change also makes the record the newest.
void TClassBlackListageClientServeur::RetirerPointsAdresse(uint32_t AAdresse, uint32_t APoints, bool AChangerDate) {
  const auto it = FEntites.find({AAdresse, QString()});
  if (it == FEntites.end() || it->second.Article.EnBlacklist) return;
  uint32_t& p = it->second.Article.PointBlackList;
  p = p > APoints ? p - APoints : 0;
  if (AChangerDate) Toucher(it);
}

// A ban whose delay has run out counts as inactive even before EstBlackliste or PurgerBlackList
// clears it.
bool TClassBlackListageClientServeur::EstBanActif(const TEntite& AEntite, const TypeCle& ACle) const {
  return AEntite.Article.EnBlacklist && Ecoule(AEntite) <= EnMillisecondes(FDelaiSortieBlackList[GenreDe(ACle)]);
}

// Each call also drops at most one record, the oldest, once it has been idle longer than the stay
// delay. This spreads the cleanup over the checks, and it may drop the very record asked about.
bool TClassBlackListageClientServeur::EstBlackliste(const TypeCle& ACle) {
  if (FDesactiverLaBlackListe) return false;
  if (!FOrdre.empty()) {
    const auto plusAncien = FEntites.find(FOrdre.begin()->second);
    if (Ecoule(plusAncien->second) > EnMillisecondes(FDelaiDePermanenceDansLaBlackListe)) Retirer(plusAncien);
  }
  const auto it = FEntites.find(ACle);
  if (it == FEntites.end() || !it->second.Article.EnBlacklist) return false;
  const TypeGenreEntiteABlacklister genre = GenreDe(ACle);
  // Still inside its delay, so the entity stays refused.
  if (Ecoule(it->second) <= EnMillisecondes(FDelaiSortieBlackList[genre])) return true;
  // The time is over: it leaves the list.
  TypeBlackListageCSIP& article = it->second.Article;
  // On leaving, the points are reset to the exit value and the record is touched, so its stay
  // delay restarts. For a machine, the address loses the difference: with 12 points and an exit
  // value of 4, it loses 8.
  const uint32_t avant = article.PointBlackList;
  article.EnBlacklist = false;
  article.PointBlackList = FValeurSortieBlacklistage[genre];
  Toucher(it);
  if (genre == EntiteMachine) {
    const QString raison = QStringLiteral("Délai de blacklistage dépassé");
    const TypeBlackListageCSIP copie = article;
    RetirerPointsAdresse(ACle.first, avant > copie.PointBlackList ? avant - copie.PointBlackList : 0, true);
    Journaliser(QStringLiteral("Déblacklistage"), raison, copie);
  }
  return false;
}

// Three cases. Privileged addresses, or a disabled list, keep a record at 0 points that is never
// banned. An existing banned record ignores the result and is not touched, so its ban is not
// lengthened. Otherwise points are added or taken off, and reaching the limit bans. With a limit
// of 10, a record at 7 hit by a malus of 5 reaches 12 and is banned. A limit of 0 bans on any
// counted result.
void TClassBlackListageClientServeur::CompterPoints(const TypeCle& ACle, bool AEchec, uint32_t APoints,
                                                    const QString& ARaison) {
  const TypeGenreEntiteABlacklister genre = GenreDe(ACle);
  TypeIterateur it = FEntites.find(ACle);
  const bool cree = it == FEntites.end();
  if (EstDeGenreValeur(ACle.first, GenrePrivilegie) || FDesactiverLaBlackListe) {
    if (cree) it = Creer(ACle);
    else Toucher(it);
    it->second.Article.PointBlackList = 0;
    it->second.Article.EnBlacklist = false;
  } else if (!cree) {
    TypeBlackListageCSIP& article = it->second.Article;
    if (article.EnBlacklist) return;
    // A failure adds points, stopping at the uint32 maximum instead of wrapping. A success takes
    // points off, stopping at 0.
    if (AEchec)
      article.PointBlackList = APoints > std::numeric_limits<uint32_t>::max() - article.PointBlackList
                                   ? std::numeric_limits<uint32_t>::max()
                                   : article.PointBlackList + APoints;
    else
      article.PointBlackList = article.PointBlackList > APoints ? article.PointBlackList - APoints : 0;
    Toucher(it);
    if (article.PointBlackList >= FLimiteBlackListage[genre]) {
      article.EnBlacklist = true;
      ++article.NombreEntreeEnBlackList;
      // A new ban may refuse an address that was allowed, so the generation changes.
      ++FGeneration;
      Journaliser(QStringLiteral("Blacklistage"), ARaison, article);
    }
  } else {
    it = Creer(ACle);
    TypeBlackListageCSIP& article = it->second.Article;
    // A new record starts from the malus on failure, and from 0 on success, since a bonus has
    // nothing to take off.
    article.PointBlackList = AEchec ? APoints : 0;
    if (article.PointBlackList >= FLimiteBlackListage[genre]) {
      article.EnBlacklist = true;
      article.NombreEntreeEnBlackList = 1;
      ++FGeneration;
      Journaliser(QStringLiteral("Blacklistage"), ARaison, article);
    }
  }
  // Only a newly created record can raise the count, so only then is it bounded.
  if (cree) LimiterNombre(ACle);
}

// Each pass removes the oldest record that is neither the new one nor an active ban. The scan then
// starts again, since Retirer changes FOrdre during the walk. With a limit of 500, active bans may
// hold up to 2000 records; past that, the new record is dropped without a trace.
void TClassBlackListageClientServeur::LimiterNombre(const TypeCle& ANouvelle) {
  while (FEntites.size() > FLimiteNombreEnregistrementBlackList) {
    // The oldest record that is not an active ban goes; a ban whose time is over would leave the
    // list at its next test anyway.
    TypeIterateur victime = FEntites.end();
    for (const auto& [ordre, cle] : FOrdre) {
      if (cle == ANouvelle) continue;
      const TypeIterateur it = FEntites.find(cle);
      if (!EstBanActif(it->second, cle)) {
        victime = it;
        break;
      }
    }
    if (victime != FEntites.end()) {
      Retirer(victime);
      continue;
    }
    // Only active bans are left besides the new record: they stay, up to the absolute limit past
    // which the new entity is not tracked.
    const uint64_t absolue = uint64_t(FLimiteNombreEnregistrementBlackList) * FacteurLimiteAbsolue;
    if (FEntites.size() > absolue) {
      const TypeIterateur nouvelle = FEntites.find(ANouvelle);
      if (nouvelle != FEntites.end()) {
        FOrdre.erase(nouvelle->second.Ordre);
        FEntites.erase(nouvelle);
      }
    }
    break;
  }
}

// The keys are copied first, because Retirer erases from FOrdre. Unlike EstBlackliste, a ban ended
// here does not touch its record, so its stay delay still runs from the last event, and the
// address's points drop without changing its date.
void TClassBlackListageClientServeur::PurgerBlackList() {
  std::vector<TypeCle> cles;
  cles.reserve(FOrdre.size());
  for (const auto& [ordre, cle] : FOrdre) cles.push_back(cle);
  const int64_t permanence = EnMillisecondes(FDelaiDePermanenceDansLaBlackListe);
  for (const TypeCle& cle : cles) {
    const TypeIterateur it = FEntites.find(cle);
    if (it == FEntites.end()) continue;
    if (Ecoule(it->second) > permanence) {
      Retirer(it);
      continue;
    }
    TypeBlackListageCSIP& article = it->second.Article;
    const TypeGenreEntiteABlacklister genre = GenreDe(cle);
    if (!article.EnBlacklist || Ecoule(it->second) <= EnMillisecondes(FDelaiSortieBlackList[genre])) continue;
    const uint32_t avant = article.PointBlackList;
    article.EnBlacklist = false;
    article.PointBlackList = FValeurSortieBlacklistage[genre];
    if (genre == EntiteMachine) {
      const TypeBlackListageCSIP copie = article;
      RetirerPointsAdresse(cle.first, avant > copie.PointBlackList ? avant - copie.PointBlackList : 0, false);
      Journaliser(QStringLiteral("Déblacklistage"), QStringLiteral("Purge de la blacklist"), copie);
    }
  }
}

// Removes every record but keeps privileges and declared events.
void TClassBlackListageClientServeur::EffacerBlacklist() {
  ++FGeneration;
  FEntites.clear();
  FOrdre.clear();
}

// FEntites.at relies on FOrdre and FEntites holding the same keys.
std::vector<TypeBlackListageCSIP> TClassBlackListageClientServeur::EnregistrementsBlackList() const {
  std::vector<TypeBlackListageCSIP> r;
  r.reserve(FOrdre.size());
  for (const auto& [ordre, cle] : FOrdre) r.push_back(FEntites.at(cle).Article);
  return r;
}

// The key must match exactly: an empty identifier reads the address's own record.
bool TClassBlackListageClientServeur::LireEnregistrement(const QString& AIp, const QString& AIdentifiantMachine,
                                                         TypeBlackListageCSIP& AArticle) const {
  const auto it = FEntites.find({ValeurAdresse(AIp), AIdentifiantMachine});
  if (it == FEntites.end()) return false;
  AArticle = it->second.Article;
  return true;
}

// --- Journal and display --------------------------------------------------------------------------

void TClassBlackListageClientServeur::Journaliser(const QString& AAction, const QString& ARaison,
                                                  const TypeBlackListageCSIP& AArticle) const {
  // Without a journal, nothing is written and no error is raised.
  if (!ExisteJournauxEvenements()) return;
  const TRef<IJournauxEvenements> journaux = GetJournauxEvenements();
  if (!journaux) return;
  journaux->AjouterEvenement(QStringLiteral("Sécurité"), LireChaine(PrioriteInfo), AAction,
                             Format(TexteJournal, ARaison, AArticle.IdentifiantMachine, AArticle.IP_1, AArticle.IP_2,
                                    AArticle.IP_3, AArticle.IP_4),
                             1);
}

QString TClassBlackListageClientServeur::TexteAdresse(const TypeBlackListageCSIP& AArticle) {
  return QStringLiteral("%1.%2.%3.%4").arg(AArticle.IP_1).arg(AArticle.IP_2).arg(AArticle.IP_3).arg(AArticle.IP_4);
}

// Purges first, so records idle too long and bans that are over do not show. Columns: state,
// address, machine, time of last event, ban count and points.
QString TClassBlackListageClientServeur::ProduireChainePourAffichageBlackListIP() {
  PurgerBlackList();
  QString r;
  const QString& s = FSeparateurPourAffichage;
  for (const auto& [ordre, cle] : FOrdre) {
    const TEntite& e = FEntites.at(cle);
    const TypeBlackListageCSIP& a = e.Article;
    r += (a.EnBlacklist ? QStringLiteral("En Black-Liste") : QStringLiteral("No Black-Liste")) + s;
    r += TexteAdresse(a) + s;
    r += a.IdentifiantMachine + s;
    // Only the time of day is shown, not the date.
    r += e.Date.time().toString(QStringLiteral("HH:mm:ss")) + s;
    r += QString::number(a.NombreEntreeEnBlackList) + s;
    r += QString::number(a.PointBlackList) + s;
    r += QStringLiteral("\r\n");
  }
  return r;
}

// Purges first, like the text report. Each row holds the time, the address with any machine, the
// ban mark, the ban count and the points.
QString TClassBlackListageClientServeur::ProduireChainePourAffichageHTMLBlackListIP() {
  PurgerBlackList();
  QString r = QStringLiteral(
      "<TABLE cellspacing=\"0\" cellpadding=\"0\">"
      "<TR align=center>"
      "<TD class=titre width=74px>Heure</TD>"
      "<TD class=titre width=240px>IP</TD>"
      "<TD class=titre width=34px>Etat</TD>"
      "<TD class=titre width=48px>Nb. sus.</TD>"
      "<TD class=titreborddroit width=48px>Points</TD>"
      "</TR>");
  for (const auto& [ordre, cle] : FOrdre) {
    const TEntite& e = FEntites.at(cle);
    const TypeBlackListageCSIP& a = e.Article;
    r += QStringLiteral("<TR>");
    r += QStringLiteral("<TD class=contenubordgauche>") + e.Date.time().toString(QStringLiteral("HH:mm:ss")) +
         QStringLiteral("</TD>");
    // The machine identifier is the peer's own text: escaped for HTML, and its controls (C1 among
    // them) written \uXXXX, so that a report read line by line keeps its lines.
    r += QStringLiteral("<TD class=contenu>") + TexteAdresse(a) +
         (a.IdentifiantMachine.isEmpty() ? QString()
                                         : QStringLiteral(" - ") + TexteLigneTrace(a.IdentifiantMachine).toHtmlEscaped()) +
         QStringLiteral("</TD>");
    // A banned record shows S on a red cell; others show an empty cell.
    r += a.EnBlacklist ? QStringLiteral("<TD align=\"center\" bgcolor=\"#FF0000\" class=contenu>S</TD>")
                       : QStringLiteral("<TD class=contenu>&nbsp;</TD>");
    r += QStringLiteral("<TD align=\"center\" class=contenu>") + QString::number(a.NombreEntreeEnBlackList) +
         QStringLiteral("</TD>");
    r += QStringLiteral("<TD align=\"center\" class=contenuborddroit>") + QString::number(a.PointBlackList) +
         QStringLiteral("</TD>");
    r += QStringLiteral("</TR>");
  }
  r += QStringLiteral("</TABLE>");
  return r;
}
