/*
 * Implements the five tables of the user base (online-service accounts, users, groups, server
 * profiles and assignments), each a TXiSynchronisable over its record. Each table declares its
 * indexes in its constructor and its references in DeclarerReferences. The container creates the
 * tables and runs marking, purging and merging over all five in one order. The user table also
 * carries hooks: TIndexLoginsClairs keeps a hash table from the key CleLoginSansCasse gives for
 * each login to its user. That table is fed by the before- and after-notices of each creation,
 * modification and deletion, journalled per transaction level so a rollback undoes it, and batched
 * while a read fills an empty table. Key indexes find look-alike logins and matching names, and
 * references between tables are local numbers that a merge translates through the lasting Idents.
 */
#include "tables_utilisateurs.h"

#include "cle_login.h"
#include "format.h"
#include "gestionnaire_utilisateurs.h"
#include "identites_textes.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The DelaiDeconnexion of a new group: 900 seconds, that is fifteen minutes.
constexpr uint32_t DelaiDeconnexionParDefaut = 900;  // seconds

// A login carrier holding the empty text. It is what GetLoginParNumero and GetLoginParIdent give
// back when no user answers.
TypeLoginCrypte LoginVide() {
  TypeLoginCrypte login;
  login.SetValeur(u"");
  return login;
}

}  // namespace

// Maps a number from the source table's numbering to the destination's through the lasting Ident.
// For example, source number 7 with Ident 42, where Ident 42 sits at number 3 in the destination,
// gives 3. A zero number, a missing table, or a source number whose Ident is 0 gives 0, which
// means none.
uint32_t TraduireNumeroParIdent(const TXiClientServeur_* ASource, TXiClientServeur_* ADestination, uint32_t ANumero) {
  if (ANumero == 0 || !ASource || !ADestination) return 0;
  const uint32_t ident = ASource->IdentParNumero(ANumero);
  return ident == 0 ? 0 : ADestination->NumeroParIdent(ident);
}

// ---------------------------------------------------------------------------------------------
// Online-service accounts

TXiTessaly_Base::TXiTessaly_Base() : TXiSynchronisable<TypeTessaly>(&TypeInfoTypeTessaly) {
  // A non-unique index on Etat, so accounts can be listed by their state with the online service.
  IndexEtat = DeclarerIndex(false, {QStringLiteral("Etat")});
}

// Starts from the zero record. A new account waits for its creation (ETS_DemandeCreation) and
// counts as synchronised.
void TXiTessaly_Base::InitialiserArticle(TypeTessaly& ADonnees) {
  ADonnees = TypeTessaly{};
  ADonnees.Etat = ETS_DemandeCreation;
  ADonnees.Synchronise = true;
}

// ---------------------------------------------------------------------------------------------
// Users' logins by the key of their clear text

namespace {

// Room for the key of an ordinary login; a longer key goes to the heap.
constexpr int KTailleCleLoginLocale = 192;

// A login's key in a buffer of its own (inside the object for an ordinary login), wiped when it
// goes or moves.
class TCleLoginClair {
 public:
  TCleLoginClair() = default;
  // A key of up to KInterne (36) bytes is copied into FInterne. A longer one, say 50 bytes, gets a
  // heap block of exactly 50 bytes held by FTas.
  explicit TCleLoginClair(std::string_view AOctets) : FTaille(uint32_t(AOctets.size())) {
    char* octets = FInterne;
    if (FTaille > KInterne) octets = FTas = new char[FTaille];
    if (FTaille) std::memcpy(octets, AOctets.data(), FTaille);
  }
  // A move takes the other object's bytes and leaves it empty, with its inline bytes wiped, so no
  // second copy of a key stays behind in a moved-from object.
  TCleLoginClair(TCleLoginClair&& AAutre) noexcept { Prendre(AAutre); }
  TCleLoginClair& operator=(TCleLoginClair&& AAutre) noexcept {
    if (this != &AAutre) {
      Effacer();
      Prendre(AAutre);
    }
    return *this;
  }
  // Copying exists only by construction, through the bytes of Vue. Copy assignment is deleted, so
  // every assignment is a move.
  TCleLoginClair(const TCleLoginClair& AAutre) : TCleLoginClair(AAutre.Vue()) {}
  TCleLoginClair& operator=(const TCleLoginClair&) = delete;
  ~TCleLoginClair() { Effacer(); }
  // The bytes are in FTas when it is set, otherwise in FInterne. They are not zero-terminated:
  // FTaille gives the length.
  std::string_view Vue() const { return {FTas ? FTas : FInterne, FTaille}; }

 private:
  static constexpr uint32_t KInterne = 36;
  // Only the first FTaille bytes of FInterne ever hold a key (those after them are zero): they are
  // the ones wiped.
  void Prendre(TCleLoginClair& AAutre) noexcept {
    // A heap key changes owner by its pointer alone. An inline key is copied into this object's
    // FInterne and then wiped in the other.
    FTaille = std::exchange(AAutre.FTaille, 0);
    FTas = std::exchange(AAutre.FTas, nullptr);
    if (!FTas && FTaille) {
      std::memcpy(FInterne, AAutre.FInterne, FTaille);
      OPENSSL_cleanse(AAutre.FInterne, FTaille);
    }
  }
  // Wipes with OPENSSL_cleanse before freeing, then resets the size, so a second call (a
  // destructor after a move-assignment) does nothing.
  void Effacer() noexcept {
    if (FTas) {
      OPENSSL_cleanse(FTas, FTaille);
      delete[] FTas;
      FTas = nullptr;
    } else if (FTaille) {
      OPENSSL_cleanse(FInterne, FTaille);
    }
    FTaille = 0;
  }
  char FInterne[KInterne]{};
  uint32_t FTaille = 0;
  char* FTas = nullptr;
};

// The key of a login for the time of one operation, wiped when it goes.
class TCleLoginCalculee {
 public:
  // First tries the 192-byte local array. When CleLoginSansCasse reports a longer key, say 300,
  // FLongue is sized to 300 and the call is made again; the smaller of the two lengths is kept. A
  // negative result leaves an empty key.
  explicit TCleLoginCalculee(const TypeLoginCrypte& ALogin) {
    int taille = CleLoginSansCasse(ALogin, FLocale.data(), int(FLocale.size()));
    if (taille > int(FLocale.size())) {
      FLongue.resize(std::size_t(taille));
      taille = std::min(taille, CleLoginSansCasse(ALogin, FLongue.data(), taille));
    }
    FTaille = std::size_t(std::max(taille, 0));
  }
  ~TCleLoginCalculee() {
    // Both buffers are wiped whole, not just the key's bytes, since the first call may have
    // written into FLocale before the key moved to FLongue.
    OPENSSL_cleanse(FLocale.data(), FLocale.size());
    if (!FLongue.empty()) OPENSSL_cleanse(FLongue.data(), FLongue.size());
  }
  TCleLoginCalculee(const TCleLoginCalculee&) = delete;
  TCleLoginCalculee& operator=(const TCleLoginCalculee&) = delete;
  std::string_view Vue() const {
    // FLongue holds the key once it is filled; otherwise FLocale does.
    const uint8_t* octets = FLongue.empty() ? FLocale.data() : FLongue.data();
    return {reinterpret_cast<const char*>(octets), FTaille};
  }

