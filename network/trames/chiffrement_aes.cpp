/*
 * Implements AES-128 over OpenSSL EVP, a per-thread pool of random bytes, and the 40-byte-header
 * envelope described in the header. TChiffreurClientServeur takes or derives a key and builds a
 * CBC TChiffreurAES128. To seal an envelope, it draws a fresh vector from the calling thread's
 * TReserveAleatoire, digests the plaintext with MD5 on its own kept context, then has the AES
 * cipher encipher after the header. Opening runs the other way: header sizes are checked, the
 * vector is loaded, DechiffrerVers deciphers, and the digest is compared. Failures throw
 * EExceptionChiffrement through EchecTaille or EchecChiffrement, and secrets are wiped with
 * EffacerSecret along the way.
 */
#include "chiffrement_aes.h"

#include "crypto.h"
#include "format.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The platform's "bad data", for a refusal that left no library error behind.
constexpr uint32_t NTE_BAD_DATA = 0x80090005u;
// EVP counts in int: larger buffers are refused as a size failure.
constexpr qint64 TailleMaximale = INT_MAX - 64;

// Raised for sizes, pointers or digest lengths that break a method's rules; it reads no library
// error and leaves the error queue as it is.
[[noreturn]] void EchecTaille() { throw EExceptionChiffrement(LireChaine(Chiffrement_RS_EchecChiffrement)); }

// The code and the text of the library's last error, or of a refusal without one.
[[noreturn]] void EchecChiffrement() {
  // Only the oldest queued error is read; clearing the queue afterwards keeps its other entries
  // from being reported by a later failure.
  const unsigned long code = ERR_get_error();
  char texte[256] = {0};
  if (code) ERR_error_string_n(code, texte, sizeof texte);
  ERR_clear_error();
  throw EExceptionChiffrement(Format(LireChaine(Chiffrement_RS_EchecChiffrement_DS),
                                     code ? uint32_t(code) : NTE_BAD_DATA,
                                     code ? QString::fromUtf8(texte) : QStringLiteral("données incorrectes")));
}

// Writes the lowest byte first, so 72 (0x48) becomes 48 00 00 00, the order of the envelope's size
// fields.
void EcrireLE32(uint8_t* AOctets, uint32_t AValeur) {
  for (int i = 0; i < 4; ++i) AOctets[i] = uint8_t(AValeur >> (8 * i));
}

// Inverse of EcrireLE32; each byte is widened to 32 bits before it is shifted.
uint32_t LireLE32(const uint8_t* AOctets) {
  return uint32_t(AOctets[0]) | uint32_t(AOctets[1]) << 8 | uint32_t(AOctets[2]) << 16 | uint32_t(AOctets[3]) << 24;
}

// Wipes a clear text when leaving its scope, whatever happens.
struct TEffacerALaSortie {
  // A reference, so the guard must not outlive its text; in the constructors below each guard is
  // declared right after its text and is destroyed before it, including when Creer throws.
  QString& Texte;
  ~TEffacerALaSortie() { EffacerSecret(Texte); }
};

}  // namespace

// Null or zero size does nothing; OPENSSL_cleanse is used because a plain memset of memory about
// to be released may be optimised away.
void EffacerSecret(void* AOctets, size_t ATaille) {
  if (AOctets && ATaille) OPENSSL_cleanse(AOctets, ATaille);
}

void EffacerSecret(QString& ATexte) {
  // Wipes the size() UTF-16 units before clear() releases the storage; an empty text has nothing
  // to wipe.
  if (!ATexte.isEmpty()) EffacerSecret(ATexte.data(), size_t(ATexte.size()) * sizeof(QChar));
  ATexte.clear();
}

void EffacerSecret(QByteArray& AOctets) {
  if (!AOctets.isEmpty()) EffacerSecret(AOctets.data(), size_t(AOctets.size()));
  AOctets.clear();
}

// ---------------------------------------------------------------------------------------------------
// TReserveAleatoire

