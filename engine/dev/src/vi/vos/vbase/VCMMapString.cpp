// CVCMMap: the CVString forms of the conversions, URL escaping and the
// 16-bit vswprintf that formats through the platform's 8-bit formatter.
#include <cstdio>
#include <cstring>
#include <new>

#include "vi/vos/VCMMap.h"
#include "vi/vos/VMem.h"
#include "vi/vos/vbase/VCMMapInternal.h"

namespace _mirvo_vi {
namespace {

constexpr unsigned kCp936 = 0;
constexpr unsigned kUtf8 = 65001;
// vswprintf: the caller's buffer holds 512 units; the 8-bit text 511 bytes
// and a terminator.
constexpr int kFormatUnits = 512;
constexpr int kFormatBytes = 512;

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Appends `text` to the 8-bit result at `*pos`, keeping room for the
// terminator at out[kFormatBytes - 1].
void AppendBytes(char* out, int* pos, const char* text, int n) {
  const int room = kFormatBytes - 1 - *pos;
  if (n > room) n = room;
  if (n <= 0) return;
  std::memcpy(out + *pos, text, static_cast<size_t>(n));
  *pos += n;
}

// The reduced formatter used when the format holds "%s": %%, %d %i %u %x
// (32-bit int), %e %f %g (double) and %s (16-bit text, converted to code
// page 0). Any other "%" directive is dropped without taking an argument.
// Writes at most kFormatBytes - 1 bytes into the zeroed `out`.
void FormatReduced(char* out, const char* fmt, va_list args) {
  int pos = 0;
  char number[512];
  for (const char* p = fmt; *p != 0 && pos < kFormatBytes - 1; ++p) {
    if (*p != '%') {
      out[pos++] = *p;
      continue;
    }
    const char conv = *++p;
    if (conv == 0) break;  // a lone "%" at the end is dropped
    int n = -1;
    switch (conv) {
      case '%':
        AppendBytes(out, &pos, "%", 1);
        break;
      case 'd':
      case 'i':
        n = std::snprintf(number, sizeof number, conv == 'd' ? "%d" : "%i", va_arg(args, int));
        break;
      case 'u':
        n = std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(va_arg(args, int)));
        break;
      case 'x':
        n = std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(va_arg(args, int)));
        break;
      case 'e':
        n = std::snprintf(number, sizeof number, "%e", va_arg(args, double));
        break;
      case 'f':
        n = std::snprintf(number, sizeof number, "%f", va_arg(args, double));
        break;
      case 'g':
        n = std::snprintf(number, sizeof number, "%g", va_arg(args, double));
        break;
      case 's': {
        const unsigned short* text = va_arg(args, const unsigned short*);
        if (text != nullptr) {
          const int room = kFormatBytes - 1 - pos;
          if (room > 0) {
            pos += CVCMMap::WideCharToMultiByte(kCp936, text, -1, out + pos, room);
          }
        }
        break;
      }
      default:
        break;  // unsupported directive: dropped, no argument taken
    }
    if (n > 0) {
      // snprintf reports the untruncated length; %f of a huge double may
      // not fit `number`.
      AppendBytes(out, &pos, number, n < static_cast<int>(sizeof number) ? n : sizeof number - 1);
    }
  }
}

}  // namespace

int CVCMMap::UnicodeToUtf8(const CVString& s, char* dst, int dstBytes) {
  const unsigned short* text = s;
  return UnicodeToUtf8(const_cast<unsigned short*>(text), static_cast<unsigned int>(s.GetLength()),
                       dst, dstBytes);
}

CVString CVCMMap::Utf8ToUnicode(const char* src, unsigned int bytes) {
  char* in = const_cast<char*>(src);  // only read
  const int need = Utf8ToUnicode(in, bytes, nullptr, 0);
  if (need <= 0) return CVString();
  unsigned short* units = cmmap::NewCountedBlock<unsigned short>(need + 1LL, 621);
  if (units == nullptr) return CVString();
  Utf8ToUnicode(in, bytes, units, static_cast<unsigned int>(need) + 1u);
  CVString result(units);
  cmmap::DeleteCountedBlock(units);
  return result;
}