 private:
  std::array<uint8_t, KTailleCleLoginLocale> FLocale{};
  std::vector<uint8_t> FLongue;
  std::size_t FTaille = 0;
};

// The keys and their users by open addressing (linear probing, the following entries shifted back
// on removal): a lookup reads one slot, whose key is inside it for an ordinary login.
class TTableLoginsClairs {
 public:
  std::size_t Nombre() const { return FNombre; }
  // Probing starts at the hash's low bits and stops at the first free slot. The stored hash is
  // compared before the key bytes, so most slots are passed without reading a key. The pointer it
  // gives is valid only until the table next changes.
  const uint32_t* Trouver(std::string_view ACle) const {
    if (FCases.empty()) return nullptr;
    const uint64_t h = Hachage(ACle);
    for (std::size_t i = h & Masque(); FCases[i].Occupee; i = (i + 1) & Masque())
      if (FCases[i].Hachage == h && FCases[i].Cle.Vue() == ACle) return &FCases[i].Numero;
    return nullptr;
  }
  // Adds the key, or gives it another user.
  void Placer(TCleLoginClair&& ACle, uint32_t ANumero) {
    // Walks the key's probe run first. When the key is found, only its number changes and the
    // count stays the same; otherwise the table grows if needed and the key takes the first free
    // slot.
    const uint64_t h = Hachage(ACle.Vue());
    if (!FCases.empty())
      for (std::size_t i = h & Masque(); FCases[i].Occupee; i = (i + 1) & Masque())
        if (FCases[i].Hachage == h && FCases[i].Cle.Vue() == ACle.Vue()) {
          FCases[i].Numero = ANumero;
          return;
        }
    Reserver(FNombre + 1);
    PlacerNouvelle(h, std::move(ACle), ANumero);
    ++FNombre;
  }
  // Adds a key the caller knows to be absent.
  void PlacerAbsente(TCleLoginClair&& ACle, uint32_t ANumero) {
    // Skips the search. A key already present would get a second slot, so only keys checked to be
    // absent may come here.
    const uint64_t h = Hachage(ACle.Vue());
    Reserver(FNombre + 1);
    PlacerNouvelle(h, std::move(ACle), ANumero);
    ++FNombre;
  }
  // Adds keys the caller knows to be absent and distinct, the slot of each fetched a few keys
  // ahead of its placement.
  void PlacerAbsentes(std::vector<std::pair<TCleLoginClair, uint32_t>>& ACles) {
    // Grows once for the whole batch. The hashes are computed first so that the slot of the key
    // eight places ahead can be prefetched for writing while the current key is placed.
    Reserver(FNombre + ACles.size());
    constexpr std::size_t Avance = 8;
    std::vector<uint64_t> hachages(ACles.size());
    for (std::size_t i = 0; i < ACles.size(); ++i) hachages[i] = Hachage(ACles[i].first.Vue());
    for (std::size_t i = 0; i < ACles.size(); ++i) {
      if (i + Avance < ACles.size()) __builtin_prefetch(&FCases[hachages[i + Avance] & Masque()], 1);
      PlacerNouvelle(hachages[i], std::move(ACles[i].first), ACles[i].second);
      ++FNombre;
    }
  }
  // Takes the key out, handing it and its user over when asked; false when absent.
  bool Retirer(std::string_view ACle, TCleLoginClair* ARetiree = nullptr, uint32_t* ANumero = nullptr) {
    if (FCases.empty()) return false;
    const uint64_t h = Hachage(ACle);
    // Follows the probe run to the key's slot. Reaching a free slot first means the key is absent.
    std::size_t i = h & Masque();
    while (FCases[i].Occupee && !(FCases[i].Hachage == h && FCases[i].Cle.Vue() == ACle)) i = (i + 1) & Masque();
    if (!FCases[i].Occupee) return false;
    if (ARetiree) *ARetiree = std::move(FCases[i].Cle);
    if (ANumero) *ANumero = FCases[i].Numero;
    // Assigning an empty case moves over the old key, which wipes its bytes through Effacer.
    FCases[i] = TCase();
    --FNombre;
    // The entries after it that it kept from their place move back.
    for (std::size_t j = (i + 1) & Masque(); FCases[j].Occupee; j = (j + 1) & Masque()) {
      const std::size_t voulue = FCases[j].Hachage & Masque();
      // j's entry may fill the hole at i unless its wanted slot lies in (i, j] (cyclically).
      const bool entre = i <= j ? (voulue > i && voulue <= j) : (voulue > i || voulue <= j);
      if (entre) continue;
      // Example with 16 slots and the hole at 3: an entry at 4 that wants 4 stays put. An entry at
      // 5 that wants 2 lies outside (3, 5], so it moves to 3 and slot 5 becomes the hole. The walk
      // ends at the first free slot, since no probe run crosses one.
      FCases[i] = std::move(FCases[j]);
      FCases[j] = TCase();
      i = j;
    }
    return true;
  }
  void Vider() {
    // Swapping with an empty vector frees the slots' memory; the destructor of each slot wipes its
    // key.
    std::vector<TCase>().swap(FCases);
    FNombre = 0;
  }
  // Room for ANombre keys without growing.
  void Reserver(std::size_t ANombre) {
    // Grows when the table would be more than half full. With 9 keys in 16 slots, 18 > 16, so a
    // table of bit_ceil(18) = 32 slots is made and every entry is re-placed from its stored hash,
    // without hashing its key again. A table never has fewer than 16 slots.
    if (2 * ANombre <= FCases.size()) return;
    std::vector<TCase> anciennes(std::max<std::size_t>(16, std::bit_ceil(2 * ANombre)));
    anciennes.swap(FCases);
    for (TCase& c : anciennes)
      if (c.Occupee) PlacerNouvelle(c.Hachage, std::move(c.Cle), c.Numero);
  }

 private:
  struct TCase {
    uint64_t Hachage = 0;
    TCleLoginClair Cle;
    uint32_t Numero = 0;
    bool Occupee = false;
  };
  // std::hash over the key's bytes. It is kept only in memory, beside the key it was computed
  // from.
  static uint64_t Hachage(std::string_view ACle) { return std::hash<std::string_view>()(ACle); }
  // Valid only while FCases is non-empty with a power-of-two size, which Reserver ensures before
  // any placement.
  std::size_t Masque() const { return FCases.size() - 1; }
  // Needs a free slot to exist, which the earlier Reserver guarantees, so the loop ends.
  void PlacerNouvelle(uint64_t AHachage, TCleLoginClair&& ACle, uint32_t ANumero) {
    std::size_t i = AHachage & Masque();
    while (FCases[i].Occupee) i = (i + 1) & Masque();
    FCases[i].Hachage = AHachage;
    FCases[i].Cle = std::move(ACle);
    FCases[i].Numero = ANumero;
    FCases[i].Occupee = true;
  }
  std::vector<TCase> FCases;  // a power of two, at most half full
  std::size_t FNombre = 0;
};

// One change of a level, undone by its rollback.
struct TChangementLoginClair {
  // Ajout is undone by removing the key, Retrait by placing the key back with its user, and Vidage
  // by restoring the whole table.
  enum TypeGenre : uint8_t { Ajout, Retrait, Vidage };
  TypeGenre Genre = Ajout;
  TCleLoginClair Cle;                          // Ajout, Retrait
  uint32_t Numero = 0;                         // Retrait
  std::unique_ptr<TTableLoginsClairs> Table;  // Vidage: the table before it
};

// The key of a login by its look: its confusables skeleton (the empty login has none).
QByteArray CleSqueletteLogin(const QString& ALogin) {
  // The empty login has no skeleton, so it matches no look-alike.
  if (ALogin.isEmpty()) return QByteArray();
  const QString squelette = SqueletteConfusion(ALogin);
  // The bytes are the skeleton's UTF-16 units in host order, two bytes each: a skeleton of 4 units
  // gives an 8-byte key.
  return QByteArray(reinterpret_cast<const char*>(squelette.utf16()), squelette.size() * qsizetype(sizeof(char16_t)));
}

// The key of a name and a first name together: the name's key, its length ahead so that no other
// split of the same bytes gives the same key, then the first name's; none for a name of blanks.
QByteArray CleIdentiteNomPrenom(QStringView ANom, QStringView APrenom) {
  // For example, a name key of 5 bytes gives 05 00 00 00, then those 5 bytes, then the first
  // name's key. Without the length, a name "AB" with "C" and a name "A" with "BC" could give equal
  // keys.
  const QByteArray nom = CleIdentiteNom(ANom);
  if (nom.isEmpty()) return QByteArray();
  const QByteArray prenom = CleIdentiteNom(APrenom);
  QByteArray cle;
  cle.reserve(4 + nom.size() + prenom.size());
  const auto longueur = uint32_t(nom.size());
  // The length is written byte by byte, low byte first, so the key does not depend on host byte
  // order.
  for (int i = 0; i < 4; ++i) cle += char((longueur >> (8 * i)) & 0xFF);
  cle += nom;
  cle += prenom;
  return cle;
}

// ADonnees must point to a TypeUtilisateur: the hooks receive the user table's records.
const TypeLoginCrypte& LoginDe(const void* ADonnees) {
  return static_cast<const TypeUtilisateur*>(ADonnees)->LoginUtilisateur;
}

}  // namespace