namespace {

// The pools of the threads, for the child of a fork: it must not hand out what its parent will.
std::mutex ReserveAleatoireVerrou;
// Pools of every live thread, guarded by ReserveAleatoireVerrou; TReserveAleatoireDuFil adds and
// removes the entries.
std::vector<TReserveAleatoire*> ReservesAleatoiresVivantes;

// The forking thread holds the lock through the fork; in the child, where it alone goes on, every
// pool is wiped before the lock is let go.
void ReserveAleatoireAvantFork() { ReserveAleatoireVerrou.lock(); }
void ReserveAleatoireParentApresFork() { ReserveAleatoireVerrou.unlock(); }
void ReserveAleatoireEnfantApresFork() {
  // Vider moves each pool's position to the end, so the child's first request refills from
  // RAND_bytes instead of handing out bytes the parent may also hand out.
  for (TReserveAleatoire* r : ReservesAleatoiresVivantes) r->Vider();
  ReserveAleatoireVerrou.unlock();
}

// Registers a thread's pool for the fork handlers; unregisters it when the thread ends.
struct TReserveAleatoireDuFil {
  TReserveAleatoire Reserve;
  TReserveAleatoireDuFil() {
    // The fork handlers are installed once per process, by the first thread that asks for a pool.
    static std::once_flag installe;
    std::call_once(installe, [] {
      pthread_atfork(ReserveAleatoireAvantFork, ReserveAleatoireParentApresFork, ReserveAleatoireEnfantApresFork);
    });
    const std::lock_guard<std::mutex> verrou(ReserveAleatoireVerrou);
    // The address stays valid for the thread's life because the pool lives inside this
    // thread_local object.
    ReservesAleatoiresVivantes.push_back(&Reserve);
  }
  ~TReserveAleatoireDuFil() {
    const std::lock_guard<std::mutex> verrou(ReserveAleatoireVerrou);
    // Removed under the lock, so a concurrent fork never walks a pool being destroyed; the pool's
    // own destructor runs after this body and wipes it.
    std::erase(ReservesAleatoiresVivantes, &Reserve);
  }
  TReserveAleatoireDuFil(const TReserveAleatoireDuFil&) = delete;
  TReserveAleatoireDuFil& operator=(const TReserveAleatoireDuFil&) = delete;
};

}  // namespace

TReserveAleatoire& TReserveAleatoire::DuFil() {
  // Built on the thread's first call and destroyed when the thread ends; each thread draws from
  // its own pool without locking.
  thread_local TReserveAleatoireDuFil reserve;
  return reserve.Reserve;
}

void TReserveAleatoire::Remplir() {
  // The pool counts as empty until the generator has filled it whole.
  FPosition = TailleReserve;
  // On refusal the partly written pool is wiped before throwing, and since FPosition already sits
  // at the end, the next Tirer calls Remplir again.
  if (RAND_bytes(FOctets.data(), int(FOctets.size())) != 1) {
    EffacerSecret(FOctets.data(), FOctets.size());
    EchecChiffrement();
  }
  FPosition = 0;
}

void TReserveAleatoire::Tirer(void* AOctets, size_t ANombre) {
  if (ANombre == 0) return;
  auto* sortie = static_cast<uint8_t*>(AOctets);
  // Requests over 4096 bytes bypass the pool and leave it untouched; RAND_bytes takes an int,
  // which is why sizes above INT_MAX are refused.
  if (ANombre > TailleReserve) {
    if (ANombre > size_t(INT_MAX) || RAND_bytes(sortie, int(ANombre)) != 1) EchecChiffrement();
    return;
  }
  while (ANombre > 0) {
    if (FPosition == TailleReserve) Remplir();
    // Example: with FPosition at 4090 and 10 bytes asked, the first pass copies 6, the second
    // refills and copies 4, leaving FPosition at 4.
    const size_t pris = std::min(ANombre, TailleReserve - FPosition);
    std::memcpy(sortie, FOctets.data() + FPosition, pris);
    EffacerSecret(FOctets.data() + FPosition, pris);
    FPosition += pris;
    sortie += pris;
    ANombre -= pris;
  }
}

void TReserveAleatoire::Vider() {
  EffacerSecret(FOctets.data(), FOctets.size());
  FPosition = TailleReserve;
}

