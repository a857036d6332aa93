// Code page 936 and UTF-8 conversion against glibc iconv, over the same
// 1 MB of mixed hanzi/ASCII text (the 936 bytes, their UTF-16 and UTF-8
// forms). The output buffers are allocated once, outside the timing.
#include <iconv.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "inputs.h"
#include "suite.h"
#include "vi/vos/VCMMap.h"

namespace bench {
namespace {

using _mirvo_vi::CVCMMap;

struct Text {
  std::string cp936;
  std::vector<unsigned short> utf16;
  std::string utf8;
};

// One iconv conversion of the whole input; returns the bytes produced or -1.
long IconvOnce(iconv_t cd, const char* in, size_t inBytes, char* out, size_t outBytes) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in);
  char* dst = out;
  size_t left = inBytes, room = outBytes;
  if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1)) return -1;
  return static_cast<long>(dst - out);
}

// Peer body: iconv from `from` to `to` over `in`, or a skip reason.
Body IconvBody(const char* to, const char* from, std::shared_ptr<const std::string> in,
               size_t outBytes, std::string* why) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    *why = std::string("glibc iconv has no ") + from + " -> " + to;
    return nullptr;
  }
  return [cd, in, outBytes](benchmark::State& state) {
    std::vector<char> out(outBytes);
    for (auto _ : state) {
      long n = IconvOnce(cd, in->data(), in->size(), out.data(), out.size());
      if (n < 0) {
        state.SkipWithError("iconv failed");
        break;
      }
      benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in->size()));
  };
}

std::shared_ptr<const std::string> AsBytes(const std::vector<unsigned short>& units) {
  return std::make_shared<const std::string>(reinterpret_cast<const char*>(units.data()),
                                             units.size() * 2);
}

void AddIconvRow(const std::string& op, Body ours, const char* to, const char* from,
                 std::shared_ptr<const std::string> in, size_t outBytes, double goal) {
  std::string why;
  Body peer = IconvBody(to, from, std::move(in), outBytes, &why);
  if (peer) {
    AddRow(op, std::move(ours), std::move(peer), goal);
  } else {
    AddRowWithoutPeer(op, std::move(ours), goal, why);
  }
}

// Compares our output with iconv's on the same input and notes a mismatch.
void CheckSame(const char* what, const char* to, const char* from, const std::string& in,
               const std::string& ours) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  std::vector<char> out(in.size() * 4 + 16);
  long n = IconvOnce(cd, in.data(), in.size(), out.data(), out.size());
  iconv_close(cd);
  if (n < 0 || static_cast<size_t>(n) != ours.size() || std::memcmp(out.data(), ours.data(), n)) {
    Note(std::string(what) + ": our output differs from iconv's");
  }
}

}  // namespace

void RegisterTextBenchmarks() {
  CVCMMap::GlobalInit();  // the code page 0 tables; kept for the whole run
  auto text = std::make_shared<Text>();
  text->cp936 = MixedText936(1 << 20, 936);
  {
    int units = CVCMMap::MultiByteToWideChar(0, text->cp936.data(),
                                             static_cast<int>(text->cp936.size()), nullptr, 0);
    text->utf16.resize(units);
    units = CVCMMap::MultiByteToWideChar(0, text->cp936.data(), static_cast<int>(text->cp936.size()),
                                         text->utf16.data(), units);
    text->utf16.resize(units);
    int bytes = CVCMMap::UnicodeToUtf8(text->utf16.data(), static_cast<unsigned>(units), nullptr, 0);
    text->utf8.resize(bytes);
    CVCMMap::UnicodeToUtf8(text->utf16.data(), static_cast<unsigned>(units), &text->utf8[0], bytes);
  }
  const std::string utf16Bytes(reinterpret_cast<const char*>(text->utf16.data()),
                               text->utf16.size() * 2);
  CheckSame("CP936 -> UTF-16", "UTF-16LE", "CP936", text->cp936, utf16Bytes);
  CheckSame("UTF-16 -> UTF-8", "UTF-8", "UTF-16LE", utf16Bytes, text->utf8);
  Note("text: " + std::to_string(text->cp936.size()) + " bytes CP936 = " +
       std::to_string(text->utf16.size()) + " UTF-16 units = " + std::to_string(text->utf8.size()) +
       " bytes UTF-8");

  const size_t units = text->utf16.size();
  auto cp936 = std::make_shared<const std::string>(text->cp936);
  auto utf8 = std::make_shared<const std::string>(text->utf8);

  AddIconvRow(
      "CP936 MultiByteToWideChar 1 MB vs iconv CP936->UTF-16LE",
      [text, units](benchmark::State& state) {
        std::vector<unsigned short> out(units + 1);
        for (auto _ : state) {
          int n = CVCMMap::MultiByteToWideChar(0, text->cp936.data(),
                                               static_cast<int>(text->cp936.size()), out.data(),
                                               static_cast<int>(out.size()));
          benchmark::DoNotOptimize(n);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->cp936.size()));
      },
      "UTF-16LE", "CP936", cp936, units * 2 + 16, 0.5);

  AddIconvRow(
      "CP936 WideCharToMultiByte 1 MB vs iconv UTF-16LE->CP936",
      [text, units](benchmark::State& state) {
        std::vector<char> out(text->cp936.size() + 16);
        for (auto _ : state) {
          int n = CVCMMap::WideCharToMultiByte(0, text->utf16.data(), static_cast<int>(units),
                                               out.data(), static_cast<int>(out.size()), nullptr,
                                               nullptr);
          benchmark::DoNotOptimize(n);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * units * 2));
      },
      "CP936", "UTF-16LE", AsBytes(text->utf16), text->cp936.size() + 16, 0.5);

  AddIconvRow(
      "UTF-8 Utf8ToUnicode 1 MB text vs iconv UTF-8->UTF-16LE",
      [text, units](benchmark::State& state) {
        std::vector<unsigned short> out(units + 1);
        for (auto _ : state) {
          int n = CVCMMap::Utf8ToUnicode(&text->utf8[0], static_cast<unsigned>(text->utf8.size()),
                                         out.data(), static_cast<unsigned>(out.size()));
          benchmark::DoNotOptimize(n);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->utf8.size()));
      },
      "UTF-16LE", "UTF-8", utf8, units * 2 + 16, 0.5);

  AddIconvRow(
      "UTF-8 UnicodeToUtf8 1 MB text vs iconv UTF-16LE->UTF-8",
      [text, units](benchmark::State& state) {
        std::vector<char> out(text->utf8.size() + 16);
        for (auto _ : state) {
          int n = CVCMMap::UnicodeToUtf8(text->utf16.data(), static_cast<unsigned>(units),
                                         out.data(), static_cast<int>(out.size()));
          benchmark::DoNotOptimize(n);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * units * 2));
      },
      "UTF-8", "UTF-16LE", AsBytes(text->utf16), text->utf8.size() + 16, 0.5);
}

}  // namespace bench