// The state behind TIndexLoginsClairs. It holds the table, one journal per open transaction level
// (innermost last), the change pending between a before-notice and its after-notice, and the
// buffer of a batched read.
class TDonneesLoginsClairs {
 public:
  TTableLoginsClairs Table;
  std::vector<std::vector<TChangementLoginClair>> Niveaux;
  // The change between a before-notice and its after-notice.
  bool EnCours = false;
  uint32_t Numero = 0;
  TCleLoginClair Ancienne;  // modification, deletion
  bool RetirerAncienne = false;
  TCleLoginClair Nouvelle;  // creation, modification
  bool AjouterNouvelle = false;
  bool NouvelleAbsente = false;  // known to be held by no one (a creation during a read)
  // A read into the empty table outside levels: its keys wait here and are placed together at its
  // end, or before anything reads or changes the table.
  bool EnLecture = false;
  std::vector<std::pair<TCleLoginClair, uint32_t>> Lues;
  std::size_t LuesAttendues = 0;  // the count the table announced for the read about to begin

  // Moves the buffered keys into the table in one batch and frees the buffer. Every operation that
  // reads or changes the table calls this first, so the buffer never hides a key.
  void PlacerLues() {
    if (Lues.empty()) return;
    Table.PlacerAbsentes(Lues);
    std::vector<std::pair<TCleLoginClair, uint32_t>>().swap(Lues);
  }

  // Clears both keys and all three flags, so nothing is left over from an earlier notice that was
  // refused or had nothing to change.
  void Preparer(uint32_t ANumero) {
    EnCours = true;
    Numero = ANumero;
    Ancienne = TCleLoginClair();
    Nouvelle = TCleLoginClair();
    RetirerAncienne = AjouterNouvelle = NouvelleAbsente = false;
  }
  // False when the key is held by another user.
  bool Libre(std::string_view ACle, uint32_t ANumero) const {
    const uint32_t* numero = Table.Trouver(ACle);
    // A creation passes 0, which matches no user, so any holder makes the key taken.
    return !numero || *numero == ANumero;
  }
  void Journaliser(TChangementLoginClair&& AChangement) {
    // Outside a transaction nothing is journalled: the change is final.
    if (!Niveaux.empty()) Niveaux.back().push_back(std::move(AChangement));
  }
  void Retirer(const TCleLoginClair& ACle) {
    // Outside any level, the key is removed and wiped at once. Inside a level, the removed key and
    // its user go into a Retrait change, so a rollback can put them back.
    if (Niveaux.empty()) {
      Table.Retirer(ACle.Vue());  // the key is wiped as it goes
      return;
    }
    TChangementLoginClair c;
    c.Genre = TChangementLoginClair::Retrait;
    if (Table.Retirer(ACle.Vue(), &c.Cle, &c.Numero)) Journaliser(std::move(c));
  }
  void Ajouter(TCleLoginClair&& ACle, uint32_t ANumero, bool AAbsente) {
    // The journal gets a copy, because the key itself moves into the table; the rollback uses the
    // copy to find the key and remove it.
    if (!Niveaux.empty()) {
      TChangementLoginClair c;
      c.Genre = TChangementLoginClair::Ajout;
      c.Cle = TCleLoginClair(ACle);
      Journaliser(std::move(c));
    }
    if (AAbsente) Table.PlacerAbsente(std::move(ACle), ANumero);
    else Table.Placer(std::move(ACle), ANumero);
  }
  // Runs at the after-notice and does nothing when the before-notice refused or found nothing to
  // change. A creation during a batched read outside any level only queues its key. Everything
  // else first flushes the queue, then removes the old key before adding the new one, so a user
  // whose login changes never holds two keys.
  void Appliquer() {
    if (!EnCours) return;
    EnCours = false;
    if (EnLecture && NouvelleAbsente && AjouterNouvelle && !RetirerAncienne && Niveaux.empty()) {
      Lues.emplace_back(std::move(Nouvelle), Numero);
      Nouvelle = TCleLoginClair();
      return;
    }
    PlacerLues();
    if (RetirerAncienne) Retirer(Ancienne);
    // Placement without a search is used only for a creation whose key is already known to be new;
    // a modification goes through Placer.
    if (AjouterNouvelle) Ajouter(std::move(Nouvelle), Numero, NouvelleAbsente && !RetirerAncienne);
    Ancienne = TCleLoginClair();
    Nouvelle = TCleLoginClair();
  }
  // Reverses one journalled change, using the key or table the change carries.
  void Annuler(TChangementLoginClair& AChangement) {
    switch (AChangement.Genre) {
      case TChangementLoginClair::Ajout: Table.Retirer(AChangement.Cle.Vue()); break;
      case TChangementLoginClair::Retrait:
        Table.Placer(std::move(AChangement.Cle), AChangement.Numero);
        break;
      case TChangementLoginClair::Vidage:
        if (AChangement.Table) Table = std::move(*AChangement.Table);
        break;
    }
  }
};

TIndexLoginsClairs::TIndexLoginsClairs() : FDonnees(std::make_unique<TDonneesLoginsClairs>()) {}

TIndexLoginsClairs::~TIndexLoginsClairs() = default;

void TIndexLoginsClairs::DebutChargement() {
  TDonneesLoginsClairs& d = *FDonnees;
  // A read is batched only into a table that is empty, outside any transaction and with no keys
  // still queued. Otherwise each creation goes straight into the table.
  d.EnLecture = d.Table.Nombre() == 0 && d.Niveaux.empty() && d.Lues.empty();
  // The count announced by Reserver is used once, to size the buffer, and reset to 0 for the next
  // read.
  const std::size_t attendues = std::exchange(d.LuesAttendues, 0);
  if (d.EnLecture) d.Lues.reserve(attendues);
}

void TIndexLoginsClairs::FinChargement() {
  // Places the queued keys and ends the batching.
  FDonnees->PlacerLues();
  FDonnees->EnLecture = false;
}

uint32_t TIndexLoginsClairs::Rechercher(const TypeLoginCrypte& ALogin) const {
  // Flushes first, so a key read just before is found. Then it computes the key of the given
  // login; 0 means no user holds it.
  FDonnees->PlacerLues();
  const TCleLoginCalculee cle(ALogin);
  const uint32_t* numero = FDonnees->Table.Trouver(cle.Vue());
  return numero ? *numero : 0;
}

int32_t TIndexLoginsClairs::Nombre() const {
  // Counts distinct keys, after placing any still queued.
  FDonnees->PlacerLues();
  return int32_t(FDonnees->Table.Nombre());
}

void TIndexLoginsClairs::SetIndexLogin(TIndexComparaison_* AIndex) {
  // Only an index on a single field is kept. Anything else becomes null, and AvantCreation then
  // always computes its own key.
  FIndexLogin = AIndex && AIndex->Champs().size() == 1 ? AIndex : nullptr;
}

bool TIndexLoginsClairs::AvantCreation(uint32_t ANumero, const void* ADonnees) {
  TDonneesLoginsClairs& d = *FDonnees;
  d.Preparer(ANumero);
  // During a read the login index has just taken the same key (an empty login is one zero byte
  // there, no byte here).
  // That index reads into an empty table and has already refused a login read twice: the key is
  // new here as well.
  std::optional<TCleLoginCalculee> calculee;
  std::string_view cle;
  // During a read the login index can hand over the key it has just computed for this record. With
  // no such key, the key is computed here, the queue is flushed and the key must be free.
  const std::string* partagee = FIndexLogin ? FIndexLogin->CleDeLaCreationEnChargement(ADonnees) : nullptr;
  if (partagee) {
    cle = *partagee;
    // The login index writes the empty login as one zero byte; here the empty login has no bytes,
    // so that key becomes empty.
    if (cle.size() == 1 && cle[0] == '\0') cle = std::string_view();
  } else {
    cle = calculee.emplace(LoginDe(ADonnees)).Vue();
  }
  if (!partagee) d.PlacerLues();
  if (!partagee && !d.Libre(cle, 0)) {
    // The key is already held. Nothing stays pending and false is returned.
    d.EnCours = false;
    return false;
  }
  d.Nouvelle = TCleLoginClair(cle);
  d.AjouterNouvelle = true;
  // Set only for a handed-over key, which the login index has already found new.
  d.NouvelleAbsente = partagee != nullptr;
  return true;
}

void TIndexLoginsClairs::ApresCreation(uint32_t) { FDonnees->Appliquer(); }

