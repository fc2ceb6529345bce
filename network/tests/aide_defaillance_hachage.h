#pragma once
// A failing cryptographic provider, for the tests of what the server does when a digest it needs
// cannot be made: while a TDefaillanceSha256 lives, every SHA-256 digest of the process fails where
// the provider starts it (EVP_DigestInit_ex answers 0, as when the provider cannot allocate the
// digest's state), the others go on. The test binary puts its own EVP_DigestInit_ex before the
// library's, which it calls for everything else.

#include <atomic>

class TDefaillanceSha256 {
 public:
  TDefaillanceSha256();
  ~TDefaillanceSha256();
  TDefaillanceSha256(const TDefaillanceSha256&) = delete;
  TDefaillanceSha256& operator=(const TDefaillanceSha256&) = delete;

  // The SHA-256 digests refused since the instance was made.
  static int Refus();
};
