/*
 * Holds the client/server security settings, applies them to an attached blacklist and presence
 * limiter, keeps them in the application's settings store and writes a daily HTML connection
 * report. A settings text of items separated by ";" is read whole by AnalyserTexte into
 * TParametresLus. SetTexteParametres then saves it, and only after that replaces ranges, options
 * and level; AppliquerNiveau turns the level and both modes into the list's and the limiter's
 * numbers. ChargerXML reads the stored section with FChargement raised, so the setters it calls do
 * not write it back. At levels 2 to 4 a timer appends to the day's report, and failures go to the
 * event journals.
 */
#include "parametres_securite.h"

#include "adresses_ip.h"
#include "chemins.h"
#include "format.h"
#include "journal_evenements.h"
#include "limiteur_presence.h"
#include "liste_noire_ip.h"
#include "persistance_parametres.h"
#include "services_controleur.h"
#include "utilitaires_xml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace {

// The first item of a settings text: only a text starting with exactly this is applied, any other
// is kept as another version's.
const QString VersionTexte = QStringLiteral("version 1.0");
// The event journals' category for every entry Journaliser adds.
const QString CategorieSecurite = QString::fromUtf8("Sécurité");

// Days per second: delays here are given in seconds or minutes and handed to the list as fractions
// of a day, e.g. 119 s × SecondeEnJours ≈ 0.00138 day.
constexpr double SecondeEnJours = 1.0 / 86400;

struct TNomGenre {
  const char* Nom;
  uint32_t Numero;
};
// The names an IP item may give in its third and fourth fields, each with its number 1 to 9; a
// name not in the table, or an empty one, reads as 0 through NumeroGenreAdresse.
constexpr std::array<TNomGenre, 9> NomsGenres{{
    {"ParametreSecuriteClientServeur_Aucune", 1},
    {"ParametreSecuriteClientServeur_AdresseControlee", 2},
    {"ParametreSecuriteClientServeur_AdressePrivilegiee", 3},
    {"ParametreSecuriteClientServeur_AdresseInderdite", 4},
    {"ParametreSecuriteClientServeur_AdresseServeur", 5},
    {"ParametreSecuriteClientServeur_AdresseServeurHttp", 6},
    {"ParametreSecuriteClientServeur_AdresseRelais", 7},
    {"ParametreSecuriteClientServeur_AdresseServiceWeb", 8},
    {"ParametreSecuriteClientServeur_AdresseClient", 9},
}};

// The blacklist's numbers of a level that switches it on.
struct TNiveauBlackList {
  // Declared for the Connexion, IdentificationMachine and Authentification events; a light
  // connection declares Connexion with 1 instead.
  uint32_t Malus;
  // Becomes FLimiteMachineDeBase, from which both entities' blacklisting limits are worked out.
  uint32_t LimiteMachine;
  uint32_t ValeurSortie;
  // These delays, in seconds, and the permanence below, in minutes, are converted to days with
  // SecondeEnJours before the list gets them.
  int DelaiSortieIPSecondes;
  int DelaiSortieMachineSecondes;
  int PermanenceMinutes;
  uint32_t NombreMaximum;
};
// Level 2: malus 5, machine limit 500, exit value 300, exit delays of 119 s for addresses and 59 s
// for machines, 31 minutes of permanence, 1000 records at most.
constexpr TNiveauBlackList Niveau2{5, 500, 300, 119, 59, 31, 1000};
constexpr TNiveauBlackList Niveau3{20, 300, 200, 119, 59, 31, 1000};
// Level 4 has level 3's malus, limit and exit value, but longer exit delays (600 s and 300 s), 11
// minutes of permanence and at most 500 records.
constexpr TNiveauBlackList Niveau4{20, 300, 200, 600, 300, 11, 500};

// Worked in 64 bits and clamped to the largest uint32_t, so the mode factors never wrap: 500 ×
// 1000 gives 500000, while 5000000 × 1000 = 5e9 gives 4294967295.
uint32_t Multiplier(uint32_t AValeur, uint32_t AFacteur) {
  const uint64_t r = uint64_t(AValeur) * AFacteur;
  return r > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(r);
}

// The parser and SetNiveauSecurite refuse any other level, and ActualiserTimerJournal stops the
// timer on one.
bool EstNiveauValide(int32_t ANiveau) { return ANiveau >= 1 && ANiveau <= 4; }

// Whether the settings file can carry the text.
bool EstEnregistrable(const QString& ATexte) {
  // A lone surrogate makes the text invalid UTF-16, and it is refused before any character is
  // looked at.
  if (!ATexte.isValidUtf16()) return false;
  for (const QChar c : ATexte) {
    const char16_t u = c.unicode();
    // Control characters below space other than tab, line feed and carriage return are refused, as
    // are U+FFFE and U+FFFF.
    if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF) return false;
  }
  return true;
}

