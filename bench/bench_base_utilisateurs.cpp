// The user base at the size of a large site: 100,000 users, 300 server profiles, 200 groups,
// 100,000 assignments and 50 online-service accounts, written once through the user-base manager.
//
// - OuvertureBaseUtilisateurs_100000: the manager opens the file (headers, the five tables read,
//   indexes and references rebuilt), beside its floor Plancher_LectureEtDecodage: the same file's
//   bytes read and its five tables decoded into plain structs by a decoder written for this layout
//   (logins and passwords from their hexadecimal text into their fixed buffers). "octets_fiches"
//   is the size of the decoded records (structs and their UTF-16 strings), the yardstick for
//   "octets_alloues_nets" (bytes allocated and kept by the opening) and "octets_pic". The opening
//   also runs the floor in each of its iterations and gives "ratio", its time over the floor's.
// - ControleIdentification: the login check of the connected user on that base (login looked up,
//   both passwords deciphered and compared in constant time), beside its floor: a hash-map lookup
//   of the clear login and CRYPTO_memcmp of the 28 stored bytes.

#include "droits_utilisateurs.h"
#include "gestionnaire_utilisateurs.h"
#include "fichier_utilisateurs.h"
#include "module_application.h"
#include "module_utilisateurs.h"
#include "net_base_utilisateurs.h"
#include "tables_utilisateurs.h"
#include "utilisateur_connecte.h"

#include <QFile>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <openssl/crypto.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <unordered_map>
#include <vector>

#include "compteur_allocations.h"

namespace {

// These sizes drive both the generated file and the checks that the opening read it back whole.
constexpr int32_t KUtilisateurs = 100000;
constexpr int32_t KProfils = 300;
constexpr int32_t KGroupes = 200;
constexpr int32_t KComptes = 50;

class TInstanciateurBanc : public TInstanciateurBaseUTI {
 public:
  explicit TInstanciateurBanc(uint32_t AOptions) : TInstanciateurBaseUTI(false, false), FOptions(AOptions) {}
  // Builds the pair for a base number: a Xi base with a network base wrapped around it, given the
  // options, the product name and the interventions object.
  TypeCoupleBaseXiNetBase CreerBase(int32_t ANumero) override {
    TBaseXiUtilisateurs* baseXi = CreerBaseXi<TBaseXiUtilisateurs>(uint8_t(1)).release();
    auto* netBase = Creer<TNetBaseUtilisateurs>(ANumero, nullptr, this, FOptions, baseXi);
    netBase->DefinirVersionProduit(QStringLiteral("ORBALIS"), 0);
    netBase->SetInterventions(Creer<TInterventionsBaseUtilisateursOb>(baseXi));
    return {baseXi, netBase};
  }

