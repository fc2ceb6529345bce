/*
 * Wraps OpenSSL behind one process-wide cryptographic context, digests and random draws.
 * Initialiser fetches MD5, SHA-256 and AES-128-CBC under a mutex and publishes them through an
 * atomic flag. Finaliser, registered with the finaliser registry, frees them and clears the flag,
 * so a later call fetches them again. Each hash call builds its own digest context with
 * CreerHachage, feeds it with Ajouter and closes it with TerminerHachage, which checks the
 * digest's size against the caller's. Random bytes come from RAND_bytes, and Tirage turns them
 * into unbiased indices for GetRandomString.
 */
#include "crypto.h"

#include "brouilleur.h"
#include "classe_finalisable.h"
#include "format.h"

#include <QBuffer>
#include <QByteArray>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// Function-local statics are built on their first call rather than at load time, so any code
// running early can reach them.
TypeContexteCryptographique& Contexte() {
  static TypeContexteCryptographique contexte;
  return contexte;
}

// The set-up and the release of the context, one thread at a time: the connection loops build
// their first ciphers at the same moment. Once set up, the context is read without the lock.
std::mutex& VerrouContexte() {
  static std::mutex verrou;
  return verrou;
}
std::atomic<bool>& ContextePret() {
  static std::atomic<bool> pret{false};
  return pret;
}

// The code and the text of the last library error.
[[noreturn]] void ErreurHachage() {
  // The earliest queued error is taken; with an empty queue the code is 0 and the text stays
  // empty. The queue is then cleared so a later failure does not report this one.
  const unsigned long code = ERR_get_error();
  char texte[256] = {0};
  if (code) ERR_error_string_n(code, texte, sizeof texte);
  ERR_clear_error();
  throw EErreurHachage(Format(LireChaine(SEchecHachage), uint32_t(code), QString::fromUtf8(texte)));
}

// SHA1 has a name but no cached digest, so CreerHachage fetches it on each call; any unlisted
// identifier answers nullptr and is refused there.
const char* NomAlgorithme(uint32_t AAlgorithme) {
  switch (AAlgorithme) {
    case CALG_MD5: return "MD5";
    case CALG_SHA1: return "SHA1";
    case CALG_SHA_256: return "SHA256";
    default: return nullptr;
  }
}