bool TIndexLoginsClairs::AvantModification(uint32_t ANumero, const void* AActuelles, const void* ANouvelles) {
  TDonneesLoginsClairs& d = *FDonnees;
  d.PlacerLues();
  d.Preparer(ANumero);
  const TypeLoginCrypte& actuel = LoginDe(AActuelles);
  const TypeLoginCrypte& nouveau = LoginDe(ANouvelles);
  // Identical enciphered bytes mean the same login, so the index has nothing to change.
  if (std::memcmp(actuel.FValeurCryptee, nouveau.FValeurCryptee, sizeof(actuel.FValeurCryptee)) == 0) {
    d.EnCours = false;
    return true;
  }
  const TCleLoginCalculee ancienne(actuel);
  const TCleLoginCalculee nouvelle(nouveau);
  // Different bytes can still give the same key, and then the index stays as it is.
  if (ancienne.Vue() == nouvelle.Vue()) {
    d.EnCours = false;
    return true;
  }
  // Only a key that actually changes must be free of other users. On success, ApresModification
  // removes the old key and adds the new one.
  if (!d.Libre(nouvelle.Vue(), ANumero)) {
    d.EnCours = false;
    return false;
  }
  d.Ancienne = TCleLoginClair(ancienne.Vue());
  d.Nouvelle = TCleLoginClair(nouvelle.Vue());
  d.RetirerAncienne = d.AjouterNouvelle = true;
  return true;
}

void TIndexLoginsClairs::ApresModification(uint32_t) { FDonnees->Appliquer(); }

// Never refuses. The key is computed now, while the record still holds the login.
bool TIndexLoginsClairs::AvantSuppression(uint32_t ANumero, const void* ADonnees) {
  TDonneesLoginsClairs& d = *FDonnees;
  d.PlacerLues();
  d.Preparer(ANumero);
  const TCleLoginCalculee cle(LoginDe(ADonnees));
  d.Ancienne = TCleLoginClair(cle.Vue());
  d.RetirerAncienne = true;
  return true;
}

void TIndexLoginsClairs::ApresSuppression(uint32_t) { FDonnees->Appliquer(); }

void TIndexLoginsClairs::Vidage() {
  TDonneesLoginsClairs& d = *FDonnees;
  d.PlacerLues();
  d.EnCours = false;
  // Outside a transaction the table is simply emptied. Inside one, the whole table moves into a
  // Vidage change and a fresh empty table takes its place, so a rollback puts the old one back
  // whole.
  if (d.Niveaux.empty()) {
    d.Table.Vider();
    return;
  }
  TChangementLoginClair c;
  c.Genre = TChangementLoginClair::Vidage;
  c.Table = std::make_unique<TTableLoginsClairs>(std::move(d.Table));
  d.Table = TTableLoginsClairs();
  d.Journaliser(std::move(c));
}

void TIndexLoginsClairs::Reserver(int32_t ANombre) {
  // ANombre records are about to be read; a value of zero or less means none. The next
  // DebutChargement takes this count, and the table grows now to hold that many more keys.
  FDonnees->LuesAttendues = ANombre > 0 ? std::size_t(ANombre) : 0;
  if (ANombre > 0) FDonnees->Table.Reserver(FDonnees->Table.Nombre() + std::size_t(ANombre));
}

std::unique_ptr<TObject> TIndexLoginsClairs::InitTransaction() {
  // The keys read so far belong to the enclosing level.
  FDonnees->PlacerLues();
  FDonnees->Niveaux.emplace_back();
  // The index keeps its own journals, so no transaction object is needed.
  return nullptr;
}

void TIndexLoginsClairs::Commit(TObject*) {
  auto& niveaux = FDonnees->Niveaux;
  if (niveaux.empty()) return;
  // Closing an inner level hands its changes to the enclosing level, so a rollback of that level
  // undoes them too. Closing the outermost level drops the journal.
  std::vector<TChangementLoginClair> changements = std::move(niveaux.back());
  niveaux.pop_back();
  if (niveaux.empty()) return;  // settled: the journalled keys are wiped
  auto& englobant = niveaux.back();
  englobant.reserve(englobant.size() + changements.size());
  for (TChangementLoginClair& c : changements) englobant.push_back(std::move(c));
}

void TIndexLoginsClairs::Rollback(TObject*) {
  auto& niveaux = FDonnees->Niveaux;
  // Any pending change is dropped. The level's changes are undone latest first, so each one meets
  // the table as it left it: an add followed by a remove of the same key is undone by placing the
  // key back and then removing it.
  FDonnees->EnCours = false;
  if (niveaux.empty()) return;
  std::vector<TChangementLoginClair> changements = std::move(niveaux.back());
  niveaux.pop_back();
  for (auto it = changements.rbegin(); it != changements.rend(); ++it) FDonnees->Annuler(*it);
}

// ---------------------------------------------------------------------------------------------
// Users

namespace {
uint64_t NouvelleInstanceTableUtilisateurs() {
  // An atomic counter, so every user table gets a distinct number: the first call gives 1, the
  // next 2.
  static std::atomic<uint64_t> derniere{0};
  return derniere.fetch_add(1) + 1;
}
}  // namespace

TXiUtilisateur::TXiUtilisateur(TXiTessaly* ATessaly, uint8_t AMode)
    : TXiSynchronisable<TypeUtilisateur>(&TypeInfoTypeUtilisateur),
      FTessaly(ATessaly),
      FMode(AMode),
      FInstance(NouvelleInstanceTableUtilisateurs()) {
  FLoginVide.SetValeur(u"");
  FMotDePasseVide.SetValeur(u"");
  // A unique index: a second user with the same stored login is refused.
  IndexLogin = DeclarerIndex(true, {QStringLiteral("LoginUtilisateur")});
  // A unique index on name and first name together.
  IndexNomPrenom = DeclarerIndex(true, {QStringLiteral("Nom"), QStringLiteral("Prenom")});
  // Read by the screens and the import only: built on first use after a read of the file.
  IndexNomPrenom->SetConstructionDifferee(true);
  IndexGenre = DeclarerIndex(false, {QStringLiteral("GenreUtilisateur")});
  IndexNumeroTessaly = DeclarerIndex(false, {QStringLiteral("NumeroTessaly")});
  IndexIdentifiantCAS = DeclarerIndex(false, {QStringLiteral("IdentifiantCAS")});
  // Read when an account is deleted and when a CAS identifier is given: built on first use too.
  IndexNumeroTessaly->SetConstructionDifferee(true);
  IndexIdentifiantCAS->SetConstructionDifferee(true);
  // After the unique login key, which refuses a duplicate login first.
  auto logins = std::make_unique<TIndexLoginsClairs>();
  logins->SetIndexLogin(IndexLogin);
  LoginsClairs = logins.get();
  AjouterHook(std::move(logins));
  // Each TIndexCleUtilisateur takes a function giving a user's key and a test comparing the fields
  // that key comes from. This one files users by the key of their name alone.
  auto noms = std::make_unique<TIndexCleUtilisateur>(
      *this, [](const TypeUtilisateur& u) { return CleIdentiteNom(u.Nom); },
      [](const TypeUtilisateur& a, const TypeUtilisateur& b) { return a.Nom == b.Nom; });
  IdentitesNoms = noms.get();
  AjouterHook(std::move(noms));
  auto nomsPrenoms = std::make_unique<TIndexCleUtilisateur>(
      *this, [](const TypeUtilisateur& u) { return CleIdentiteNomPrenom(u.Nom, u.Prenom); },
      [](const TypeUtilisateur& a, const TypeUtilisateur& b) { return a.Nom == b.Nom && a.Prenom == b.Prenom; });
  IdentitesNomsPrenoms = nomsPrenoms.get();
  AjouterHook(std::move(nomsPrenoms));
  // Files users by the skeleton of their login's clear text. The test compares the logins by their
  // enciphered bytes.
  auto squelettes = std::make_unique<TIndexCleUtilisateur>(
      *this, [](const TypeUtilisateur& u) { return CleSqueletteLogin(u.LoginUtilisateur.GetValeur()); },
      [](const TypeUtilisateur& a, const TypeUtilisateur& b) {
        return std::memcmp(a.LoginUtilisateur.FValeurCryptee, b.LoginUtilisateur.FValeurCryptee,
                           sizeof(a.LoginUtilisateur.FValeurCryptee)) == 0;
      });
  SquelettesLogins = squelettes.get();
  AjouterHook(std::move(squelettes));
}

