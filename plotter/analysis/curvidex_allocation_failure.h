// For tests of a run whose memory runs out: the global over-aligned
// operator new (the one the arrays of 1 KiB and more use) is replaced, and
// once Fail_Large_Allocations(k) is given, the large allocations after the
// first k throw std::bad_alloc until Allow_Allocations().  Include in one
// source of a test program only (it defines the replacements).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace curvidex_allocation_failure {

constexpr std::size_t Large = 1024;

struct Failure_State {
  bool armed = false;
  int allowed = 0;  // large allocations still let through
};
inline Failure_State& failure_state() {
  static Failure_State s;
  return s;
}

inline void Fail_Large_Allocations(int allowed) { failure_state() = {true, allowed}; }
inline void Allow_Allocations() { failure_state() = {}; }

}  // namespace curvidex_allocation_failure

void* operator new(std::size_t n, std::align_val_t a) {
  curvidex_allocation_failure::Failure_State& s = curvidex_allocation_failure::failure_state();
  if (s.armed && n >= curvidex_allocation_failure::Large && s.allowed-- <= 0) throw std::bad_alloc();
  const std::size_t align = static_cast<std::size_t>(a);
  void* p = std::aligned_alloc(align, ((n ? n : 1) + align - 1) / align * align);
  if (!p) throw std::bad_alloc();
  return p;
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