struct TLibererContexteHachage {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using TContexteHachage = std::unique_ptr<EVP_MD_CTX, TLibererContexteHachage>;

// A hash object for the algorithm, ready to take data.
TContexteHachage CreerHachage(uint32_t AAlgorithme) {
  const char* nom = NomAlgorithme(AAlgorithme);
  if (!nom) {
    // The platform's "invalid algorithm" (NTE_BAD_ALGID).
    throw EErreurHachage(Format(LireChaine(SEchecHachage), uint32_t(0x80090008u), QStringLiteral("algorithme inconnu")));
  }
  // The context's algorithms are fetched once for the process; any other is looked up each time.
  const EVP_MD* md = AAlgorithme == CALG_MD5       ? TSingletonCryptographieMS::GetContexte().MD5
                     : AAlgorithme == CALG_SHA_256 ? TSingletonCryptographieMS::GetContexte().SHA256
                                                   : nullptr;
  // Owns only a digest fetched here, freed when CreerHachage returns; the cached MD5 and SHA-256
  // belong to the context and must not be freed.
  std::unique_ptr<EVP_MD, void (*)(EVP_MD*)> recherche(nullptr, EVP_MD_free);
  if (!md) {
    recherche.reset(EVP_MD_fetch(nullptr, nom, nullptr));
    if (!recherche) ErreurHachage();
    md = recherche.get();
  }
  TContexteHachage c(EVP_MD_CTX_new());
  // An allocation failure (null context) and an init failure both raise through ErreurHachage; the
  // unique_ptr frees the context on the throw.
  if (!c || EVP_DigestInit_ex(c.get(), md, nullptr) != 1) ErreurHachage();
  return c;
}

void TerminerHachage(EVP_MD_CTX* AContexte, int ATailleAttendue, uint8_t* AHachage) {
  // EVP_MAX_MD_SIZE fits any digest, so the library never writes past valeur. Only taille bytes
  // reach AHachage, which must hold ATailleAttendue bytes: MD5 yields 16, matching
  // TailleHachageMD5, while SHA256 with an expected 16 raises without writing anything.
  unsigned char valeur[EVP_MAX_MD_SIZE];
  unsigned int taille = 0;
  if (EVP_DigestFinal_ex(AContexte, valeur, &taille) != 1) ErreurHachage();
  if (int(taille) != ATailleAttendue) throw EErreurHachage(LireChaine(STailleHachageInattendue));
  std::memcpy(AHachage, valeur, taille);
}

void Ajouter(EVP_MD_CTX* AContexte, const void* AOctets, qsizetype ALongueur) {
  // An empty or negative run adds nothing and AOctets is not read, so a null pointer with length 0
  // is accepted.
  if (ALongueur > 0 && EVP_DigestUpdate(AContexte, AOctets, size_t(ALongueur)) != 1) ErreurHachage();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Provider

void TSingletonCryptographieMS::Initialiser() {
  // Fast path: this acquire load pairs with the release store at the end, so a thread that sees
  // true also sees the three pointers.
  if (ContextePret().load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> verrou(VerrouContexte());
  TypeContexteCryptographique& c = Contexte();
  // Checked again under the lock: a thread that waited while another finished the set-up returns
  // here without fetching twice.
  if (c.MD5 && c.SHA256 && c.AES128CBC) return;
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  EVP_CIPHER* aes = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  // A partial success is undone so nothing leaks and the context stays all-null; the next call
  // tries the whole set-up again.
  if (!md5 || !sha256 || !aes) {
    EVP_MD_free(md5);
    EVP_MD_free(sha256);
    EVP_CIPHER_free(aes);
    ERR_clear_error();
    throw EErreurCryptographie(Format(LireChaine(SFournisseurCryptoIndisponible),
                                      QString::fromUtf8(NomFournisseurCryptographique)));
  }
  c.MD5 = md5;
  c.SHA256 = sha256;
  c.AES128CBC = aes;
  // Registered by the one thread that set the context up, once per set-up.
  TClasseFinalisable::InscrireFinalisation({"TSingletonCryptographieMS", &TSingletonCryptographieMS::Finaliser});
  ContextePret().store(true, std::memory_order_release);
}

const TypeContexteCryptographique& TSingletonCryptographieMS::GetContexte() {
  Initialiser();
  return Contexte();
}

void TSingletonCryptographieMS::Finaliser() {
  std::lock_guard<std::mutex> verrou(VerrouContexte());
  // Flag cleared under the same lock as the set-up; the OpenSSL free functions accept null, so
  // finalising an empty context does nothing harmful.
  ContextePret().store(false, std::memory_order_release);
  TypeContexteCryptographique& c = Contexte();
  EVP_MD_free(c.MD5);
  EVP_MD_free(c.SHA256);
  EVP_CIPHER_free(c.AES128CBC);
  c = TypeContexteCryptographique{};
}

bool TSingletonCryptographieMS::EstInitialise() { return ContextePret().load(std::memory_order_acquire); }

void TSingletonCryptographieMS::ChainerInitialisationCryptographie(std::function<void()>& ACrochet) {
  // The previous hook is moved into the new lambda, which replaces ACrochet; an empty previous
  // hook is skipped, so Initialiser still runs.
  std::function<void()> precedent = std::move(ACrochet);
  ACrochet = [precedent = std::move(precedent)]() {
    if (precedent) precedent();
    TSingletonCryptographieMS::Initialiser();
  };
}

// ---------------------------------------------------------------------------------------------------
// Hashing

void HacherTampon(uint32_t AAlgorithme, const void* AOctets, qsizetype ALongueur, int ATailleAttendue, uint8_t* AHachage) {
  TContexteHachage c = CreerHachage(AAlgorithme);
  Ajouter(c.get(), AOctets, ALongueur);
  TerminerHachage(c.get(), ATailleAttendue, AHachage);
}

void HacherDeuxTampons(uint32_t AAlgorithme, const void* AOctets1, qsizetype ALongueur1, const void* AOctets2,
                       qsizetype ALongueur2, int ATailleAttendue, uint8_t* AHachage) {
  TContexteHachage c = CreerHachage(AAlgorithme);
  Ajouter(c.get(), AOctets1, ALongueur1);
  Ajouter(c.get(), AOctets2, ALongueur2);
  TerminerHachage(c.get(), ATailleAttendue, AHachage);
}

void HacherChaine(uint32_t AAlgorithme, const QString& ATexte, uint8_t* AHachage, int ATaille) {
  // Hashed as UTF-8 bytes: "é" contributes the two bytes C3 A9.
  const QByteArray utf8 = ATexte.toUtf8();
  HacherTampon(AAlgorithme, utf8.constData(), utf8.size(), ATaille, AHachage);
}

void HacherFlux(uint32_t AAlgorithme, QIODevice* AFlux, uint8_t* AHachage, int ATaille) {
  // A QBuffer's whole content is hashed whatever its current position, and that position is not
  // touched.
  if (QBuffer* memoire = qobject_cast<QBuffer*>(AFlux)) {
    const QByteArray& donnees = memoire->data();
    HacherTampon(AAlgorithme, donnees.constData(), donnees.size(), ATaille, AHachage);
    return;
  }
  // The position is put back whatever happens.
  struct TRestaurer {
    QIODevice* Flux;
    qint64 Position;
    ~TRestaurer() {
      if (!Flux->isSequential()) Flux->seek(Position);
    }
  } restaurer{AFlux, AFlux->pos()};
  TContexteHachage c = CreerHachage(AAlgorithme);
  // A random-access device is rewound so the whole content is hashed, not just what lies after the
  // current position.
  if (!AFlux->isSequential() && !AFlux->seek(0))
    throw EErreurHachage(Format(LireChaine(SEchecHachage), uint32_t(0), AFlux->errorString()));
  QByteArray morceau(16384, Qt::Uninitialized);
  for (;;) {
    // read answers -1 on error, raised with the device's text, and 0 at the end, which stops the
    // loop.
    const qint64 lus = AFlux->read(morceau.data(), morceau.size());
    if (lus < 0) throw EErreurHachage(Format(LireChaine(SEchecHachage), uint32_t(0), AFlux->errorString()));
    if (lus == 0) break;
    Ajouter(c.get(), morceau.constData(), lus);
  }
  TerminerHachage(c.get(), ATaille, AHachage);
}

void HacherMD5(const void* AOctets, qsizetype ALongueur, TypeHachageMD5& AHachage) {
  HacherTampon(CALG_MD5, AOctets, ALongueur, TailleHachageMD5, AHachage.data());
}

void HacherChaineMD5(const QString& ATexte, TypeHachageMD5& AHachage) {
  HacherChaine(CALG_MD5, ATexte, AHachage.data(), TailleHachageMD5);
}

void HacherFluxMD5(QIODevice* AFlux, TypeHachageMD5& AHachage) {
  HacherFlux(CALG_MD5, AFlux, AHachage.data(), TailleHachageMD5);
}

QString HachageEnHexa(const TypeHachageMD5& AHachage) { return OctetsEnHexa(AHachage.data(), AHachage.size()); }

bool HachagesEgaux(const TypeHachageMD5& AHachage1, const TypeHachageMD5& AHachage2) { return AHachage1 == AHachage2; }

// ---------------------------------------------------------------------------------------------------
// Random values

void OctetsAleatoires(void* AOctets, int ANombre) {
  // A zero or negative count is a no-op, not an error.
  if (ANombre <= 0) return;
  if (RAND_bytes(static_cast<unsigned char*>(AOctets), ANombre) != 1) {
    ERR_clear_error();
    throw EErreurCryptographie(LireChaine(SEchecAleatoire));
  }
}

namespace {
// A uniform draw in 0..ABorne-1, without the bias of a plain modulo.
uint32_t Tirage(uint32_t ABorne) {
  // ABorne must be non-zero; GetRandomString always passes at least 22. The top UINT32_MAX %
  // ABorne + 1 values are redrawn: for 22, 4294967295 % 22 = 3, limite = 4294967292 = 22 ×
  // 195225786, so each residue has exactly 195225786 accepted values.
  const uint32_t limite = UINT32_MAX - (UINT32_MAX % ABorne);
  for (;;) {
    uint32_t v = 0;
    OctetsAleatoires(&v, sizeof v);
    if (v < limite) return v % ABorne;
  }
}
}  // namespace

QString TCustomCodage::GetRandomString(int ANombre, bool ASansRepetition, bool AAvecMinuscules, bool AAvecChiffres) {
  QString alphabet = QStringLiteral("ABCDEFHJKMNPQRSTUVWXYZ");
  // Alphabet sizes: 22 letters, 29 with digits, 44 with lower case, 51 with both.
  if (AAvecChiffres) alphabet += QStringLiteral("2345789");
  if (AAvecMinuscules) alphabet += QStringLiteral("abcdefhjkmnpqrstuvwxyz");
  // Distinct characters are only asked for when enough exist: 21 from the 22 letters are distinct,
  // while 22 or more allow repeats. This also guarantees the redraw loop below ends.
  const bool sansRepetition = ASansRepetition && ANombre < alphabet.size();
  QString r;
  // A negative ANombre reserves nothing and the loop never runs, giving an empty string.
  r.reserve(std::max(0, ANombre));
  while (r.size() < ANombre) {
    const QChar c = alphabet[qsizetype(Tirage(uint32_t(alphabet.size())))];
    // A character already used is redrawn rather than skipped, so each pick stays uniform over the
    // unused ones.
    if (sansRepetition && r.contains(c)) continue;
    r.append(c);
  }
  return r;
}
