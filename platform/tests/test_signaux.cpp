// The watch of the stop signals: each becomes a call on the main thread, save those the process was
// started to ignore (nohup ignores SIGHUP, a script's background job SIGINT: the program must
// outlive the terminal it was started from). SIGTERM, the service manager's stop, is always watched.

#include "attente_essai.h"
#include "signaux.h"

#include <csignal>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(SignauxArret, UnSignalIgnoreAuLancementResteIgnore) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction avantHup {}, avantInt {};
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &avantHup), 0);
  ASSERT_EQ(::sigaction(SIGINT, &ignore, &avantInt), 0);
  std::vector<int> recus;
  ASSERT_TRUE(plateforme::SurveillerSignauxArret([&](int ASignal) { recus.push_back(ASignal); }));
  // All reach the pipe in this order: once SIGTERM's call has come, the others' would have come first.
  ::raise(SIGHUP);
  ::raise(SIGINT);
  ::raise(SIGTERM);
  EXPECT_TRUE(Attendre([&] { return !recus.empty(); }));
  plateforme::ArreterSurveillanceSignaux();
  struct sigaction apresHup {}, apresInt {};
  ::sigaction(SIGHUP, &avantHup, &apresHup);
  ::sigaction(SIGINT, &avantInt, &apresInt);
  EXPECT_EQ(recus, std::vector<int>{SIGTERM});
  EXPECT_EQ(apresHup.sa_handler, SIG_IGN);
  EXPECT_EQ(apresInt.sa_handler, SIG_IGN);
}

}  // namespace
