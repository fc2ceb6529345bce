// The cost of the encrypted envelope: sealing then opening a payload of 64 B, 1 KiB and 16 KiB with
// one TChiffreurClientServeur, beside its floor, the same work done with bare OpenSSL calls on
// kept contexts (16 random bytes for the vector, MD5 of the plaintext, AES-128-CBC with PKCS #7;
// then AES-128-CBC deciphering, MD5 and a constant-time comparison of the digests). The
// difference is what the envelope's checks, its head and its wiping add.

#include "chiffrement_aes.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>

namespace {

QByteArray Charge(int ATaille) {
  QByteArray r(ATaille, Qt::Uninitialized);
  for (int i = 0; i < ATaille; ++i) r[i] = char(i * 131 + 7);
  return r;
}

void BM_Enveloppe(benchmark::State& AEtat) {
  const QByteArray clair = Charge(int(AEtat.range(0)));
  TChiffreurClientServeur cs(QStringLiteral("clé de banc"));
  QByteArray enveloppe(TChiffreurClientServeur::TailleApresChiffrement(clair.size()), Qt::Uninitialized);
  QByteArray ouvert(clair.size(), Qt::Uninitialized);
  for (auto _ : AEtat) {
    cs.Chiffrer(clair.constData(), clair.size(), enveloppe.data(), enveloppe.size());
    if (!cs.TryDechiffrer(enveloppe.constData(), enveloppe.size(), ouvert.data(), ouvert.size()))
      AEtat.SkipWithError("refus");
    benchmark::DoNotOptimize(ouvert.data());
  }
  AEtat.SetBytesProcessed(int64_t(AEtat.iterations()) * clair.size());
}

void BM_EvpNu(benchmark::State& AEtat) {
  const QByteArray clair = Charge(int(AEtat.range(0)));
  unsigned char cle[16];
  unsigned int t = 0;
  const QByteArray texte = QStringLiteral("clé de banc").toUtf8();
  EVP_Digest(texte.constData(), size_t(texte.size()), cle, &t, EVP_md5(), nullptr);
  EVP_CIPHER_CTX* chiffrement = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX* dechiffrement = EVP_CIPHER_CTX_new();
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_CIPHER* aes = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  unsigned char iv[16] = {0};
  EVP_EncryptInit_ex(chiffrement, aes, nullptr, cle, iv);
  EVP_DecryptInit_ex(dechiffrement, aes, nullptr, cle, iv);
  QByteArray chiffre(clair.size() + 16, Qt::Uninitialized);
  QByteArray ouvert(clair.size() + 16, Qt::Uninitialized);
  unsigned char empreinte[16];
  unsigned char empreinte2[16];
  for (auto _ : AEtat) {
    int n = 0, f = 0;
    RAND_bytes(iv, 16);
    EVP_DigestInit_ex(md, md5, nullptr);
    EVP_DigestUpdate(md, clair.constData(), size_t(clair.size()));
    EVP_DigestFinal_ex(md, empreinte, &t);
    EVP_EncryptInit_ex(chiffrement, nullptr, nullptr, nullptr, iv);
    EVP_EncryptUpdate(chiffrement, reinterpret_cast<unsigned char*>(chiffre.data()), &n,
                      reinterpret_cast<const unsigned char*>(clair.constData()), int(clair.size()));
    EVP_EncryptFinal_ex(chiffrement, reinterpret_cast<unsigned char*>(chiffre.data()) + n, &f);
    const int c = n + f;
    EVP_DecryptInit_ex(dechiffrement, nullptr, nullptr, nullptr, iv);
    EVP_DecryptUpdate(dechiffrement, reinterpret_cast<unsigned char*>(ouvert.data()), &n,
                      reinterpret_cast<const unsigned char*>(chiffre.constData()), c);
    EVP_DecryptFinal_ex(dechiffrement, reinterpret_cast<unsigned char*>(ouvert.data()) + n, &f);
    EVP_DigestInit_ex(md, md5, nullptr);
    EVP_DigestUpdate(md, ouvert.constData(), size_t(n + f));
    EVP_DigestFinal_ex(md, empreinte2, &t);
    if (CRYPTO_memcmp(empreinte, empreinte2, 16) != 0) AEtat.SkipWithError("refus");
    benchmark::DoNotOptimize(ouvert.data());
  }
  AEtat.SetBytesProcessed(int64_t(AEtat.iterations()) * clair.size());
  EVP_CIPHER_free(aes);
  EVP_MD_free(md5);
  EVP_MD_CTX_free(md);
  EVP_CIPHER_CTX_free(dechiffrement);
  EVP_CIPHER_CTX_free(chiffrement);
}

// Creating the cipher for each frame, as a transport does for each encrypted frame it sends.
void BM_EnveloppeAvecCreation(benchmark::State& AEtat) {
  const QByteArray clair = Charge(int(AEtat.range(0)));
  for (auto _ : AEtat) {
    TChiffreurClientServeur cs(QStringLiteral("clé de banc"));
    QByteArray ouvert;
    if (!cs.TryDechiffrer(cs.Chiffrer(clair), ouvert)) AEtat.SkipWithError("refus");
    benchmark::DoNotOptimize(ouvert.data());
  }
  AEtat.SetBytesProcessed(int64_t(AEtat.iterations()) * clair.size());
}

}  // namespace

BENCHMARK(BM_Enveloppe)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_EvpNu)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_EnveloppeAvecCreation)->Arg(64)->Arg(1024)->Arg(16384);