 private:
  uint32_t FOptions;
};

// Pads the number to six digits, so 42 gives U000042.
QString LoginNumero(int32_t i) { return QStringLiteral("U%1").arg(i, 6, 10, QLatin1Char('0')); }
QString MotDePasseNumero(int32_t i) { return QStringLiteral("MDP%1").arg(i); }

// Global, because the atexit callback cannot capture the folder path.
QString DossierARetirer;

// The file, written once per run through the manager.
struct BaseBanc {
  QTemporaryDir Dossier;
  QString Nom;
  TRef<TInstanciateurBanc> Instanciateur;
  bool Pret = false;
  BaseBanc() {
    // The object is kept to the end of the run and never destroyed: its folder goes at exit.
    DossierARetirer = Dossier.path();
    // The folder must outlive every benchmark, so it is removed at process exit rather than by
    // QTemporaryDir.
    std::atexit([] { QDir(DossierARetirer).removeRecursively(); });
    EnregistrerModuleApplication();
    EnregistrerModuleUtilisateurs();
    Nom = Dossier.filePath(QStringLiteral("ZevUdaOb2012.profils"));
    Instanciateur = Creer<TInstanciateurBanc>(0u);
    // The manager starts with no name and gets the full path through SetNomFichier before
    // Instancier.
    TRef<IGestionNetBaseUtilisateurs> g(Creer<TGestionBaseUtilisateurs>(Instanciateur.get(), QString(), nullptr));
    g->SetNomFichier(Nom);
    g->Instancier();
    // Leaves Pret false, so every benchmark skips itself.
    if (!g->Ouvrir(false)) return;
    TBaseXiUtilisateurs* b = g->GetBaseXi();
    // One transaction: the file is written once, after the commit.
    TRef<ITransactionBase> transaction;
    // All the creations below go into this one transaction.
    b->CreerTransaction(false, transaction);
    std::vector<uint32_t> comptes, profils, groupes;
    for (int32_t i = 0; i < KComptes; ++i) {
      TypeTessaly c;
      b->GetTableTessaly()->RemplirParDefaut(&c);
      c.Email = QStringLiteral("compte%1@exemple.fr").arg(i);
      c.MotDePasse.SetValeurAvecCase(QStringLiteral("Cle%1").arg(i));
      c.Etat = ETS_Normal;
      comptes.push_back(b->GetTableTessaly()->Creer(c));
    }
    for (int32_t i = 0; i < KProfils; ++i) {
      TypeProfilServeur p;
      b->GetTableProfilServeur()->RemplirParDefaut(&p);
      p.Nom = QStringLiteral("Planning %1").arg(i);
      p.PortTcpEcoute = QString::number(40000 + i);
      p.BaseAssociee = QStringLiteral("D:\\Bases\\établissement %1.krv").arg(i);
      p.PosteHote = QStringLiteral("POSTE%1").arg(i % 20);
      profils.push_back(b->GetTableProfilServeur()->Creer(p));
    }
    for (int32_t i = 0; i < KGroupes; ++i) {
      TypeGroupeUtilisateurs gr;
      b->GetTableGroupeUtilisateurs()->RemplirParDefaut(&gr);
      gr.Nom = QStringLiteral("Groupe %1").arg(i);
      gr.Autorisations = TypeGenreAutorisation(i % 4);
      gr.Droits = DroitsEnTableau(DroitsParDefaut(gr.Autorisations));
      groupes.push_back(b->GetTableGroupeUtilisateurs()->Creer(gr));
    }
    for (int32_t i = 0; i < KUtilisateurs; ++i) {
      TypeUtilisateur u;
      b->GetTableUtilisateur()->RemplirParDefaut(&u);
      u.Civilite = i % 2 ? QStringLiteral("M.") : QStringLiteral("Mme");
      u.Nom = QStringLiteral("Nom%1").arg(i);
      u.Prenom = QStringLiteral("Prénom %1").arg(i % 977);
      u.LoginUtilisateur.SetValeur(LoginNumero(i));
      u.MotDePasse.SetValeur(MotDePasseNumero(i));
      u.Email = QStringLiteral("utilisateur.%1@exemple.fr").arg(i);
      u.IdentifiantLDAP = QStringLiteral("uid=u%1").arg(i);
      // Every 2000th user is linked to an account, and i / 2000 % 50 cycles through them: user
      // 4000 gets comptes[2], and the 50 linked users use each account exactly once.
      u.NumeroTessaly = i % 2000 == 0 ? comptes[std::size_t(i / 2000 % KComptes)] : 0;
      const uint32_t n = b->GetTableUtilisateur()->Creer(u);
      TypeAffectationUtilisateur a;
      b->GetTableAffectationUtilisateur()->RemplirParDefaut(&a);
      a.NumeroUtilisateur = n;
      // Users are spread round-robin, so profile k gets users k, k+300, and so on, and group k
      // gets users k, k+200, and so on.
      a.NumeroProfilServeur = profils[std::size_t(i % KProfils)];
      a.NumeroGroupeUtilisateurs = groupes[std::size_t(i % KGroupes)];
      b->GetTableAffectationUtilisateur()->Creer(a);
    }
    transaction->Valider();
    transaction = nullptr;
    // The count is checked before saving, so a partial table never reaches disk as a valid bench
    // file.
    Pret = g->GetNetBase() && b->GetTableUtilisateur()->NombreArticles() == KUtilisateurs;
    Pret = Pret && g->Enregistrer();
    g->Fermer();
  }
};

BaseBanc& LaBase() {
  // Allocated on the heap and never deleted, so the file stays in place for every benchmark.
  static BaseBanc* base = new BaseBanc();  // kept to the end of the run
  return *base;
}

// ---------------------------------------------------------------------------------------------
// The floor's decoder, for this one file layout (bounds checks only).

struct Lecteur {
  const char* P;
  const char* Fin;
  bool Ok = true;
  // Failure is sticky: once Ok is false every later check fails, and a negative length fails too,
  // so a corrupt length cannot move P backwards.
  bool Reste(int64_t n) {
    if (!Ok || n < 0 || Fin - P < n) Ok = false;
    return Ok;
  }
  uint32_t U32() {
    // On a short buffer it returns 0 and leaves P where it was.
    if (!Reste(4)) return 0;
    const uint32_t v = qFromLittleEndian<uint32_t>(P);
    P += 4;
    return v;
  }
  // Any nonzero byte reads as true.
  bool Booleen() { return Reste(1) && *P++ != 0; }
  // Reads a length-prefixed UTF-8 text; a length of zero or below yields an empty string, and P
  // stays after the prefix.
  QString Chaine() {
    const int32_t n = int32_t(U32());
    if (n <= 0 || !Reste(n)) return QString();
    QString s = QString::fromUtf8(P, n);
    P += n;
    return s;
  }
  QByteArray Octets() {
    const int32_t n = int32_t(U32());
    if (n <= 0 || !Reste(n)) return QByteArray();
    QByteArray s(P, n);
    P += n;
    return s;
  }
  // Reads a length-prefixed tag and requires it to match ATexte exactly; a mismatch clears Ok.
  bool Nom(const char* ATexte) {
    const int32_t n = int32_t(U32());
    if (!Reste(n) || n != int32_t(std::strlen(ATexte)) || std::memcmp(P, ATexte, std::size_t(n)) != 0) return Ok = false;
    P += n;
    return true;
  }
  // Skips a length-prefixed block without decoding it.
  void Sauter() {
    const int32_t n = int32_t(U32());
    if (Reste(n)) P += n;
  }
  // A hexadecimal text of exactly 2 x ATaille digits into ATaille bytes.
  void Hexa(uint8_t* ADestination, int ATaille) {
    const int32_t n = int32_t(U32());
    if (n != 2 * ATaille || !Reste(n)) {
      Ok = false;
      return;
    }
    // Maps '0'-'9' to 0-9 and 'A'-'F' to 10-15, so "7F" becomes 0x7F.
    auto chiffre = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    // Each byte takes two digits, high nibble first.
    for (int i = 0; i < ATaille; ++i) ADestination[i] = uint8_t(chiffre(P[2 * i]) << 4 | chiffre(P[2 * i + 1]));
    P += n;
  }
};

struct CompteSimple {
  uint32_t Ident;
  QString Email;
  // This password is copied raw from the file, unlike the user's, which is stored as hexadecimal
  // text.
  uint8_t MotDePasse[28];
  QString Guid;
  uint8_t Etat;
  QString Details;
};
struct ProfilSimple {
  uint32_t Ident;
  QString Nom, Port, Base, Poste;
  uint32_t Adresse;
  bool Iconifier, Demarrer;
};
struct UtilisateurSimple {
  uint32_t Ident, Genre;
  QString Civilite, Nom, Prenom;
  // The login is filled from 136 hexadecimal digits.
  uint8_t Login[68];
  uint8_t MotDePasse[28];
  bool Modifiable, Admin;
  QString Email, Fixe, Portable, Ldap, Cas;
  uint32_t Compte;
};
struct GroupeSimple {
  uint32_t Ident;
  QString Nom;
  uint32_t Autorisations;
  QByteArray Droits;
  bool Deconnexion;
  uint32_t Delai, Compte;
  QByteArray DroitsKRV;
};
struct AffectationSimple {
  uint32_t Ident, Profil, Utilisateur, Groupe;
};

struct BaseSimple {
  std::vector<CompteSimple> Comptes;
  std::vector<ProfilSimple> Profils;
  std::vector<UtilisateurSimple> Utilisateurs;
  std::vector<GroupeSimple> Groupes;
  std::vector<AffectationSimple> Affectations;