// The fields of an item after its word, split at ":".
QStringList Champs(const QString& AElement) { return AElement.split(QLatin1Char(':')); }

// A field the item lacks reads as an empty string, so a short item yields empty fields instead of
// failing.
QString Champ(const QStringList& AChamps, qsizetype AIndex) {
  return AIndex < AChamps.size() ? AChamps.at(AIndex) : QString();
}

// A short, printable excerpt of an item, for the journal.
QString Extrait(const QString& AElement) {
  // An item of 200 characters becomes its first 80 followed by "...", 83 in all; shorter ones are
  // kept whole.
  constexpr qsizetype Longueur = 80;
  return AElement.size() > Longueur ? AElement.left(Longueur) + QStringLiteral("...") : AElement;
}

// Written as 1 and 0, which AnalyserTexte reads back as integers; any nonzero value counts as
// true.
QString TexteBooleen(bool AValeur) { return AValeur ? QStringLiteral("1") : QStringLiteral("0"); }

// Whether a folder or file of the report belongs to this program (or to the administrator).
bool EstProprietaireSur(uid_t AProprietaire) { return AProprietaire == ::geteuid() || AProprietaire == 0; }

}  // namespace

// What a text of this version asks, checked whole before anything is applied.
struct TParametreSecuriteClientServeur::TParametresLus {
  // Both addresses set means an allowed range; both empty means an application ban carried by
  // Genre and Interdit. One set without the other is refused while parsing.
  struct TElementIP {
    QString De;
    QString A;
    uint32_t Genre = 0;
    uint32_t Interdit = 0;
  };
  // False when the first item is not VersionTexte; nothing after it was parsed, and the text is
  // only stored.
  bool VersionConnue = false;
  // Kept so that an unknown version's first item can be named in the journal.
  QString PremierElement;
  std::vector<TElementIP> ElementsIP;  // in the text's order
  // An empty optional means the text did not name the option, and the value in force stays; when
  // an option is named twice, the last item wins.
  std::optional<bool> GererParInterdiction;
  std::optional<bool> FiltrageDesApplications;
  std::optional<int32_t> Niveau;
};

// A null clock means HorlogeSysteme(); the report's root folder is taken once, here.
TParametreSecuriteClientServeur::TParametreSecuriteClientServeur(const TRef<IPersistanceParametresApplicatif>& AParametres,
                                                                 bool AConnexionLegere, const THorloge* AHorloge)
    : TObjetInterfacable(true),
      FParametres(AParametres),
      FHorloge(AHorloge ? AHorloge : &HorlogeSysteme()),
      FDossierProgramme(DossierDonneesControleur()),
      FConnexionLegere(AConnexionLegere) {
  // Set before ChargerXML, which copies it into FTexteStocke as the fallback when the store holds
  // no text.
  FTexteParametres = TexteParametresParDefaut();
  FTimerJournal.setInterval(IntervalleJournalNormal);
  // The timer itself is the connection's context, so the connection goes with the timer, a member
  // of this object.
  QObject::connect(&FTimerJournal, &QTimer::timeout, &FTimerJournal, [this] { SurTimerJournal(); });
  // The stored text is shown from the start only when it reads; a refused one leaves the default,
  // which is what is in force.
  ChargerXML();
  // Only FTexteParametres changes here: ranges, options and level are applied only when
  // SetTexteParametres runs, for example through Recharger.
  TParametresLus lus;
  QString raison;
  if (AnalyserTexte(FTexteStocke, lus, raison)) FTexteParametres = FTexteStocke;
}

// The timer is stopped before the members that SurTimerJournal reaches are destroyed.
TParametreSecuriteClientServeur::~TParametreSecuriteClientServeur() { FTimerJournal.stop(); }

QString TParametreSecuriteClientServeur::TexteParametresParDefaut() const {
  // With level 2 and both options off this gives "version
  // 1.0;NiveauSecurite:2;BOOLEAN:GererParInterdiction:0;BOOLEAN:FiltrageDesApplications:0;".
  return VersionTexte + QStringLiteral(";NiveauSecurite:") + QString::number(FNiveauSecurite) +
         QStringLiteral(";BOOLEAN:GererParInterdiction:") + TexteBooleen(FGererParInterdiction) +
         QStringLiteral(";BOOLEAN:FiltrageDesApplications:") + TexteBooleen(FFiltrageDesApplications) +
         QStringLiteral(";");
}

uint32_t TParametreSecuriteClientServeur::NumeroGenreAdresse(const QString& ANom) {
  // Exact, case-sensitive comparison with each of the nine names; 0 when none matches.
  for (const TNomGenre& g : NomsGenres)
    if (ANom == QLatin1String(g.Nom)) return g.Numero;
  return 0;
}

// --- The settings text ----------------------------------------------------------------------------