void TXiUtilisateur::InitialiserArticle(TypeUtilisateur& ADonnees) {
  ADonnees = TypeUtilisateur{};
  // A new user is a standard user with AdminPotentiel set and MDPModifiable clear.
  ADonnees.GenreUtilisateur = GU_Standard;
  // Every article read from a file or a peer starts from these defaults before its own values
  // replace them: the empty carriers are scrambled once, not twice per article.
  ADonnees.LoginUtilisateur = FLoginVide;
  ADonnees.MotDePasse = FMotDePasseVide;
  ADonnees.AdminPotentiel = true;
  ADonnees.MDPModifiable = false;
  ADonnees.Synchronise = true;
}

void TXiUtilisateur::DeclarerReferences() {
  // The account reference is declared only when the table was given an account table.
  if (FTessaly) DeclarerReference(QStringLiteral("NumeroTessaly"), FTessaly, true);
}

bool TXiUtilisateur::EstAdminPotentiel(uint32_t ANumero) const {
  TypeUtilisateur utilisateur;
  // A missing user is not a potential administrator.
  return EssayerLire(ANumero, utilisateur) && utilisateur.AdminPotentiel;
}

uint32_t TXiUtilisateur::RechercherParLogin(const TypeLoginCrypte& ALogin) const {
  // Found through the hook's key, so two logins that give the same key find the same user.
  return LoginsClairs->Rechercher(ALogin);
}

uint32_t TXiUtilisateur::RechercherParLogin(QStringView ALoginClair) const {
  TypeLoginCrypte login;
  // The clear text goes through the carrier first, which trims and upper-cases it, so a lookup
  // matches the stored form.
  login.SetValeur(ALoginClair);
  return RechercherParLogin(login);
}

// Gives the number of logins rewritten into their normal form. Each login left as read is listed
// in ALaisses as "login" (name first name).
int32_t TXiUtilisateur::NormaliserLoginsLus(QStringList& ALaisses) {
  // The logins to bring, found first: a login changed may move in the index being walked.
  std::vector<uint32_t> aNormaliser;
  const int32_t nombre = IndexLogin->NombreEntrees();
  TypeUtilisateur u;
  for (int32_t rang = 1; rang <= nombre; ++rang) {
    const uint32_t numero = IndexLogin->NumeroAuRang(rang);
    if (numero != 0 && EssayerLire(numero, u) && !u.LoginUtilisateur.EstNormalise()) aNormaliser.push_back(numero);
  }
  int32_t normalises = 0;
  for (const uint32_t numero : aNormaliser) {
    if (!EssayerLire(numero, u)) continue;
    const QString lu = u.LoginUtilisateur.GetValeur();
    TypeLoginCrypte forme;
    forme.SetValeur(lu);
    const uint32_t titulaire = forme.GetValeur().isEmpty() ? numero : RechercherParLogin(forme);
    // A login whose normal form is empty, or is already held by another user, stays as read and is
    // listed.
    if (forme.GetValeur().isEmpty() || (titulaire != 0 && titulaire != numero)) {
      ALaisses << Format(u"\"%s\" (%s)", lu, (u.Nom + u' ' + u.Prenom).trimmed());
      continue;
    }
    u.LoginUtilisateur = forme;
    if (ModifierArticle(numero, &u)) ++normalises;
    else ALaisses << Format(u"\"%s\" (%s)", lu, (u.Nom + u' ' + u.Prenom).trimmed());
  }
  return normalises;
}

TypeLoginCrypte TXiUtilisateur::GetLoginParNumero(uint32_t ANumero) const {
  TypeUtilisateur utilisateur;
  // A missing user gives the empty login.
  if (!EssayerLire(ANumero, utilisateur)) return LoginVide();
  return utilisateur.LoginUtilisateur;
}

TypeLoginCrypte TXiUtilisateur::GetLoginParIdent(uint32_t AIdent) {
  // Ident 0, or an Ident that maps to no number, gives the empty login.
  const uint32_t numero = AIdent == 0 ? 0 : NumeroParIdent(AIdent);
  return numero == 0 ? LoginVide() : GetLoginParNumero(numero);
}

namespace {

QString RaisonCaractereInterdit(const QString& ALoginClair) {
  // Empty when the login has no forbidden character; otherwise a message naming the login and the
  // character's code.
  if (const char32_t interdit = CaractereInterditLogin(ALoginClair))
    return Format(LireChaine(TablesUtilisateurs_RS_LoginCaractereInterdit_SS), ALoginClair, CodeCaractere(interdit));
  return QString();
}

QString RaisonEcritureLogin(const QString& ALoginClair) {
  const TypeDefautEcritureLogin defaut = DefautEcritureLogin(ALoginClair);
  const TypeChaineRessource* texte = nullptr;
  switch (defaut.Genre) {
    // Aucun gives no reason; every other kind of fault picks its resource text, which is filled
    // with the login and the faulty character's code.
    case TypeDefautEcritureLogin::Aucun: return QString();
    case TypeDefautEcritureLogin::HorsUsage: texte = &TablesUtilisateurs_RS_LoginHorsUsage_SS; break;
    case TypeDefautEcritureLogin::MarqueEtrangere: texte = &TablesUtilisateurs_RS_LoginMarqueEtrangere_SS; break;
    case TypeDefautEcritureLogin::MarqueRepetee: texte = &TablesUtilisateurs_RS_LoginMarqueRepetee_SS; break;
    case TypeDefautEcritureLogin::EcrituresMelangees: texte = &TablesUtilisateurs_RS_LoginEcrituresMelangees_SS; break;
  }
  return Format(LireChaine(*texte), ALoginClair, CodeCaractere(defaut.Caractere));
}

}  // namespace

QString RaisonCaracteresLoginRefuses(const QString& ALoginClair) {
  // Forbidden characters are checked before writing faults, and the first reason found is the one
  // given.
  if (QString raison = RaisonCaractereInterdit(ALoginClair); !raison.isEmpty()) return raison;
  return RaisonEcritureLogin(ALoginClair);
}

// An empty result means nothing in the login's form or its likeness to another login refuses it.
// The check is made on the stored form, so a reason quotes the login as it would be kept.
QString RaisonLoginRefuse(TXiUtilisateur& ATable, QStringView ALoginClair, uint32_t ANumero) {
  TypeLoginCrypte login;
  login.SetValeur(ALoginClair);
  // The login as it will be stored: trimmed, upper-cased and cut to its carrier.
  const QString clair = login.GetValeur();
  if (QString raison = RaisonCaractereInterdit(clair); !raison.isEmpty()) return raison;
  const uint32_t titulaire = ATable.RechercherParLogin(login);
  // Look-alikes other than the user being edited (ANumero) and the holder of this exact key are
  // reported; the first one found ends the search.
  for (const uint32_t numero : ATable.RechercherLoginsConfondus(clair)) {
    if (numero == ANumero || numero == titulaire) continue;
    const QString existant = ATable.GetLoginParNumero(numero).GetValeur();
    // The characters of the login that the existing one does not have, by their codes.
    QStringList differents;
    // For example, "ABA" checked against "ACA" lists only B's code. A surrogate pair counts as one
    // character, and each code appears once.
    for (qsizetype i = 0; i < clair.size(); ++i) {
      const bool paire = clair[i].isHighSurrogate() && i + 1 < clair.size() && clair[i + 1].isLowSurrogate();
      const QString caractere = clair.mid(i, paire ? 2 : 1);
      if (paire) ++i;
      const QString code = CodeCaractere(caractere.size() == 2 ? QChar::surrogateToUcs4(caractere[0], caractere[1])
                                                               : char32_t(caractere[0].unicode()));
      if (!existant.contains(caractere) && !differents.contains(code)) differents << code;
    }
    return Format(LireChaine(TablesUtilisateurs_RS_LoginConfondu_SSS), clair, existant,
                  differents.isEmpty() ? QStringLiteral("-") : differents.join(QStringLiteral(", ")));
  }
  // Without a look-alike to name, what makes its letters no one language's.
  return RaisonEcritureLogin(clair);
}

void DeclarerChainesTablesUtilisateurs() {
  // Registers the six login-refusal texts with the string catalogue.
  TCatalogueChaines::Declarer({&TablesUtilisateurs_RS_LoginCaractereInterdit_SS, &TablesUtilisateurs_RS_LoginConfondu_SSS,
                               &TablesUtilisateurs_RS_LoginHorsUsage_SS, &TablesUtilisateurs_RS_LoginMarqueEtrangere_SS,
                               &TablesUtilisateurs_RS_LoginMarqueRepetee_SS,
                               &TablesUtilisateurs_RS_LoginEcrituresMelangees_SS});
}

