#pragma once
// Runs a piece of a test in a forked child whose address space is capped at
// what the test process already uses plus a margin (setrlimit RLIMIT_AS), so
// that input that makes the program grow without bound ends the child, not
// the machine. The child's answer is its exit code.

#include <cstddef>
#include <functional>

namespace korvanda::prueba {

// The exit code `prueba` returned in the child; 128 + the signal when the
// child was killed (a std::bad_alloc that nobody caught ends it with
// SIGABRT); -1 when the child could not be started.
int en_hijo_con_tope(std::size_t margen_bytes, const std::function<int()>& prueba);

inline constexpr std::size_t kMargenMemoria = std::size_t(1) << 30; // 1 GiB

} // namespace korvanda::prueba