bool TParametreSecuriteClientServeur::AnalyserTexte(const QString& ATexte, TParametresLus& AResultat,
                                                    QString& ARaison) const {
  // Checked on the whole text before splitting, so a single bad character refuses all of it with
  // the character reason.
  if (!EstEnregistrable(ATexte)) {
    ARaison = LireChaine(ParametreSecuriteClientServeur_RS_CaractereInterdit);
    return false;
  }
  const QStringList elements = ATexte.split(QLatin1Char(';'));
  // split always yields at least one element, so first() is valid even on an empty text, which
  // then reads as an unknown version.
  AResultat.PremierElement = elements.first();
  AResultat.VersionConnue = AResultat.PremierElement == VersionTexte;
  // An unknown version is accepted without its items being read: the caller stores it but applies
  // nothing.
  if (!AResultat.VersionConnue) return true;
  // The reason names the item's index among the split items (the version is 0) and its excerpt.
  // Returning false ends the parse, so nothing from the text is applied.
  const auto refuser = [&](qsizetype ANumero, const QString& AElement) {
    ARaison = Format(LireChaine(ParametreSecuriteClientServeur_RS_ElementInvalide), int(ANumero), Extrait(AElement));
    return false;
  };
  for (qsizetype i = 1; i < elements.size(); ++i) {
    const QString& element = elements.at(i);
    const QStringList champs = Champs(element);
    // An empty item, like the one after the default text's final ";", has an empty word and is
    // skipped like any unknown word.
    const QString& mot = champs.first();
    if (mot == QLatin1String("IP")) {
      TParametresLus::TElementIP ip;
      ip.De = Champ(champs, 1);
      ip.A = Champ(champs, 2);
      // Items of the form "IP:::<name of genre 5>:<name of genre 9>" give empty addresses, Genre 5
      // and Interdit 9, an application ban. Unknown names give 0 rather than a refusal.
      ip.Genre = NumeroGenreAdresse(Champ(champs, 3));
      ip.Interdit = NumeroGenreAdresse(Champ(champs, 4));
      // An address that does not read, or a missing one beside the other, would count as 0.0.0.0
      // and stretch the range down to it.
      if ((!ip.De.isEmpty() && !EstAdresseIPValide(ip.De)) || (!ip.A.isEmpty() && !EstAdresseIPValide(ip.A)) ||
          ip.De.isEmpty() != ip.A.isEmpty())
        return refuser(i, element);
      AResultat.ElementsIP.push_back(ip);
    } else if (mot == QLatin1String("BOOLEAN")) {
      // Other names belong to other versions of the screen: their value is not read.
      const QString nom = Champ(champs, 1);
      const bool gerer = nom == QLatin1String("GererParInterdiction");
      if (gerer || nom == QLatin1String("FiltrageDesApplications")) {
        // Field 2 must read as an integer, or the whole text is refused;
        // "BOOLEAN:GererParInterdiction:1" gives true.
        const std::optional<int32_t> valeur = LireEntierTexte(Champ(champs, 2));
        if (!valeur) return refuser(i, element);
        (gerer ? AResultat.GererParInterdiction : AResultat.FiltrageDesApplications) = *valeur != 0;
      }
    } else if (mot == QLatin1String("NiveauSecurite")) {
      // Everything after the first colon is read, so "NiveauSecurite:3" yields 3; a level outside
      // 1 to 4 refuses the text.
      const std::optional<int32_t> niveau = LireEntierTexte(element.mid(mot.size() + 1));
      if (!niveau || !EstNiveauValide(*niveau)) return refuser(i, element);
      AResultat.Niveau = *niveau;
    }
    // Other words are left for other versions of the screen.
  }
  return true;
}

