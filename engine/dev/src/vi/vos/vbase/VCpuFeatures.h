// Processor features that the library's SIMD paths ask for once, at their
// first use. Internal to libtessel_base (not installed). Thread-safe: no
// state of its own.
#pragma once

#if defined(__i386__) || defined(__x86_64__)
namespace _mirvo_vi {
namespace cpu {

// True when the processor runs SSSE3: known at compile time when the build
// targets it (the delivered x86 ABI does), asked of the processor otherwise.
inline bool HasSsse3() {
#if defined(__SSSE3__)
  return true;
#else
  return __builtin_cpu_supports("ssse3");
#endif
}

}  // namespace cpu
}  // namespace _mirvo_vi
#endif
