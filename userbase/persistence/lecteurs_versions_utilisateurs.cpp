/*
 * Reads a whole legacy user-base file in one pass and loads it into the tables of a live user
 * base. AnalyserAncienneBaseUtilisateurs checks and decodes four lists in a fixed order: server
 * profiles, users, groups, assignments. Each list has a 12-byte header (version, count, next
 * identifier), fixed-size records whose size depends on the version, and a 4-byte end marker.
 * TNetFormatterBaseUtilisateursAncienne parses the file once in LireEnteteFichier, then fills one
 * table for each LireNetDonnee call in that same order, so assignments can resolve numbers in
 * tables already filled. Losses are counted in FPertes and journalled after the fourth list, and
 * every write entry point raises.
 */
#include "lecteurs_versions_utilisateurs.h"

#include "exceptions.h"
#include "format.h"
#include "page_code_ansi.h"
#include "resultat.h"
#include "droits_utilisateurs.h"
#include "enregistrements_utilisateurs.h"
#include "journal_evenements.h"
#include "net_base_utilisateurs.h"
#include "fichier_base.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

// --- Record sizes -------------------------------------------------------------------------------

int TailleAncienProfilServeur(uint32_t AVersion) {
  // Record size in bytes for each profile version. 0 marks a version the parser refuses.
  switch (AVersion) {
    case 1: return 372;
    case 2: return 420;
    case 3: return 448;
    case 4: return 456;
    case 5: return 808;
    default: return 0;
  }
}

// Versions 3 to 6 and 8 give 0 and are refused. Versions 2 and 7 share one layout.
int TailleAncienUtilisateur(uint32_t AVersion) {
  switch (AVersion) {
    case 1: return 80;
    case 2:
    case 7: return 112;
    case 9: return 91;
    case 10: return 168;
    default: return 0;
  }
}

int TailleAncienGroupe(uint32_t AVersion) {
  // Every version from 1 to 6 has the same size and no disconnection fields, so LireGroupe leaves
  // those at their defaults.
  if (AVersion >= 1 && AVersion <= 6) return 72;
  switch (AVersion) {
    case 7: return 76;
    case 8:
    case 9: return 75;
    case 10: return 108;
    default: return 0;
  }
}

// --- Parsing ------------------------------------------------------------------------------------

namespace {

// A bounds-checked little-endian reader over the file's bytes.
class TLecteurOctets {
 public:
  // Holds a view only: the bytes must outlive the reader. The position starts at 0.
  explicit TLecteurOctets(QByteArrayView AOctets) : FOctets(AOctets) {}
  int64_t Reste() const { return FOctets.size() - FPosition; }
  int64_t Position() const { return FPosition; }

  // The next ATaille bytes, or nothing when they are not all there.
  bool Prendre(int64_t ATaille, QByteArrayView& ABloc) {
    // A refused take leaves the position where it was, so Reste() still gives the true shortfall
    // for the error text.
    if (ATaille < 0 || ATaille > Reste()) return false;
    ABloc = FOctets.sliced(FPosition, ATaille);
    FPosition += ATaille;
    return true;
  }

 private:
  QByteArrayView FOctets;
  int64_t FPosition = 0;
};

// Reads 4 bytes at the offset with no check. Every offset relies on the record having the full
// size for its version, which LireRecords guarantees.
uint32_t Cardinal(QByteArrayView ARecord, int ADecalage) {
  return qFromLittleEndian<uint32_t>(ARecord.data() + ADecalage);
}

bool Booleen(QByteArrayView ARecord, int ADecalage) { return ARecord[ADecalage] != 0; }

// ANSI[n]: one length byte, n bytes; a length above n is cut to n.
QString Ansi(QByteArrayView ARecord, int ADecalage, int ACapacite) {
  // Reads 1 + ACapacite bytes at most. For example, a length byte of 40 with capacity 32 yields 32
  // characters.
  const int longueur = std::min<int>(uint8_t(ARecord[ADecalage]), ACapacite);
  return AnsiVersTexte(ARecord.data() + ADecalage + 1, longueur);
}

// wide[n]: a 16-bit length, n UTF-16 units; a length above n is cut to n.
QString Large(QByteArrayView ARecord, int ADecalage, int ACapacite) {
  // Occupies 2 + 2 × ACapacite bytes. Each unit is taken as a raw QChar, so surrogate pairs pass
  // through unchanged.
  const int longueur = std::min<int>(qFromLittleEndian<uint16_t>(ARecord.data() + ADecalage), ACapacite);
  QString r(longueur, Qt::Uninitialized);
  for (int i = 0; i < longueur; ++i) r[i] = QChar(qFromLittleEndian<uint16_t>(ARecord.data() + ADecalage + 2 + 2 * i));
  return r;
}

// A copy of exactly ATaille bytes, with no length prefix.
QByteArray Octets(QByteArrayView ARecord, int ADecalage, int ATaille) {
  return QByteArray(ARecord.data() + ADecalage, ATaille);
}

// The 12-byte list header, kept in file order. Nombre is signed so that a huge count shows up as
// negative and is refused.
struct TEnteteListe {
  uint32_t Version = 0;
  int32_t Nombre = 0;
  uint32_t IdentSuivant = 0;
};

}  // namespace