bool TParametreSecuriteClientServeur::SetTexteParametres(const QString& ATexte) {
  TParametresLus lus;
  QString raison;
  const TypeChaineRessource& action = ParametreSecuriteClientServeur_RS_ActionModification;
  // A refused text changes nothing: it is journalled with its reason and only the timer is
  // refreshed.
  if (!AnalyserTexte(ATexte, lus, raison)) {
    Journaliser(LireChaine(PrioriteWarning), LireChaine(action),
                Format(LireChaine(ParametreSecuriteClientServeur_RS_Refuses), raison));
    ActualiserTimerJournal();
    return false;
  }
  // A text that could not be saved is not taken: what is in force and what is stored stay as one.
  const QString ancien = FTexteParametres;
  FTexteParametres = ATexte;
  // While FChargement is raised nothing is written back. Otherwise a failed save restores the
  // previous text, and EnregistrerXML has already journalled why.
  if (!FChargement && !EnregistrerXML()) {
    FTexteParametres = ancien;
    ActualiserTimerJournal();
    return false;
  }
  if (!lus.VersionConnue) {
    // Kept for the version that wrote it; the ranges and the level in force stay.
    Journaliser(LireChaine(PrioriteWarning), LireChaine(action),
                Format(LireChaine(ParametreSecuriteClientServeur_RS_AutreVersion), Extrait(lus.PremierElement)));
    ActualiserTimerJournal();
    return false;
  }

  // The ranges and bans are replaced wholesale: every IP entry is cleared, then each item is
  // re-added in the text's order. Without a list only the counts are made.
  if (FBlackListe) FBlackListe->EffacerIP();
  int32_t plages = 0, interdictions = 0;
  for (const TParametresLus::TElementIP& ip : lus.ElementsIP) {
    // Parsing keeps both addresses set or both empty, so De alone tells a range from a ban.
    if (!ip.De.isEmpty()) {
      ++plages;
      if (FBlackListe) FBlackListe->AutorisationPlageIP(ip.De, ip.A, ip.Genre);
    } else {
      ++interdictions;
      if (FBlackListe) FBlackListe->InterdictionApplication(ip.Genre, ip.Interdit);
    }
  }
  // Options and a level the text does not name keep their current values.
  if (lus.GererParInterdiction) FGererParInterdiction = *lus.GererParInterdiction;
  if (lus.FiltrageDesApplications) FFiltrageDesApplications = *lus.FiltrageDesApplications;
  if (lus.Niveau) FNiveauSecurite = *lus.Niveau;
  // Reapplies the modes to the list as well, and sets the limiter's rates.
  AppliquerNiveau();
  ActualiserTimerJournal();

  Journaliser(LireChaine(PrioriteInfo), LireChaine(action),
              Format(LireChaine(ParametreSecuriteClientServeur_RS_Appliques), FNiveauSecurite,
                     TexteBooleen(FGererParInterdiction), TexteBooleen(FFiltrageDesApplications),
                     FormatNombre(ParametreSecuriteClientServeur_RS_PlagesAdresses_D, plages),
                     FormatNombre(ParametreSecuriteClientServeur_RS_InterdictionsApplications_D, interdictions)));
  // Each applied text warns again at level 1 or without blacklisting.
  SignalerAbaissement();
  return true;
}

QString TParametreSecuriteClientServeur::GetTexteAffichage() {
  const QString s = QStringLiteral("?");
  return QStringLiteral("IPPosteConnecte") + s + GetTexteBlackListIP() + s + QStringLiteral("PosteConnecteIdentifie") +
         s + s + QStringLiteral("DateHeureSaturation") + s + GetTexteLimitationDemandeDePresence() + s;
}

// --- Modes and level ------------------------------------------------------------------------------

bool TParametreSecuriteClientServeur::ChangerMode(bool& AMode, bool AValeur, const TypeChaineRessource& ANom) {
  // Computed before the assignment, so the result reports only a real change.
  const bool change = AValeur != AMode;
  const bool ancien = AMode;
  AMode = AValeur;
  // A mode that could not be saved is not taken (the failure is journalled): the list keeps its
  // records and its limits.
  if (!FChargement && !EnregistrerXML()) {
    AMode = ancien;
    return false;
  }
  // Either mode changes what a record means: the list starts over under the new limits.
  if (FBlackListe) {
    // Once the save succeeds, or while loading, the list is cleared and reconfigured even when the
    // value did not change.
    FBlackListe->EffacerBlacklist();
    AppliquerNiveauBlackList();
  }
  // True only for a saved, real change outside loading, the only case journalled.
  if (FChargement || !change) return false;
  Journaliser(LireChaine(PrioriteInfo), LireChaine(ParametreSecuriteClientServeur_RS_ActionModification),
              Format(LireChaine(ParametreSecuriteClientServeur_RS_Mode), LireChaine(ANom),
                     LireChaine(AValeur ? ParametreSecuriteClientServeur_RS_Active
                                        : ParametreSecuriteClientServeur_RS_Desactive)));
  return true;
}

void TParametreSecuriteClientServeur::SetModePasDeBlacklistage(bool AValeur) {
  // Warns only when a real change switches blacklisting off.
  if (ChangerMode(FModePasDeBlacklistage, AValeur, ParametreSecuriteClientServeur_RS_ModePasDeBlacklistage) && AValeur)
    SignalerAbaissement();
}

void TParametreSecuriteClientServeur::SetModeMachine(bool AValeur) {
  ChangerMode(FModeMachine, AValeur, ParametreSecuriteClientServeur_RS_ModeMachine);
}

