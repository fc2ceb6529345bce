// The bare epoll loop of the network's worker threads: its wake-ups from other threads, asked
// while it waits and while it works.

#include "boucle_epoll.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

using plateforme::TBoucleEpoll;

namespace {

using THorloge = std::chrono::steady_clock;

double Secondes(THorloge::time_point ADebut) {
  return std::chrono::duration<double>(THorloge::now() - ADebut).count();
}

}  // namespace

// A wake-up asked while the loop works makes its next wait return at once, reported once.
TEST(BoucleEpoll, ReveilDemandeEntreDeuxPassesRendLaMainAussitot) {
  TBoucleEpoll boucle;
  EXPECT_FALSE(boucle.Passe(0));
  boucle.Reveiller();
  const auto debut = THorloge::now();
  EXPECT_TRUE(boucle.Passe(10000));
  EXPECT_LT(Secondes(debut), 5.0);
  // Consumed: the next pass waits its delay.
  EXPECT_FALSE(boucle.Passe(0));
}

// Another thread hands work to the loop again and again, waking it each time, whether it waits or
// works: no hand-over is ever left waiting (a lost wake-up would leave the loop asleep while work
// is queued; each wait here is bounded, and one that ends by its delay with work queued counts).
TEST(BoucleEpoll, AucunReveilPerduEntreUnFilQuiDonneEtLaBoucle) {
  TBoucleEpoll boucle;
  std::mutex verrou;
  std::deque<int> file;
  constexpr int Nombre = 20000;
  std::atomic<bool> fini{false};
  std::thread donneur([&] {
    for (int i = 0; i < Nombre; ++i) {
      {
        std::lock_guard<std::mutex> v(verrou);
        file.push_back(i);
      }
      boucle.Reveiller();
      // Now and then the loop is left to fall asleep before the next hand-over.
      if (i % 97 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    fini.store(true);
  });
  int recus = 0, attentesPerdues = 0, suivant = 0;
  bool ordre = true;
  const auto debut = THorloge::now();
  while (recus < Nombre && Secondes(debut) < 120) {
    const bool reveille = boucle.Passe(2000);
    std::deque<int> pris;
    {
      std::lock_guard<std::mutex> v(verrou);
      pris.swap(file);
    }
    // A pass that ended by its delay while work waited lost a wake-up.
    if (!reveille && !pris.empty()) ++attentesPerdues;
    for (const int i : pris) ordre = ordre && i == suivant++;
    recus += int(pris.size());
  }
  donneur.join();
  EXPECT_EQ(recus, Nombre);
  EXPECT_TRUE(ordre);
  EXPECT_EQ(attentesPerdues, 0);
}