void OctetsAleatoiresReserve(void* AOctets, size_t ANombre) { TReserveAleatoire::DuFil().Tirer(AOctets, ANombre); }

// ---------------------------------------------------------------------------------------------------
// TChiffreurAES128

TChiffreurAES128::TChiffreurAES128(const TypeCleAES128& ACle, uint32_t AMode) : FCle(ACle) { Creer(AMode); }

TChiffreurAES128::TChiffreurAES128(const QString& ATexteCle, uint32_t AMode) {
  QByteArray utf8 = ATexteCle.toUtf8();
  unsigned int taille = 0;
  // EVP_Digest writes straight into FCle; taille must come back as 16, the key size, for the
  // digest to be used as the key.
  const int resultat = EVP_Digest(utf8.constData(), size_t(utf8.size()), FCle.data(), &taille,
                                  TSingletonCryptographieMS::GetContexte().MD5, nullptr);
  // The UTF-8 copy is wiped before the result is checked, so it is gone on both the success and
  // the failure paths.
  EffacerSecret(utf8);
  if (resultat != 1 || taille != FCle.size()) {
    EffacerSecret(FCle.data(), FCle.size());
    // A library refusal reports the library's error; a digest of the wrong length, which leaves no
    // library error, is a size failure.
    if (resultat != 1) EchecChiffrement();
    EchecTaille();
  }
  Creer(AMode);
}

TChiffreurAES128::TChiffreurAES128(uint32_t AMode) {
  // A random key from the calling thread's pool.
  OctetsAleatoiresReserve(FCle.data(), FCle.size());
  Creer(AMode);
}

void TChiffreurAES128::Creer(uint32_t AMode) {
  const EVP_CIPHER* chiffre = nullptr;
  // CBC comes from the process's cryptography context, ECB straight from EVP; any other mode
  // leaves chiffre null.
  if (AMode == CRYPT_MODE_CBC)
    chiffre = TSingletonCryptographieMS::GetContexte().AES128CBC;
  else if (AMode == CRYPT_MODE_ECB)
    chiffre = EVP_aes_128_ecb();
  if (!chiffre) {
    // The key is wiped before the refusal, so an unsupported mode leaves no copy of it in the
    // object.
    EffacerSecret(FCle.data(), FCle.size());
    throw EExceptionChiffrement(Format(LireChaine(Chiffrement_RS_EchecChiffrement_DS), NTE_BAD_DATA,
                                       QStringLiteral("mode de chiffrement non pris en charge")));
  }
  FMode = AMode;
  // Both contexts receive the key here and keep its schedule; later operations re-initialise them
  // with a null cipher and key, which changes only the vector.
  FChiffrement = EVP_CIPHER_CTX_new();
  FDechiffrement = EVP_CIPHER_CTX_new();
  const bool ok = FChiffrement && FDechiffrement &&
                  EVP_EncryptInit_ex(FChiffrement, chiffre, nullptr, FCle.data(), FVecteur.data()) == 1 &&
                  EVP_DecryptInit_ex(FDechiffrement, chiffre, nullptr, FCle.data(), FVecteur.data()) == 1;
  if (!ok) {
    // The destructor does not run for a constructor that throws.
    EVP_CIPHER_CTX_free(FChiffrement);
    EVP_CIPHER_CTX_free(FDechiffrement);
    EffacerSecret(FCle.data(), FCle.size());
    EchecChiffrement();
  }
}

TChiffreurAES128::~TChiffreurAES128() {
  // Freeing a context wipes its key schedule.
  EVP_CIPHER_CTX_free(FChiffrement);
  EVP_CIPHER_CTX_free(FDechiffrement);
  // FVecteur and FRetroaction are wiped too, since in CBC they hold the chain's state.
  EffacerSecret(FCle.data(), FCle.size());
  EffacerSecret(FVecteur.data(), FVecteur.size());
  EffacerSecret(FRetroaction.data(), FRetroaction.size());
}

void TChiffreurAES128::SetVecteurInitialisation(const TypeVecteurInitialisation& AVecteur) {
  // Setting a vector also restarts the chain: the next operation, with or without padding, starts
  // from it.
  FVecteur = AVecteur;
  FRetroaction = AVecteur;
}