void TParametreSecuriteClientServeur::SetNiveauSecurite(int32_t AValeur) {
  if (!EstNiveauValide(AValeur)) {
    Journaliser(LireChaine(PrioriteWarning), LireChaine(ParametreSecuriteClientServeur_RS_ActionModification),
                Format(LireChaine(ParametreSecuriteClientServeur_RS_NiveauRefuse), AValeur));
    return;
  }
  // Only the field changes here: nothing is saved and no limit is applied until AppliquerNiveau
  // runs, from SetTexteParametres or AttacherProtections.
  if (AValeur == FNiveauSecurite) return;
  FNiveauSecurite = AValeur;
  Journaliser(LireChaine(PrioriteInfo), LireChaine(ParametreSecuriteClientServeur_RS_ActionModification),
              Format(LireChaine(ParametreSecuriteClientServeur_RS_NiveauEnregistre), AValeur));
}

void TParametreSecuriteClientServeur::AttacherProtections(TClassBlackListageClientServeur* ABlackListe,
                                                          TClassLimitationDemandeDePresence* ALimiteur) {
  // The limits a level leaves unchanged are the blacklist's own, taken once, before any mode
  // multiplied them.
  if (ABlackListe && ABlackListe != FBlackListe) FLimiteMachineDeBase = ABlackListe->GetLimiteBlackListage(EntiteMachine);
  // A null list or limiter detaches it, and AppliquerNiveau then skips that side.
  FBlackListe = ABlackListe;
  FLimiteur = ALimiteur;
  AppliquerNiveau();
}

void TParametreSecuriteClientServeur::AppliquerNiveau() {
  AppliquerNiveauBlackList();
  AppliquerNiveauLimitation();
}

void TParametreSecuriteClientServeur::AppliquerNiveauBlackList() {
  if (!FBlackListe) return;
  TClassBlackListageClientServeur& liste = *FBlackListe;
  // Outside machine mode the list blacklists by address only.
  liste.SetBLackListageUniquementParIP(!FModeMachine);
  liste.SetModePasDeBlacklistage(FModePasDeBlacklistage);
  liste.SetGererParInterdiction(FGererParInterdiction);
  liste.SetFiltrageDesApplications(FFiltrageDesApplications);

  const TNiveauBlackList* niveau = nullptr;
  switch (FNiveauSecurite) {
    case 1:
      // Level 1 only switches the list off and sets a 59-minute permanence, 3540 s ≈ 0.041 day.
      // The limits below still use the base, from the list at attach time or from the last level
      // applied.
      liste.SetDesactiverLaBlackliste(true);
      liste.SetDelaiDePermanenceDansLaBlackListe(59 * 60 * SecondeEnJours);
      break;
    case 2: niveau = &Niveau2; break;
    case 3: niveau = &Niveau3; break;
    case 4: niveau = &Niveau4; break;
    default: break;
  }
  if (niveau) {
    const TNiveauBlackList& n = *niveau;
    liste.SetDesactiverLaBlackliste(false);
    // The level's machine limit replaces the base, so a later switch to level 1 keeps this value,
    // not the list's own.
    FLimiteMachineDeBase = n.LimiteMachine;
    liste.SetValeurSortieBlacklistage(EntiteMachine, n.ValeurSortie);
    liste.SetValeurSortieBlacklistage(EntiteIP, n.ValeurSortie);
    liste.SetDelaiSortieBlackList(EntiteIP, n.DelaiSortieIPSecondes * SecondeEnJours);
    liste.SetDelaiSortieBlackList(EntiteMachine, n.DelaiSortieMachineSecondes * SecondeEnJours);
    liste.SetDelaiDePermanenceDansLaBlackListe(n.PermanenceMinutes * 60 * SecondeEnJours);
    liste.SetLimiteNombreEnregistrementBlackList(n.NombreMaximum);
    liste.DeclarerEvenement(QStringLiteral("Connexion"), false, true, FConnexionLegere ? 1 : n.Malus, 0);
    liste.DeclarerEvenement(QStringLiteral("IdentificationMachine"), true, false, n.Malus, 0);
    liste.DeclarerEvenement(QStringLiteral("Identification"), true, true, 100, 0);
    liste.DeclarerEvenement(QStringLiteral("Authentification"), true, true, 100, n.Malus);
    liste.DeclarerEvenement(QString::fromUtf8("EchangeDonnées"), true, true, 500, 0);
  }

  // Level 2 in machine mode without blacklisting: machine 500 and address 5000, then ×1000 gives
  // 500000 and 5000000. Outside machine mode the address limit is also 500, then 500000.
  uint32_t limiteMachine = FLimiteMachineDeBase;
  uint32_t limiteIP;
  if (!FModeMachine) {
    limiteIP = limiteMachine;
    // The address entity takes the machine entity's exit delay and exit value as well, read back
    // from the list.
    liste.SetDelaiSortieBlackList(EntiteIP, liste.GetDelaiSortieBlackList(EntiteMachine));
    liste.SetValeurSortieBlacklistage(EntiteIP, liste.GetValeurSortieBlacklistage(EntiteMachine));
  } else {
    limiteIP = Multiplier(limiteMachine, 10);
  }
  if (FModePasDeBlacklistage) {
    limiteMachine = Multiplier(limiteMachine, 1000);
    limiteIP = Multiplier(limiteIP, 1000);
  }
  liste.SetLimiteBlackListage(EntiteMachine, limiteMachine);
  liste.SetLimiteBlackListage(EntiteIP, limiteIP);
}

