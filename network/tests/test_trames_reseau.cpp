/*
 * Tests the frame codec from both ends. A clear frame is a 6-byte header (version, format, 4-byte
 * length) followed by a zlib-compressed order record. An encrypted frame carries a sealed envelope
 * around a clear frame under a channel key. The helpers build frames, records and payloads, and
 * decode a whole receive buffer into one text line per step: ORDRE, IGNOREE, ATTENTE or ERREUR.
 * Each test then compares a single list of strings. The same notation is printed by an independent
 * Python codec run as a child process, so its answers are compared line for line with what is
 * decoded here.
 */
#include "trames_reseau.h"

#include "aide_reseau.h"

#include "chiffrement_aes.h"
#include "impression_qt_essai.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <map>
#include <ostream>
#include <vector>

namespace {

// Hex of the bytes, or "-" when empty, so an empty field stays one token in the space-separated
// commands sent to Python. DepuisH reverses it; for example "ab" becomes "6162" and comes back as
// "ab".
QString H(QByteArrayView AOctets) {
  return AOctets.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(AOctets.toByteArray().toHex());
}
QByteArray DepuisH(const QString& AHexa) {
  return AHexa == QLatin1String("-") ? QByteArray() : QByteArray::fromHex(AHexa.toLatin1());
}

// Deterministic payload: the same size, seed and kind always give the same bytes. Compressible
// data repeats the 8-character pattern, with each character raised by 0, 1 or 2 on successive
// 64-byte blocks, so byte 64 is 'O'+1. Otherwise each byte is the top byte of a linear
// congruential step seeded from AGraine, which gives data that zlib cannot shrink.
QByteArray Charge(int ATaille, int AGraine, bool ACompressible) {
  QByteArray r(ATaille, Qt::Uninitialized);
  uint32_t x = uint32_t(AGraine) * 2654435761u + 1;
  for (int i = 0; i < ATaille; ++i) {
    x = x * 1103515245u + 12345u;
    r[i] = ACompressible ? char("ORBALIS "[i % 8] + (i / 64) % 3) : char(x >> 24);
  }
  return r;
}

// Describes one direction of a connection: its format kind (clear or encrypted) and its key, empty
// by default.
TypeFormatFlux Flux(uint8_t AGenre, const QString& ACle = QString()) {
  TypeFormatFlux f;
  f.Genre = AGenre;
  f.Cle = ACle;
  return f;
}

// A complete clear frame for one order, with header version 1 unless told otherwise.
QByteArray TrameClaire(uint32_t ACode, TypeInfosEchange AInfos, const QByteArray& ADonnees, uint8_t AVersion = 1) {
  return TrameOrdre(ACode, AInfos, ADonnees, AVersion);
}

// A frame around any body: version 1, the format, the length given (the body's own by default).
QByteArray TrameFormat(uint8_t AFormat, const QByteArray& ACorps, qint64 ALongueur = -1, uint8_t AVersion = 1) {
  QByteArray t(6, '\0');
  t[0] = char(AVersion);
  t[1] = char(AFormat);
  // A negative ALongueur means the body's real size. An explicit value lets a test announce a
  // length the body does not have, to probe the decoder's limits.
  const uint32_t l = uint32_t(ALongueur < 0 ? ACorps.size() : ALongueur);
  // Length written low byte first: 0xC800001 gives bytes 01 00 80 0C.
  for (int i = 0; i < 4; ++i) t[2 + i] = char(l >> (8 * i));
  return t + ACorps;
}

// One-shot zlib compression into a buffer of compressBound size, then trimmed to the bytes
// actually written. A failure is recorded as a test failure, but the buffer is still returned.
QByteArray ZlibTramesReseau(const QByteArray& AOctets) {
  uLongf n = compressBound(uLong(AOctets.size()));
  QByteArray r(qsizetype(n), Qt::Uninitialized);
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(r.data()), &n, reinterpret_cast<const Bytef*>(AOctets.constData()),
                     uLong(AOctets.size())),
            Z_OK);
  r.resize(qsizetype(n));
  return r;
}

// A record with any data length field.
QByteArray Record(uint32_t ACode, uint32_t ATailleAnnoncee, const QByteArray& ADonnees) {
  TypeEnteteOrdre e;
  e.OrdreID = ACode;
  e.Taille = ATailleAnnoncee;
  // The header is serialised into exactly TailleEnteteOrdre bytes and the data is appended as
  // given, so the announced size and the real data length may disagree on purpose.
  QByteArray r(TailleEnteteOrdre, Qt::Uninitialized);
  e.EcrireOctets(reinterpret_cast<uint8_t*>(r.data()));
  return r + ADonnees;
}

// Decodes the buffer to its end, in the oracle's notation: ORDRE <code> <ident> <genre> <data>,
// IGNOREE, ATTENTE, or ERREUR (followed here by the report text).
QStringList DecoderTout(TDecodeurTrames& ADecodeur, TBufferDynamique& ABuffer, const TypeFormatFlux& AFormat,
                        bool ATexteErreur = true) {
  QStringList r;
  // The guard ends the loop after 1000 results even if the decoder never reaches waiting or an
  // error.
  for (int garde = 0; garde < 1000; ++garde) {
    const TypeResultatDecodage d = ADecodeur.DecoderOrdre(ABuffer, AFormat);
    if (d.Etat == TypeEtatDecodage::Attente) {
      r << QStringLiteral("ATTENTE");
      break;
    }
    if (d.Etat == TypeEtatDecodage::Erreur) {
      // An error must always leave the receive buffer emptied; decoding does not resume after one.
      EXPECT_TRUE(d.BufferVide);
      EXPECT_EQ(ABuffer.Size(), 0);
      r << (ATexteErreur ? QStringLiteral("ERREUR ") + d.Erreur : QStringLiteral("ERREUR"));
      break;
    }
    const TypeOrdreDecode& o = d.Ordre;
    // An order with code 0 and size 0 is how a consumed but ignored frame shows, for example an
    // encrypted frame that does not open.
    if (o.OrdreID == 0 && o.Taille == 0) {
      r << QStringLiteral("IGNOREE");
      continue;
    }
    r << QStringLiteral("ORDRE %1 %2 %3 %4")
             .arg(QString::number(o.OrdreID, 16))
             .arg(o.Origine.IdentConnexion)
             .arg(int(o.Origine.Genre))
             .arg(o.DonneesIgnorees ? QStringLiteral("ignorees:%1").arg(o.Taille) : H(o.Donnees));
  }
  return r;
}