// Error text naming the list, the bytes it needed and the bytes left in the file.
QString TexteAncienFichierTronque(const QString& ANomListe, int64_t AAttendus, int64_t ARestants) {
  return Format(LireChaine(SAncienFichierTronque_SSS), ANomListe, FormatNombre(SAncienFichierOctetsAttendus_D, AAttendus),
                FormatNombre(SAncienFichierOctetsRestants_D, ARestants));
}

namespace {

// Every truncation raises the stream-read exception, so a caller cannot tell a short file from an
// unreadable one.
[[noreturn]] void Tronque(const QString& ANomListe, int64_t AAttendus, int64_t ARestants) {
  throw EExceptionLectureStream(CreerErreur(TexteAncienFichierTronque(ANomListe, AAttendus, ARestants)));
}

TEnteteListe LireEnteteListe(TLecteurOctets& ALecteur, const QString& ANomListe) {
  QByteArrayView bloc;
  // A header cut short reports 12 bytes expected against what remains.
  if (!ALecteur.Prendre(12, bloc)) Tronque(ANomListe, 12, ALecteur.Reste());
  TEnteteListe e;
  e.Version = Cardinal(bloc, 0);
  e.Nombre = int32_t(Cardinal(bloc, 4));
  e.IdentSuivant = Cardinal(bloc, 8);
  return e;
}

// The records of a list: the count checked against the bytes left before anything is allocated.
template <class F>
void LireRecords(TLecteurOctets& ALecteur, const QString& ANomListe, int32_t ANombre, int ATaille, F AUnRecord) {
  // A negative count, from a high bit set in the file, raises before any arithmetic.
  if (ANombre < 0)
    throw EExceptionLectureStream(CreerErreur(Format(LireChaine(SAncienFichierNombre_SD), ANomListe, ANombre)));
  // Computed in 64 bits so a count times a size cannot overflow. For example, 3 records of 80
  // bytes need 240; with 200 left, the error reports 240 and 200. After this check, each Prendre
  // below is known to succeed.
  const int64_t total = int64_t(ANombre) * ATaille;
  if (total > ALecteur.Reste()) Tronque(ANomListe, total, ALecteur.Reste());
  for (int32_t i = 0; i < ANombre; ++i) {
    QByteArrayView record;
    ALecteur.Prendre(ATaille, record);
    AUnRecord(record);
  }
}

void LireMarqueur(TLecteurOctets& ALecteur, const QString& ANomListe, uint32_t AAttendu, const QString& AErreur) {
  QByteArrayView bloc;
  if (!ALecteur.Prendre(4, bloc)) Tronque(ANomListe, 4, ALecteur.Reste());
  // A wrong marker raises a plain Exception with the list's own read error, not a truncation
  // error.
  if (Cardinal(bloc, 0) != AAttendu) throw Exception(AErreur);
}

TypeAncienProfilServeur LireProfil(QByteArrayView r, uint32_t v) {
  TypeAncienProfilServeur p;
  p.Ident = Cardinal(r, 0);
  // Version 5 uses wide strings at its own offsets and leaves Pris unset.
  if (v == 5) {
    p.Nom = Large(r, 4, 32);
    p.PortTcpEcoute = Large(r, 70, 30);
    p.BaseAssociee = Large(r, 132, 255);
    p.PosteHote = Large(r, 644, 30);
    std::memcpy(p.AdresseHote.data(), r.data() + 708, 16);
    p.Iconifier = Booleen(r, 806);
    p.DemarrerEnService = Booleen(r, 807);
    return p;
  }
  p.Nom = Ansi(r, 4, 32);
  // A profile needs both an identifier and a name. Otherwise it is returned with its other fields
  // empty, and LireProfils skips it.
  p.Pris = p.Ident != 0 && !p.Nom.isEmpty();
  if (!p.Pris) return p;
  int base, poste, adresse, iconifier;
  // Versions 1 and 2 store the port as a 16-bit number, turned into text. Versions 3 and 4 store
  // it as an ANSI[30] string, which shifts every later offset. The start-in-service flag is always
  // the byte after the iconify flag.
  if (v <= 2) {
    p.PortTcpEcoute = QString::number(qFromLittleEndian<uint16_t>(r.data() + 38));
    base = 40, poste = 296, adresse = 328;
    iconifier = v == 1 ? 368 : 418;
  } else {
    p.PortTcpEcoute = Ansi(r, 37, 30);
    base = 68, poste = 324, adresse = 356;
    iconifier = v == 3 ? 446 : 454;
  }
  p.BaseAssociee = Ansi(r, base, 255);
  p.PosteHote = Ansi(r, poste, 30);
  std::memcpy(p.AdresseHote.data(), r.data() + adresse, 16);
  p.Iconifier = Booleen(r, iconifier);
  p.DemarrerEnService = Booleen(r, iconifier + 1);
  return p;
}

TypeAncienUtilisateur LireUtilisateur(QByteArrayView r, uint32_t v) {
  TypeAncienUtilisateur u;
  u.Ident = Cardinal(r, 0);
  switch (v) {
    case 1:
    case 2:
    case 7: {
      u.Nom = Ansi(r, 4, 32);
      u.FormeLogin = FAL_Clair;
      // A clear login is at most 3 bytes, whatever its length byte says.
      const int longueur = std::min<int>(uint8_t(r[37]), 3);
      u.Login = Octets(r, 38, longueur);
      // Version 1 has a shorter layout, so the password and both flags sit earlier than in
      // versions 2 and 7.
      const int mdp = v == 1 ? 41 : 72;
      u.MotDePasse = Octets(r, mdp, 16);
      u.MDPModifiable = Booleen(r, v == 1 ? 57 : 88);
      u.AdminPotentiel = Booleen(r, v == 1 ? 79 : 110);
      break;
    }
    case 9:
      u.Nom = Ansi(r, 4, 32);
      u.FormeLogin = FAL_Brouille;
      u.Login = Octets(r, 37, 36);
      u.MotDePasse = Octets(r, 73, 16);
      u.MDPModifiable = Booleen(r, 89);
      u.AdminPotentiel = Booleen(r, 90);
      break;
    // Only version 10 reaches here, because TailleAncienUtilisateur refuses every version not
    // handled above.
    default:  // 10
      u.Nom = Large(r, 4, 32);
      u.FormeLogin = FAL_Porteur;
      u.Login = Octets(r, 70, 68);
      u.MotDePasse = Octets(r, 138, 28);
      u.MDPModifiable = Booleen(r, 166);
      u.AdminPotentiel = Booleen(r, 167);
      break;
  }
  return u;
}

TypeAncienGroupe LireGroupe(QByteArrayView r, uint32_t v) {
  TypeAncienGroupe g;
  g.Ident = Cardinal(r, 0);
  // Version 10 uses a wide name, which moves the authorisation byte from 37 to 70.
  if (v == 10) {
    g.Nom = Large(r, 4, 32);
    g.Autorisations = uint8_t(r[70]);
    g.Droits = Octets(r, 71, 32);
    g.DeconnexionAuto = Booleen(r, 103);
    g.DelaiDeconnexion = Cardinal(r, 104);
    return g;
  }
  g.Nom = Ansi(r, 4, 32);
  g.Autorisations = uint8_t(r[37]);
  g.Droits = Octets(r, 38, 32);
  // Versions 7 and 8 to 9 store the delay one byte apart. For versions 1 to 6, both disconnection
  // fields keep their defaults.
  if (v == 7) {
    g.DeconnexionAuto = Booleen(r, 70);
    g.DelaiDeconnexion = Cardinal(r, 72);
  } else if (v == 8 || v == 9) {
    g.DeconnexionAuto = Booleen(r, 70);
    g.DelaiDeconnexion = Cardinal(r, 71);
  }
  return g;
}

}  // namespace

