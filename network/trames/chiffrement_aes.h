#pragma once
// AES-128 and the encrypted envelope of the network. TChiffreurAES128 is AES-128 (CBC, or ECB) with
// PKCS #7 padding on the process's OpenSSL provider; TChiffreurClientServeur builds and checks the
// envelope that carries encrypted frames and the secret parts of the handshake:
//
//   offset  size  field
//        0    16  initialisation vector, 16 random bytes
//       16    16  MD5 digest of the plaintext
//       32     4  envelope size E = 40 + C (little-endian)
//       36     4  plaintext size P (little-endian)
//       40     C  AES-128-CBC ciphertext, PKCS #7 padded: C = (P or 15) + 1
//
// Both ends derive the key from a text they both know: the MD5 digest of its UTF-8 bytes. The
// text is a frame channel's key, or a credentials text made at run time from the clear logins and
// passwords of the two sides with the marks below.
//
// The format is shared with the peers and cannot change; what it leaves weak is known: the digest
// of the plaintext is in the clear and unkeyed, there is no MAC, and a key made from one MD5 of
// credentials can be searched offline by whoever records a handshake. Inside the format: every IV
// comes from RAND_bytes, digests are compared in constant time, keys and clear key texts are wiped
// after use, and key texts are never logged.
//
// A cipher object keeps its OpenSSL contexts (key schedule set once) for every operation it makes.
// Main thread, or one object per thread.

#include "chaines_ressources.h"
#include "exceptions.h"
#include "login_chiffre.h"
#include "objet.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_md_ctx_st EVP_MD_CTX;

ORB_CHAINE_RESSOURCE(Chiffrement_RS_EchecChiffrement_DS, "Chiffrement", "Chiffrement_RS_EchecChiffrement_DS",
                     "Échec de l'opération de chiffrement (0x%0:.8x) : %1:s");
ORB_CHAINE_RESSOURCE(Chiffrement_RS_EchecChiffrement, "Chiffrement", "Chiffrement_RS_EchecChiffrement",
                     "Échec de l'opération de chiffrement");

ORB_DECLARER_EXCEPTION(EExceptionChiffrement, Exception)

// The marks of the credentials text. Every peer must use the same ones; the tests' independent
// client copies them from here.
inline constexpr char16_t MarqueTexteIdentifiants = u'\u0001';
inline constexpr char16_t PremierSeparateurIdentifiants = u'\u001F';
inline constexpr char16_t SecondSeparateurIdentifiants = u'\u001E';

// Cipher modes, with the platform's numbers.
inline constexpr uint32_t CRYPT_MODE_CBC = 1;
inline constexpr uint32_t CRYPT_MODE_ECB = 2;

using TypeCleAES128 = std::array<uint8_t, 16>;
using TypeVecteurInitialisation = std::array<uint8_t, 16>;

// Wipes memory that held a secret.
void EffacerSecret(void* AOctets, size_t ATaille);
void EffacerSecret(QString& ATexte);
void EffacerSecret(QByteArray& AOctets);

// Random bytes drawn from RAND_bytes a pool at a time, so that a handshake's few small draws (a
// challenge, a vector, a key text) cost a copy rather than a call into the generator each. Every
// request takes the next unused slice of the pool, and the slice is wiped from the pool as it is
// handed out: no byte is given twice, and none stays behind once given. A request larger than the
// pool goes to RAND_bytes directly. Not shared between threads: TReserveAleatoire::DuFil() is the
// calling thread's own, and a child process made by fork starts from an empty one.
class TReserveAleatoire {
 public:
  static constexpr size_t TailleReserve = 4096;

  TReserveAleatoire() = default;
  ~TReserveAleatoire() { Vider(); }
  TReserveAleatoire(const TReserveAleatoire&) = delete;
  TReserveAleatoire& operator=(const TReserveAleatoire&) = delete;

  // ANombre random bytes; raises the cipher failure when the generator refuses.
  void Tirer(void* AOctets, size_t ANombre);
  // Wipes what is left; the next request fills the pool again.
  void Vider();
  // The bytes not yet handed out, and the pool itself (those before them are zero).
  size_t Restants() const { return TailleReserve - FPosition; }
  const uint8_t* Octets() const { return FOctets.data(); }