std::string CVCMMap::ToString(unsigned codePage, const CVString& s) {
  const unsigned short* text = s;
  const int n = WideCharToMultiByte(codePage, text, s.GetLength(), nullptr, 0);
  if (n <= 0) return std::string();
  try {
    std::string out(static_cast<size_t>(n), '\0');
    out.resize(static_cast<size_t>(WideCharToMultiByte(codePage, text, s.GetLength(), &out[0], n)));
    return out;
  } catch (const std::bad_alloc&) {
    return std::string();
  }
}

CVString CVCMMap::ToCVString(unsigned codePage, char* src, int bytes) {
  if (codePage != 0) return Utf8ToUnicode(src, static_cast<unsigned int>(bytes));
  return CVString(src);
}

CVString CVCMMap::UrlEncode(const CVString& s) {
  if (s.IsEmpty()) return CVString();
  const unsigned short* text = s;
  const int n = WideCharToMultiByte(kUtf8, text, -1, nullptr, 0);
  if (n < 1) return CVString();
  char* utf8 = cmmap::NewCountedBlock<char>(n + 1LL, 551);
  if (utf8 == nullptr) return CVString();
  const int got = WideCharToMultiByte(kUtf8, text, -1, utf8, n);
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  bool ok = true;
  try {
    encoded.reserve(static_cast<size_t>(got) * 3);
    for (int i = 0; i < got; ++i) {
      const unsigned char c = static_cast<unsigned char>(utf8[i]);
      if (IsUnreserved(c)) {
        encoded += static_cast<char>(c);
      } else {
        encoded += '%';
        encoded += kHex[c >> 4];
        encoded += kHex[c & 0x0F];
      }
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  cmmap::DeleteCountedBlock(utf8);
  if (!ok) return CVString();
  return CVString(encoded.c_str());  // ASCII: code page 0 keeps it unchanged
}

CVString CVCMMap::UrlDecode(const CVString& s) {
  const unsigned short* text = s;
  if (text == nullptr) return CVString();
  const int n = WideCharToMultiByte(kCp936, text, -1, nullptr, 0);
  if (n < 1) return CVString();
  unsigned char* in = cmmap::NewCountedBlock<unsigned char>(n + 1LL, 497);
  if (in == nullptr) return CVString();
  unsigned char* out = cmmap::NewCountedBlock<unsigned char>(n + 1LL, 498);
  if (out == nullptr) {
    cmmap::DeleteCountedBlock(in);
    return CVString();
  }
  const int len = WideCharToMultiByte(kCp936, text, -1, reinterpret_cast<char*>(in), n);
  int w = 0;
  for (int i = 0; i < len; ++i) {
    const unsigned char c = in[i];
    if (c == '+') {
      out[w++] = ' ';
    } else if (c == '%' && len - i > 2) {
      const int hi = HexValue(in[i + 1]);
      const int lo = HexValue(in[i + 2]);
      // A bad escape still consumes its three bytes; it leaves a "?" behind.
      out[w++] = (hi < 0 || lo < 0) ? '?' : static_cast<unsigned char>(hi << 4 | lo);
      i += 2;
    } else {
      out[w++] = c;
    }
  }
  CVString result = Utf8ToUnicode(reinterpret_cast<const char*>(out), static_cast<unsigned int>(w));
  cmmap::DeleteCountedBlock(in);
  cmmap::DeleteCountedBlock(out);
  return result;
}

int CVCMMap::vswprintf(unsigned short* out, const unsigned short* fmt, va_list args) {
  if (out == nullptr || fmt == nullptr) return 0;
  const int fmtBytes = WideCharToMultiByte(kCp936, fmt, -1, nullptr, 0);
  if (fmtBytes >= kFormatBytes) return 0;
  // `out` (512 units = 1024 bytes) serves as the scratch of the 8-bit format.
  char* fmt8 = reinterpret_cast<char*>(out);
  const int written = WideCharToMultiByte(kCp936, fmt, -1, fmt8, fmtBytes);
  fmt8[written] = 0;

  char result[kFormatBytes] = {};
  if (std::strstr(fmt8, "%s") != nullptr) {
    FormatReduced(result, fmt8, args);
  } else {
    // Bounded: a result past 511 bytes is cut there.
    std::vsnprintf(result, sizeof result, fmt8, args);
  }
  const int units = MultiByteToWideChar(kCp936, result, static_cast<int>(std::strlen(result)), out,
                                        kFormatUnits);
  if (units <= kFormatUnits - 1) out[units] = 0;
  return units;
}

}  // namespace _mirvo_vi
