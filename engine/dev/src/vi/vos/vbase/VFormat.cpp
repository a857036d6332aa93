// The 16-bit format engine: FormatText, FormatNumber and the bounded
// FormatTextBounded. Output goes through a Sink that counts every unit of the
// result but stores only what fits, so no directive (however wide) can write
// past the caller's buffer. Reentrant; no state.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "vi/vos/VCheck.h"
#include "vi/vos/VWChar.h"
#include "vi/vos/vbase/VFormatInternal.h"

namespace {

// Expands a 16-bit format text and its arguments into 16-bit output. The two text functions wrap
// the caller's buffer in a Sink and run FormatCore, which copies plain text, parses directives and
// reads their arguments; integers and pointers go on to Number for sign, prefix, padding and
// digits. FormatNumber enters Number directly. Arguments are read strictly in order, so each
// conversion must take exactly the type its caller passed. The text functions finish with
// Terminate, while FormatNumber leaves its output unterminated.
constexpr long long kUnbounded = 0x7FFFFFFFFFFFFFFFLL;

// Collects output: `len` counts the whole result; units beyond the capacity
// (minus one for the terminator) are counted but not stored.
class Sink {
 public:
  // `cap` counts units including the terminator; <= 0 stores nothing.
  Sink(unsigned short* out, long long cap) : out_(out), cap_(out == nullptr ? 0 : cap) {}

  // The count rises even when the unit is dropped: with a capacity of 4, "hello" stores h, e, l
  // and leaves len_ at 5.
  void Put(unsigned short u) {
    if (len_ < cap_ - 1) out_[len_] = u;
    ++len_;
  }
  // Stores no more than the room left, so a huge width costs few steps in a small buffer. n may be
  // zero or negative, since callers pass width minus length unchecked.
  void Pad(unsigned short u, long long n) {
    if (n <= 0) return;
    const long long room = cap_ - 1 - len_;
    const long long store = n < room ? n : (room > 0 ? room : 0);
    for (long long k = 0; k < store; ++k) out_[len_ + k] = u;
    len_ += n;
  }
  // Writes the terminator after the stored text; returns the stored length.
  long long Terminate() {
    if (cap_ <= 0) return 0;
    const long long stored = len_ < cap_ - 1 ? len_ : cap_ - 1;
    out_[stored] = 0;
    return stored;
  }
  long long Length() const { return len_; }