  static TReserveAleatoire& DuFil();

 private:
  void Remplir();

  std::array<uint8_t, TailleReserve> FOctets{};
  size_t FPosition = TailleReserve;
};

// ANombre bytes from the calling thread's pool.
void OctetsAleatoiresReserve(void* AOctets, size_t ANombre);

class TChiffreurAES128 : public TObject {
 public:
  // A 16-byte key; the mode CRYPT_MODE_CBC or CRYPT_MODE_ECB.
  TChiffreurAES128(const TypeCleAES128& ACle, uint32_t AMode);
  // The key is the MD5 digest of the text's UTF-8 bytes.
  TChiffreurAES128(const QString& ATexteCle, uint32_t AMode);
  // A random key.
  explicit TChiffreurAES128(uint32_t AMode);
  ~TChiffreurAES128() override;
  TChiffreurAES128(const TChiffreurAES128&) = delete;
  TChiffreurAES128& operator=(const TChiffreurAES128&) = delete;

  TypeCleAES128 GetCle() const { return FCle; }
  uint32_t GetMode() const { return FMode; }
  // The vector used by the next operation that starts a chain; 16 bytes.
  TypeVecteurInitialisation GetVecteurInitialisation() const { return FVecteur; }
  void SetVecteurInitialisation(const TypeVecteurInitialisation& AVecteur);
  // Raises the size failure for anything but 16 bytes.
  void SetVecteurInitialisation(const QByteArray& AVecteur);

  // 16 random bytes.
  static TypeVecteurInitialisation GenererVecteurInitialisation();
  // P rounded up to the next multiple of 16, a whole block more when P is one already.
  static qint64 TailleAvecPadding(qint64 ATaille) { return (ATaille | 15) + 1; }

  // Enciphers P bytes into C = TailleAvecPadding(P) bytes (the buffers may be the same); another C
  // raises the size failure.
  void Chiffrer(const void* AAChiffrer, qint64 ATailleAChiffrer, void* AChiffre, qint64 ATailleChiffre);
  QByteArray Chiffrer(const QByteArray& AAChiffrer);
  // The text's UTF-8 bytes.
  QByteArray Chiffrer(const QString& AAChiffrer);
  // Deciphers ATailleBuffers bytes into ADechiffre (room for ATailleBuffers bytes); false when the
  // cipher refuses them (a wrong key, a corrupt padding, a size that is no whole number of blocks),
  // leaving nothing deciphered in ADechiffre.
  bool TryDechiffrer(const void* ADechiffrer, void* ADechiffre, qint64 ATailleBuffers, qint64& ATailleDechiffre);
  // The same, raising the failure instead of answering false.
  qint64 Dechiffrer(const void* ADechiffrer, void* ADechiffre, qint64 ATailleBuffers);
  QByteArray Dechiffrer(const QByteArray& ADechiffrer);

  // Without padding: the size rounded up to a multiple of 16, and in-place operations on a size
  // that must be one (else the size failure). They continue the chain from one call to the next,
  // until an operation with padding ends it.
  static qint64 TailleAvecPaddingMaison(qint64 ATaille) { return (ATaille + 15) & ~qint64(15); }
  void ChiffrerPaddingMaison(void* ADonnees, qint64 ATaille);
  void DechiffrerPaddingMaison(void* ADonnees, qint64 ATaille);

  // Deciphers ATaille bytes (a whole number of blocks, at least one) into ADechiffre, which has
  // room for ACapacite bytes, ACapacite being at least ATaille - 16; false when the cipher refuses
  // or the plaintext would not fit, with whatever was written wiped. The envelope's own path.
  bool DechiffrerVers(const uint8_t* ADechiffrer, qint64 ATaille, uint8_t* ADechiffre, qint64 ACapacite,
                      qint64& ATailleDechiffre);

 private:
  void Creer(uint32_t AMode);
  // The vector that starts the next operation, and where a chain goes on from.
  const uint8_t* VecteurCourant() const;