void TParametreSecuriteClientServeur::AppliquerNiveauLimitation() {
  if (!FLimiteur) return;
  int32_t parSeconde, pause;
  // Level 3 allows 100 presence signals per second with a 20-second pause; an unknown level
  // changes nothing.
  switch (FNiveauSecurite) {
    case 1: parSeconde = 1000, pause = 0; break;
    case 2: parSeconde = 200, pause = 5; break;
    case 3: parSeconde = 100, pause = 20; break;
    case 4: parSeconde = 50, pause = 30; break;
    default: return;
  }
  FLimiteur->SetNombreSignalerPresenceParSecondeMaximum(parSeconde);
  FLimiteur->SetDelaiLimitationPourLesDemandesDePresenceEnSecondes(pause);
}

void TParametreSecuriteClientServeur::SignalerAbaissement() {
  // The two warnings are independent, so level 1 without blacklisting journals both.
  if (FNiveauSecurite == 1)
    Journaliser(LireChaine(PrioriteWarning), LireChaine(ParametreSecuriteClientServeur_RS_ActionModification),
                LireChaine(ParametreSecuriteClientServeur_RS_Niveau1));
  if (FModePasDeBlacklistage)
    Journaliser(LireChaine(PrioriteWarning), LireChaine(ParametreSecuriteClientServeur_RS_ActionModification),
                LireChaine(ParametreSecuriteClientServeur_RS_SansBlacklistage));
}

void TParametreSecuriteClientServeur::Recharger() {
  ChargerXML();
  // The stored text goes through the same checks as an edit, and FChargement is down again by now,
  // so it is saved once more.
  SetTexteParametres(FTexteStocke);
}

void TParametreSecuriteClientServeur::ActualiserTimerJournal() {
  // No report at level 1 or at an unknown level.
  if (!EstNiveauValide(FNiveauSecurite) || FNiveauSecurite == 1) {
    FTimerJournal.stop();
    return;
  }
  const int intervalle = FNiveauSecurite == 4 ? IntervalleJournalNiveau4 : IntervalleJournalNormal;
  // A new interval restarts a running timer: only when it changes.
  if (FTimerJournal.interval() != intervalle) FTimerJournal.setInterval(intervalle);
  // Started only when stopped, so a refresh does not push the next report back.
  if (!FTimerJournal.isActive()) FTimerJournal.start();
}

QString TParametreSecuriteClientServeur::GetTexteBlackListIP() {
  return FBlackListe ? FBlackListe->ProduireChainePourAffichageBlackListIP() : QString();
}

QString TParametreSecuriteClientServeur::GetTexteLimitationDemandeDePresence() {
  return FLimiteur ? FLimiteur->ProduireChainePourAffichageEvenementLimitationDemandeDePresence() : QString();
}

// --- Stored settings ------------------------------------------------------------------------------

void TParametreSecuriteClientServeur::ChargerXML() {
  // The current text stands in for the stored one whenever the store has none or holds another
  // version.
  FTexteStocke = FTexteParametres;
  if (!FParametres) return;
  QDomElement noeud;
  int version = 1;
  bool ancienne = false;
  if (!FParametres->LireSection(QLatin1String(NoeudParametres), noeud, version, ancienne)) {
    // A missing section is created at once from the current settings.
    EnregistrerXML();
    return;
  }
  // A section of another version is left as it is, and nothing is read from it.
  if (version != 1) return;
  // What is read is what the file holds: it is not written back.
  FChargement = true;
  const QDomElement texte = noeud.firstChildElement(QLatin1String(ValeurTousParametres));
  if (!texte.isNull()) FTexteStocke = texte.text();
  const auto lireBooleen = [&](const char* ANom, bool& AValeur) {
    const QDomElement e = noeud.firstChildElement(QLatin1String(ANom));
    if (e.isNull()) return false;
    // Trimmed and compared with "true", case ignored; any other text, "1" included, reads as
    // false.
    AValeur = e.text().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return true;
  };
  bool valeur = false;
  // No-blacklisting goes straight into the field. Machine mode goes through SetModeMachine, which
  // skips the save while loading but still clears and reconfigures an attached list.
  if (lireBooleen(ValeurModePasDeBlacklistage, valeur)) FModePasDeBlacklistage = valeur;
  if (lireBooleen(ValeurModeMachine, valeur)) SetModeMachine(valeur);
  FChargement = false;
}