std::vector<uint32_t> TXiUtilisateur::RechercherParIdentiteNom(QStringView ANom) {
  // Returns every user whose name gives the same identity key.
  return IdentitesNoms->Rechercher(CleIdentiteNom(ANom));
}

std::vector<uint32_t> TXiUtilisateur::RechercherParIdentiteNomPrenom(QStringView ANom, QStringView APrenom) {
  return IdentitesNomsPrenoms->Rechercher(CleIdentiteNomPrenom(ANom, APrenom));
}

std::vector<uint32_t> TXiUtilisateur::RechercherLoginsConfondus(QStringView ALoginClair) {
  TypeLoginCrypte login;
  login.SetValeur(ALoginClair);
  // The skeleton is taken from the stored form of the login, as the index files it.
  return SquelettesLogins->Rechercher(CleSqueletteLogin(login.GetValeur()));
}

QString TXiUtilisateur::GetNomAffichage(uint32_t ANumero) const {
  TypeUtilisateur utilisateur;
  if (!EssayerLire(ANumero, utilisateur)) return {};
  return NomAffichage(utilisateur);
}

QString TXiUtilisateur::NomAffichage(const TypeUtilisateur& AUtilisateur) {
  // An empty civility or first name leaves no blank at either end.
  if (!AUtilisateur.Nom.isEmpty())
    return (AUtilisateur.Civilite + QLatin1Char(' ') + AUtilisateur.Nom + QLatin1Char(' ') + AUtilisateur.Prenom).trimmed();
  return AUtilisateur.LoginUtilisateur.GetValeur();
}

void TXiUtilisateur::SetNumeroSuperUtilisateur(uint32_t ANumero) {
  // Called first so that the open level holds the role as it was, since CreerEtat snapshots these
  // numbers and a rollback restores them.
  Materialiser();
  FNumeroSuperUtilisateur = ANumero;
}

void TXiUtilisateur::SetNumeroInvite(uint32_t ANumero) {
  Materialiser();
  FNumeroInvite = ANumero;
}

void TXiUtilisateur::Proteger(uint32_t ANumero) {
  Materialiser();
  // A protected user can be neither modified nor deleted; see EstModifiable and EstSupprimable.
  FArticlesProteges.Add(ANumero);
}

bool TXiUtilisateur::EstModifiable(uint32_t ANumero) {
  // Protection overrides whatever the generic table would allow.
  return !FArticlesProteges.Contains(ANumero) && TXiSynchronisable<TypeUtilisateur>::EstModifiable(ANumero);
}

bool TXiUtilisateur::EstSupprimable(uint32_t ANumero) {
  return !FArticlesProteges.Contains(ANumero) && TXiSynchronisable<TypeUtilisateur>::EstSupprimable(ANumero);
}

bool TXiUtilisateur::SupprimerArticle(uint32_t ANumero) {
  if (!TXiSynchronisable<TypeUtilisateur>::SupprimerArticle(ANumero)) return false;
  // The next user created may take the freed number: it must not inherit the role. The level was
  // materialised by the delete, so a rollback restores the role with the article.
  Materialiser();
  // Only a delete that succeeds clears the role or the protection.
  if (FNumeroSuperUtilisateur == ANumero) FNumeroSuperUtilisateur = 0;
  if (FNumeroInvite == ANumero) FNumeroInvite = 0;
  FArticlesProteges.Remove(ANumero);
  return true;
}

void TXiUtilisateur::Vider() {
  TXiSynchronisable<TypeUtilisateur>::Vider();
  // An emptied table keeps no role or protection tied to a number some new user could take.
  FNumeroSuperUtilisateur = 0;
  FNumeroInvite = 0;
  FArticlesProteges.Clear();
}

std::unique_ptr<TEtatXi> TXiUtilisateur::CreerEtat() const {
  // The snapshot carries the roles and the protected set along with the generic counters, so
  // restoring it brings them back together.
  auto etat = std::make_unique<TEtatXiUtilisateur>();
  etat->FTransaction = FTransaction;
  etat->FNbTransactionsEnAttente = FNbTransactionsEnAttente;
  etat->FNombreArticles = FNombreArticles;
  etat->FDernierIdent = DernierIdent();
  etat->FNumeroSuperUtilisateur = FNumeroSuperUtilisateur;
  etat->FNumeroInvite = FNumeroInvite;
  etat->FArticlesProteges = FArticlesProteges;
  return etat;
}

void TXiUtilisateur::Assigner(const TEtatXi& AEtat) {
  TXiSynchronisable<TypeUtilisateur>::Assigner(AEtat);
  // Only a user-table state restores the roles; any other state leaves them as they are.
  if (const auto* etat = dynamic_cast<const TEtatXiUtilisateur*>(&AEtat)) {
    FNumeroSuperUtilisateur = etat->FNumeroSuperUtilisateur;
    FNumeroInvite = etat->FNumeroInvite;
    FArticlesProteges = etat->FArticlesProteges;
  }
}

