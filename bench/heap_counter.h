// Heap accounting of a benchmark executable: replaces the global operator
// new and delete so that every block carries its size in a 16-byte header.
// heap_in_use() is the number of bytes in use; heap_peak() the most in use
// since the last heap_reset_peak(); heap_allocations() the number of blocks
// allocated so far.  Include this header in exactly one
// source of an executable (each benchmark is one source).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace korv_bench {

inline std::atomic<long long> in_use{0};
inline std::atomic<long long> peak{0};
inline std::atomic<long long> allocations{0};

inline void note(long long delta) {
  const long long now = in_use.fetch_add(delta) + delta;
  long long p = peak.load();
  while (now > p && !peak.compare_exchange_weak(p, now)) {
  }
}

inline long long heap_in_use() { return in_use.load(); }
inline long long heap_peak() { return peak.load(); }
inline long long heap_allocations() { return allocations.load(); }
// Starts a new peak at the present use; returns that use.
inline long long heap_reset_peak() {
  const long long base = in_use.load();
  peak.store(base);
  return base;
}

}  // namespace korv_bench

void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  korv_bench::allocations.fetch_add(1);
  korv_bench::note(static_cast<long long>(n));
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  char* b = static_cast<char*>(p) - 16;
  korv_bench::note(-static_cast<long long>(*reinterpret_cast<std::size_t*>(b)));
  std::free(b);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