bool TParametreSecuriteClientServeur::EnregistrerXML() {
  // Without a store there is nothing to save, which counts as success.
  if (!FParametres) return true;
  QString erreur;
  try {
    QDomElement noeud;
    // The section is written whole, text and both modes together, so every setter's save also
    // records the other values in force.
    FParametres->EcrireSection(QLatin1String(NoeudParametres), 1, noeud, true);
    QDomElement valeur;
    AjouterElementTexte(noeud, QLatin1String(ValeurTousParametres), FTexteParametres, valeur);
    AjouterElementBooleen(noeud, QLatin1String(ValeurModePasDeBlacklistage), FModePasDeBlacklistage, valeur);
    AjouterElementBooleen(noeud, QLatin1String(ValeurModeMachine), FModeMachine, valeur);
    // A false from Enregistrer is journalled with an empty reason; a thrown exception's message
    // becomes the reason instead.
    if (FParametres->Enregistrer()) return true;
  } catch (const std::exception& e) {
    erreur = QString::fromUtf8(e.what());
  }
  Journaliser(LireChaine(PrioriteErreur), LireChaine(ParametreSecuriteClientServeur_RS_ActionModification),
              Format(LireChaine(ParametreSecuriteClientServeur_RS_EnregistrementImpossible), erreur));
  return false;
}

// --- The connection report ------------------------------------------------------------------------

QString TParametreSecuriteClientServeur::DossierJournal() const {
  QString dossier = FDossierProgramme;
  // Empty names are skipped, so the folder lies zero to three levels under the program folder.
  for (const QString& nom : {FNomDossierJournal, FNomSousDossierJournal, FNomSousSousDossierJournal})
    if (!nom.isEmpty()) dossier = TPath::Make(dossier, nom);
  return dossier;
}