void TChiffreurAES128::SetVecteurInitialisation(const QByteArray& AVecteur) {
  // Only exactly 16 bytes are accepted; anything else raises the size failure before FVecteur
  // changes.
  if (AVecteur.size() != qsizetype(FVecteur.size())) EchecTaille();
  TypeVecteurInitialisation v;
  std::memcpy(v.data(), AVecteur.constData(), v.size());
  SetVecteurInitialisation(v);
}

TypeVecteurInitialisation TChiffreurAES128::GenererVecteurInitialisation() {
  TypeVecteurInitialisation v;
  OctetsAleatoiresReserve(v.data(), v.size());
  return v;
}

const uint8_t* TChiffreurAES128::VecteurCourant() const {
  // ECB takes no vector, so nullptr leaves EVP with no IV to set.
  return FMode == CRYPT_MODE_CBC ? FRetroaction.data() : nullptr;
}

void TChiffreurAES128::Chiffrer(const void* AAChiffrer, qint64 ATailleAChiffrer, void* AChiffre, qint64 ATailleChiffre) {
  // Example: P = 20 needs C = (20 | 15) + 1 = 32, P = 32 needs 48; a null input is allowed only
  // for P = 0, which still yields one full padding block of 16.
  if (ATailleAChiffrer < 0 || ATailleAChiffrer > TailleMaximale || ATailleChiffre != TailleAvecPadding(ATailleAChiffrer) ||
      (ATailleAChiffrer > 0 && !AAChiffrer) || !AChiffre)
    EchecTaille();
  auto* sortie = static_cast<uint8_t*>(AChiffre);
  int ecrits = 0;
  int fin = 0;
  // Re-initialising with only the vector restarts padding and chaining on the kept key schedule.
  if (EVP_EncryptInit_ex(FChiffrement, nullptr, nullptr, nullptr, VecteurCourant()) != 1) EchecChiffrement();
  if (ATailleAChiffrer > 0 &&
      EVP_EncryptUpdate(FChiffrement, sortie, &ecrits, static_cast<const uint8_t*>(AAChiffrer), int(ATailleAChiffrer)) != 1)
    EchecChiffrement();
  // The final block goes right after the ecrits bytes Update produced, completing the padding.
  if (EVP_EncryptFinal_ex(FChiffrement, sortie + ecrits, &fin) != 1) EchecChiffrement();
  // A finished operation starts the next chain from the key's vector again.
  FRetroaction = FVecteur;
  // Update and Final together must have written exactly C bytes.
  if (qint64(ecrits) + fin != ATailleChiffre) EchecTaille();
}

QByteArray TChiffreurAES128::Chiffrer(const QByteArray& AAChiffrer) {
  QByteArray r(TailleAvecPadding(AAChiffrer.size()), Qt::Uninitialized);
  // r is sized from the input, so of the size checks inside, only the upper bound can fail.
  Chiffrer(AAChiffrer.constData(), AAChiffrer.size(), r.data(), r.size());
  return r;
}

QByteArray TChiffreurAES128::Chiffrer(const QString& AAChiffrer) {
  QByteArray utf8 = AAChiffrer.toUtf8();
  QByteArray r;
  try {
    r = Chiffrer(utf8);
  } catch (...) {
    // The UTF-8 copy of the text is wiped whether the encryption throws or returns.
    EffacerSecret(utf8);
    throw;
  }
  EffacerSecret(utf8);
  return r;
}

