// Shared helpers of the fuzz targets: invariant checks that stop the run
// with a message (libFuzzer then keeps the input), and copies of the fuzz
// input in the two shapes the library's readers meet: an exact-length buffer
// (no terminator, so ASan catches any read past the end) and a
// 0-terminated one.
#ifndef TESSEL_FUZZ_COMMON_H
#define TESSEL_FUZZ_COMMON_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#define FUZZ_CHECK(cond, ...)                                              \
  do {                                                                     \
    if (!(cond)) {                                                         \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__,      \
                   __LINE__, #cond);                                       \
      std::fprintf(stderr, "  " __VA_ARGS__);                              \
      std::fprintf(stderr, "\n");                                          \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

namespace fuzzsupport {

// A heap copy of exactly `n` bytes (at least one byte is allocated so the
// pointer is never null; only `n` may be read).
class ExactBytes {
 public:
  ExactBytes(const uint8_t* data, size_t n)
      : p_(static_cast<char*>(std::malloc(n == 0 ? 1 : n))), n_(n) {
    if (n != 0) std::memcpy(p_, data, n);
  }
  ~ExactBytes() { std::free(p_); }
  ExactBytes(const ExactBytes&) = delete;
  ExactBytes& operator=(const ExactBytes&) = delete;
  char* get() const { return p_; }
  size_t size() const { return n_; }

 private:
  char* p_;
  size_t n_;
};

// A heap copy of `n` bytes followed by a 0 byte; nothing after it.
class TerminatedBytes {
 public:
  TerminatedBytes(const uint8_t* data, size_t n)
      : p_(static_cast<char*>(std::malloc(n + 1))) {
    if (n != 0) std::memcpy(p_, data, n);
    p_[n] = 0;
  }
  ~TerminatedBytes() { std::free(p_); }
  TerminatedBytes(const TerminatedBytes&) = delete;
  TerminatedBytes& operator=(const TerminatedBytes&) = delete;
  char* get() const { return p_; }

 private:
  char* p_;
};

// 16-bit units read little-endian from the input (an odd last byte dropped).
inline std::vector<unsigned short> UnitsOf(const uint8_t* data, size_t n) {
  std::vector<unsigned short> u(n / 2);
  for (size_t i = 0; i < u.size(); ++i) {
    u[i] = static_cast<unsigned short>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return u;
}

// A heap array of exactly `n` units (read past it and ASan reports).
class ExactUnits {
 public:
  explicit ExactUnits(size_t n)
      : p_(static_cast<unsigned short*>(std::calloc(n == 0 ? 1 : n, 2))), n_(n) {}
  ExactUnits(const unsigned short* src, size_t n) : ExactUnits(n) {
    if (n != 0) std::memcpy(p_, src, 2 * n);
  }
  ~ExactUnits() { std::free(p_); }
  ExactUnits(const ExactUnits&) = delete;
  ExactUnits& operator=(const ExactUnits&) = delete;
  unsigned short* get() const { return p_; }
  size_t size() const { return n_; }

 private:
  unsigned short* p_;
  size_t n_;
};

}  // namespace fuzzsupport

#endif  // TESSEL_FUZZ_COMMON_H