// Parses everything before any table is touched, so a bad file raises with nothing loaded. Version
// is the layout actually used to read the records, and VersionLue is the number found in the
// header.
TypeAncienneBaseUtilisateurs AnalyserAncienneBaseUtilisateurs(QByteArrayView AOctets) {
  TypeAncienneBaseUtilisateurs b;
  TLecteurOctets lecteur(AOctets);

  // Profiles.
  const QString profils = QStringLiteral("profils serveur");
  TEnteteListe e = LireEnteteListe(lecteur, profils);
  // The profile version found here also decides how the user and group lists are read.
  b.Profils.Version = b.Profils.VersionLue = e.Version;
  b.Profils.IdentSuivant = e.IdentSuivant;
  int taille = TailleAncienProfilServeur(e.Version);
  if (taille == 0) throw Exception(LireChaine(SVersionProfilServeurInconnue));
  LireRecords(lecteur, profils, e.Nombre, taille,
              [&](QByteArrayView r) { b.Profils.Articles.push_back(LireProfil(r, e.Version)); });
  LireMarqueur(lecteur, profils, MarqueurFinProfilsAffectations, LireChaine(SLectureProfilsServeur));

  // Users: after version-5 profiles, a list of version 9 holds version-10 records.
  const QString utilisateurs = QStringLiteral("utilisateurs");
  e = LireEnteteListe(lecteur, utilisateurs);
  b.Utilisateurs.VersionLue = e.Version;
  // For example, profiles at version 5 with users at version 9 read 168-byte version-10 records
  // instead of 91-byte ones. Group lists follow the same rule.
  b.Utilisateurs.Version = (b.Profils.Version == 5 && e.Version == 9) ? 10 : e.Version;
  b.Utilisateurs.IdentSuivant = e.IdentSuivant;
  taille = TailleAncienUtilisateur(b.Utilisateurs.Version);
  if (taille == 0) throw Exception(LireChaine(SVersionUtilisateursInconnue));
  LireRecords(lecteur, utilisateurs, e.Nombre, taille, [&](QByteArrayView r) {
    b.Utilisateurs.Articles.push_back(LireUtilisateur(r, b.Utilisateurs.Version));
  });
  LireMarqueur(lecteur, utilisateurs, MarqueurFinUtilisateursGroupes, LireChaine(SLectureUtilisateurs));

  // Groups: the same rule.
  const QString groupes = QStringLiteral("groupes utilisateurs");
  e = LireEnteteListe(lecteur, groupes);
  b.Groupes.VersionLue = e.Version;
  b.Groupes.Version = (b.Profils.Version == 5 && e.Version == 9) ? 10 : e.Version;
  b.Groupes.IdentSuivant = e.IdentSuivant;
  taille = TailleAncienGroupe(b.Groupes.Version);
  if (taille == 0) throw Exception(LireChaine(SVersionGroupeInconnue));
  LireRecords(lecteur, groupes, e.Nombre, taille,
              [&](QByteArrayView r) { b.Groupes.Articles.push_back(LireGroupe(r, b.Groupes.Version)); });
  LireMarqueur(lecteur, groupes, MarqueurFinUtilisateursGroupes, LireChaine(SLectureGroupes));

  // Assignments: the version is not used.
  const QString affectations = QStringLiteral("affectations");
  // The count is still checked, and every record has the fixed size TailleAncienneAffectation.
  e = LireEnteteListe(lecteur, affectations);
  b.Affectations.Version = b.Affectations.VersionLue = e.Version;
  b.Affectations.IdentSuivant = e.IdentSuivant;
  LireRecords(lecteur, affectations, e.Nombre, TailleAncienneAffectation, [&](QByteArrayView r) {
    b.Affectations.Articles.push_back({Cardinal(r, 0), Cardinal(r, 4), Cardinal(r, 8), Cardinal(r, 12)});
  });
  LireMarqueur(lecteur, affectations, MarqueurFinProfilsAffectations, LireChaine(SLectureAffectations));

  // Bytes consumed up to the last marker. Any bytes after it are ignored.
  b.TailleLue = lecteur.Position();
  return b;
}

