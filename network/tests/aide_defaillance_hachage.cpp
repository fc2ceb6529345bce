/*
 * Makes SHA-256 digests fail on demand while any TDefaillanceSha256 lives, by defining
 * EVP_DigestInit_ex so the dynamic linker resolves it here before libcrypto; each refusal is
 * counted, and other digests go on to the next definition.
 */
#include "aide_defaillance_hachage.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <dlfcn.h>

namespace {

std::atomic<int> GActives{0};
std::atomic<int> GRefus{0};

}  // namespace

TDefaillanceSha256::TDefaillanceSha256() {
  GRefus.store(0);
  GActives.fetch_add(1);
}

TDefaillanceSha256::~TDefaillanceSha256() { GActives.fetch_sub(1); }

int TDefaillanceSha256::Refus() { return GRefus.load(); }

// Found before libcrypto's by the dynamic linker, for this binary's calls and the library's own.
extern "C" int EVP_DigestInit_ex(EVP_MD_CTX* AContexte, const EVP_MD* AType, ENGINE* AMoteur) {
  using TypeInit = int (*)(EVP_MD_CTX*, const EVP_MD*, ENGINE*);
  // Looked up once, on the first call, as the next definition after this one in link order.
  static const TypeInit reel = reinterpret_cast<TypeInit>(dlsym(RTLD_NEXT, "EVP_DigestInit_ex"));
  if (GActives.load() > 0 && AType && EVP_MD_is_a(AType, "SHA256")) {
    GRefus.fetch_add(1);
    ERR_raise(ERR_LIB_EVP, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return reel(AContexte, AType, AMoteur);
}
