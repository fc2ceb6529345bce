#pragma once
// The stored-text scrambler: a reversible scrambling of short secrets kept in records and
// settings (logins and passwords, mail and directory passwords), and the hexadecimal text form of
// byte buffers.
//
// A scrambled buffer of S bytes holds a random 4-byte prefix, in clear, then the payload (the data
// followed by zero bytes, cut to S - 4 bytes) XOR a keystream of 16-bit little-endian words. The
// keystream depends only on the prefix and on the scrambler's constants, so the same routine
// deciphers. This is obfuscation, not encryption: anyone with the constants reads the data back.
//
// The constants (four seed words, two counters and the pool size) are a setting: the defaults
// below, replaced by DefinirConstantesBrouilleur or, at first use, by the environment variable
// ORB_BROUILLEUR_CONSTANTES ("a1,a2,b1,b2,ca,cb,P", decimal or 0x-hexadecimal). Data scrambled
// with some constants reads back only with the same ones.

#include "chaines_ressources.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

ORB_CHAINE_RESSOURCE(STamponCryptageImpair, "Cryptage", "STamponCryptageImpair",
                     "La mémoire tampon de cryptage doit être de taille paire");
ORB_CHAINE_RESSOURCE(SValeurHexaIncorrecte, "Cryptage", "SValeurHexaIncorrecte", "Valeur héxadécimale incorrecte");

struct TypeConstantesBrouilleur {
  uint16_t A1, A2;      // the seed words of generator A
  uint16_t B1, B2;      // the seed words of generator B
  uint16_t CompteurA;   // the starting counters
  uint16_t CompteurB;
  uint16_t TaillePool;  // the number of words in the pool, 1 to TaillePoolMax
};
inline constexpr uint16_t TaillePoolMax = 1024;
inline constexpr TypeConstantesBrouilleur ConstantesBrouilleurParDefaut{0x5A3C, 0xC3A5, 0x9E37, 0x7F4A, 3, 7, 61};

// The constants in use.
const TypeConstantesBrouilleur& ConstantesBrouilleur();
// Replaces them; a pool size outside 1..TaillePoolMax raises ERangeError.
void DefinirConstantesBrouilleur(const TypeConstantesBrouilleur& AConstantes);

// The symmetric core: seeds the generator from the first ALongueurPrefixe bytes, then XORs each
// following 16-bit word with the next keystream word. The part after the prefix must have an even
// length unless AImpairAutorise (a last odd byte is then left); else ERangeError.
void BrouillerTampon(uint8_t* ATampon, int ATaille, int ALongueurPrefixe, bool AImpairAutorise);
// The words after the 4-byte prefix of a scrambled buffer of ATaille bytes (an even number after
// the prefix), unscrambled one by one into AUnites (little-endian units) up to the first null unit
// or ACapacite units, whichever comes first; answers how many. The same units as BrouillerTampon
// on a copy gives up to its first null one, without unscrambling what follows.
int DebrouillerUnitesJusquAuNul(const uint8_t* ATampon, int ATaille, char16_t* AUnites, int ACapacite);
// Zero-fills ATampon (ATaille bytes), writes a fresh random prefix, copies at most ATaille - 4 data
// bytes after it and scrambles. ATaille must be at least 4 (else ERangeError).
void CrypterTampon(const void* AData, int ALongueur, uint8_t* ATampon, bool AImpairAutorise, int ATaille);
// Unscrambles a copy of the buffer (ALongueur bytes); zero-fills AData (ATaille bytes) and copies
// min(ALongueur - 4, ATaille) bytes from after the prefix.
void DecrypterTampon(const uint8_t* ATampon, int ALongueur, void* AData, bool AImpairAutorise, int ATaille);
// The UTF-16 units of the text, scrambled into ATaille bytes (ATaille - 4 must be even).
void CrypterChaineDansTampon(const QString& ATexte, uint8_t* ATampon, int ATaille);
// The text of a scrambled buffer, cut at its first NUL.
QString DecrypterTamponEnChaine(const uint8_t* ATampon, int ATaille);
// The 8-bit text of an older scrambled buffer (odd lengths allowed), cut at its first NUL byte.
QByteArray DecrypterTamponEnChaineAnsi(const uint8_t* ATampon, int ATaille);
// 0 when both buffers hold the same bytes; otherwise the deciphered texts compared without case:
// -1, 0 or 1.
int ComparerTamponsCryptes(const uint8_t* ATampon1, const uint8_t* ATampon2, int ATaille);
// A fresh random 32-bit prefix.
uint32_t AleaPrefixe();

// Two upper-case hexadecimal digits per byte, high nibble first, bytes in memory order.
QString OctetsEnHexa(const void* AOctets, qsizetype ANombre);
inline QString OctetsEnHexa(const QByteArray& AOctets) { return OctetsEnHexa(AOctets.constData(), AOctets.size()); }
// True and the bytes when the text has exactly 2 x ANombre upper-case hexadecimal digits; false
// otherwise (the bytes before the bad pair are already written).
bool EssayerHexaEnOctets(const QString& ATexte, void* AOctets, qsizetype ANombre);
// The same, raising EConvertError "Valeur héxadécimale incorrecte".
void HexaEnOctets(const QString& ATexte, void* AOctets, qsizetype ANombre);