  // Counts each struct at its size, plus 2 bytes per UTF-16 code unit of every string and 1 byte
  // per byte-array entry: a user named "Nom17" adds 10 bytes for that name. Vector spare capacity
  // and string headers are not counted.
  int64_t Octets() const {
    int64_t o = int64_t(Comptes.size() * sizeof(CompteSimple) + Profils.size() * sizeof(ProfilSimple) +
                        Utilisateurs.size() * sizeof(UtilisateurSimple) + Groupes.size() * sizeof(GroupeSimple) +
                        Affectations.size() * sizeof(AffectationSimple));
    for (const auto& c : Comptes) o += 2 * (c.Email.size() + c.Guid.size() + c.Details.size());
    for (const auto& p : Profils) o += 2 * (p.Nom.size() + p.Port.size() + p.Base.size() + p.Poste.size());
    for (const auto& u : Utilisateurs)
      o += 2 * (u.Civilite.size() + u.Nom.size() + u.Prenom.size() + u.Email.size() + u.Fixe.size() +
                u.Portable.size() + u.Ldap.size() + u.Cas.size());
    for (const auto& g : Groupes) o += 2 * g.Nom.size() + g.Droits.size() + g.DroitsKRV.size();
    return o;
  }
};

// A table section is the tag DATA, the table's name, the skipped class name, a size, an ident
// counter and a record count, then the records, each behind a 4-byte marker.
template <class T, class F>
void LireTable(Lecteur& l, const char* ANom, std::vector<T>& ATable, F AUnArticle) {
  if (!l.Nom("DATA") || !l.Nom(ANom)) return;
  l.Sauter();  // the class of the network table
  l.U32();     // the section's size
  l.U32();     // the ident counter
  const uint32_t nombre = l.U32();
  // Each record takes at least 8 bytes (marker and ident), so a corrupt count fails here before
  // resize can ask for a huge vector.
  if (!l.Reste(int64_t(nombre) * 8)) return;
  ATable.resize(nombre);
  // Stops at the first failure, so the records after it keep their default values.
  for (uint32_t i = 0; i < nombre && l.Ok; ++i) {
    if (l.U32() != 0x69547241u) l.Ok = false;  // "ArTi"
    AUnArticle(ATable[i]);
  }
}

// The sections are read in the order the file holds them, and each field in its stored order; any
// change to the layout breaks every later read.
bool Decoder(const QByteArray& AOctets, BaseSimple& ABase) {
  Lecteur l{AOctets.constData(), AOctets.constData() + AOctets.size()};
  // Skips the fixed-size head of the file without reading it.
  if (!l.Reste(276 + 44)) return false;
  l.P += 276 + 44;
  if (!l.Nom("PARAM")) return false;
  l.Sauter();
  LireTable(l, "Tessaly", ABase.Comptes, [&](CompteSimple& c) {
    c.Ident = l.U32();
    c.Email = l.Chaine();
    if (l.Reste(28)) std::memcpy(c.MotDePasse, l.P, 28), l.P += 28;
    c.Guid = l.Chaine();
    c.Etat = l.Reste(1) ? uint8_t(*l.P++) : 0;
    c.Details = l.Chaine();
  });
  LireTable(l, "ProfilServeur", ABase.Profils, [&](ProfilSimple& p) {
    p.Ident = l.U32();
    p.Nom = l.Chaine();
    p.Port = l.Chaine();
    p.Base = l.Chaine();
    p.Poste = l.Chaine();
    p.Adresse = l.U32();
    p.Iconifier = l.Booleen();
    p.Demarrer = l.Booleen();
  });
  LireTable(l, "Utilisateur", ABase.Utilisateurs, [&](UtilisateurSimple& u) {
    u.Ident = l.U32();
    u.Genre = l.U32();
    u.Civilite = l.Chaine();
    u.Nom = l.Chaine();
    u.Prenom = l.Chaine();
    l.Hexa(u.Login, 68);
    l.Hexa(u.MotDePasse, 28);
    u.Modifiable = l.Booleen();
    u.Admin = l.Booleen();
    u.Email = l.Chaine();
    u.Fixe = l.Chaine();
    u.Portable = l.Chaine();
    u.Ldap = l.Chaine();
    u.Cas = l.Chaine();
    u.Compte = l.U32();
  });
  LireTable(l, "GroupeUtilisateurs", ABase.Groupes, [&](GroupeSimple& g) {
    g.Ident = l.U32();
    g.Nom = l.Chaine();
    g.Autorisations = l.U32();
    g.Droits = l.Octets();
    g.Deconnexion = l.Booleen();
    g.Delai = l.U32();
    g.Compte = l.U32();
    g.DroitsKRV = l.Octets();
  });
  LireTable(l, "AffectationUtilisateur", ABase.Affectations, [&](AffectationSimple& a) {
    a.Ident = l.U32();
    a.Profil = l.U32();
    a.Utilisateur = l.U32();
    a.Groupe = l.U32();
  });
  return l.Ok;
}

// ---------------------------------------------------------------------------------------------
// Opening

using THorlogeBanc = std::chrono::steady_clock;

// The floor once: the file's bytes read and decoded (false when either fails).
bool PlancherUneFois(const QString& ANom, BaseSimple& ABase) {
  QFile f(ANom);
  return f.open(QIODevice::ReadOnly) && Decoder(f.readAll(), ABase);
}

// Each iteration builds a fresh manager with timing paused, so only Ouvrir is timed. The live-byte
// and peak counters are taken around it alone.
void OuvertureBaseUtilisateurs_100000(benchmark::State& AEtat) {
  BaseBanc& base = LaBase();
  if (!base.Pret) {
    AEtat.SkipWithError("base de banc");
    return;
  }
  int64_t alloues = 0, pic = 0;
  THorlogeBanc::duration ouverture{}, plancher{};
  for (auto _ : AEtat) {
    AEtat.PauseTiming();
    TRef<IGestionNetBaseUtilisateurs> g(Creer<TGestionBaseUtilisateurs>(base.Instanciateur.get(), QString(), nullptr));
    g->SetNomFichier(base.Nom);
    g->Instancier();
    const int64_t avant = OctetsVivants.load();
    // Resetting the peak to the current live bytes makes the peak difference belong to this
    // opening only.
    OctetsPic.store(avant);
    AEtat.ResumeTiming();
    const auto debut = THorlogeBanc::now();
    const bool ouverte = g->Ouvrir(false);
    // Ouvrir is also timed on its own clock, so the ratio compares like with like against the
    // floor's clock.
    ouverture += THorlogeBanc::now() - debut;
    AEtat.PauseTiming();
    alloues = OctetsVivants.load() - avant;
    pic = OctetsPic.load() - avant;
    // Both the user and assignment tables must hold all 100,000 rows for the opening to count.
    const bool complete = ouverte && g->GetBaseXi()->GetTableUtilisateur()->NombreArticles() == KUtilisateurs &&
                          g->GetBaseXi()->GetTableAffectationUtilisateur()->NombreArticles() == KUtilisateurs;
    g->Fermer();
    g = nullptr;
    // The floor of this very iteration, outside the timing of the opening.
    const auto debutPlancher = THorlogeBanc::now();
    BaseSimple b;
    const bool decode = PlancherUneFois(base.Nom, b);
    plancher += THorlogeBanc::now() - debutPlancher;
    // Keeps the decoded vector from being optimised away.
    benchmark::DoNotOptimize(b.Utilisateurs.data());
    AEtat.ResumeTiming();
    // Timing is resumed first, so the skip happens with the state running, as the benchmark
    // library expects.
    if (!complete || !decode) {
      AEtat.SkipWithError(complete ? "décodage" : "ouverture");
      break;
    }
  }
  // These counters keep only the last iteration's values.
  AEtat.counters["octets_alloues_nets"] = double(alloues);
  AEtat.counters["octets_pic"] = double(pic);
  // The opening's time over its floor's, both measured in the same iterations.
  if (plancher.count() > 0) AEtat.counters["ratio"] = double(ouverture.count()) / double(plancher.count());
}

// Times reading and decoding with no manager involved, and also reports the decoded size and the
// allocation counts.
void Plancher_LectureEtDecodage_100000(benchmark::State& AEtat) {
  BaseBanc& base = LaBase();
  if (!base.Pret) {
    AEtat.SkipWithError("base de banc");
    return;
  }
  int64_t fiches = 0, alloues = 0, pic = 0;
  for (auto _ : AEtat) {
    const int64_t avant = OctetsVivants.load();
    OctetsPic.store(avant);
    BaseSimple b;
    bool decode = PlancherUneFois(base.Nom, b);
    AEtat.PauseTiming();
    alloues = OctetsVivants.load() - avant;
    pic = OctetsPic.load() - avant;
    fiches = b.Octets();
    // A spot check on one decoded field guards against a decoder that is misaligned but still in
    // bounds.
    decode = decode && b.Utilisateurs.size() == std::size_t(KUtilisateurs) &&
             b.Utilisateurs[17].Email == QStringLiteral("utilisateur.17@exemple.fr");
    benchmark::DoNotOptimize(b.Utilisateurs.data());
    AEtat.ResumeTiming();
    if (!decode) {
      AEtat.SkipWithError("décodage");
      break;
    }
  }
  AEtat.counters["octets_fiches"] = double(fiches);
  AEtat.counters["octets_alloues_nets"] = double(alloues);
  AEtat.counters["octets_pic"] = double(pic);
}

// ---------------------------------------------------------------------------------------------
// Login checks

constexpr int KEssais = 1024;

// The 1024 users are spread over the base by stepping 7919 modulo 100,000: k = 13 gives 102947 %
// 100000 = 2947. Both values are encrypted here, outside any timing.
struct Identifiants {
  std::vector<TypeLoginCrypte> Logins;
  std::vector<TypeMotDePasseCrypte> MotsDePasse;
  std::vector<QString> LoginsClairs;
  Identifiants() {
    for (int k = 0; k < KEssais; ++k) {
      const int32_t i = int32_t((uint64_t(k) * 7919u) % KUtilisateurs);
      TypeLoginCrypte l;
      l.SetValeur(LoginNumero(i));
      TypeMotDePasseCrypte m;
      m.SetValeur(MotDePasseNumero(i));
      Logins.push_back(l);
      MotsDePasse.push_back(m);
      LoginsClairs.push_back(LoginNumero(i));
    }
  }
};

void ControleIdentification(benchmark::State& AEtat) {
  BaseBanc& base = LaBase();
  if (!base.Pret) {
    AEtat.SkipWithError("base de banc");
    return;
  }
  // The base is opened once, outside the timed loop; each iteration does one check, cycling
  // through the 1024 prepared pairs.
  TRef<IGestionNetBaseUtilisateurs> g(Creer<TGestionBaseUtilisateurs>(base.Instanciateur.get(), QString(), nullptr));
  g->SetNomFichier(base.Nom);
  g->Instancier();
  if (!g->Ouvrir(false)) {
    AEtat.SkipWithError("ouverture");
    return;
  }
  TRef<TGestionUtilisateurConnecte> connecte(Creer<TGestionUtilisateurConnecte>(g.get()));
  const Identifiants essais;
  int k = 0;
  int64_t refus = 0;
  for (auto _ : AEtat) {
    uint32_t numero = 0;
    TypeResultatReponseLogin resultat = LoginInconnu;
    connecte->ControlerIdentification(essais.Logins[std::size_t(k)], essais.MotsDePasse[std::size_t(k)], numero,
                                      resultat);
    // Refusals are counted rather than stopping the run, and the run is marked failed after the
    // loop.
    refus += resultat != LoginOk;
    benchmark::DoNotOptimize(numero);
    k = (k + 1) % KEssais;
  }
  if (refus) AEtat.SkipWithError("identification refusée");
  AEtat.SetItemsProcessed(AEtat.iterations());
  // The connected-user object is released before its manager is closed.
  connecte = nullptr;
  g->Fermer();
}

// The same bytes the check works on, in a hash map of the clear logins.
void Plancher_ControleIdentification(benchmark::State& AEtat) {
  BaseBanc& base = LaBase();
  if (!base.Pret) {
    AEtat.SkipWithError("base de banc");
    return;
  }
  // Holds each clear login with its 28 encrypted password bytes, built before timing starts.
  std::unordered_map<QString, std::array<uint8_t, 28>> table;
  table.reserve(KUtilisateurs);
  for (int32_t i = 0; i < KUtilisateurs; ++i) {
    TypeMotDePasseCrypte m;
    m.SetValeur(MotDePasseNumero(i));
    std::array<uint8_t, 28> o;
    std::memcpy(o.data(), m.FValeurCryptee, 28);
    table.emplace(LoginNumero(i), o);
  }
  const Identifiants essais;
  // Copies of the expected bytes, so each comparison finds them equal and CRYPTO_memcmp reads all
  // 28 bytes.
  std::vector<std::array<uint8_t, 28>> donnes(KEssais);
  for (int k = 0; k < KEssais; ++k) donnes[std::size_t(k)] = table.at(essais.LoginsClairs[std::size_t(k)]);
  int k = 0;
  int64_t egaux = 0;
  for (auto _ : AEtat) {
    const auto it = table.find(essais.LoginsClairs[std::size_t(k)]);
    egaux += it != table.end() && CRYPTO_memcmp(it->second.data(), donnes[std::size_t(k)].data(), 28) == 0;
    k = (k + 1) % KEssais;
  }
  benchmark::DoNotOptimize(egaux);
  AEtat.SetItemsProcessed(AEtat.iterations());
}

}  // namespace

// The opening and its floor report in milliseconds; the two check benchmarks keep the default unit
// and report items per second.
BENCHMARK(OuvertureBaseUtilisateurs_100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Plancher_LectureEtDecodage_100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ControleIdentification);
BENCHMARK(Plancher_ControleIdentification);