bool TChiffreurAES128::DechiffrerVers(const uint8_t* ADechiffrer, qint64 ATaille, uint8_t* ADechiffre, qint64 ACapacite,
                                      qint64& ATailleDechiffre) {
  ATailleDechiffre = 0;
  // Example: 48 ciphertext bytes need ACapacite of at least 32; sizes of 0, 20 or any non-multiple
  // of 16 are refused before the cipher is touched.
  if (!ADechiffrer || ATaille <= 0 || ATaille % 16 != 0 || ATaille > TailleMaximale || ACapacite < ATaille - 16 ||
      (ACapacite > 0 && !ADechiffre))
    return false;
  // All but the last block go straight to the output, which the library never fills past
  // ATaille - 16 bytes; the last block and the padding check go through a local block, so that a
  // padding that lies cannot make it write past the output.
  uint8_t queue[64];
  // queue's 64 bytes exceed what the last Update (at most 32) and the Final (at most 16) can write
  // there.
  int debut = 0;
  int milieu = 0;
  int fin = 0;
  bool ok = EVP_DecryptInit_ex(FDechiffrement, nullptr, nullptr, nullptr, VecteurCourant()) == 1;
  if (ok && ATaille > 16)
    ok = EVP_DecryptUpdate(FDechiffrement, ADechiffre, &debut, ADechiffrer, int(ATaille - 16)) == 1;
  ok = ok && EVP_DecryptUpdate(FDechiffrement, queue, &milieu, ADechiffrer + ATaille - 16, 16) == 1;
  ok = ok && EVP_DecryptFinal_ex(FDechiffrement, queue + milieu, &fin) == 1;
  // The chain restarts from FVecteur whether or not deciphering succeeded.
  FRetroaction = FVecteur;
  // Example: 48 bytes whose last block carries 4 bytes of padding give debut 16, milieu 16 and fin
  // 12, so total 44.
  const qint64 total = qint64(debut) + milieu + fin;
  ok = ok && total <= ACapacite;
  if (ok) {
    // Only once the total is checked against ACapacite is the tail copied after the debut bytes
    // already in place.
    if (milieu + fin > 0) std::memcpy(ADechiffre + debut, queue, size_t(milieu + fin));
    ATailleDechiffre = total;
  } else {
    // False carries no message, so the library's queued errors are dropped rather than left for a
    // later failure.
    ERR_clear_error();
    // Only the debut bytes ever reached the output; the tail stayed in queue, which is wiped
    // below.
    EffacerSecret(ADechiffre, size_t(debut));
  }
  EffacerSecret(queue, sizeof queue);
  return ok;
}

bool TChiffreurAES128::TryDechiffrer(const void* ADechiffrer, void* ADechiffre, qint64 ATailleBuffers,
                                     qint64& ATailleDechiffre) {
  // The capacity equals the ciphertext size, which is enough for any plaintext a valid padding
  // leaves.
  return DechiffrerVers(static_cast<const uint8_t*>(ADechiffrer), ATailleBuffers, static_cast<uint8_t*>(ADechiffre),
                        ATailleBuffers, ATailleDechiffre);
}

qint64 TChiffreurAES128::Dechiffrer(const void* ADechiffrer, void* ADechiffre, qint64 ATailleBuffers) {
  qint64 taille = 0;
  // DechiffrerVers has already cleared the library's errors, so this failure reports the refusal
  // without a library code.
  if (!TryDechiffrer(ADechiffrer, ADechiffre, ATailleBuffers, taille)) EchecChiffrement();
  return taille;
}

QByteArray TChiffreurAES128::Dechiffrer(const QByteArray& ADechiffrer) {
  QByteArray r(ADechiffrer.size(), Qt::Uninitialized);
  // The plaintext is shorter than the ciphertext, so the buffer shrinks to the length deciphered.
  r.resize(Dechiffrer(ADechiffrer.constData(), r.data(), r.size()));
  return r;
}

void TChiffreurAES128::ChiffrerPaddingMaison(void* ADonnees, qint64 ATaille) {
  // Unlike Chiffrer, a zero size is accepted and changes nothing, the chain included.
  if (ATaille < 0 || ATaille % 16 != 0 || ATaille > TailleMaximale || (ATaille > 0 && !ADonnees)) EchecTaille();
  if (ATaille == 0) return;
  auto* donnees = static_cast<uint8_t*>(ADonnees);
  int ecrits = 0;
  const bool ok = EVP_EncryptInit_ex(FChiffrement, nullptr, nullptr, nullptr, VecteurCourant()) == 1 &&
                  EVP_CIPHER_CTX_set_padding(FChiffrement, 0) == 1 &&
                  EVP_EncryptUpdate(FChiffrement, donnees, &ecrits, donnees, int(ATaille)) == 1;
  // Padding is switched back on whatever happened, so the padded operations keep PKCS #7 after a
  // failure too.
  EVP_CIPHER_CTX_set_padding(FChiffrement, 1);
  if (!ok) EchecChiffrement();
  // Without padding, Update writes exactly ATaille bytes for whole blocks; any other count is a
  // size failure.
  if (ecrits != ATaille) EchecTaille();
  // The chain goes on from the last ciphertext block.
  if (FMode == CRYPT_MODE_CBC) std::memcpy(FRetroaction.data(), donnees + ATaille - 16, 16);
}

