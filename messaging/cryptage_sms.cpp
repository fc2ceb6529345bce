/*
 * Holds the scrambler's constants behind a mutex and loads them from the environment on first
 * read, unless DefinirConstantesCryptageSMS set them first. It runs the cipher in both directions,
 * in place, over a whole QByteArray.
 */
#include "cryptage_sms.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

namespace {

std::mutex VerrouCryptageSms;
std::optional<TypeConstantesCryptageSMS> ConstantesCryptageSmsEnCours;

std::optional<uint16_t> LireConstanteCryptageSms(const QString& ATexte) {
  bool ok = false;
  const uint v = ATexte.trimmed().toUInt(&ok, 0);
  // Qt's base 0 accepts decimal, "0x" hexadecimal and leading-zero octal; anything unparsable or
  // above 0xFFFF is rejected.
  if (!ok || v > 0xFFFF) return std::nullopt;
  return uint16_t(v);
}

TypeConstantesCryptageSMS ConstantesCryptageSmsInitiales() {
  const QStringList parties = qEnvironmentVariable("ORB_CRYPTAGE_SMS_CONSTANTES").split(QLatin1Char(','));
  // All three parts must parse, otherwise the defaults are used for all three.
  if (parties.size() == 3) {
    const auto g = LireConstanteCryptageSms(parties[0]);
    const auto m = LireConstanteCryptageSms(parties[1]);
    const auto i = LireConstanteCryptageSms(parties[2]);
    if (g && m && i) return {*g, *m, *i};
  }
  return ConstantesCryptageSMSParDefaut;
}

constexpr char PrefixeFluxSms[] = "xml=";

}  // namespace

const TypeConstantesCryptageSMS& ConstantesCryptageSMS() {
  std::lock_guard verrou(VerrouCryptageSms);
  if (!ConstantesCryptageSmsEnCours) ConstantesCryptageSmsEnCours = ConstantesCryptageSmsInitiales();
  return *ConstantesCryptageSmsEnCours;
}

void DefinirConstantesCryptageSMS(const TypeConstantesCryptageSMS& AConstantes) {
  std::lock_guard verrou(VerrouCryptageSms);
  ConstantesCryptageSmsEnCours = AConstantes;
}

void CrypterFluxSMS(QByteArray& AFlux) {
  // The constants are copied, so a change made during the loop cannot alter them mid-stream.
  const TypeConstantesCryptageSMS k = ConstantesCryptageSMS();
  QByteArray r;
  r.reserve(AFlux.size() + 4);
  r.append(PrefixeFluxSms, 4);
  uint16_t s = k.Graine;
  for (const char o : std::as_const(AFlux)) {
    const uint8_t c = uint8_t(o) ^ uint8_t(s >> 8);
    r.append(char(c));
    s = uint16_t((uint16_t(s + c) * uint32_t(k.Multiplicateur)) + k.Increment);
  }
  AFlux = r;
}

void DecrypterFluxSMS(QByteArray& AFlux) {
  if (AFlux.size() < 4 || !AFlux.startsWith(PrefixeFluxSms))
    throw EMauvaisFormat(LireChaine(CryptageSMS_RS_MauvaisFormatFlux));
  const TypeConstantesCryptageSMS k = ConstantesCryptageSMS();
  QByteArray r;
  r.reserve(AFlux.size() - 4);
  uint16_t s = k.Graine;
  for (qsizetype n = 4; n < AFlux.size(); ++n) {
    const uint8_t c = uint8_t(AFlux[n]);
    r.append(char(c ^ uint8_t(s >> 8)));
    // The state advances with the scrambled byte c, exactly as when scrambling, so both directions
    // go through the same sequence of states.
    s = uint16_t((uint16_t(s + c) * uint32_t(k.Multiplicateur)) + k.Increment);
  }
  AFlux = r;
}