bool TXiUtilisateur::TraduireReferences(TypeUtilisateur& ADonnees, TXiSynchronisable<TypeUtilisateur>& AAutre) {
  auto& autre = static_cast<TXiUtilisateur&>(AAutre);
  // Only the account number needs translating. An account with no counterpart becomes 0, and the
  // user is still kept.
  ADonnees.NumeroTessaly = TraduireNumeroParIdent(autre.FTessaly, FTessaly, ADonnees.NumeroTessaly);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Groups

TXiGroupeUtilisateurs::TXiGroupeUtilisateurs(TXiTessaly* ATessaly, uint8_t AMode)
    : TXiSynchronisable<TypeGroupeUtilisateurs>(&TypeInfoTypeGroupeUtilisateurs), FTessaly(ATessaly), FMode(AMode) {
  // A unique index: two groups never share a name.
  IndexNom = DeclarerIndex(true, {QStringLiteral("Nom")});
  IndexAutorisations = DeclarerIndex(false, {QStringLiteral("Autorisations")});
  IndexNumeroTessaly = DeclarerIndex(false, {QStringLiteral("NumeroTessaly")});
}

void TXiGroupeUtilisateurs::InitialiserArticle(TypeGroupeUtilisateurs& ADonnees) {
  ADonnees = TypeGroupeUtilisateurs{};
  // A new group may modify (GA_Modif) and disconnects after 900 seconds when DeconnexionAuto is
  // set.
  ADonnees.Autorisations = GA_Modif;
  ADonnees.DelaiDeconnexion = DelaiDeconnexionParDefaut;
  ADonnees.Synchronise = true;
}

void TXiGroupeUtilisateurs::DeclarerReferences() {
  if (FTessaly) DeclarerReference(QStringLiteral("NumeroTessaly"), FTessaly, true);
}

bool TXiGroupeUtilisateurs::EstGroupeAdmin(uint32_t ANumero) const {
  TypeGroupeUtilisateurs groupe;
  Lire(ANumero, groupe);
  // True only for a group at GA_Admin.
  return groupe.Autorisations == GA_Admin;
}

uint32_t TXiGroupeUtilisateurs::RechercherParNom(const QString& ANom) {
  TypeGroupeUtilisateurs cle;
  cle.Nom = ANom;
  // Looks the group up in the unique name index, using a key record that holds only the name.
  return IndexNom->Rechercher(&cle, 0);
}

void TXiGroupeUtilisateurs::SetNumeroGroupeAdministration(uint32_t ANumero) {
  Materialiser();
  FNumeroGroupeAdministration = ANumero;
}

void TXiGroupeUtilisateurs::Proteger(uint32_t ANumero) {
  Materialiser();
  FArticlesProteges.Add(ANumero);
}

bool TXiGroupeUtilisateurs::EstModifiable(uint32_t ANumero) {
  return !FArticlesProteges.Contains(ANumero) && TXiSynchronisable<TypeGroupeUtilisateurs>::EstModifiable(ANumero);
}

bool TXiGroupeUtilisateurs::EstSupprimable(uint32_t ANumero) {
  return !FArticlesProteges.Contains(ANumero) && TXiSynchronisable<TypeGroupeUtilisateurs>::EstSupprimable(ANumero);
}

bool TXiGroupeUtilisateurs::SupprimerArticle(uint32_t ANumero) {
  if (!TXiSynchronisable<TypeGroupeUtilisateurs>::SupprimerArticle(ANumero)) return false;
  Materialiser();
  // As for users: a group that takes the freed number next inherits neither the administration
  // role nor the protection.
  if (FNumeroGroupeAdministration == ANumero) FNumeroGroupeAdministration = 0;
  FArticlesProteges.Remove(ANumero);
  return true;
}

void TXiGroupeUtilisateurs::Vider() {
  TXiSynchronisable<TypeGroupeUtilisateurs>::Vider();
  FNumeroGroupeAdministration = 0;
  // The numbers of the emptied table would protect whatever groups take them next; the initial
  // articles protect theirs again when they are made.
  FArticlesProteges.Clear();
}

std::unique_ptr<TEtatXi> TXiGroupeUtilisateurs::CreerEtat() const {
  // The administration group and the protected set travel with the snapshot, so a rollback
  // restores them.
  auto etat = std::make_unique<TEtatXiGroupeUtilisateurs>();
  etat->FTransaction = FTransaction;
  etat->FNbTransactionsEnAttente = FNbTransactionsEnAttente;
  etat->FNombreArticles = FNombreArticles;
  etat->FDernierIdent = DernierIdent();
  etat->FNumeroGroupeAdministration = FNumeroGroupeAdministration;
  etat->FArticlesProteges = FArticlesProteges;
  return etat;
}

void TXiGroupeUtilisateurs::Assigner(const TEtatXi& AEtat) {
  TXiSynchronisable<TypeGroupeUtilisateurs>::Assigner(AEtat);
  // Only a group-table state restores these two fields.
  if (const auto* etat = dynamic_cast<const TEtatXiGroupeUtilisateurs*>(&AEtat)) {
    FNumeroGroupeAdministration = etat->FNumeroGroupeAdministration;
    FArticlesProteges = etat->FArticlesProteges;
  }
}

bool TXiGroupeUtilisateurs::TraduireReferences(TypeGroupeUtilisateurs& ADonnees,
                                               TXiSynchronisable<TypeGroupeUtilisateurs>& AAutre) {
  auto& autre = static_cast<TXiGroupeUtilisateurs&>(AAutre);
  // Translated as the users' is: the other copy's number would name an unrelated account here.
  ADonnees.NumeroTessaly = TraduireNumeroParIdent(autre.FTessaly, FTessaly, ADonnees.NumeroTessaly);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Server profiles

TXiProfilServeur::TXiProfilServeur(uint8_t AMode)
    : TXiSynchronisable<TypeProfilServeur>(&TypeInfoTypeProfilServeur), FMode(AMode) {
  // Both are unique: no two profiles share a name or a listening port.
  IndexNom = DeclarerIndex(true, {QStringLiteral("Nom")});
  IndexPortTcpEcoute = DeclarerIndex(true, {QStringLiteral("PortTcpEcoute")});
  // A non-unique index on the pair EnService, Charge.
  IndexEnServiceCharge = DeclarerIndex(false, {QStringLiteral("EnService"), QStringLiteral("Charge")});
}

void TXiProfilServeur::InitialiserArticle(TypeProfilServeur& ADonnees) {
  ADonnees = TypeProfilServeur{};
  ADonnees.Iconifier = false;
  ADonnees.DemarrerEnService = false;
  ADonnees.Synchronise = true;
}

// ---------------------------------------------------------------------------------------------
// Assignments

TXiAffectationUtilisateur::TXiAffectationUtilisateur(TXiProfilServeur* AProfils, TXiUtilisateur* AUtilisateurs,
                                                     TXiGroupeUtilisateurs* AGroupes, uint8_t AMode)
    : TXiSynchronisable<TypeAffectationUtilisateur>(&TypeInfoTypeAffectationUtilisateur),
      FProfils(AProfils),
      FUtilisateurs(AUtilisateurs),
      FGroupes(AGroupes),
      FMode(AMode) {
  // A unique index: a user has at most one assignment on each profile.
  IndexProfilUtilisateur =
      DeclarerIndex(true, {QStringLiteral("NumeroProfilServeur"), QStringLiteral("NumeroUtilisateur")});
  IndexGroupe = DeclarerIndex(false, {QStringLiteral("NumeroGroupeUtilisateurs")});
  IndexUtilisateur = DeclarerIndex(false, {QStringLiteral("NumeroUtilisateur")});
  // Read when a group is deleted or listed: built on first use after a read of the file.
  IndexGroupe->SetConstructionDifferee(true);
}

void TXiAffectationUtilisateur::InitialiserArticle(TypeAffectationUtilisateur& ADonnees) {
  ADonnees = TypeAffectationUtilisateur{};
  ADonnees.Synchronise = true;
}

void TXiAffectationUtilisateur::DeclarerReferences() {
  if (FProfils) DeclarerReference(QStringLiteral("NumeroProfilServeur"), FProfils, false);
  if (FUtilisateurs) DeclarerReference(QStringLiteral("NumeroUtilisateur"), FUtilisateurs, false);
  if (FGroupes) DeclarerReference(QStringLiteral("NumeroGroupeUtilisateurs"), FGroupes, false);
}

// Every assignment of the user, across all profiles.
std::vector<uint32_t> TXiAffectationUtilisateur::ListerAffectationsDeLUtilisateur(uint32_t AUtilisateur) {
  TypeAffectationUtilisateur cle;
  cle.NumeroUtilisateur = AUtilisateur;
  return IndexUtilisateur->RechercherNumeros(&cle, 0);
}

std::vector<uint32_t> TXiAffectationUtilisateur::ListerAffectationsDuGroupe(uint32_t AGroupe) {
  TypeAffectationUtilisateur cle;
  cle.NumeroGroupeUtilisateurs = AGroupe;
  return IndexGroupe->RechercherNumeros(&cle, 0);
}

std::vector<uint32_t> TXiAffectationUtilisateur::ListerAffectationsDuProfilServeur(uint32_t AProfil) {
  TypeAffectationUtilisateur cle;
  cle.NumeroProfilServeur = AProfil;
  // The profile's assignments, found through the profile-and-user index.
  return IndexProfilUtilisateur->RechercherNumeros(&cle, 1);
}

uint32_t TXiAffectationUtilisateur::RechercherAffectation(uint32_t AUtilisateur, uint32_t AProfil,
                                                          TypeAffectationUtilisateur& ADonnees) {
  TypeAffectationUtilisateur cle;
  cle.NumeroProfilServeur = AProfil;
  cle.NumeroUtilisateur = AUtilisateur;
  const uint32_t numero = IndexProfilUtilisateur->Rechercher(&cle, 0);
  if (numero != 0) Lire(numero, ADonnees);
  return numero;
}

bool TXiAffectationUtilisateur::EstSuperUtilisateur(uint32_t AUtilisateur) const {
  // Compares with the number recorded on the user table; user number 0 never matches.
  return AUtilisateur != 0 && FUtilisateurs && AUtilisateur == FUtilisateurs->NumeroSuperUtilisateur();
}

bool TXiAffectationUtilisateur::EstInvite(uint32_t AUtilisateur) const {
  return AUtilisateur != 0 && FUtilisateurs && AUtilisateur == FUtilisateurs->NumeroInvite();
}

uint32_t TXiAffectationUtilisateur::GetNumeroGroupeSurProfil(uint32_t AUtilisateur, uint32_t AProfil) {
  // The super user always gets the administration group, whatever his assignments say. Any other
  // user gets the group of his assignment on the profile, or 0 when he has none.
  if (EstSuperUtilisateur(AUtilisateur)) return FGroupes ? FGroupes->NumeroGroupeAdministration() : 0;
  TypeAffectationUtilisateur affectation;
  if (RechercherAffectation(AUtilisateur, AProfil, affectation) == 0) return 0;
  return affectation.NumeroGroupeUtilisateurs;
}

uint32_t TXiAffectationUtilisateur::GetGroupeUtilisateurSurProfil(uint32_t AUtilisateur, uint32_t AProfil,
                                                                  TypeGroupeUtilisateurs& AGroupe) {
  const uint32_t numero = GetNumeroGroupeSurProfil(AUtilisateur, AProfil);
  // AGroupe is filled only when a group number is found.
  if (numero != 0 && FGroupes) FGroupes->Lire(numero, AGroupe);
  return numero;
}

bool TXiAffectationUtilisateur::EstGroupeSansAffectation(uint32_t AGroupe) {
  TypeAffectationUtilisateur cle;
  cle.NumeroGroupeUtilisateurs = AGroupe;
  // True when no assignment names the group.
  return IndexGroupe->Rechercher(&cle, 0) == 0;
}

std::optional<TypeGenreAutorisation> TXiAffectationUtilisateur::NiveauAutorisationAccorde(uint32_t AUtilisateur,
                                                                                        uint32_t AProfil) {
  // nullopt when a table is missing, the user does not exist, he has no group on the profile, or
  // that group cannot be read.
  if (!FUtilisateurs || !FGroupes || !FUtilisateurs->ArticleExiste(AUtilisateur)) return std::nullopt;
  // The super user's group is the administration group, whatever his assignments say.
  const uint32_t groupe = GetNumeroGroupeSurProfil(AUtilisateur, AProfil);
  TypeGroupeUtilisateurs donnees;
  if (groupe == 0 || !FGroupes->EssayerLire(groupe, donnees)) return std::nullopt;
  return donnees.Autorisations;
}

TypeGenreAutorisation TXiAffectationUtilisateur::GetNiveauAutorisation(uint32_t AUtilisateur, uint32_t AProfil) {
  // When nothing is granted, the answer is the lowest level, GA_Consult.
  return NiveauAutorisationAccorde(AUtilisateur, AProfil).value_or(GA_Consult);
}

bool TXiAffectationUtilisateur::EstAdministrateurDUnProfil(uint32_t AUtilisateur) {
  if (EstSuperUtilisateur(AUtilisateur)) return true;
  if (!FProfils || !FGroupes) return false;
  TypeGroupeUtilisateurs groupe;
  // Walks every profile through its name index and stops at the first one where the user's group
  // is GA_Admin.
  for (const uint32_t profil : FProfils->IndexNom->TousLesNumeros()) {
    const uint32_t numero = GetNumeroGroupeSurProfil(AUtilisateur, profil);
    if (numero != 0 && FGroupes->EssayerLire(numero, groupe) && groupe.Autorisations == GA_Admin) return true;
  }
  return false;
}

bool TXiAffectationUtilisateur::EstAdministrateurDuProfil(uint32_t AUtilisateur, uint32_t AProfil) {
  // The guest is refused before anything else, even when an assignment gives him an administration
  // group.
  if (EstInvite(AUtilisateur)) return false;
  if (EstSuperUtilisateur(AUtilisateur)) return true;
  TypeAffectationUtilisateur affectation;
  if (!FGroupes || RechercherAffectation(AUtilisateur, AProfil, affectation) == 0) return false;
  TypeGroupeUtilisateurs groupe;
  return FGroupes->EssayerLire(affectation.NumeroGroupeUtilisateurs, groupe) && groupe.Autorisations == GA_Admin;
}

bool TXiAffectationUtilisateur::EstUtilisateurAffecte(uint32_t AUtilisateur) {
  TypeUtilisateur utilisateur;
  if (!FUtilisateurs || !FUtilisateurs->EssayerLire(AUtilisateur, utilisateur)) return false;
  // The super user's kind counts as assigned even with no assignment.
  if (utilisateur.GenreUtilisateur == GU_SuperUtilisateur) return true;
  return !ListerAffectationsDeLUtilisateur(AUtilisateur).empty();
}

bool TXiAffectationUtilisateur::TraduireReferences(TypeAffectationUtilisateur& ADonnees,
                                                   TXiSynchronisable<TypeAffectationUtilisateur>& AAutre) {
  auto& autre = static_cast<TXiAffectationUtilisateur&>(AAutre);
  // All three references are translated before any is written, so a refused assignment leaves
  // ADonnees unchanged.
  const uint32_t profil = TraduireNumeroParIdent(autre.FProfils, FProfils, ADonnees.NumeroProfilServeur);
  const uint32_t utilisateur = TraduireNumeroParIdent(autre.FUtilisateurs, FUtilisateurs, ADonnees.NumeroUtilisateur);
  const uint32_t groupe = TraduireNumeroParIdent(autre.FGroupes, FGroupes, ADonnees.NumeroGroupeUtilisateurs);
  if (profil == 0 || utilisateur == 0 || groupe == 0) {
    // A required reference left at 0 would be kept unchecked: the assignment is left out.
    JournaliserAnomalieBase(
        QStringLiteral("Affectation %1 ignorée lors de la synchronisation de la base utilisateurs").arg(ADonnees.Ident),
        QStringLiteral("profil %1, utilisateur %2, groupe %3 sans correspondant")
            .arg(ADonnees.NumeroProfilServeur)
            .arg(ADonnees.NumeroUtilisateur)
            .arg(ADonnees.NumeroGroupeUtilisateurs));
    return false;
  }
  ADonnees.NumeroProfilServeur = profil;
  ADonnees.NumeroUtilisateur = utilisateur;
  ADonnees.NumeroGroupeUtilisateurs = groupe;
  return true;
}

// ---------------------------------------------------------------------------------------------
// The container

TBaseXiUtilisateurs::TBaseXiUtilisateurs(uint8_t AMode) : TBaseXi(AMode), FMode(AMode) {}

void TBaseXiUtilisateurs::CreerTables() {
  // Created in dependency order: the account table first, since users and groups take a pointer to
  // it, and assignments last, since they take the profile, user and group tables.
  FTessaly = AjouterTable(std::make_unique<TXiTessaly>());
  FUtilisateurs = AjouterTable(std::make_unique<TXiUtilisateur>(FTessaly, FMode));
  FGroupes = AjouterTable(std::make_unique<TXiGroupeUtilisateurs>(FTessaly, FMode));
  FProfils = AjouterTable(std::make_unique<TXiProfilServeur>(FMode));
  FAffectations = AjouterTable(std::make_unique<TXiAffectationUtilisateur>(FProfils, FUtilisateurs, FGroupes, FMode));
}

void TBaseXiUtilisateurs::MarquerTablesNonSynchronisees() {
  // Marks the records of all five tables in one pass, before a merge.
  FTessaly->MarquerNonSynchronises();
  FUtilisateurs->MarquerNonSynchronises();
  FGroupes->MarquerNonSynchronises();
  FProfils->MarquerNonSynchronises();
  FAffectations->MarquerNonSynchronises();
}

void TBaseXiUtilisateurs::SupprimerTablesNonSynchronisees() {
  // Deletes, in every table, the records still marked unsynchronised.
  FTessaly->SupprimerNonSynchronises();
  FUtilisateurs->SupprimerNonSynchronises();
  FGroupes->SupprimerNonSynchronises();
  FProfils->SupprimerNonSynchronises();
  FAffectations->SupprimerNonSynchronises();
}

void TBaseXiUtilisateurs::FusionnerTablesDepuis(TBaseXiUtilisateurs& AAutre) {
  // Merging a base into itself does nothing. The order puts each referenced table before the
  // tables whose references are translated into it.
  if (&AAutre == this) return;
  FTessaly->FusionnerDepuis(*AAutre.FTessaly);
  FUtilisateurs->FusionnerDepuis(*AAutre.FUtilisateurs);
  FGroupes->FusionnerDepuis(*AAutre.FGroupes);
  FProfils->FusionnerDepuis(*AAutre.FProfils);
  FAffectations->FusionnerDepuis(*AAutre.FAffectations);
}

// ---------------------------------------------------------------------------------------------
// Accessors

namespace {
TBaseXiUtilisateurs* BaseEnregistree() noexcept {
  // Any exception while reaching the registered base gives null, so the noexcept accessors below
  // never throw.
  try {
    const TRef<IGestionBaseUtilisateurs> gestion = GetGestionBaseUtilisateurs();
    return gestion ? gestion->GetBaseXi() : nullptr;
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

TXiProfilServeur* GetTableProfilServeur() noexcept {
  // Each accessor gives null when no base is registered or it cannot be reached.
  TBaseXiUtilisateurs* base = BaseEnregistree();
  return base ? base->GetTableProfilServeur() : nullptr;
}
TXiGroupeUtilisateurs* GetTableGroupeUtilisateurs() noexcept {
  TBaseXiUtilisateurs* base = BaseEnregistree();
  return base ? base->GetTableGroupeUtilisateurs() : nullptr;
}
TXiUtilisateur* GetTableUtilisateur() noexcept {
  TBaseXiUtilisateurs* base = BaseEnregistree();
  return base ? base->GetTableUtilisateur() : nullptr;
}
TXiAffectationUtilisateur* GetTableAffectationUtilisateur() noexcept {
  TBaseXiUtilisateurs* base = BaseEnregistree();
  return base ? base->GetTableAffectationUtilisateur() : nullptr;
}
TXiTessaly* GetTableTessaly() noexcept {
  TBaseXiUtilisateurs* base = BaseEnregistree();
  return base ? base->GetTableTessaly() : nullptr;
}