// --- The formatter ------------------------------------------------------------------------------

const TClasseNetFormatterBaseUtilisateursAncienne ClasseNetFormatterBaseUtilisateursAncienne;

// Claims any file whose signature is not that of the current user-base format.
bool TClasseNetFormatterBaseUtilisateursAncienne::AccepteFichier(uint16_t ASignature, const QString&, IFormatter*) const {
  return ASignature != SignatureFichierUtilisateurs;
}

TNetFormatter* TClasseNetFormatterBaseUtilisateursAncienne::Instancier(TEncoding AEncoding, TStream* AFlux,
                                                                       IInterface* AFichier) const {
  return Creer<TNetFormatterBaseUtilisateursAncienne>(this, AEncoding, AFlux, AFichier);
}

TNetFormatterBaseUtilisateursAncienne::TNetFormatterBaseUtilisateursAncienne(
    const TClasseNetFormatterBaseUtilisateursAncienne* AClasse, TEncoding AEncoding, TStream* AFlux, IInterface* AFichier)
    : TNetFormatter(AEncoding, AFlux, AFichier), FClasse(AClasse) {}

namespace {

const TypeVersion& VersionAncienne() {
  static const TypeVersion v({1, 0, 0, 0});
  return v;
}

// Null when the file interface lacks IFichierNetBaseFormatter or its base is not a user base.
TNetBaseUtilisateurs* BaseDe(IInterface* AFichier) {
  TRef<IFichierNetBaseFormatter> fichier = Supports<IFichierNetBaseFormatter>(AFichier);
  return fichier ? dynamic_cast<TNetBaseUtilisateurs*>(fichier->GetNetBaseFormatter()) : nullptr;
}

// The version of the program that wrote the groups: 1.0.0.v "NOVARQ".
class TSourceVersionAncienne : public ISourceVersion {
 public:
  // Gives the interventions the version the groups were read from.
  explicit TSourceVersionAncienne(const TypeVersion& AVersion) : FVersion(AVersion) {}
  TypeVersion GetVersion() override { return FVersion; }