// Decodes bytes with a fresh buffer and decoder on every call, so no state leaks between cases.
// ARecherche gives each code's maximum data size and ACap the connection's overall cap; the
// default cap of 0 still decodes 20000-byte data in BornesDesDonnees.
QStringList DecoderOctets(const QByteArray& AOctets, const TypeFormatFlux& AFormat = Flux(FormatFluxClair),
                          TDecodeurTrames::TypeRechercheTailleMax ARecherche = {}, uint32_t ACap = 0) {
  TBufferEssai b;
  b->Put(AOctets.constData(), AOctets.size());
  TDecodeurTrames d(std::move(ARecherche));
  d.SetTailleMaxGlobale(ACap);
  return DecoderTout(d, *b, AFormat);
}

// Feeds the commands one per line on stdin and returns stdout split into lines, with empty lines
// dropped. Callers match answers to commands by index, so every command must print exactly one
// line. A start failure or a nonzero exit records a failure and returns an empty list, which then
// fails the callers' size checks.
QStringList LancerCodecPython(const QStringList& ACommandes) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ORB_SOURCE_DIR "/network/tests/codec_trames.py")});
  if (!python.waitForStarted(30000)) {
    ADD_FAILURE() << "python3 absent";
    return {};
  }
  python.write(ACommandes.join(QLatin1Char('\n')).toUtf8() + '\n');
  python.closeWriteChannel();
  if (!python.waitForFinished(120000) || python.exitCode() != 0) {
    ADD_FAILURE() << python.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromLatin1(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The key has accented characters and a character outside the BMP, so both codecs must agree on
// its UTF-8 bytes; it is sent to Python in hex.
const QString CleCanal = QStringLiteral("Clé du canal é€😀");

// One order to encode: its code, the connection ident and exchange genre of its header, its data
// and its header version.
struct TCasOrdreTramesReseau {
  uint32_t Code;
  int32_t Ident;
  TypeGenreEchange Genre;
  QByteArray Donnees;
  uint8_t Version;
};

// Covers empty data, one byte, large incompressible data (70000 bytes), compressible data, ident 0
// up to both int32 extremes, code 0xFFFFFFFF, and header versions 0 and 9 besides 1.
std::vector<TCasOrdreTramesReseau> CasOrdresTramesReseau() {
  return {
      {CM_DEMANDER_HOST, 0, GE_TousConnectes, {}, 1},
      {CM_DECONNEXION, 7, GE_Unique, TypeDonneesDeconnexion{MDA_AdresseIpBlacklistee, 46000.25}.EnOctets(), 1},
      {CM_ENVOYER_MESSAGE, -1, GE_TousLoguesSauf, Charge(424, 1, false), 0},
      {CM_DEMANDER_IDENT_CONNEXION, 123456, GE_Diffusion, Charge(1, 2, false), 9},
      {CM_ENVOYER_OrdreReseau, 42, GE_TousLoguesAvecBasePublieeDemandee, Charge(16384, 3, true), 1},
      {CM_REPONDRE_OrdreReseau, 0x7FFFFFFF, GE_TousLogues, Charge(70000, 4, false), 1},
      {0xFFFFFFFFu, int32_t(0x80000000u), GE_TousConnectesSauf, Charge(1000, 5, true), 1},
  };
}

// The line both codecs must print when they decode this case.
QString LigneOrdre(const TCasOrdreTramesReseau& ACas) {
  return QStringLiteral("ORDRE %1 %2 %3 %4")
      .arg(QString::number(ACas.Code, 16))
      .arg(ACas.Ident)
      .arg(int(ACas.Genre))
      .arg(H(ACas.Donnees));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Against the independent codec in Python: the same clear frames byte for byte, and each side
// decoding the other's encrypted frames.

TEST(TramesReseau, CommeLeCodecPython) {
  // Four commands are sent per case, in a fixed order: Python's clear frame, Python's encrypted
  // frame, Python decoding our encrypted frame on an encrypted direction, and the same frame on a
  // clear direction. Their answers are therefore at 4*i to 4*i+3.
  const std::vector<TCasOrdreTramesReseau> cas = CasOrdresTramesReseau();
  const QString cle = H(CleCanal.toUtf8());
  TCompresseurTrames compresseur;  // one stream for every frame
  TChiffreurTrames chiffreur;
  QStringList commandes;
  QList<QByteArray> claires;
  for (const TCasOrdreTramesReseau& c : cas) {
    TypeEnteteOrdre e;
    e.Version = c.Version;
    e.OrdreID = c.Code;
    e.Infos = {c.Ident, c.Genre};
    e.Taille = uint32_t(c.Donnees.size());
    QByteArray claire;
    // The compressor is shared across frames, so the byte-for-byte match at 208 also shows that
    // earlier frames do not change a later frame's bytes.
    ASSERT_TRUE(compresseur.CompresserOrdre(e, c.Donnees.constData(), claire));
    claires << claire;
    const QString suite = QStringLiteral("%1 %2 %3 %4 %5")
                              .arg(QString::number(c.Code, 16))
                              .arg(c.Ident)
                              .arg(int(c.Genre))
                              .arg(H(c.Donnees))
                              .arg(c.Version);
    commandes << QStringLiteral("trame 1 %1 %2").arg(cle, suite);
    commandes << QStringLiteral("trame 2 %1 %2").arg(cle, suite);
    QByteArray chiffree;
    // A sealed envelope is not expected to match Python byte for byte, so each side instead
    // decodes the other's.
    chiffreur.ChiffrerTrame(Flux(FormatFluxChiffre, CleCanal), claire, chiffree);
    commandes << QStringLiteral("decoder 2 %1 %2").arg(cle, H(chiffree));
    commandes << QStringLiteral("decoder 1 %1 %2").arg(cle, H(chiffree));
  }
  const QStringList reponses = LancerCodecPython(commandes);
  ASSERT_EQ(reponses.size(), commandes.size());
  for (size_t i = 0; i < cas.size(); ++i) {
    const TCasOrdreTramesReseau& c = cas[i];
    const QString attendu = LigneOrdre(c);
    EXPECT_EQ(H(claires[i]), reponses[4 * i]) << "code " << std::hex << c.Code;
    const QByteArray chiffreePython = DepuisH(reponses[4 * i + 1]);
    EXPECT_EQ(DecoderOctets(chiffreePython, Flux(FormatFluxChiffre, CleCanal)), QStringList({attendu, "ATTENTE"}));
    // Python's clear frame and ours are concatenated in one buffer; both must decode to the same
    // order, in turn.
    EXPECT_EQ(DecoderOctets(DepuisH(reponses[4 * i]) + claires[i]), QStringList({attendu, attendu, "ATTENTE"}));
    EXPECT_EQ(reponses[4 * i + 2], attendu + " | ATTENTE");
    // On a clear direction the encrypted frame is consumed and ignored rather than rejected with
    // an error.
    EXPECT_EQ(reponses[4 * i + 3], QStringLiteral("IGNOREE | ATTENTE"));
  }
}

// The order data records (disconnection, network order sent, network order answered) must encode
// exactly as Python's do. Each reader must also decode Python's output, skip trailing bytes and
// refuse a length that overruns its buffer.
TEST(TramesReseau, DonneesDesOrdresCommePython) {
  TypeDonneesDeconnexion dec{MDA_DeconnexionParAdministrateurAvantRedemarrage, 45291.5};
  TypeEnvoiOrdreReseau envoi;
  envoi.Destination = {-5, GE_TousLoguesSauf};
  envoi.NomClasse = QStringLiteral("TOrdreModificationUtilisateurÉ😀");
  envoi.ValeurA = 0x81;
  envoi.ValeurB = 8;
  const QByteArray ordre = Charge(300, 9, false);
  envoi.Ordre = ordre;
  TypeReponseOrdreReseau reponse;
  reponse.NomClasse = QStringLiteral("TOrdreDeclencherException");
  reponse.Ordre = ordre;
  TypeReponseOrdreReseau reponseVide;
  reponseVide.NomClasse = QString(128, QLatin1Char('N'));
  // One byte short, so the order length in the record claims one byte more than follows.
  QByteArray envoiCourt = envoi.EnOctets().chopped(1);

  const QStringList reponses = LancerCodecPython({
      QStringLiteral("deconnexion 9 45291.5"),
      QStringLiteral("envoi -5 4 %1 129 8 %2").arg(H(QStringLiteral("TOrdreModificationUtilisateurÉ😀").toUtf8()), H(ordre)),
      QStringLiteral("reponse %1 %2").arg(H(QByteArray("TOrdreDeclencherException")), H(ordre)),
      QStringLiteral("reponse %1 -").arg(H(QByteArray(128, 'N'))),
      QStringLiteral("lire_envoi %1").arg(H(envoi.EnOctets())),
      QStringLiteral("lire_reponse %1").arg(H(reponseVide.EnOctets())),
      QStringLiteral("lire_envoi %1").arg(H(envoi.EnOctets() + "apres")),
      QStringLiteral("lire_reponse %1").arg(H(reponseVide.EnOctets() + "apres")),
      QStringLiteral("lire_envoi %1").arg(H(envoiCourt)),
  });
  ASSERT_EQ(reponses.size(), 9);
  EXPECT_EQ(H(dec.EnOctets()), reponses[0]);
  EXPECT_EQ(H(envoi.EnOctets()), reponses[1]);
  // The send record has a fixed 277-byte part, then the order bytes.
  EXPECT_EQ(envoi.EnOctets().size(), 277 + 300);
  EXPECT_EQ(H(reponse.EnOctets()), reponses[2]);
  EXPECT_EQ(H(reponseVide.EnOctets()), reponses[3]);
  EXPECT_EQ(reponses[4], QStringLiteral("-5 4 %1 129 8 %2").arg(H(QStringLiteral("TOrdreModificationUtilisateurÉ😀").toUtf8()), H(ordre)));
  EXPECT_EQ(reponses[5], H(QByteArray(128, 'N')) + " -");
  // Both readers skip what follows the order and refuse a length past the end.
  EXPECT_EQ(reponses[6], reponses[4]);
  EXPECT_EQ(reponses[7], reponses[5]);
  EXPECT_EQ(reponses[8], QStringLiteral("REFUS"));
  TypeEnvoiOrdreReseau suivi;
  const QByteArray envoiSuivi = envoi.EnOctets() + "apres";  // Ordre points into it
  // Trailing bytes are accepted. The Ordre read is a view into envoiSuivi, so that buffer must
  // stay alive while suivi is used.
  ASSERT_TRUE(TypeEnvoiOrdreReseau::Lire(envoiSuivi, suivi));
  EXPECT_EQ(suivi.Ordre, ordre);
  EXPECT_FALSE(TypeEnvoiOrdreReseau::Lire(envoiCourt, suivi));

  // Read back here from the oracle's bytes.
  TypeDonneesDeconnexion d;
  // The round trip the other way: bytes produced by Python, read by the code here.
  ASSERT_TRUE(TypeDonneesDeconnexion::Lire(DepuisH(reponses[0]), d));
  EXPECT_EQ(d.Mode, MDA_DeconnexionParAdministrateurAvantRedemarrage);
  EXPECT_EQ(d.Parametre, 45291.5);
  const QByteArray octetsEnvoi = DepuisH(reponses[1]);
  TypeEnvoiOrdreReseau e;
  ASSERT_TRUE(TypeEnvoiOrdreReseau::Lire(octetsEnvoi, e));
  EXPECT_EQ(e.Destination, (TypeInfosEchange{-5, GE_TousLoguesSauf}));
  EXPECT_EQ(e.NomClasse.Texte(), QStringLiteral("TOrdreModificationUtilisateurÉ😀"));
  EXPECT_EQ(e.ValeurA, 0x81u);
  EXPECT_EQ(e.ValeurB, 8u);
  EXPECT_EQ(e.Ordre, ordre);
  const QByteArray octetsReponse = DepuisH(reponses[2]);
  TypeReponseOrdreReseau r;
  ASSERT_TRUE(TypeReponseOrdreReseau::Lire(octetsReponse, r));
  EXPECT_EQ(r.NomClasse.Texte(), QStringLiteral("TOrdreDeclencherException"));
  EXPECT_EQ(r.Ordre, ordre);
}

// Records whose lengths run past their end are refused, never read past it; bytes after the
// data are skipped.
TEST(TramesReseau, DonneesDesOrdresMalFormees) {
  TypeDonneesDeconnexion d;
  // The disconnection record must be exactly 16 bytes: one byte fewer or more is refused.
  EXPECT_FALSE(TypeDonneesDeconnexion::Lire(QByteArray(15, '\0'), d));
  EXPECT_FALSE(TypeDonneesDeconnexion::Lire(QByteArray(17, '\0'), d));
  QByteArray reserve(16, '\x55');  // the reserved bytes are ignored
  reserve[0] = char(MDA_Silencieux);
  ASSERT_TRUE(TypeDonneesDeconnexion::Lire(reserve, d));
  // The mode is read from byte 0 whatever the other bytes hold.
  EXPECT_EQ(d.Mode, MDA_Silencieux);

  TypeEnvoiOrdreReseau envoi;
  envoi.NomClasse = QStringLiteral("X");
  const QByteArray ordre("abc");
  envoi.Ordre = ordre;
  const QByteArray bon = envoi.EnOctets();
  TypeEnvoiOrdreReseau e;
  ASSERT_TRUE(TypeEnvoiOrdreReseau::Lire(bon, e));
  // 276 bytes stop inside the fixed 277-byte part.
  EXPECT_FALSE(TypeEnvoiOrdreReseau::Lire(bon.first(276), e));
  EXPECT_FALSE(TypeEnvoiOrdreReseau::Lire(bon.first(279), e));  // N says 3, 2 follow
  const QByteArray bonSuivi = bon + 'x';  // the views read point into it
  ASSERT_TRUE(TypeEnvoiOrdreReseau::Lire(bonSuivi, e));
  EXPECT_EQ(e.Ordre, ordre);
  QByteArray longueurNom = bon;
  longueurNom[7] = char(129);  // a class name longer than its 128 slots
  EXPECT_FALSE(TypeEnvoiOrdreReseau::Lire(longueurNom, e));
  QByteArray geante = bon;
  // Byte 276 belongs to the 4-byte order length stored at 273; overwriting it makes the length
  // announce more than follows, so the read is refused instead of overrunning.
  geante[273 + 3] = char(0xFF);
  EXPECT_FALSE(TypeEnvoiOrdreReseau::Lire(geante, e));

  TypeReponseOrdreReseau reponse;
  reponse.Ordre = ordre;
  const QByteArray rb = reponse.EnOctets();
  TypeReponseOrdreReseau r;
  ASSERT_TRUE(TypeReponseOrdreReseau::Lire(rb, r));
  // The response record is refused when cut short, whether inside its fixed part or in its order
  // bytes; trailing bytes at 319 are skipped.
  EXPECT_FALSE(TypeReponseOrdreReseau::Lire(rb.first(261), r));
  EXPECT_FALSE(TypeReponseOrdreReseau::Lire(rb.chopped(1), r));
  const QByteArray rbSuivi = rb + "xy";
  ASSERT_TRUE(TypeReponseOrdreReseau::Lire(rbSuivi, r));
  EXPECT_EQ(r.Ordre, ordre);
  QByteArray nomLong = rb;
  // The name length takes bytes 0 and 1, low byte first. Byte 1 set to 1 gives 256, more than the
  // name slots, so the record is refused.
  nomLong[1] = 1;  // 256 + 0
  EXPECT_FALSE(TypeReponseOrdreReseau::Lire(nomLong, r));

  TypeEnteteOrdre entete;
  QByteArrayView donnees;
  // Version 0 is passed here and the header comes out as version 1; the data is read back
  // unchanged through LireOrdre.
  const QByteArray rec = ConstruireOrdre(CM_DECONNEXION, {3, GE_Unique}, "0123456789abcdef", 16, 0);
  ASSERT_TRUE(LireOrdre(rec, entete, donnees));
  EXPECT_EQ(entete.Version, 1);  // version 0 is written 1
  EXPECT_EQ(entete.OrdreID, CM_DECONNEXION);
  EXPECT_EQ(entete.Infos, (TypeInfosEchange{3, GE_Unique}));
  EXPECT_EQ(donnees, QByteArrayView("0123456789abcdef"));
  EXPECT_EQ(rec[1], '\0');
  // 14 bytes do not hold a whole header, and one byte less of data no longer matches the announced
  // size: both are refused.
  EXPECT_FALSE(LireOrdre(rec.first(14), entete, donnees));
  EXPECT_FALSE(LireOrdre(rec.chopped(1), entete, donnees));
  const QByteArray recSuivi = rec + 'x';
  ASSERT_TRUE(LireOrdre(recSuivi, entete, donnees));
  EXPECT_EQ(donnees, QByteArrayView("0123456789abcdef"));
  // A length without data builds the header alone, with length 0.
  const QByteArray seul = ConstruireOrdre(CM_DEMANDER_HOST, {}, nullptr, 40);
  ASSERT_EQ(seul.size(), TailleEnteteOrdre);
  ASSERT_TRUE(LireOrdre(seul, entete, donnees));
  EXPECT_EQ(entete.Taille, 0u);
  EXPECT_TRUE(donnees.isEmpty());
}

// ---------------------------------------------------------------------------------------------------
// Decoding a receive buffer.

TEST(TramesReseau, TrameEnMorceauxEtDeuxTramesDUneLecture) {
  // Expected lines show code 0x12 and genre GE_Unique printed as 2, the notation DecoderTout uses.
  const QByteArray donnees = Charge(500, 11, false);
  const QByteArray t1 = TrameClaire(CM_ENVOYER_MESSAGE, {4, GE_Unique}, donnees);
  const QByteArray t2 = TrameClaire(CM_DEMANDER_HOST, {4, GE_Unique}, {});
  const QString o1 = QStringLiteral("ORDRE 12 4 2 ") + H(donnees);
  const QString o2 = QStringLiteral("ORDRE 3 4 2 -");

  // Byte by byte: nothing until the last byte, then the order; the first bytes of the next frame
  // wait in the buffer as they came.
  TBufferEssai b;
  TDecodeurTrames d;
  const QByteArray flux = t1 + t2;
  // Feeding t1 one byte at a time, every byte but its last must give a wait. The buffer keeps
  // every byte received, since nothing may be consumed before a frame is whole.
  for (int i = 0; i < t1.size() - 1; ++i) {
    b->Put(flux.constData() + i, 1);
    ASSERT_EQ(d.DecoderOrdre(*b, Flux(1)).Etat, TypeEtatDecodage::Attente) << i;
    ASSERT_EQ(b->Size(), i + 1);
  }
  // The last byte of t1 plus the first 3 of t2 arrive together. t1 decodes, and those 3 bytes stay
  // in the buffer until the rest of t2 arrives.
  b->Put(flux.constData() + t1.size() - 1, 4);
  EXPECT_EQ(DecoderTout(d, *b, Flux(1)), QStringList({o1, "ATTENTE"}));
  EXPECT_EQ(b->Size(), 3);
  b->Put(flux.constData() + t1.size() + 3, t2.size() - 3);
  EXPECT_EQ(DecoderTout(d, *b, Flux(1)), QStringList({o2, "ATTENTE"}));

  // Two frames in one read, dispatched in order.
  EXPECT_EQ(DecoderOctets(t2 + t1), QStringList({o2, o1, "ATTENTE"}));
  // Format 0 is read as clear.
  QByteArray format0 = t2;
  // Byte 1 is the format; 0 is decoded like format 1.
  format0[1] = 0;
  EXPECT_EQ(DecoderOctets(format0), QStringList({o2, "ATTENTE"}));
}

// Each case lists the bytes and the lines expected. Decoding stops at the first error and empties
// the buffer, so a valid frame appended after a faulty one is never reached. In "version 0" the
// first frame decodes, then the bad header ends everything.
TEST(TramesReseau, ErreursDeProtocole) {
  const QByteArray bonne = TrameClaire(CM_DEMANDER_HOST, {}, {});
  const QString ok = QStringLiteral("ORDRE 3 0 0 -");
  const QString exception = QStringLiteral("ERREUR Exception (%1) pendant le décodége de l'ordre");
  const QString tronque = exception.arg(QStringLiteral("Ordre tronqué : l'entête ou les données manquent"));
  QByteArray adlerFaux = ZlibTramesReseau(Record(CM_DEMANDER_HOST, 0, {}));
  // Flipping a bit of the last byte corrupts zlib's Adler-32 trailer, so inflation fails with
  // Z_DATA_ERROR (-3). Truncated streams and empty bodies give Z_BUF_ERROR (-5).
  adlerFaux[adlerFaux.size() - 1] = char(adlerFaux[adlerFaux.size() - 1] ^ 1);
  // Cutting 20 bytes off a stream that carries 400 incompressible bytes leaves deflate data that
  // stops midway.
  const QByteArray zlibCoupe = ZlibTramesReseau(Record(CM_ENVOYER_MESSAGE, 400, Charge(400, 1, false))).chopped(20);
  struct TCas {
    const char* Nom;
    QByteArray Octets;
    QStringList Attendu;
  } cas[] = {
      {"version 2", TrameFormat(1, {}, 0, 2) + bonne, {"ERREUR Version 2 non supportée"}},
      {"version 0", bonne + TrameFormat(1, {}, 0, 0) + bonne, {ok, "ERREUR Version 0 non supportée"}},
      {"format 3", TrameFormat(3, "abc") + bonne, {"ERREUR Format 3 inconnu"}},
      {"longueur 0xC800001", TrameFormat(1, {}, 0xC800001) + bonne, {exception.arg("Taille erronée !")}},
      {"longueur négative", TrameFormat(2, {}, 0xFFFFFFFF) + bonne, {exception.arg("Taille erronée !")}},
      {"longueur 0xC800000 acceptée: attend", TrameFormat(1, "x", 0xC800000), {"ATTENTE"}},
      {"corps vide", TrameFormat(1, {}) + bonne, {exception.arg("Erreur de décompression (-5)")}},
      {"pas du zlib", TrameFormat(1, "pas du zlib"), {exception.arg("Erreur de décompression (-3)")}},
      {"adler faux", TrameFormat(1, adlerFaux) + bonne, {exception.arg("Erreur de décompression (-3)")}},
      {"zlib coupé", TrameFormat(1, zlibCoupe), {exception.arg("Erreur de décompression (-5)")}},
      {"record de 14 octets", TrameFormat(1, ZlibTramesReseau(Record(CM_DEMANDER_HOST, 0, {}).first(14))) + bonne, {tronque}},
      {"données plus courtes que N", TrameFormat(1, ZlibTramesReseau(Record(CM_ENVOYER_MESSAGE, 5, "abcd"))) + bonne, {tronque}},
      {"N énorme sur un petit corps", TrameFormat(1, ZlibTramesReseau(Record(CM_ENVOYER_OrdreReseau, 0xC800000, "abcd"))), {tronque}},
      {"N au-delà de toute trame", TrameFormat(1, ZlibTramesReseau(Record(CM_ENVOYER_OrdreReseau, 0xC800001, "abcd"))),
       {exception.arg("Taille erronée !")}},
      {"octets après les données: ignorés", TrameFormat(1, ZlibTramesReseau(Record(CM_ENVOYER_MESSAGE, 3, "abcd"))) + bonne,
       {"ORDRE 12 0 0 616263", ok, "ATTENTE"}},
      {"40000 octets après un ordre sans données", TrameFormat(1, ZlibTramesReseau(Record(CM_DEMANDER_HOST, 0, Charge(40000, 2, true)))),
       {ok, "ATTENTE"}},
      {"octets après les données, flux coupé", TrameFormat(1, ZlibTramesReseau(Record(CM_ENVOYER_MESSAGE, 3, Charge(400, 1, false))).chopped(30)),
       {exception.arg("Erreur de décompression (-5)")}},
      {"octets après le flux zlib: ignorés", TrameFormat(1, ZlibTramesReseau(Record(CM_DEMANDER_HOST, 0, {})) + "junk") + bonne,
       {ok, ok, "ATTENTE"}},
  };
  QStringList commandes;
  for (const TCas& c : cas) {
    EXPECT_EQ(DecoderOctets(c.Octets), c.Attendu) << c.Nom;
    // "-" sends an empty key to Python; these frames are clear.
    commandes << QStringLiteral("decoder 1 - %1").arg(H(c.Octets));
  }
  // The independent codec agrees on what is an order, what waits and what is an error.
  const QStringList reponses = LancerCodecPython(commandes);
  ASSERT_EQ(reponses.size(), commandes.size());
  for (size_t i = 0; i < std::size(cas); ++i) {
    // Python joins its results with " | ". Error texts are reduced to "ERREUR" on both sides,
    // because only the sequence of orders, waits and errors is compared.
    QStringList python = reponses[int(i)].split(QStringLiteral(" | "));
    for (QString& p : python)
      if (p.startsWith(QLatin1String("ERREUR"))) p = QStringLiteral("ERREUR");
    QStringList ici = cas[i].Attendu;
    for (QString& p : ici)
      if (p.startsWith(QLatin1String("ERREUR"))) p = QStringLiteral("ERREUR");
    EXPECT_EQ(ici, python) << cas[i].Nom;
  }
}

TEST(TramesReseau, TramesChiffrees) {
  const QByteArray donnees = Charge(3000, 17, true);
  const QByteArray claire = TrameClaire(CM_ENVOYER_OrdreReseau, {9, GE_Unique}, donnees);
  const QString ordre = QStringLiteral("ORDRE 70003 9 2 ") + H(donnees);
  QByteArray chiffree, autreCle;
  ChiffrerTrame(Flux(FormatFluxChiffre, CleCanal), claire, chiffree);
  ChiffrerTrame(Flux(FormatFluxChiffre, QStringLiteral("autre")), claire, autreCle);
  // The encrypted frame is the 6-byte header followed by an envelope whose size depends only on
  // the clear frame's size.
  ASSERT_EQ(chiffree.size(), 6 + TChiffreurClientServeur::TailleApresChiffrement(claire.size()));
  EXPECT_EQ(chiffree[1], char(2));

  // A clear direction lets the frame through untouched (shared).
  QByteArray memeTrame;
  ChiffrerTrame(Flux(FormatFluxClair, CleCanal), claire, memeTrame);
  // On a clear direction the output is the input itself, sharing its data, not a copy.
  EXPECT_EQ(memeTrame.constData(), claire.constData());

  // Consumed and ignored on a clear direction, or under another key; the next frame is handled.
  EXPECT_EQ(DecoderOctets(chiffree + claire), QStringList({"IGNOREE", ordre, "ATTENTE"}));
  EXPECT_EQ(DecoderOctets(autreCle + chiffree, Flux(FormatFluxChiffre, CleCanal)),
            QStringList({"IGNOREE", ordre, "ATTENTE"}));
  // A tampered envelope, or one whose sizes disagree, is dropped the same way.
  QByteArray altere = chiffree;
  // Both frames keep their outer length, so each is consumed whole and ignored, and the clear
  // frame after them still decodes.
  altere[6 + 50] = char(altere[6 + 50] ^ 0x40);
  QByteArray tailles = chiffree;
  tailles[6 + 36] = char(tailles[6 + 36] + 1);
  EXPECT_EQ(DecoderOctets(altere + tailles + claire, Flux(FormatFluxChiffre, CleCanal)),
            QStringList({"IGNOREE", "IGNOREE", ordre, "ATTENTE"}));
  // A body too short to be an envelope is also ignored, not an error.
  EXPECT_EQ(DecoderOctets(TrameFormat(2, "court") + claire, Flux(FormatFluxChiffre, CleCanal)),
            QStringList({"IGNOREE", ordre, "ATTENTE"}));

  // An envelope that opens around a clear frame whose length lies.
  TChiffreurClientServeur cs(CleCanal);
  QByteArray menteuse = claire;
  menteuse[2] = char(menteuse[2] + 1);
  // Here the envelope opens, but the clear frame inside announces one byte more than it holds.
  // Unlike an unopened envelope, that is a protocol error that ends decoding.
  EXPECT_EQ(DecoderOctets(TrameFormat(2, cs.Chiffrer(menteuse)), Flux(FormatFluxChiffre, CleCanal)),
            QStringList({"ERREUR Exception (Taille erronée !) pendant le décodége de l'ordre"}));
  // A 3-byte plaintext is shorter than a frame header and gives the same error.
  EXPECT_EQ(DecoderOctets(TrameFormat(2, cs.Chiffrer("abc")), Flux(FormatFluxChiffre, CleCanal)),
            QStringList({"ERREUR Exception (Taille erronée !) pendant le décodége de l'ordre"}));

  // One sending cipher follows its direction's key.
  TChiffreurTrames envoi;
  QByteArray a, b;
  envoi.ChiffrerTrame(Flux(FormatFluxChiffre, QStringLiteral("un")), claire, a);
  envoi.ChiffrerTrame(Flux(FormatFluxChiffre, QStringLiteral("deux")), claire, b);
  // The frame under "un" does not open under "deux" and is ignored; the one sealed under "deux"
  // decodes.
  EXPECT_EQ(DecoderOctets(a + b, Flux(FormatFluxChiffre, QStringLiteral("deux"))),
            QStringList({"IGNOREE", ordre, "ATTENTE"}));
  // The same decoder follows a change of the receiving key between frames.
  TBufferEssai tampon;
  tampon->Put(a.constData(), a.size());
  tampon->Put(b.constData(), b.size());
  TDecodeurTrames d;
  // The key is passed on each call, so the first frame is read under "un" and the second under
  // "deux" with one decoder.
  for (const char* cle : {"un", "deux"}) {
    const TypeResultatDecodage r = d.DecoderOrdre(*tampon, Flux(FormatFluxChiffre, QString::fromLatin1(cle)));
    EXPECT_EQ(r.Ordre.OrdreID, CM_ENVOYER_OrdreReseau) << cle;
    EXPECT_EQ(r.Ordre.Donnees, donnees) << cle;
  }
}

// Ciphers of many keys in turn, beyond what is kept: every frame opens under its own key only,
// in a decoder that meets the keys in another order; no more ciphers are kept than the bound.
TEST(TramesReseau, ChiffreursDeNombreusesCles) {
  const QByteArray claire = TrameClaire(CM_ENVOYER_OrdreReseau, {4, GE_Unique}, Charge(40, 5, true));
  // Twice as many keys as ciphers kept, so kept ciphers must be dropped and rebuilt as keys recur.
  const int nombre = 2 * int(TChiffreurTrames::NombreMaxChiffreurs);  // more keys than are kept
  const auto cle = [](int I) { return QStringLiteral("clé de session %1").arg(I); };
  TChiffreurTrames envoi, reception;
  for (int tour = 0; tour < 3; ++tour) {
    for (int i = 0; i < nombre; ++i) {
      // The first keys come back often, the others once a round.
      const int k = (i % 3 == 0) ? i % 7 : i;
      QByteArray trame;
      envoi.ChiffrerTrame(Flux(FormatFluxChiffre, cle(k)), claire, trame);
      ASSERT_EQ(trame[1], char(FormatFluxChiffre));
      const qint64 taille = trame.size() - 6;
      const qint64 clair = TChiffreurClientServeur::TailleApresDechiffrement(trame.constData() + 6, taille);
      QByteArray lu(clair, '\0');
      // Under its key (a cipher made apart) and through the kept ones, in reverse order of keys.
      TChiffreurClientServeur apart(cle(k));
      EXPECT_TRUE(apart.TryDechiffrer(trame.constData() + 6, taille, lu.data(), clair)) << k;
      EXPECT_EQ(lu, claire);
      const int autre = nombre - 1 - k;
      TypeChaineCourte60 cleAutre = cle(autre), cleJuste = cle(k);
      if (autre != k) {
        // The receiving side first asks for the cipher of a different key, which must not open the
        // frame, then for the right key, which must open it fully.
        EXPECT_FALSE(reception.Chiffreur(cleAutre).TryDechiffrer(trame.constData() + 6, taille, lu.data(), clair)) << k;
      }
      lu.fill('\0');
      EXPECT_TRUE(reception.Chiffreur(cleJuste).TryDechiffrer(trame.constData() + 6, taille, lu.data(), clair)) << k;
      EXPECT_EQ(lu, claire);
    }
    // After every round, both sides hold exactly the bound, however many keys were seen.
    EXPECT_EQ(envoi.NombreChiffreurs(), TChiffreurTrames::NombreMaxChiffreurs);
    EXPECT_EQ(reception.NombreChiffreurs(), TChiffreurTrames::NombreMaxChiffreurs);
  }
  // A key forgotten (its connection went) is no longer kept; the others still serve.
  const TypeChaineCourte60 derniere = cle(nombre - 1), absente = QStringLiteral("jamais vue");
  envoi.Oublier(derniere);
  // Forgetting a kept key lowers the count by one; forgetting a key never seen changes nothing.
  envoi.Oublier(absente);
  EXPECT_EQ(envoi.NombreChiffreurs(), TChiffreurTrames::NombreMaxChiffreurs - 1);
  QByteArray trame;
  envoi.ChiffrerTrame(Flux(FormatFluxChiffre, cle(nombre - 2)), claire, trame);
  const qint64 taille = trame.size() - 6;
  QByteArray lu(TChiffreurClientServeur::TailleApresDechiffrement(trame.constData() + 6, taille), '\0');
  // A frame sealed after the forget still opens under its own key.
  EXPECT_TRUE(TChiffreurClientServeur(cle(nombre - 2)).TryDechiffrer(trame.constData() + 6, taille, lu.data(), lu.size()));
  EXPECT_EQ(lu, claire);
}

// The data of an order are kept only up to its maximum; the caller reports the size. The overall
// cap of a connection makes anything larger an error before anything is allocated.
TEST(TramesReseau, BornesDesDonnees) {
  // Code 0xA0001 keeps at most 16 data bytes and 0x70003 up to TailleMaxTrame. Any code missing
  // from the table gets 0, so the 1 byte of code 0x99 is not kept.
  const std::map<uint32_t, uint32_t> table = {{CM_DECONNEXION, 16}, {CM_ENVOYER_OrdreReseau, TailleMaxTrame}};
  auto recherche = [table](uint32_t ACode) {
    const auto i = table.find(ACode);
    return i == table.end() ? 0u : i->second;
  };
  const QByteArray grand = Charge(20000, 3, true);
  const QByteArray flux = TrameClaire(CM_DECONNEXION, {1, GE_Unique}, Charge(17, 1, false)) +
                          TrameClaire(0x99, {1, GE_Unique}, "x") +
                          TrameClaire(CM_DECONNEXION, {1, GE_Unique}, Charge(16, 1, false)) +
                          TrameClaire(CM_ENVOYER_OrdreReseau, {1, GE_Unique}, grand);
  // 17 bytes exceed 16 and only the size is reported. Exactly 16 bytes are kept, and the
  // 20000-byte data under the frame maximum are kept in full.
  EXPECT_EQ(DecoderOctets(flux, Flux(1), recherche),
            QStringList({"ORDRE a0001 1 2 ignorees:17", "ORDRE 99 1 2 ignorees:1", "ORDRE a0001 1 2 " + H(Charge(16, 1, false)),
                         "ORDRE 70003 1 2 " + H(grand), "ATTENTE"}));
  // A data length the table accepts, under a connection cap it exceeds.
  EXPECT_EQ(DecoderOctets(flux, Flux(1), recherche, 1000).last(),
            QStringLiteral("ERREUR Exception (Taille 20000 au-delà de la limite de la connexion (1000)) pendant le "
                           "décodége de l'ordre"));
  // Bytes after the data count with them against the cap: up to it they are skipped, past it the
  // record is refused.
  const QByteArray rempli = Charge(1000, 6, true);
  // The first record announces 10 of its 1000 bytes: 10 plus 990 trailing bytes exactly reach the
  // cap, so the rest is skipped. The second is refused by its 16-byte maximum and reported as
  // ignored with size 17.
  EXPECT_EQ(DecoderOctets(TrameFormat(1, ZlibTramesReseau(Record(CM_ENVOYER_OrdreReseau, 10, rempli))) +
                              TrameFormat(1, ZlibTramesReseau(Record(CM_DECONNEXION, 17, rempli.first(900)))),
                          Flux(1), recherche, 1000),
            QStringList({"ORDRE 70003 0 0 " + H(rempli.first(10)), "ORDRE a0001 0 0 ignorees:17", "ATTENTE"}));
  // One byte more, 1001 in all, passes the cap and the record is refused.
  EXPECT_EQ(DecoderOctets(TrameFormat(1, ZlibTramesReseau(Record(CM_ENVOYER_OrdreReseau, 10, rempli + "x"))), Flux(1), recherche, 1000),
            QStringList({"ERREUR Exception (Ordre mal formé : octets en trop après les données) pendant le "
                         "décodége de l'ordre"}));
  // A body beyond what the cap can hold is refused from its header, before it is all there.
  const QByteArray grosse = TrameClaire(CM_ENVOYER_OrdreReseau, {}, Charge(5000, 1, false));
  // 5000 incompressible bytes compress to a body longer than 1000, so the 6-byte header alone
  // already gives the error.
  EXPECT_EQ(DecoderOctets(grosse.first(6), Flux(1), recherche, 1000),
            QStringList({"ERREUR Exception (Taille erronée !) pendant le décodége de l'ordre"}));
  // A record larger than a frame's body is not allowed to be built.
  TCompresseurTrames c;
  QByteArray t("reste");
  // The output buffer is emptied on refusal, so no earlier content ("reste") is left behind.
  EXPECT_FALSE(c.CompresserTrame("x", qint64(TailleMaxTrame) + 16, t));
  EXPECT_TRUE(t.isEmpty());
}

// Each order tells the format of the frame it came in, so that a connection that must be encrypted
// can refuse what came in clear (which the decoder itself accepts).
TEST(TramesReseau, FormatDArrivee) {
  // Every case is decoded from one shared buffer and decoder, and each case must be consumed
  // whole, so the buffer ends empty.
  const QByteArray claire = TrameClaire(CM_DEMANDER_HOST, {}, {});
  QByteArray format0 = claire;
  format0[1] = 0;
  QByteArray chiffree;
  ChiffrerTrame(Flux(FormatFluxChiffre, CleCanal), claire, chiffree);
  struct TCas {
    const char* Nom;
    QByteArray Octets;
    uint8_t Reception;
    uint32_t Code;
    uint8_t Format;
  } cas[] = {
      {"claire", claire, FormatFluxClair, CM_DEMANDER_HOST, 1},
      {"format 0", format0, FormatFluxClair, CM_DEMANDER_HOST, 0},
      {"chiffrée", chiffree, FormatFluxChiffre, CM_DEMANDER_HOST, 2},
      {"claire sur une réception chiffrée", claire, FormatFluxChiffre, CM_DEMANDER_HOST, 1},
      {"chiffrée sur une réception claire: ignorée", chiffree, FormatFluxClair, 0, 2},
  };
  TBufferEssai b;
  TDecodeurTrames d;
  for (const TCas& c : cas) {
    b->Put(c.Octets.constData(), c.Octets.size());
    const TypeResultatDecodage r = d.DecoderOrdre(*b, Flux(c.Reception, CleCanal));
    ASSERT_EQ(r.Etat, TypeEtatDecodage::Ordre) << c.Nom;
    EXPECT_EQ(r.Ordre.OrdreID, c.Code) << c.Nom;
    EXPECT_EQ(r.Ordre.FormatRecu, c.Format) << c.Nom;
  }
  EXPECT_EQ(b->Size(), 0);
}

TEST(TramesReseau, CompresseurEtInfosFlux) {
  // The one-off and the kept compressor make the same frame, which inflates to the record.
  const QByteArray record = ConstruireOrdre(CM_ENVOYER_HOST, {2, GE_Unique}, Charge(402, 8, false).constData(), 402);
  QByteArray a, b;
  ASSERT_TRUE(CompresserTrame(record, a));
  TCompresseurTrames c;
  // The kept compressor first writes an unrelated 100000-byte frame into b. The next call
  // overwrites b, and the equality at 623 shows that no earlier input carries over.
  ASSERT_TRUE(c.CompresserTrame(Charge(100000, 1, false).constData(), 100000, b));
  ASSERT_TRUE(c.CompresserTrame(record.constData(), record.size(), b));
  EXPECT_EQ(a, b);
  // Header version 1 and format 1 (clear).
  EXPECT_EQ(a.first(2), QByteArray("\x01\x01", 2));
  // The body is exactly a plain zlib compression of the record, nothing more.
  EXPECT_EQ(a.size(), 6 + ZlibTramesReseau(record).size());
  EXPECT_EQ(a.mid(6), ZlibTramesReseau(record));

  TypeInfosFluxDonnees infos;
  infos.Format[IndiceFluxEnvoi] = Flux(FormatFluxChiffre, QStringLiteral("secret"));
  infos.Format[IndiceFluxReception] = Flux(FormatFluxChiffre, QStringLiteral("secret"));
  // Both directions come back clear, with an empty key, whatever was set before.
  InitialiserInfosFlux(infos);
  for (const TypeFormatFlux& f : infos.Format) {
    EXPECT_EQ(f.Genre, FormatFluxClair);
    EXPECT_TRUE(f.Cle == TypeChaineCourte60());
  }
}
