#pragma once
// The stream scrambler of the SMS service's exchanges. A scrambled stream is "xml=" followed by one
// byte per plain byte: an autokey cipher on a 16-bit running state s, c = p XOR (s >> 8), then
// s = (s + c) * Multiplicateur + Increment (mod 65536). Unscrambling runs the same state on the
// scrambled bytes. It hides nothing from anyone holding the constants: the exchange's protection is
// the TLS connection under it.
//
// The seed and the two constants are a setting (the service must use the same ones): the defaults
// below, replaced by DefinirConstantesCryptageSMS or, at first use, by the environment variable
// ORB_CRYPTAGE_SMS_CONSTANTES ("graine,multiplicateur,increment", decimal or 0x-hexadecimal).

#include "chaines_ressources.h"
#include "exceptions.h"

#include <QByteArray>

#include <cstdint>

ORB_CHAINE_RESSOURCE(CryptageSMS_RS_MauvaisFormatFlux, "CryptageSMS", "CryptageSMS_RS_MauvaisFormatFlux",
                     "Format de flux incorrect.");

class EMauvaisFormat : public Exception {
 public:
  using Exception::Exception;
};

struct TypeConstantesCryptageSMS {
  uint16_t Graine;
  uint16_t Multiplicateur;
  uint16_t Increment;
};
inline constexpr TypeConstantesCryptageSMS ConstantesCryptageSMSParDefaut{0xB7E1, 0x5A6D, 0x3C2B};

const TypeConstantesCryptageSMS& ConstantesCryptageSMS();
void DefinirConstantesCryptageSMS(const TypeConstantesCryptageSMS& AConstantes);

// Replaces the plain bytes by their scrambled form ("xml=" + one byte per byte).
void CrypterFluxSMS(QByteArray& AFlux);
// Replaces a scrambled form by the plain bytes; EMauvaisFormat when it is shorter than 4 bytes or
// does not begin with "xml=".
void DecrypterFluxSMS(QByteArray& AFlux);
