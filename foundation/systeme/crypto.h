#pragma once
// The process's cryptographic provider (OpenSSL, in place of the platform's CryptoAPI provider),
// MD5 digests and their hexadecimal form, random bytes and random strings.
//
// The provider context is acquired once per process: at application initialisation through the
// chained hook, or at the first GetContexte; it is released by the finaliser registry. The network
// layer builds its AES-128 encryption on the context's cipher.

#include "chaines_ressources.h"
#include "exceptions.h"
#include "objet.h"

#include <QIODevice>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

typedef struct evp_md_st EVP_MD;
typedef struct evp_cipher_st EVP_CIPHER;

ORB_CHAINE_RESSOURCE(SFournisseurCryptoIndisponible, "CryptographieMS", "SFournisseurCryptoIndisponible",
                     "Le fournisseur cryptographique \"%s\" n'a pas pu être chargé.");
ORB_CHAINE_RESSOURCE(SEchecHachage, "Hachage", "SEchecHachage", "Échec de l'opération de hachage (0x%0:.8x) : %1:s");
ORB_CHAINE_RESSOURCE(STailleHachageInattendue, "Hachage", "STailleHachageInattendue",
                     "La valeur de hachage n'a pas la taille attendue");
ORB_CHAINE_RESSOURCE(SEchecAleatoire, "CryptographieMS", "SEchecAleatoire",
                     "Le générateur aléatoire du système n'a pas pu fournir de données.");

ORB_DECLARER_EXCEPTION(EErreurCryptographie, Exception)
ORB_DECLARER_EXCEPTION(EErreurHachage, EErreurCryptographie)

// The provider's name, as the failure message gives it.
inline constexpr const char* NomFournisseurCryptographique = "OpenSSL (default)";

// What the provider offers: the algorithms fetched once for the process.
struct TypeContexteCryptographique {
  EVP_MD* MD5 = nullptr;
  EVP_MD* SHA256 = nullptr;
  EVP_CIPHER* AES128CBC = nullptr;
};

class TSingletonCryptographieMS : public TClasseNonInstanciable {
 public:
  // Acquires the context when none is held; raises EErreurCryptographie when the provider cannot
  // give the algorithms.
  static void Initialiser();
  // Initialiser, then the context.
  static const TypeContexteCryptographique& GetContexte();
  // Releases the context (finaliser registry).
  static void Finaliser();
  static bool EstInitialise();

  // Chains an application-initialisation hook: the previous hook runs first, then Initialiser, so
  // that a missing provider stops the start with its message.
  static void ChainerInitialisationCryptographie(std::function<void()>& ACrochet);
};

// Algorithm identifiers, with the platform's numbers.
inline constexpr uint32_t CALG_MD5 = 0x8003;
inline constexpr uint32_t CALG_SHA1 = 0x8004;
inline constexpr uint32_t CALG_SHA_256 = 0x800C;
inline constexpr int TailleHachageMD5 = 16;

using TypeHachageMD5 = std::array<uint8_t, TailleHachageMD5>;

// Hashes ALongueur bytes into AHachage (ATailleAttendue bytes); raises EErreurHachage on failure or
// when the digest's size is not the expected one.
void HacherTampon(uint32_t AAlgorithme, const void* AOctets, qsizetype ALongueur, int ATailleAttendue, uint8_t* AHachage);
// The same over two runs of bytes one after the other, with no copy of them.
void HacherDeuxTampons(uint32_t AAlgorithme, const void* AOctets1, qsizetype ALongueur1, const void* AOctets2,
                       qsizetype ALongueur2, int ATailleAttendue, uint8_t* AHachage);
// The UTF-8 bytes of the text.
void HacherChaine(uint32_t AAlgorithme, const QString& ATexte, uint8_t* AHachage, int ATaille);
// A memory stream (QBuffer) is hashed from its memory in one call; any other stream is read from
// position 0 in chunks of 16384 bytes and its position is put back afterwards, also on failure.
void HacherFlux(uint32_t AAlgorithme, QIODevice* AFlux, uint8_t* AHachage, int ATaille);
void HacherMD5(const void* AOctets, qsizetype ALongueur, TypeHachageMD5& AHachage);
void HacherChaineMD5(const QString& ATexte, TypeHachageMD5& AHachage);
void HacherFluxMD5(QIODevice* AFlux, TypeHachageMD5& AHachage);
// 32 upper-case hexadecimal digits.
QString HachageEnHexa(const TypeHachageMD5& AHachage);
bool HachagesEgaux(const TypeHachageMD5& AHachage1, const TypeHachageMD5& AHachage2);

// Fills ANombre bytes from the system's cryptographic generator; raises EErreurCryptographie when
// it cannot.
void OctetsAleatoires(void* AOctets, int ANombre);

class TCustomCodage : public TClasseNonInstanciable {
 public:
  // A string of ANombre characters drawn uniformly from "ABCDEFHJKMNPQRSTUVWXYZ", followed by
  // "2345789" with digits and "abcdefhjkmnpqrstuvwxyz" with lower case. Without repetition, and
  // only when ANombre is smaller than the alphabet, no character occurs twice.
  static QString GetRandomString(int ANombre, bool ASansRepetition, bool AAvecMinuscules, bool AAvecChiffres);
};