  TypeCleAES128 FCle{};
  uint32_t FMode = CRYPT_MODE_CBC;
  TypeVecteurInitialisation FVecteur{};
  TypeVecteurInitialisation FRetroaction{};
  EVP_CIPHER_CTX* FChiffrement = nullptr;
  EVP_CIPHER_CTX* FDechiffrement = nullptr;
};

class TChiffreurClientServeur : public TObject {
 public:
  static constexpr qint64 TailleEntete = 40;

  // A CBC cipher keyed by the text.
  explicit TChiffreurClientServeur(const QString& ATexteCle);
  // A CBC cipher with the key a text gave already (the MD5 digest of its UTF-8 bytes).
  explicit TChiffreurClientServeur(const TypeCleAES128& ACle);
  // Keyed by the credentials text of the first form: a login and an extended login.
  TChiffreurClientServeur(const TypeLoginCrypte& ALogin, const TypeLoginCrypte& ALoginEtendu);
  // Keyed by the credentials text of the second form.
  TChiffreurClientServeur(const TypeLoginCrypte& ALogin, const TypeMotDePasseCrypte& AMotDePasse,
                          const TypeLoginCrypte& ALoginEtendu, const TypeMotDePasseCrypte& AMotDePasseEtendu);
  ~TChiffreurClientServeur() override;
  TChiffreurClientServeur(const TChiffreurClientServeur&) = delete;
  TChiffreurClientServeur& operator=(const TChiffreurClientServeur&) = delete;

  // The credentials texts: mark, login, first separator, extended login, mark; and mark, login,
  // second separator, password, first separator, extended login, second separator, extended
  // password, mark. The caller wipes them (EffacerSecret).
  static QString TexteIdentifiants(const QString& ALogin, const QString& ALoginEtendu);
  static QString TexteIdentifiants(const QString& ALogin, const QString& AMotDePasse, const QString& ALoginEtendu,
                                   const QString& AMotDePasseEtendu);

  // E for a plaintext of P bytes: TailleAvecPadding(P) + 40.
  static qint64 TailleApresChiffrement(qint64 ATaille) { return TChiffreurAES128::TailleAvecPadding(ATaille) + TailleEntete; }
  // P of an envelope of E bytes, after checking that E is at least 40, that its size field is E
  // and that its P gives E; else raises the size failure.
  static qint64 TailleApresDechiffrement(const void* AEnveloppe, qint64 ATailleEnveloppe);
  // The same P, or -1 where TailleApresDechiffrement raises: for the threads that read frames,
  // which build no message.
  static qint64 TailleClaire(const void* AEnveloppe, qint64 ATailleEnveloppe);

  // Seals P bytes into an envelope of E = TailleApresChiffrement(P) bytes; another E raises the
  // size failure. The buffers must not overlap.
  void Chiffrer(const void* AAChiffrer, qint64 ATailleAChiffrer, void* AChiffre, qint64 ATailleChiffre);
  QByteArray Chiffrer(const QByteArray& AAChiffrer);
  // Opens an envelope of E bytes into P bytes, P being TailleApresDechiffrement (else the size
  // failure is raised, as for inconsistent sizes inside the envelope). False for a wrong key or a
  // tampered envelope: the output then holds nothing of the deciphered bytes.
  bool TryDechiffrer(const void* AADechiffrer, qint64 ATailleADechiffrer, void* ADechiffre, qint64 ATailleDechiffre);
  bool TryDechiffrer(const QByteArray& AADechiffrer, QByteArray& ADechiffre);
  // The same, raising the failure instead of answering false.
  void Dechiffrer(const void* AADechiffrer, qint64 ATailleADechiffrer, void* ADechiffre, qint64 ATailleDechiffre);
  QByteArray Dechiffrer(const QByteArray& AADechiffrer);

 private:
  void Creer(const QString& ATexteCle);
  // The MD5 digest of the bytes, on the kept context.
  void Digerer(const void* AOctets, qint64 ATaille, uint8_t* AHachage);

  std::unique_ptr<TChiffreurAES128> FChiffreur;
  EVP_MD_CTX* FHachage = nullptr;
};
