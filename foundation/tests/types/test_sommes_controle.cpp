// The two CRCs against their catalogue check values, zlib and an independent Python computation.

#include "mathematiques.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

using M = TMethodesMathematique;

// Both wrappers pass a QByteArray's bytes and length to the raw-pointer overloads, narrowing the
// size to uint32_t.
uint32_t Crc32Octets(const QByteArray& AOctets) { return M::Crc32(AOctets.constData(), uint32_t(AOctets.size())); }
uint16_t Crc16Octets(const QByteArray& AOctets) { return M::Crc16(AOctets.constData(), uint32_t(AOctets.size())); }

// A fixed seed gives every run and both tests the same buffers. The list starts with the empty
// buffer, single 0x00 and 0xFF bytes and a run of 1000 zeros, then adds random buffers with sizes
// around 256, 1024 and 65536.
std::vector<QByteArray> TamponsAleatoires() {
  std::mt19937 generateur(20120901);
  std::vector<QByteArray> tampons{QByteArray(), QByteArray(1, '\0'), QByteArray(1, '\xFF'), QByteArray(1000, '\0')};
  for (int taille : {1, 2, 3, 7, 64, 255, 256, 1023, 4096, 65537}) {
    // The buffer is left uninitialised because the loop below writes every byte.
    QByteArray t(taille, Qt::Uninitialized);
    for (char& c : t) c = char(generateur() & 0xFF);
    tampons.push_back(t);
  }
  return tampons;
}

TEST(SommesControle, ValeursDeControle) {
  EXPECT_EQ(Crc16Octets("123456789"), 0xBB3D);
  EXPECT_EQ(Crc32Octets("123456789"), 0x2DFD2D88u);
  EXPECT_EQ(Crc32Octets("abc"), 0xCA6598D0u);
  EXPECT_EQ(Crc16Octets("abc"), 0x9738);
  // The QString overload gives a different value for "abc" than the bytes do; the Python test
  // shows that it hashes the UTF-16 little-endian form.
  EXPECT_EQ(M::Crc32(QStringLiteral("abc")), 0x1C57DB13u);
  EXPECT_EQ(Crc32Octets(QByteArray()), 0u);
  EXPECT_EQ(Crc16Octets(QByteArray()), 0);
  EXPECT_EQ(M::Crc32(QString()), 0u);
  // A null pointer with length 0 is accepted and yields the initial value 0.
  EXPECT_EQ(M::Crc32(nullptr, 0), 0u);
  // Initial value 0: leading zero bytes do not change the CRC.
  EXPECT_EQ(Crc32Octets(QByteArray(5, '\0') + "abc"), 0xCA6598D0u);
  EXPECT_EQ(Crc16Octets(QByteArray(5, '\0') + "abc"), 0x9738);
}

// With zlib's CRC-32 (initial value and final XOR 0xFFFFFFFF): ours is ~crc32(0xFFFFFFFF, ...).
TEST(SommesControle, Crc32CommeZlibSansInversions) {
  for (const QByteArray& t : TamponsAleatoires()) {
    // zlib complements the seed on entry and the result on exit, so the seed 0xFFFFFFFF starts the
    // register at 0 and the outer ~ undoes the final complement. The mask drops the upper half
    // where uLong is 64 bits.
    const uLong zlib = ~crc32(0xFFFFFFFFul, reinterpret_cast<const Bytef*>(t.constData()), uInt(t.size())) & 0xFFFFFFFFul;
    EXPECT_EQ(Crc32Octets(t), uint32_t(zlib)) << t.size();
  }
}

// An independent computation in Python: zlib.crc32 for the 32-bit CRC, and CRC-16/ARC bit by bit in
// its normal (non-reflected) form, reflecting input bytes and the result.
TEST(SommesControle, CommePython) {
  // Each input line is a kind and hex data: O for raw bytes, or T for UTF-8 text that the script
  // re-encodes to UTF-16-LE. Each output line gives the CRC-32 in 8 hex digits and the CRC-16 in
  // 4, in input order.
  const char* script = R"PY(
import sys, zlib
def refl(v, n):
    return int(format(v, '0%db' % n)[::-1], 2)
def arc(data):
    crc = 0
    for b in data:
        crc ^= refl(b, 8) << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return refl(crc, 16)
for line in sys.stdin.read().split('\n'):
    if not line:
        continue
    kind, _, hexa = line.partition(' ')
    data = bytes.fromhex(hexa)
    if kind == 'T':
        data = data.decode('utf-8').encode('utf-16-le')
    print('%08x %04x' % (zlib.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF, arc(data)))
)PY";
  const std::vector<QByteArray> tampons = TamponsAleatoires();
  const QStringList textes{QStringLiteral("abc"), QStringLiteral("Contrôleur Ob été"), QStringLiteral("Ω ∑ 😀 z"),
                           QString(300, QChar(0x20AC))};
  QByteArray entree;
  // Hex keeps newlines and arbitrary bytes out of the line protocol; the empty buffer still sends
  // the non-empty line "O ".
  for (const QByteArray& t : tampons) entree += "O " + t.toHex() + "\n";
  for (const QString& t : textes) entree += "T " + t.toUtf8().toHex() + "\n";

  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script)});
  ASSERT_TRUE(python.waitForStarted(30000));
  python.write(entree);
  // Closing stdin lets sys.stdin.read() return; without it, the script would wait until the
  // 60-second timeout.
  python.closeWriteChannel();
  ASSERT_TRUE(python.waitForFinished(60000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QList<QByteArray> lignes = python.readAllStandardOutput().trimmed().split('\n');
  // Lines come back in the order they were sent, buffers first, and the index arithmetic below
  // relies on that.
  ASSERT_EQ(size_t(lignes.size()), tampons.size() + size_t(textes.size()));

  for (size_t i = 0; i < tampons.size(); ++i) {
    const QList<QByteArray> valeurs = lignes[qsizetype(i)].split(' ');
    EXPECT_EQ(Crc32Octets(tampons[i]), valeurs[0].toUInt(nullptr, 16)) << tampons[i].size();
    EXPECT_EQ(Crc16Octets(tampons[i]), valeurs[1].toUShort(nullptr, 16)) << tampons[i].size();
  }
  for (qsizetype i = 0; i < textes.size(); ++i) {
    const QList<QByteArray> valeurs = lignes[qsizetype(tampons.size()) + i].split(' ');
    EXPECT_EQ(M::Crc32(textes[i]), valeurs[0].toUInt(nullptr, 16)) << textes[i].toStdString();
  }
}

}  // namespace
