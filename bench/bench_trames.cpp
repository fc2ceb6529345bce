// The cost of the frame codec: an order of 64 B, 1 KiB and 16 KiB of data made into a frame
// (compressed, and sealed for an encrypted direction), put into a receive buffer and decoded out of
// it, beside its floor measured in the same iterations: the same work done with bare zlib on kept
// streams (reset per frame) and, when encrypted, 16 random bytes, MD5 and AES-128-CBC with PKCS #7
// on kept OpenSSL contexts. The counter "ratio" is the codec's time over the floor's; what it shows
// above 1 is what the frame heads, the buffer, the checks and the copy of the data add.

#include "chiffrement_aes.h"
#include "tampon_dynamique.h"
#include "trames_reseau.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <chrono>
#include <cstring>

namespace {

using THorlogeBanc = std::chrono::steady_clock;

// Data shaped like a serialised order: names, small numbers, some noise.
QByteArray Charge(int ATaille) {
  QByteArray r(ATaille, Qt::Uninitialized);
  uint32_t x = 12345;
  for (int i = 0; i < ATaille; ++i) {
    x = x * 1103515245u + 12345u;
    r[i] = (i % 16 < 10) ? char("TOrdreUtilisateur"[i % 17]) : char(x >> 24);
  }
  return r;
}

uint8_t* U(QByteArray& AOctets) { return reinterpret_cast<uint8_t*>(AOctets.data()); }

// The floor: kept zlib streams and OpenSSL contexts, preallocated outputs.
class TPlancher {
 public:
  explicit TPlancher(const QByteArray& ARecord) : FRecord(ARecord) {
    deflateInit(&FDeflate, Z_DEFAULT_COMPRESSION);
    inflateInit(&FInflate);
    const QByteArray texte = QStringLiteral("clé de banc").toUtf8();
    unsigned int t = 0;
    EVP_Digest(texte.constData(), size_t(texte.size()), FCle, &t, EVP_md5(), nullptr);
    FMd5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    FAes = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    FMd = EVP_MD_CTX_new();
    FChiffrement = EVP_CIPHER_CTX_new();
    FDechiffrement = EVP_CIPHER_CTX_new();
    unsigned char iv[16] = {0};
    EVP_EncryptInit_ex(FChiffrement, FAes, nullptr, FCle, iv);
    EVP_DecryptInit_ex(FDechiffrement, FAes, nullptr, FCle, iv);
    FCompresse.resize(qsizetype(deflateBound(&FDeflate, uLong(ARecord.size()))) + 6);
    FChiffre.resize(FCompresse.size() + 16);
    FOuvert.resize(FChiffre.size());
    FSortie.resize(ARecord.size());
  }
  ~TPlancher() {
    deflateEnd(&FDeflate);
    inflateEnd(&FInflate);
    EVP_CIPHER_CTX_free(FDechiffrement);
    EVP_CIPHER_CTX_free(FChiffrement);
    EVP_MD_CTX_free(FMd);
    EVP_CIPHER_free(FAes);
    EVP_MD_free(FMd5);
  }

  bool Tour(bool AChiffre) {
    deflateReset(&FDeflate);
    FDeflate.next_in = const_cast<Bytef*>(U(FRecord));
    FDeflate.avail_in = uInt(FRecord.size());
    FDeflate.next_out = U(FCompresse);
    FDeflate.avail_out = uInt(FCompresse.size());
    if (deflate(&FDeflate, Z_FINISH) != Z_STREAM_END) return false;
    int taille = int(FCompresse.size() - FDeflate.avail_out);
    const uint8_t* corps = U(FCompresse);
    if (AChiffre) {
      unsigned char iv[16], empreinte[16], empreinte2[16];
      unsigned int t = 0;
      int n = 0, f = 0;
      RAND_bytes(iv, 16);
      EVP_DigestInit_ex(FMd, FMd5, nullptr);
      EVP_DigestUpdate(FMd, corps, size_t(taille));
      EVP_DigestFinal_ex(FMd, empreinte, &t);
      EVP_EncryptInit_ex(FChiffrement, nullptr, nullptr, nullptr, iv);
      EVP_EncryptUpdate(FChiffrement, U(FChiffre), &n, corps, taille);
      EVP_EncryptFinal_ex(FChiffrement, U(FChiffre) + n, &f);
      const int c = n + f;
      EVP_DecryptInit_ex(FDechiffrement, nullptr, nullptr, nullptr, iv);
      EVP_DecryptUpdate(FDechiffrement, U(FOuvert), &n, U(FChiffre), c);
      if (EVP_DecryptFinal_ex(FDechiffrement, U(FOuvert) + n, &f) != 1) return false;
      EVP_DigestInit_ex(FMd, FMd5, nullptr);
      EVP_DigestUpdate(FMd, U(FOuvert), size_t(n + f));
      EVP_DigestFinal_ex(FMd, empreinte2, &t);
      if (CRYPTO_memcmp(empreinte, empreinte2, 16) != 0) return false;
      corps = U(FOuvert);
      taille = n + f;
    }
    inflateReset(&FInflate);
    FInflate.next_in = const_cast<Bytef*>(corps);
    FInflate.avail_in = uInt(taille);
    FInflate.next_out = U(FSortie);
    FInflate.avail_out = uInt(FSortie.size());
    const bool ok = inflate(&FInflate, Z_FINISH) == Z_STREAM_END;
    benchmark::DoNotOptimize(FSortie.data());
    return ok;
  }