void TChiffreurAES128::DechiffrerPaddingMaison(void* ADonnees, qint64 ATaille) {
  if (ATaille < 0 || ATaille % 16 != 0 || ATaille > TailleMaximale || (ATaille > 0 && !ADonnees)) EchecTaille();
  if (ATaille == 0) return;
  auto* donnees = static_cast<uint8_t*>(ADonnees);
  TypeVecteurInitialisation suite;
  // The last ciphertext block is saved before the in-place deciphering overwrites it; in CBC the
  // chain goes on from it.
  std::memcpy(suite.data(), donnees + ATaille - 16, 16);
  int ecrits = 0;
  const bool ok = EVP_DecryptInit_ex(FDechiffrement, nullptr, nullptr, nullptr, VecteurCourant()) == 1 &&
                  EVP_CIPHER_CTX_set_padding(FDechiffrement, 0) == 1 &&
                  EVP_DecryptUpdate(FDechiffrement, donnees, &ecrits, donnees, int(ATaille)) == 1;
  EVP_CIPHER_CTX_set_padding(FDechiffrement, 1);
  if (!ok) EchecChiffrement();
  if (ecrits != ATaille) EchecTaille();
  if (FMode == CRYPT_MODE_CBC) FRetroaction = suite;
}

// ---------------------------------------------------------------------------------------------------
// TChiffreurClientServeur

TChiffreurClientServeur::TChiffreurClientServeur(const QString& ATexteCle) { Creer(ATexteCle); }

TChiffreurClientServeur::TChiffreurClientServeur(const TypeCleAES128& ACle)
    : FChiffreur(std::make_unique<TChiffreurAES128>(ACle, CRYPT_MODE_CBC)) {
  // The digest context is made once and reused by every Digerer; a failed allocation is reported
  // as std::bad_alloc.
  FHachage = EVP_MD_CTX_new();
  if (!FHachage) throw std::bad_alloc();
}

TChiffreurClientServeur::TChiffreurClientServeur(const TypeLoginCrypte& ALogin, const TypeLoginCrypte& ALoginEtendu) {
  // Each clear value gets its guard the moment it exists, so every copy is wiped even when a later
  // step throws.
  QString login = ALogin.GetValeur();
  TEffacerALaSortie e1{login};
  QString loginEtendu = ALoginEtendu.GetValeur();
  TEffacerALaSortie e2{loginEtendu};
  QString texte = TexteIdentifiants(login, loginEtendu);
  TEffacerALaSortie e3{texte};
  Creer(texte);
}

TChiffreurClientServeur::TChiffreurClientServeur(const TypeLoginCrypte& ALogin, const TypeMotDePasseCrypte& AMotDePasse,
                                                 const TypeLoginCrypte& ALoginEtendu,
                                                 const TypeMotDePasseCrypte& AMotDePasseEtendu) {
  QString login = ALogin.GetValeur();
  TEffacerALaSortie e1{login};
  QString motDePasse = AMotDePasse.GetValeur();
  TEffacerALaSortie e2{motDePasse};
  QString loginEtendu = ALoginEtendu.GetValeur();
  TEffacerALaSortie e3{loginEtendu};
  QString motDePasseEtendu = AMotDePasseEtendu.GetValeur();
  TEffacerALaSortie e4{motDePasseEtendu};
  QString texte = TexteIdentifiants(login, motDePasse, loginEtendu, motDePasseEtendu);
  TEffacerALaSortie e5{texte};
  Creer(texte);
}

