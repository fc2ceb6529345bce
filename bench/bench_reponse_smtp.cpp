// The SMTP client's reply reader over a reply of 830 KB of continuation lines that arrives in
// pieces of 64 bytes, the end of the reply looked for after each piece, beside its floor measured
// in the same iterations: one pass over the same bytes counting the line ends. The counter "ratio"
// is the reader's time over the floor's.

#include "client_smtp.h"
#include "ratio_banc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

using THorlogeSmtp = std::chrono::steady_clock;

void BM_ReponseSmtpEnMorceaux(benchmark::State& AEtat) {
  const qsizetype taille = AEtat.range(0);
  const QByteArray ligne = "250-une ligne de la même réponse, encore et encore\r\n";
  QByteArray texte;
  while (texte.size() < taille) texte += ligne;
  texte += "250 fin\r\n";
  constexpr qsizetype Morceau = 64;
  THorlogeSmtp::duration lecteur{}, sol{};
  int64_t controle = 0;
  for (auto _ : AEtat) {
    const auto t0 = THorlogeSmtp::now();
    {
      TTamponReponseSmtp tampon;
      for (qsizetype i = 0; i < texte.size(); i += Morceau) {
        tampon.Ajouter(QByteArrayView(texte).sliced(i, std::min(Morceau, texte.size() - i)));
        controle += tampon.FinReponse();
      }
      controle += tampon.Extraire(tampon.FinReponse()).size();
    }
    const auto t1 = THorlogeSmtp::now();
    {
      QByteArray copie;
      for (qsizetype i = 0; i < texte.size(); i += Morceau) copie.append(texte.constData() + i, std::min(Morceau, texte.size() - i));
      for (const char* p = copie.constData(), *fin = p + copie.size();
           (p = static_cast<const char*>(std::memchr(p, '\n', size_t(fin - p)))) != nullptr; ++p)
        ++controle;
    }
    const auto t2 = THorlogeSmtp::now();
    lecteur += t1 - t0;
    sol += t2 - t1;
  }
  benchmark::DoNotOptimize(controle);
  CompterRatioMs(AEtat, "lecteur_ms", lecteur, sol);
}
BENCHMARK(BM_ReponseSmtpEnMorceaux)->Arg(100 * 1000)->Arg(830 * 1000)->Unit(benchmark::kMillisecond);

}  // namespace