 private:
  QByteArray FRecord, FCompresse, FChiffre, FOuvert, FSortie;
  z_stream FDeflate{}, FInflate{};
  unsigned char FCle[16];
  EVP_MD* FMd5 = nullptr;
  EVP_CIPHER* FAes = nullptr;
  EVP_MD_CTX* FMd = nullptr;
  EVP_CIPHER_CTX* FChiffrement = nullptr;
  EVP_CIPHER_CTX* FDechiffrement = nullptr;
};

void BM_Trames(benchmark::State& AEtat) {
  const QByteArray donnees = Charge(int(AEtat.range(0)));
  const bool chiffre = AEtat.range(1) != 0;
  TypeFormatFlux format;
  if (chiffre) {
    format.Genre = FormatFluxChiffre;
    format.Cle = QStringLiteral("clé de banc");
  }
  TypeEnteteOrdre entete;
  entete.OrdreID = CM_ENVOYER_OrdreReseau;
  entete.Infos = {7, GE_Unique};
  entete.Taille = uint32_t(donnees.size());
  TCompresseurTrames compresseur;
  TChiffreurTrames chiffreur;
  TDecodeurTrames decodeur([](uint32_t) { return TailleMaxTrame; });
  TBufferDynamique* buffer = new TBufferDynamique(0);
  QByteArray claire, envoyee;
  TPlancher plancher(ConstruireOrdre(entete.OrdreID, entete.Infos, donnees.constData(), entete.Taille));

  THorlogeBanc::duration codec{}, sol{};
  for (auto _ : AEtat) {
    const auto t0 = THorlogeBanc::now();
    compresseur.CompresserOrdre(entete, donnees.constData(), claire);
    chiffreur.ChiffrerTrame(format, claire, envoyee);
    buffer->Put(envoyee.constData(), envoyee.size());
    const TypeResultatDecodage r = decodeur.DecoderOrdre(*buffer, format);
    if (r.Etat != TypeEtatDecodage::Ordre || r.Ordre.Donnees.size() != donnees.size()) AEtat.SkipWithError("decodage");
    benchmark::DoNotOptimize(r.Ordre.Donnees.constData());
    const auto t1 = THorlogeBanc::now();
    if (!plancher.Tour(chiffre)) AEtat.SkipWithError("plancher");
    const auto t2 = THorlogeBanc::now();
    codec += t1 - t0;
    sol += t2 - t1;
  }
  buffer->ReleaseRef();
  AEtat.counters["ratio"] = sol.count() > 0 ? double(codec.count()) / double(sol.count()) : 0.0;
  AEtat.counters["codec_ns"] = benchmark::Counter(double(std::chrono::nanoseconds(codec).count()),
                                                  benchmark::Counter::kAvgIterations);
  AEtat.counters["plancher_ns"] = benchmark::Counter(double(std::chrono::nanoseconds(sol).count()),
                                                     benchmark::Counter::kAvgIterations);
  AEtat.SetBytesProcessed(int64_t(AEtat.iterations()) * donnees.size());
}

}  // namespace

BENCHMARK(BM_Trames)->ArgNames({"octets", "chiffre"})->ArgsProduct({{64, 1024, 16384}, {0, 1}});