void TChiffreurClientServeur::Creer(const QString& ATexteCle) {
  // The text's MD5 digest becomes the CBC key; the text itself stays with the caller, whose guards
  // wipe it.
  FChiffreur = std::make_unique<TChiffreurAES128>(ATexteCle, CRYPT_MODE_CBC);
  FHachage = EVP_MD_CTX_new();
  if (!FHachage) throw std::bad_alloc();
}

// FChiffreur is released by its unique_ptr after this body, and its destructor wipes the AES key.
TChiffreurClientServeur::~TChiffreurClientServeur() { EVP_MD_CTX_free(FHachage); }

QString TChiffreurClientServeur::TexteIdentifiants(const QString& ALogin, const QString& ALoginEtendu) {
  // Built in one buffer of the right size, so that no partial copy of the text is left behind.
  QString t;
  // Example: logins of 5 and 7 units reserve 15, the two marks and the separator included.
  t.reserve(ALogin.size() + ALoginEtendu.size() + 3);
  t.append(QChar(MarqueTexteIdentifiants)).append(ALogin).append(QChar(PremierSeparateurIdentifiants));
  t.append(ALoginEtendu).append(QChar(MarqueTexteIdentifiants));
  return t;
}

QString TChiffreurClientServeur::TexteIdentifiants(const QString& ALogin, const QString& AMotDePasse,
                                                   const QString& ALoginEtendu, const QString& AMotDePasseEtendu) {
  QString t;
  t.reserve(ALogin.size() + AMotDePasse.size() + ALoginEtendu.size() + AMotDePasseEtendu.size() + 5);
  t.append(QChar(MarqueTexteIdentifiants)).append(ALogin).append(QChar(SecondSeparateurIdentifiants));
  t.append(AMotDePasse).append(QChar(PremierSeparateurIdentifiants)).append(ALoginEtendu);
  t.append(QChar(SecondSeparateurIdentifiants)).append(AMotDePasseEtendu).append(QChar(MarqueTexteIdentifiants));
  return t;
}

void TChiffreurClientServeur::Digerer(const void* AOctets, qint64 ATaille, uint8_t* AHachage) {
  unsigned int taille = 0;
  // Init resets the kept context on each call, so digests never mix; an empty input skips Update
  // and yields the digest of zero bytes.
  if (EVP_DigestInit_ex(FHachage, TSingletonCryptographieMS::GetContexte().MD5, nullptr) != 1 ||
      (ATaille > 0 && EVP_DigestUpdate(FHachage, AOctets, size_t(ATaille)) != 1) ||
      EVP_DigestFinal_ex(FHachage, AHachage, &taille) != 1)
    EchecChiffrement();
  if (taille != TailleHachageMD5) EchecTaille();
}

qint64 TChiffreurClientServeur::TailleClaire(const void* AEnveloppe, qint64 ATailleEnveloppe) {
  // A null pointer or fewer than 40 bytes leaves no header to read.
  if (!AEnveloppe || ATailleEnveloppe < TailleEntete) return -1;
  const auto* e = static_cast<const uint8_t*>(AEnveloppe);
  const qint64 taille = LireLE32(e + 32);
  const qint64 tailleClaire = LireLE32(e + 36);
  // Both fields must agree with the real size: for P = 20, a 72-byte envelope must say 72 and 20.
  if (taille != ATailleEnveloppe || TailleApresChiffrement(tailleClaire) != ATailleEnveloppe) return -1;
  return tailleClaire;
}

qint64 TChiffreurClientServeur::TailleApresDechiffrement(const void* AEnveloppe, qint64 ATailleEnveloppe) {
  const qint64 tailleClaire = TailleClaire(AEnveloppe, ATailleEnveloppe);
  if (tailleClaire < 0) EchecTaille();
  return tailleClaire;
}