 private:
  // Belongs to the caller. It may be null; cap_ is 0 then and nothing is written through it.
  unsigned short* out_;
  long long cap_;
  long long len_ = 0;
};

// size starts as the field width and loses sign, prefix and digits; the rest is padding, spent
// before the sign, after the prefix or after the digits. For -42 with width 6 it is 6 - 1 - 2 = 3,
// giving three spaces and -42, or -00042 with VFMT_ZEROPAD. A base outside 2 to 16 gives no
// output.
void Number(Sink& sink, long long value, int base, int width, int precision, int flags) {
  static const char kDigits[] = "0123456789abcdef";
  if (base < 2 || base > 16) return;
  if (flags & VFMT_LEFT) flags &= ~VFMT_ZEROPAD;
  long long size = width;
  char sign = 0;
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (flags & VFMT_SIGN) {
    if (value < 0) {
      sign = '-';
      // Negated as unsigned, because the smallest long long has no positive counterpart and
      // negating it as signed would overflow.
      magnitude = 0 - magnitude;
      --size;
    } else if (flags & VFMT_PLUS) {
      sign = '+';
      --size;
    } else if (flags & VFMT_SPACE) {
      sign = ' ';
      --size;
    }
  }
  if (flags & VFMT_SPECIAL) {
    if (base == 16) size -= 2;
    if (base == 8) size -= 1;
  }
  // Base 2 needs the most room, 64 digits. They land here lowest first, and the last loop reads
  // them back in reverse.
  char digits[66];
  int count = 0;
  if (magnitude == 0) {
    digits[count++] = '0';
  } else {
    while (magnitude != 0) {
      digits[count++] = kDigits[magnitude % static_cast<unsigned>(base)];
      magnitude /= static_cast<unsigned>(base);
    }
  }
  // Precision is a minimum digit count: 42 with precision 5 has count 2 and body 5, so three zeros
  // precede it.
  const long long body = precision > count ? precision : count;
  size -= body;
  if (!(flags & (VFMT_ZEROPAD | VFMT_LEFT))) {
    sink.Pad(' ', size);
    size = 0;
  }
  if (sign) sink.Put(static_cast<unsigned short>(sign));
  if (flags & VFMT_SPECIAL) {
    if (base == 8) {
      sink.Put('0');
    } else if (base == 16) {
      sink.Put('0');
      sink.Put('x');
    }
  }
  if (!(flags & VFMT_LEFT)) {
    sink.Pad((flags & VFMT_ZEROPAD) ? '0' : ' ', size);
    size = 0;
  }
  sink.Pad('0', body - count);
  while (count > 0) sink.Put(static_cast<unsigned short>(digits[--count]));
  sink.Pad(' ', size);  // only left-justified output has width left here
}

bool IsDigit(unsigned short u) { return u >= '0' && u <= '9'; }

// Decimal digits at *p, saturating at 0x7FFFFFFF.
int ReadNumber(const unsigned short*& p) {
  long long v = 0;
  while (IsDigit(*p)) {
    // Clamped after each digit, so the next multiplication cannot overflow. p ends on the first
    // unit that is not a digit.
    v = v * 10 + (*p - '0');
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    ++p;
  }
  return static_cast<int>(v);
}

void FormatCore(Sink& sink, const unsigned short* fmt, va_list args) {
  if (fmt == nullptr) return;
  // Directives leave p on their conversion letter, and the loop's own ++p steps past it, also
  // after a continue inside the switch.
  for (const unsigned short* p = fmt; *p != 0; ++p) {
    if (*p != '%') {
      sink.Put(*p);
      continue;
    }
    int flags = 0;
    for (;;) {
      // Flags may repeat and come in any order. The terminator is not a flag, so it ends this loop
      // too.
      const unsigned short f = *++p;
      if (f == '-') {
        flags |= VFMT_LEFT;
      } else if (f == '+') {
        flags |= VFMT_PLUS;
      } else if (f == ' ') {
        flags |= VFMT_SPACE;
      } else if (f == '#') {
        flags |= VFMT_SPECIAL;
      } else if (f == '0') {
        flags |= VFMT_ZEROPAD;
      } else {
        break;
      }
    }
    // -1 means no width was given. %p and %f test for it; elsewhere it leads to a negative pad,
    // which Pad ignores.
    int width = -1;
    if (IsDigit(*p)) {
      width = ReadNumber(p);
    } else if (*p == '*') {
      ++p;
      width = va_arg(args, int);
      if (width < 0) {
        width = width == INT32_MIN ? 0x7FFFFFFF : -width;
        flags |= VFMT_LEFT;
      }
    }
    int precision = -1;
    if (*p == '.') {
      ++p;
      if (IsDigit(*p)) {
        precision = ReadNumber(p);
      } else if (*p == '*') {
        ++p;
        precision = va_arg(args, int);
      } else {
        precision = 0;
      }
      if (precision < 0) precision = 0;
    }
    int qualifier = 0;
    bool longLong = false;
    if (*p == 'h' || *p == 'l' || *p == 'L') {
      qualifier = *p;
      ++p;
      // p[1] is read only once p[0] has matched, so the look-ahead cannot pass the terminator.
      // Skipping the second l leaves p on the d.
      if (qualifier == 'l' && p[0] == 'l' && p[1] == 'd') {
        longLong = true;
        ++p;
      }
    }
    if (flags & VFMT_LEFT) flags &= ~VFMT_ZEROPAD;

    int base = 10;
    switch (*p) {
      case 'c': {
        // The cast keeps the low 8 bits, so a negative char promoted to int does not become a
        // sign-extended unit.
        const unsigned short unit = static_cast<unsigned char>(va_arg(args, int));
        if (!(flags & VFMT_LEFT)) sink.Pad(' ', static_cast<long long>(width) - 1);
        sink.Put(unit);
        if (flags & VFMT_LEFT) sink.Pad(' ', static_cast<long long>(width) - 1);
        continue;
      }
      case 's': {
        const unsigned short* s = va_arg(args, const unsigned short*);
        long long len = 0;
        if (s != nullptr) {
          while (s[len] != 0) ++len;
        }
        if (!(flags & VFMT_LEFT)) sink.Pad(' ', width - len);
        for (long long k = 0; k < len; ++k) sink.Put(s[k]);
        if (flags & VFMT_LEFT) sink.Pad(' ', width - len);
        continue;
      }
      case 'p': {
        // The 0x counts within the default width of 8: for 0x1234, 8 - 2 - 4 leaves two zeros,
        // giving 0x001234.
        if (width == -1) {
          width = 8;
          flags |= VFMT_ZEROPAD;
        }
        const uintptr_t ptr = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        Number(sink, static_cast<long long>(static_cast<uint64_t>(ptr)), 16, width, precision,
               flags | VFMT_SPECIAL);
        continue;
      }
      case 'n': {
        int* where = va_arg(args, int*);
        if (where != nullptr) {
          const long long n = sink.Length();
          *where = n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
        }
        continue;
      }
      case 'f': {
        const double value = va_arg(args, double);
        char conversion[40];
        // Width and precision are written into a conversion text for the C library. Both at their
        // largest need 24 of the 40 characters, terminator included.
        if (width == -1 && precision == -1) {
          std::snprintf(conversion, sizeof conversion, "%%lf");
        } else if (precision == -1) {
          std::snprintf(conversion, sizeof conversion, "%%%df", width);
        } else if (width == -1) {
          std::snprintf(conversion, sizeof conversion, "%%.%df", precision);
        } else {
          std::snprintf(conversion, sizeof conversion, "%%%d.%df", width, precision);
        }
        char text[64];
        std::memset(text, 0, sizeof text);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        std::snprintf(text, sizeof text, conversion, value);
#pragma GCC diagnostic pop
        for (const char* c = text; *c != 0; ++c) sink.Put(static_cast<unsigned char>(*c));
        continue;
      }
      case '%':
        sink.Put('%');
        continue;
      case 'o':
        base = 8;
        break;
      case 'x':
      case 'X':
        base = 16;
        break;
      case 'd':
      case 'i':
        flags |= VFMT_SIGN;
        break;
      case 'u':
        break;
      default:
        sink.Put('%');
        // Without this return the loop's ++p would step past the terminator.
        if (*p == 0) return;  // the format ended right after the directive
        sink.Put(*p);
        continue;
    }
    long long value;
    if (longLong) {
      value = va_arg(args, long long);
    } else if (flags & VFMT_SIGN) {
      if (qualifier == 'l') {
        // Cut to 32 bits even where long has 64, so 0x100000001 prints as 1 on such platforms.
        value = static_cast<int32_t>(va_arg(args, long));
      } else if (qualifier == 'h') {
        value = static_cast<short>(va_arg(args, int));
      } else {
        value = va_arg(args, int);
      }
    } else {
      if (qualifier == 'l') {
        value = static_cast<uint32_t>(va_arg(args, unsigned long));
      } else if (qualifier == 'h') {
        value = static_cast<unsigned short>(va_arg(args, unsigned int));
      } else {
        // Widened without sign: -1 passed for %u reaches Number as 4294967295, not as 64 one bits.
        value = va_arg(args, unsigned int);
      }
    }
    Number(sink, value, base, width, precision, flags);
  }
}

}  // namespace

// No size is passed, so the caller's buffer must hold VFORMAT_TEXT_UNITS units. The result is the
// stored length, without the terminator.
int FormatText(unsigned short* out, const unsigned short* fmt, va_list args) {
  Sink sink(out, VFORMAT_TEXT_UNITS);
  FormatCore(sink, fmt, args);
  return static_cast<int>(sink.Terminate());
}

int FormatTextBounded(unsigned short* out, int outUnits, const unsigned short* fmt, va_list args) {
  Sink sink(out, outUnits);
  FormatCore(sink, fmt, args);
  sink.Terminate();
  const long long n = sink.Length();
  return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

// With kUnbounded nothing is cut, so the caller must provide room for the whole result. The
// returned pointer is where the next unit goes: 255 in base 16 with width 4 and VFMT_ZEROPAD
// writes 00ff and returns out + 4.
unsigned short* FormatNumber(unsigned short* out, long long value, int base, int width, int precision,
                             int flags) {
  VI_DCHECK(out != nullptr);
  Sink sink(out, kUnbounded);
  Number(sink, value, base, width, precision, flags);
  return out + sink.Length();
}