QString TParametreSecuriteClientServeur::FichierJournal(const QDate& ADate) const {
  // One file per day, named from the date as yyyy-MM-dd followed by .log.
  return TPath::Make(DossierJournal(), ADate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
}

QString TParametreSecuriteClientServeur::GetFichierLogVeille() {
  // The day before the current date, by this object's clock.
  return FichierJournal(FHorloge->Maintenant().date().addDays(-1));
}

void TParametreSecuriteClientServeur::EcrireJournalHTML() {
  // The report's folders are the program's own: one another local user made first, or a link
  // planted in their place, would let that user read the report or point the writes elsewhere.
  if (!FDossierProgramme.isEmpty() && !QFileInfo(FDossierProgramme).isDir() && !QDir().mkpath(FDossierProgramme))
    throw EJournalConnexions(Format(LireChaine(ParametreSecuriteClientServeur_RS_DossierImpossible), FDossierProgramme));
  // The root is created with mkpath when absent; only the subfolders below it get the link, owner
  // and type checks.
  QString dossier = FDossierProgramme;
  for (const QString& nom : {FNomDossierJournal, FNomSousDossierJournal, FNomSousSousDossierJournal}) {
    if (nom.isEmpty()) continue;
    dossier = TPath::Make(dossier, nom);
    const QByteArray local = QFile::encodeName(dossier);
    // Created with 0750, so other users get no access; an existing entry (EEXIST) is accepted and
    // checked below.
    if (::mkdir(local.constData(), 0750) != 0 && errno != EEXIST)
      throw EJournalConnexions(Format(LireChaine(ParametreSecuriteClientServeur_RS_DossierImpossible), dossier));
    struct stat etat {};
    // lstat sees a link as a link rather than as the folder it points to.
    if (::lstat(local.constData(), &etat) != 0)
      throw EJournalConnexions(Format(LireChaine(ParametreSecuriteClientServeur_RS_DossierImpossible), dossier));
    // A link, or an entry owned by neither this effective user nor root, stops the report with the
    // foreign-folder message; a non-folder gets the plain folder message.
    if (S_ISLNK(etat.st_mode) || !EstProprietaireSur(etat.st_uid))
      throw EJournalConnexions(Format(LireChaine(ParametreSecuriteClientServeur_RS_DossierEtranger), dossier));
    if (!S_ISDIR(etat.st_mode))
      throw EJournalConnexions(Format(LireChaine(ParametreSecuriteClientServeur_RS_DossierImpossible), dossier));
  }
  // The clock is read once, so the file name, title and time stamp agree.
  const QDateTime maintenant = FHorloge->Maintenant();
  const QString date = maintenant.date().toString(QStringLiteral("yyyy-MM-dd"));
  const QString chemin = TPath::Make(dossier, date + QStringLiteral(".log"));

  // The report names the peers' addresses and machines: not for every user of the system. A link
  // in the file's place is not followed.
  const int descripteur = ::open(QFile::encodeName(chemin).constData(),
                                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0640);
  if (descripteur < 0) {
    const int code = errno;
    // With O_NOFOLLOW a link in the file's place fails with ELOOP, reported as a foreign file; any
    // other error carries strerror's text.
    if (code == ELOOP)
      throw EJournalConnexions(Format(LireChaine(ParametreSecuriteClientServeur_RS_FichierEtranger), chemin));
    throw EJournalConnexions(Format(LireChaine(ParametreSecuriteClientServeur_RS_FichierImpossible), chemin,
                                    QString::fromLocal8Bit(std::strerror(code))));
  }
  QFile fichier;
  // AutoCloseHandle hands the descriptor to QFile, which closes it from here on; only a failed
  // open closes it by hand.
  if (!fichier.open(descripteur, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
    ::close(descripteur);
    throw EJournalConnexions(
        Format(LireChaine(ParametreSecuriteClientServeur_RS_FichierImpossible), chemin, fichier.errorString()));
  }
  struct stat etat {};
  // Checked on the open descriptor itself: a regular file with a single link, owned by this user
  // or root. Anything else stops before a byte is written; 0640 applies only if the open created
  // the file.
  if (::fstat(descripteur, &etat) != 0 || !S_ISREG(etat.st_mode) || etat.st_nlink != 1 ||
      !EstProprietaireSur(etat.st_uid))
    throw EJournalConnexions(Format(LireChaine(ParametreSecuriteClientServeur_RS_FichierEtranger), chemin));

  QString texte;
  // An empty file starts the day: head, styles and title are written once, then each tick appends
  // one section.
  if (fichier.size() == 0) {
    texte += QStringLiteral(
        "<HTML><HEAD><STYLE type=\"text/css\">\n"
        ".titre {border-top: 1px solid #000000; border-bottom: 1px solid #000000; border-left: 1px solid #000000; "
        "font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px; font-weight: bold;}\n"
        ".titreborddroit {border: 1px solid #000000; font-family: Verdana, Arial, Helvetica, sans-serif; "
        "font-size: 10px; font-weight: bold;}\n"
        ".contenu {border-bottom: 1px solid #808080; border-left: 1px solid #808080; "
        "font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px;}\n"
        ".contenuborddroit {border-bottom: 1px solid #808080; border-left: 1px solid #808080; "
        "border-right: 1px solid #000000; font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px;}\n"
        ".contenubordgauche {border-bottom: 1px solid #808080; border-left: 1px solid #000000; "
        "font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px;}\n"
        ".body {font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px;}\n"
        "</STYLE></HEAD>\n"
        "<BODY class=body>");
    texte += Format(QStringLiteral("Suivi des connexions du %s<BR><BR>"), date);
  }
  // Each section: a rule and the time, the limiter's HTML, then a table whose first cell holds the
  // list's HTML.
  texte += QStringLiteral("<br><hr align=\"left\" width=\"800px\">") +
           maintenant.time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("<br>");
  if (FLimiteur) texte += FLimiteur->ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence();
  texte += QString::fromUtf8("<table><tr><td width=440px class=body valign=\"top\">Adresses IP connectées");
  if (FBlackListe) texte += FBlackListe->ProduireChainePourAffichageHTMLBlackListIP();
  texte += QStringLiteral("</td><td class=body valign=\"top\">");
  texte += QString::fromUtf8("Postes connectés identifiés");
  texte += QStringLiteral("</td></tr></table>\n");

  QByteArray octets;
  // Nothing has been written yet, so the size is still 0 for a new file, and these prefix bytes go
  // only before its first text.
  if (fichier.size() == 0) octets = QByteArray("\xEF\xBB\xBF");
  octets += texte.toUtf8();
  // A short write or a failed flush throws with the file's error; whatever was written stays in
  // the file.
  if (fichier.write(octets) != octets.size() || !fichier.flush())
    throw EJournalConnexions(
        Format(LireChaine(ParametreSecuriteClientServeur_RS_FichierImpossible), chemin, fichier.errorString()));
  fichier.close();
}

void TParametreSecuriteClientServeur::SurTimerJournal() {
  // No report is written while a third-level subfolder name is set.
  if (!FNomSousSousDossierJournal.isEmpty()) return;
  // A std::exception from writing is journalled under the report action; the timer keeps running,
  // so the next tick tries again.
  try {
    EcrireJournalHTML();
  } catch (const std::exception& e) {
    Journaliser(LireChaine(PrioriteErreur), LireChaine(ParametreSecuriteClientServeur_RS_ActionJournal),
                QString::fromUtf8(e.what()));
  }
}

void TParametreSecuriteClientServeur::Journaliser(const QString& APriorite, const QString& AAction,
                                                  const QString& ATexte) const {
  // Without event journals the entry is dropped.
  if (!ExisteJournauxEvenements()) return;
  const TRef<IJournauxEvenements> journaux = GetJournauxEvenements();
  if (journaux) journaux->AjouterEvenement(CategorieSecurite, APriorite, AAction, ATexte, 1);
}