 private:
  TypeVersion FVersion;
};

template <class T>
T NouveauRecord(TXiClientServeur_* ATable) {
  // Value-initialised first, so fields the table leaves alone are zero.
  T r{};
  ATable->RemplirParDefaut(&r);
  return r;
}

void FixerCompteur(TXiClientServeur_* ATable, uint32_t AIdentSuivant, uint32_t AIdentMax) {
  // The next-identifier counter never falls below an identifier already created. For example, a
  // header value of 5 with a largest created identifier of 9 sets the counter to 9.
  ATable->SetDernierIdent(std::max(AIdentSuivant, AIdentMax));
}

}  // namespace

// At most this many refused records are named in the summary's details; all are counted.
constexpr int RefusNommesMax = 20;

template <class T>
bool TNetFormatterBaseUtilisateursAncienne::CreerTelQuel(TXiClientServeur_* ATable, const T& ARecord,
                                                         const QString& ANom) {
  // A nonzero answer means the table accepted the record. A refusal is counted every time, but
  // only the first RefusNommesMax are named.
  if (ATable->CreerArticle(&ARecord) != 0) return true;
  ++FPertes.ArticlesRefuses;
  if (FRefus.size() < RefusNommesMax)
    FRefus.append(Format(LireChaine(SAncienArticleRefuse_SDS), ATable->NomClasse(), ARecord.Ident, ANom));
  return false;
}

void TNetFormatterBaseUtilisateursAncienne::LireEnteteFichier(TRef<IErreur>& AErreur) {
  // Clears every loss counter and the parsed state, so a formatter reused on a second file starts
  // clean.
  AErreur = nullptr;
  FCompteurListes = 0;
  FPertes = TypePertes();
  FRefus.clear();
  FAnalyse = false;
  TStream* flux = GetStream();
  if (!flux)
    throw EExceptionLectureStream(CreerErreur(TexteAncienFichierTronque(QStringLiteral("profils serveur"), 12, 0)));
  // The whole file, bounded by the stream's own size, parsed before anything else is done.
  flux->seek(0);
  // Reads from position 0 whatever the stream's current position, and parses before any table is
  // filled.
  const QByteArray octets = flux->readAll();
  FContenu = AnalyserAncienneBaseUtilisateurs(octets);
  FAnalyse = true;
  // The version is set here only when the base reads without default articles. Otherwise the
  // groups list sets it in LireGroupes.
  if (TNetBaseUtilisateurs* base = BaseDe(Fichier()))
    if (base->GetOptions() & OptionNetBaseLectureSansArticlesParDefaut) base->SetVersion(VersionAncienne(), true);
}

// Four calls at most, and none until the parse has succeeded.
bool TNetFormatterBaseUtilisateursAncienne::EstNetDonneeSuivante() { return FAnalyse && FCompteurListes < 4; }

