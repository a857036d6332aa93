// tessel_demo: converts a text between UTF-8, code page 936 and UTF-16 with
// libtessel_base and prints every form.
//
// Usage: tessel_demo [UTF-8 text]   (default: a short mixed Chinese/ASCII line)
#include <cstdio>
#include <cstring>
#include <vector>

#include "tessel_base.h"

using _mirvo_vi::CVCMMap;

namespace {

// Code page number passed to CVCMMap for the 936 text, the same code page 0 that CVBundle uses for
// its JSON text.
constexpr unsigned kCp936 = 0;
constexpr unsigned kUtf8 = 65001;

void PrintBytes(const char* label, const std::vector<char>& bytes) {
  std::printf("%-22s (%2zu bytes):", label, bytes.size());
  // The cast stops a signed char from being sign-extended: byte 0xE5 would otherwise print as
  // FFFFFFE5.
  for (char c : bytes) std::printf(" %02X", static_cast<unsigned char>(c));
  std::printf("\n");
}

void PrintUnits(const char* label, const std::vector<unsigned short>& units) {
  std::printf("%-22s (%2zu units):", label, units.size());
  for (unsigned short u : units) std::printf(" %04X", u);
  std::printf("\n");
}

// Converts in two passes: the call with a null buffer and size 0 gives the length to allocate, the
// second fills the buffer, and resize keeps the count it returned. ToBytes mirrors this.
std::vector<unsigned short> ToUnits(unsigned cp, const std::vector<char>& bytes) {
  const int n = static_cast<int>(bytes.size());
  std::vector<unsigned short> out(
      static_cast<size_t>(CVCMMap::MultiByteToWideChar(cp, bytes.data(), n, nullptr, 0)));
  out.resize(static_cast<size_t>(CVCMMap::MultiByteToWideChar(
      cp, bytes.data(), n, out.data(), static_cast<int>(out.size()))));
  return out;
}

std::vector<char> ToBytes(unsigned cp, const std::vector<unsigned short>& units) {
  const int n = static_cast<int>(units.size());
  std::vector<char> out(
      static_cast<size_t>(CVCMMap::WideCharToMultiByte(cp, units.data(), n, nullptr, 0)));
  out.resize(static_cast<size_t>(CVCMMap::WideCharToMultiByte(
      cp, units.data(), n, out.data(), static_cast<int>(out.size()))));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // The space after \xA2 also ends the hex escape, which would otherwise swallow the digits of
  // 100. The default is 23 bytes of UTF-8 and 16 UTF-16 units.
  const char* text = argc > 1 ? argv[1] : "\xE5\x9C\xB0\xE5\x9B\xBE tessel \xC2\xA2 100\xE2\x82\xAC";
  CVCMMap::GlobalInit();

  // Leaves out the terminating zero, so the printed counts cover the text alone.
  const std::vector<char> utf8(text, text + std::strlen(text));
  const std::vector<unsigned short> utf16 = ToUnits(kUtf8, utf8);
  // UTF-16 is the pivot between the two encodings. A character that code page 936 lacks is lost
  // here, and the later forms then differ from the input.
  const std::vector<char> cp936 = ToBytes(kCp936, utf16);
  const std::vector<unsigned short> back = ToUnits(kCp936, cp936);
  const std::vector<char> backUtf8 = ToBytes(kUtf8, back);

  std::printf("text: %s\n", text);
  PrintBytes("UTF-8", utf8);
  PrintUnits("UTF-16", utf16);
  PrintBytes("code page 936", cp936);
  PrintUnits("UTF-16 from 936", back);
  PrintBytes("UTF-8 from 936", backUtf8);
  // The vector has no terminating zero, so the precision bounds what printf reads.
  std::printf("round trip through code page 936: %.*s\n", static_cast<int>(backUtf8.size()),
              backUtf8.data());

  // The same text as a CVString, percent-encoded for a URL and decoded again.
  const _mirvo_vi::CVString s = CVCMMap::Utf8ToUnicode(text, static_cast<unsigned>(utf8.size()));
  const _mirvo_vi::CVString encoded = CVCMMap::UrlEncode(s);
  std::printf("URL-encoded: %s\n", CVCMMap::ToString(kUtf8, encoded).c_str());
  std::printf("URL-decoded: %s\n",
              CVCMMap::ToString(kUtf8, CVCMMap::UrlDecode(encoded)).c_str());

  CVCMMap::GlobalUnInit();
  return 0;
}