void TChiffreurClientServeur::Chiffrer(const void* AAChiffrer, qint64 ATailleAChiffrer, void* AChiffre, qint64 ATailleChiffre) {
  if (ATailleAChiffrer < 0 || ATailleAChiffrer > TailleMaximale || ATailleChiffre != TailleApresChiffrement(ATailleAChiffrer) ||
      !AChiffre)
    EchecTaille();
  auto* e = static_cast<uint8_t*>(AChiffre);
  // A fresh vector for each envelope, stored first so the receiver can start its chain from it.
  const TypeVecteurInitialisation vecteur = TChiffreurAES128::GenererVecteurInitialisation();
  std::memcpy(e, vecteur.data(), vecteur.size());
  // The digest is taken over the plaintext before any enciphering and stored at offset 16.
  Digerer(AAChiffrer, ATailleAChiffrer, e + 16);
  EcrireLE32(e + 32, uint32_t(ATailleChiffre));
  EcrireLE32(e + 36, uint32_t(ATailleAChiffrer));
  // The chain restarts from this envelope's vector, so no cipher state crosses from one envelope
  // to the next.
  FChiffreur->SetVecteurInitialisation(vecteur);
  FChiffreur->Chiffrer(AAChiffrer, ATailleAChiffrer, e + TailleEntete, ATailleChiffre - TailleEntete);
}

QByteArray TChiffreurClientServeur::Chiffrer(const QByteArray& AAChiffrer) {
  QByteArray r(TailleApresChiffrement(AAChiffrer.size()), Qt::Uninitialized);
  Chiffrer(AAChiffrer.constData(), AAChiffrer.size(), r.data(), r.size());
  return r;
}

bool TChiffreurClientServeur::TryDechiffrer(const void* AADechiffrer, qint64 ATailleADechiffrer, void* ADechiffre,
                                            qint64 ATailleDechiffre) {
  // Inconsistent sizes raise instead of returning false; only a cipher refusal or a digest
  // mismatch returns false.
  if (TailleApresDechiffrement(AADechiffrer, ATailleADechiffrer) != ATailleDechiffre) EchecTaille();
  const auto* e = static_cast<const uint8_t*>(AADechiffrer);
  auto* sortie = static_cast<uint8_t*>(ADechiffre);
  TypeVecteurInitialisation vecteur;
  std::memcpy(vecteur.data(), e, vecteur.size());
  FChiffreur->SetVecteurInitialisation(vecteur);
  qint64 obtenu = 0;
  // The capacity is exactly P, so a padding that yields more than P bytes is refused inside
  // DechiffrerVers.
  if (!FChiffreur->DechiffrerVers(e + TailleEntete, ATailleADechiffrer - TailleEntete, sortie, ATailleDechiffre, obtenu))
    return false;
  // A plaintext of another length than the header gave is refused before any digest is computed.
  bool ok = obtenu == ATailleDechiffre;
  if (ok) {
    uint8_t hachage[TailleHachageMD5];
    Digerer(sortie, obtenu, hachage);
    // CRYPTO_memcmp takes the same time wherever the digests differ.
    ok = CRYPTO_memcmp(hachage, e + 16, TailleHachageMD5) == 0;
  }
  if (!ok) EffacerSecret(sortie, size_t(obtenu));
  return ok;
}

bool TChiffreurClientServeur::TryDechiffrer(const QByteArray& AADechiffrer, QByteArray& ADechiffre) {
  const qint64 taille = TailleApresDechiffrement(AADechiffrer.constData(), AADechiffrer.size());
  // Sized before deciphering, so the raw overload's size check passes; a bad header has already
  // raised in the call above.
  ADechiffre.resize(taille);
  if (TryDechiffrer(AADechiffrer.constData(), AADechiffrer.size(), ADechiffre.data(), taille)) return true;
  ADechiffre.clear();
  return false;
}

void TChiffreurClientServeur::Dechiffrer(const void* AADechiffrer, qint64 ATailleADechiffrer, void* ADechiffre,
                                         qint64 ATailleDechiffre) {
  // A refusal here raises the size failure, not the cipher failure.
  if (!TryDechiffrer(AADechiffrer, ATailleADechiffrer, ADechiffre, ATailleDechiffre)) EchecTaille();
}

QByteArray TChiffreurClientServeur::Dechiffrer(const QByteArray& AADechiffrer) {
  QByteArray r;
  if (!TryDechiffrer(AADechiffrer, r)) EchecTaille();
  return r;
}