void TNetFormatterBaseUtilisateursAncienne::LireNetDonnee(TCustomNetDonnee*& ANetDonnee, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  ANetDonnee = nullptr;
  static const char* const noms[4] = {"ProfilServeur", "Utilisateur", "GroupeUtilisateurs", "AffectationUtilisateur"};
  TNetBaseUtilisateurs* base = BaseDe(Fichier());
  // The counter advances before any early return, so a missing base or table still uses up that
  // list's turn.
  const int liste = FCompteurListes++;
  if (!base) return;
  auto* donnee = dynamic_cast<TNetXiBaseUtilisateurs*>(base->GetNetDonneeParNom(QString::fromLatin1(noms[liste])));
  if (!donnee || !donnee->Table()) return;
  ANetDonnee = donnee;
  // The error from AvantLecture is kept, and the list is still read.
  if (TRef<IResultat> r = donnee->AvantLecture(); r && r->EstErreur()) AErreur = Supports<IErreur>(r);
  switch (liste) {
    case 0: LireProfils(base, donnee); break;
    case 1: LireUtilisateurs(base, donnee); break;
    case 2: LireGroupes(base, donnee); break;
    default: LireAffectations(base, donnee); break;
  }
  // An error from ApresLecture is reported only when AvantLecture raised none.
  if (TRef<IResultat> r = donnee->ApresLecture(); r && r->EstErreur() && !AErreur) AErreur = Supports<IErreur>(r);
  // The summary is written once, after the assignments. It is skipped when the base is missing,
  // because that path returns early.
  if (FCompteurListes == 4) JournaliserPertes();
}

void TNetFormatterBaseUtilisateursAncienne::LireProfils(TNetBaseUtilisateurs*, TNetXiBaseUtilisateurs* ADonnee) {
  TXiClientServeur_* table = ADonnee->Table();
  const auto& liste = FContenu.Profils;
  uint32_t identMax = 0;
  for (const TypeAncienProfilServeur& a : liste.Articles) {
    // A record without identifier or name has nothing to give a profile: it would only break the
    // unique name of the next one.
    if (!a.Pris) {
      ++FPertes.ProfilsIgnores;
      continue;
    }
    // Table defaults are set first, then the legacy fields overwrite them.
    TypeProfilServeur p = NouveauRecord<TypeProfilServeur>(table);
    p.Ident = a.Ident;
    p.Nom = a.Nom;
    p.PortTcpEcoute = a.PortTcpEcoute;
    p.BaseAssociee = a.BaseAssociee;
    p.PosteHote = a.PosteHote;
    std::memcpy(&p.AdresseHote, a.AdresseHote.data(), 16);
    p.Iconifier = a.Iconifier;
    p.DemarrerEnService = a.DemarrerEnService;
    // The interventions see the version number read from the header, not the remapped layout
    // version.
    if (IInterventionsBaseUtilisateurs* interventions = ADonnee->Interventions())
      interventions->AdapterProfilServeur(TypeVersion({1, 0, 0, uint8_t(liste.VersionLue)}), p);
    if (CreerTelQuel(table, p, p.Nom)) identMax = std::max(identMax, p.Ident);
  }
  // Only records the table accepted raise identMax.
  FixerCompteur(table, liste.IdentSuivant, identMax);
}

