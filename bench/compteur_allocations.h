#pragma once
// Counting allocator for the benchmarks that measure memory: the C allocator of the whole process
// (Qt's strings and arrays included) is interposed and forwards to the C library's own entry
// points; live bytes are counted by usable size, and the peak is kept (OctetsVivants, OctetsPic).
// Include it in exactly one source file of a benchmark program.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<int64_t> OctetsVivants{0};
std::atomic<int64_t> OctetsPic{0};

void* Compter(void* p) {
  if (!p) return p;
  const int64_t n = int64_t(malloc_usable_size(p));
  const int64_t vivants = OctetsVivants.fetch_add(n, std::memory_order_relaxed) + n;
  int64_t pic = OctetsPic.load(std::memory_order_relaxed);
  while (vivants > pic && !OctetsPic.compare_exchange_weak(pic, vivants, std::memory_order_relaxed)) {
  }
  return p;
}
void Decompter(void* p) {
  if (p) OctetsVivants.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(std::size_t n) noexcept { return Compter(__libc_malloc(n)); }
void* calloc(std::size_t n, std::size_t t) noexcept { return Compter(__libc_calloc(n, t)); }
void free(void* p) noexcept {
  Decompter(p);
  __libc_free(p);
}
void* realloc(void* p, std::size_t n) noexcept {
  Decompter(p);
  void* r = __libc_realloc(p, n);
  if (!r && n != 0 && p) Compter(p);  // the old block is still there
  return Compter(r);
}
void* memalign(std::size_t a, std::size_t n) noexcept { return Compter(__libc_memalign(a, n)); }
void* aligned_alloc(std::size_t a, std::size_t n) noexcept { return Compter(__libc_memalign(a, n)); }
int posix_memalign(void** r, std::size_t a, std::size_t n) noexcept {
  void* p = __libc_memalign(a, n);
  if (!p) return ENOMEM;
  *r = Compter(p);
  return 0;
}
}