void TNetFormatterBaseUtilisateursAncienne::LireUtilisateurs(TNetBaseUtilisateurs*, TNetXiBaseUtilisateurs* ADonnee) {
  TXiClientServeur_* table = ADonnee->Table();
  const auto& liste = FContenu.Utilisateurs;
  uint32_t identMax = 0;
  for (const TypeAncienUtilisateur& a : liste.Articles) {
    TypeUtilisateur u = NouveauRecord<TypeUtilisateur>(table);
    u.Ident = a.Ident;
    switch (a.FormeLogin) {
      // A clear login is converted from ANSI text, a scrambled one is deciphered, and a version-10
      // login is copied as stored.
      case FAL_Clair: u.LoginUtilisateur.SetValeur(AnsiVersTexte(a.Login)); break;
      case FAL_Brouille: u.LoginUtilisateur.DepuisTableauOctets(a.Login); break;
      case FAL_Porteur: std::memcpy(u.LoginUtilisateur.FValeurCryptee, a.Login.constData(), TypeLoginCrypte::Taille); break;
    }
    const QString login = u.LoginUtilisateur.GetValeur();
    // A user with no name is named after its login.
    u.Nom = a.Nom.isEmpty() ? login : a.Nom;
    if (a.FormeLogin == FAL_Porteur) {
      std::memcpy(u.MotDePasse.FValeurCryptee, a.MotDePasse.constData(), TypeMotDePasseCrypte::Taille);
    } else {
      // The whole 16-byte field is deciphered: a 4-byte prefix and 12 scrambled characters, so that
      // a 12-character password keeps its end and the no-password marker is recognised.
      const bool avecCase = a.FormeLogin == FAL_Clair && (login == u"ENT" || login == u"SSO");
      u.MotDePasse.DepuisTableauOctets(a.MotDePasse, avecCase);
    }
    u.MDPModifiable = a.MDPModifiable;
    u.AdminPotentiel = a.AdminPotentiel;
    // The user's kind comes only from fixed logins. Every other login gives a standard user.
    if (login == u"SPR") u.GenreUtilisateur = GU_SuperUtilisateur;
    else if (login == u"INV") u.GenreUtilisateur = GU_Invite;
    else if (login == u"ENT") u.GenreUtilisateur = GU_ENT;
    else if (login == u"SSO") u.GenreUtilisateur = GU_SSO;
    else u.GenreUtilisateur = GU_Standard;
    if (CreerTelQuel(table, u, u.Nom)) identMax = std::max(identMax, u.Ident);
  }
  FixerCompteur(table, liste.IdentSuivant, identMax);
}

void TNetFormatterBaseUtilisateursAncienne::LireGroupes(TNetBaseUtilisateurs* ABase, TNetXiBaseUtilisateurs* ADonnee) {
  TXiClientServeur_* table = ADonnee->Table();
  const auto& liste = FContenu.Groupes;
  // The groups' source version is built from the header number and applied to the base before any
  // group is created.
  const TypeVersion source({1, 0, 0, uint8_t(liste.VersionLue)}, QStringLiteral("NOVARQ"));
  ABase->SetVersion(source, false);
  IInterventionsBaseUtilisateurs* interventions = ADonnee->Interventions();
  // Rights are adapted only when interventions exist and the source version is older than the
  // base's own version.
  const bool ajuster = interventions && source < ABase->VersionPropre();
  TSourceVersionAncienne sourceVersion(source);
  uint32_t identMax = 0;
  for (const TypeAncienGroupe& a : liste.Articles) {
    if (a.Ident == 0 || a.Nom.isEmpty()) {
      ++FPertes.GroupesIgnores;
      continue;
    }
    TypeGroupeUtilisateurs g = NouveauRecord<TypeGroupeUtilisateurs>(table);
    g.Ident = a.Ident;
    g.Nom = a.Nom;
    g.DroitsKRV.clear();
    // The legacy rights bytes go through the rights set and back into the current array form.
    g.Droits = DroitsEnTableau(TableauEnDroits(a.Droits));
    g.DeconnexionAuto = a.DeconnexionAuto;
    g.DelaiDeconnexion = a.DelaiDeconnexion;
    // Versions 1 and 2 use a different scale: 0 or 1 gives GA_Admin, 2 gives GA_Modif, and
    // anything higher gives GA_Consult.
    if (liste.Version <= 2) {
      g.Autorisations = a.Autorisations <= 1 ? GA_Admin : (a.Autorisations == 2 ? GA_Modif : GA_Consult);
    } else if (std::optional<TypeGenreAutorisation> v = GenreAutorisationDepuisOrdinal(a.Autorisations)) {
      g.Autorisations = *v;
    } else {
      // A byte outside the enumeration gets the lowest level, counted in the summary.
      g.Autorisations = GA_Consult;
      ++FPertes.AutorisationsHorsLimites;
    }
    // Restricted modification is not kept for versions up to 8 and becomes plain modification.
    if (liste.Version <= 8 && g.Autorisations == GA_ModifRestreinte) g.Autorisations = GA_Modif;
    // Administration groups and all other groups go to different adaptations.
    if (ajuster) {
      if (g.Autorisations == GA_Admin) interventions->AdapterGroupeAdministration(&sourceVersion, g);
      else interventions->AdapterDroitsGroupe(&sourceVersion, g);
    }
    if (CreerTelQuel(table, g, g.Nom)) identMax = std::max(identMax, g.Ident);
  }
  FixerCompteur(table, liste.IdentSuivant, identMax);
}

void TNetFormatterBaseUtilisateursAncienne::LireAffectations(TNetBaseUtilisateurs*, TNetXiBaseUtilisateurs* ADonnee) {
  TXiClientServeur_* table = ADonnee->Table();
  auto tableDe = [](TNetXiBaseUtilisateurs* ANet) { return ANet ? ANet->Table() : nullptr; };
  TNetBaseUtilisateurs* base = BaseDe(Fichier());
  // Each table may be absent. A missing table makes every number from it 0, which leaves all
  // assignments out.
  TXiClientServeur_* profils = tableDe(base->NetTableProfilServeur());
  TXiClientServeur_* groupes = tableDe(base->NetTableGroupeUtilisateurs());
  TXiClientServeur_* utilisateurs = tableDe(base->NetTableUtilisateur());
  const auto& liste = FContenu.Affectations;
  uint32_t identMax = 0;
  for (const TypeAncienneAffectation& a : liste.Articles) {
    // Identifiers become numbers in tables already filled, so a profile, group or user that was
    // skipped or refused drops its assignments.
    const uint32_t p = profils ? profils->NumeroParIdent(a.IdentProfilServeur) : 0;
    const uint32_t g = groupes ? groupes->NumeroParIdent(a.IdentGroupeUtilisateurs) : 0;
    const uint32_t u = utilisateurs ? utilisateurs->NumeroParIdent(a.IdentUtilisateur) : 0;
    // A single unresolved reference leaves the whole assignment out.
    if (p == 0 || g == 0 || u == 0) {
      ++FPertes.AffectationsIgnorees;
      continue;
    }
    TypeAffectationUtilisateur r = NouveauRecord<TypeAffectationUtilisateur>(table);
    r.Ident = a.Ident;
    r.NumeroProfilServeur = p;
    r.NumeroGroupeUtilisateurs = g;
    r.NumeroUtilisateur = u;
    if (CreerTelQuel(table, r, QString::number(a.Ident))) identMax = std::max(identMax, r.Ident);
  }
  FixerCompteur(table, liste.IdentSuivant, identMax);
}

void TNetFormatterBaseUtilisateursAncienne::JournaliserPertes() {
  // Nothing is journalled when there were no losses.
  if (FPertes.Aucune()) return;
  const QString infos = Format(LireChaine(SAncienFichierPertes_SSSSS),
                               FormatNombre(SAncienFichierAffectations_D, FPertes.AffectationsIgnorees),
                               FormatNombre(SAncienFichierProfils_D, FPertes.ProfilsIgnores),
                               FormatNombre(SAncienFichierGroupes_D, FPertes.GroupesIgnores),
                               FormatNombre(SAncienFichierAutorisations_D, FPertes.AutorisationsHorsLimites),
                               FormatNombre(SAncienFichierDoubles_D, FPertes.ArticlesRefuses));
  // Holds the names of at most RefusNommesMax refused records, one per line.
  const QString details = FRefus.join(u'\n');
  // Without an event journal the summary goes to the process's log: the losses are never silent.
  TRef<IJournauxEvenements> journaux = GetJournauxEvenements();
  if (!journaux) {
    qWarning("%s", qUtf8Printable(details.isEmpty() ? infos : infos + u'\n' + details));
    return;
  }
  journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteWarning), infos, details, 1);
}

// Writing is refused outright: this format can only be read.
void TNetFormatterBaseUtilisateursAncienne::EcrireEnteteFichier(TRef<IErreur>&) {
  throw EExceptionEcritureFichier(CreerErreur(LireChaine(SNetFichierAucuneClasseEcriture)));
}

void TNetFormatterBaseUtilisateursAncienne::EcrireNetDonnee(TCustomNetDonnee*, TRef<IErreur>&) {
  throw EExceptionEcritureFichier(CreerErreur(LireChaine(SNetFichierAucuneClasseEcriture)));
}

void TNetFormatterBaseUtilisateursAncienne::EcrireCommande(TCommandeModification*, TRef<IErreur>&) {
  throw EExceptionEcritureFichier(CreerErreur(LireChaine(SNetFichierAucuneClasseEcriture)));
}

// Reports the fixed legacy version and this class's file kind.
int32_t TNetFormatterBaseUtilisateursAncienne::LireVersionFichier(TypeVersion& AVersion, uint8_t& AGenre) {
  AVersion = VersionAncienne();
  AGenre = FClasse->GenreFichier();
  return 5;
}
