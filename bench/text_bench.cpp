// Code page 936 and UTF-8 conversion against glibc iconv and ICU
// (libicu-dev: ucnv with "windows-936", u_strFromUTF8 / u_strToUTF8), over
// the same 1 MB of mixed hanzi/ASCII text (the 936 bytes, their UTF-16 and
// UTF-8 forms). The output buffers are allocated once, outside the timing.
#include <iconv.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "inputs.h"
#include "suite.h"
#include "vi/vos/VCMMap.h"

#if TESSEL_BENCH_HAVE_ICU
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#endif

namespace bench {
namespace {

using _mirvo_vi::CVCMMap;

// One text in three encodings. The 936 bytes are the source; RegisterTextBenchmarks derives the
// other two from them with CVCMMap, so the peers also read input that our own converter produced.
struct Text {
  std::string cp936;
  std::vector<unsigned short> utf16;
  std::string utf8;
};

// One iconv conversion of the whole input; returns the bytes produced or -1.
long IconvOnce(iconv_t cd, const char* in, size_t inBytes, char* out, size_t outBytes) {
  // The descriptor is reused for every iteration, so it goes back to its initial state first;
  // otherwise a call that stopped midway could affect the next one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in);
  char* dst = out;
  size_t left = inBytes, room = outBytes;
  // iconv returns a count of irreversible conversions on success, so only (size_t)-1 means
  // failure. A full output buffer ends here too, and a partial result is never reported as a
  // length.
  if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1)) return -1;
  return static_cast<long>(dst - out);
}

// Peer body: iconv from `from` to `to` over `in`, or a skip reason.
Body IconvBody(const char* to, const char* from, std::shared_ptr<const std::string> in,
               size_t outBytes, std::string* why) {
  // Opened while the row is registered, so the cost of opening stays out of the timing and an
  // unsupported pair is known before anything runs.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    *why = std::string("glibc iconv has no ") + from + " -> " + to;
    // A null return becomes an empty Body, which AddIconvRow tests for; `why` is written on this
    // path only.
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
    // The rate counts input bytes, not output. The Body on our side of each row does the same,
    // which keeps the two throughput figures comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in->size()));
  };
}

// Copies the units as they lie in memory, two bytes each, so 3 units become 6 bytes. The bytes
// match the name "UTF-16LE" only on a little-endian host. The explicit length keeps zero bytes,
// which ASCII units contain.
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
  // Nothing is noted when iconv lacks the conversion, since there is no output to compare.
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  // Four bytes per input byte is ample: CP936 to UTF-16 at most doubles an ASCII byte, and UTF-16
  // to UTF-8 makes at most 3 bytes from a 2-byte unit.
  std::vector<char> out(in.size() * 4 + 16);
  long n = IconvOnce(cd, in.data(), in.size(), out.data(), out.size());
  iconv_close(cd);
  // The order matters: a negative n must be caught before the cast, and equal lengths must be
  // established before memcmp reads n bytes from both buffers. A failed conversion is noted as a
  // difference as well.
  if (n < 0 || static_cast<size_t>(n) != ours.size() || std::memcmp(out.data(), ours.data(), n)) {
    Note(std::string(what) + ": our output differs from iconv's");
  }
}

#if TESSEL_BENCH_HAVE_ICU
// One ICU call over the whole input: `run` converts and returns the output
// length (< 0 on failure).
using IcuRun = long (*)(UConverter* cnv, const Text& text, void* out, size_t room);

// Wraps one of the Icu* functions as a peer Body. `outBytes` sizes the buffer in bytes whatever
// the output unit is, while `inBytes` serves only the throughput figure.
Body IcuBody(IcuRun run, std::shared_ptr<const Text> text, size_t outBytes, size_t inBytes,
             bool needsConverter) {
  return [run, text, outBytes, inBytes, needsConverter](benchmark::State& state) {
    UErrorCode err = U_ZERO_ERROR;
    // Each run opens its own converter ahead of the timed loop, because a UConverter holds
    // conversion state. Without a converter `err` stays U_ZERO_ERROR, so the check below passes
    // and `run` receives null.
    UConverter* cnv = needsConverter ? ucnv_open("windows-936", &err) : nullptr;
    if (U_FAILURE(err)) {
      state.SkipWithError("ucnv_open(windows-936) failed");
      return;
    }
    std::vector<char> out(outBytes);
    for (auto _ : state) {
      long n = run(cnv, *text, out.data(), out.size());
      if (n < 0) {
        state.SkipWithError("ICU conversion failed");
        break;
      }
      benchmark::DoNotOptimize(out.data());
    }
    if (cnv != nullptr) ucnv_close(cnv);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * inBytes));
  };
}

// `room` is in bytes but ICU counts capacity in UChars, hence the halving: 2016 bytes are passed
// as 1008. The result is in UTF-16 units too, which CheckSameIcu has to scale.
long IcuFrom936(UConverter* cnv, const Text& t, void* out, size_t room) {
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(cnv, static_cast<UChar*>(out), static_cast<int32_t>(room / 2),
                            t.cp936.data(), static_cast<int32_t>(t.cp936.size()), &err);
  // U_FAILURE ignores warnings, so output that fits exactly but leaves no space for a terminator
  // still counts as success; an overflow gives -1.
  return U_FAILURE(err) ? -1 : n;
}

// The output is bytes here, so `room` goes in unscaled, while the source length is in UTF-16
// units.
long IcuTo936(UConverter* cnv, const Text& t, void* out, size_t room) {
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(cnv, static_cast<char*>(out), static_cast<int32_t>(room),
                              reinterpret_cast<const UChar*>(t.utf16.data()),
                              static_cast<int32_t>(t.utf16.size()), &err);
  return U_FAILURE(err) ? -1 : n;
}

// Takes the converter only to fit IcuRun and never touches it, so null is fine. Malformed UTF-8
// sets an error and gives -1 instead of a substituted character.
long IcuFromUtf8(UConverter*, const Text& t, void* out, size_t room) {
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = 0;
  u_strFromUTF8(static_cast<UChar*>(out), static_cast<int32_t>(room / 2), &n, t.utf8.data(),
                static_cast<int32_t>(t.utf8.size()), &err);
  return U_FAILURE(err) ? -1 : n;
}

// Returns bytes, unlike IcuFromUtf8, which returns units. An unpaired surrogate in the input is an
// error and gives -1.
long IcuToUtf8(UConverter*, const Text& t, void* out, size_t room) {
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = 0;
  u_strToUTF8(static_cast<char*>(out), static_cast<int32_t>(room), &n,
              reinterpret_cast<const UChar*>(t.utf16.data()), static_cast<int32_t>(t.utf16.size()),
              &err);
  return U_FAILURE(err) ? -1 : n;
}

// ICU's output must be ours, or the row compares different conversions.
void CheckSameIcu(const char* what, IcuRun run, const Text& t, const std::string& ours,
                  bool needsConverter, size_t unitBytes) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* cnv = needsConverter ? ucnv_open("windows-936", &err) : nullptr;
  if (U_FAILURE(err)) return;
  std::vector<char> out(ours.size() * 2 + 64);
  long n = run(cnv, t, out.data(), out.size());
  if (cnv != nullptr) ucnv_close(cnv);
  // `unitBytes` brings n to bytes before the comparison: 500 units from IcuFrom936 with unitBytes
  // 2 must match 1000 bytes of ours. Equal sizes also keep memcmp within what ICU wrote.
  if (n < 0 || static_cast<size_t>(n) * unitBytes != ours.size() ||
      std::memcmp(out.data(), ours.data(), ours.size()) != 0) {
    Note(std::string(what) + ": our output differs from ICU's");
  }
}
#endif

// A row against ICU; `icu` is empty when the build has no ICU.
void AddIcuRow(const std::string& op, Body ours, Body icu, double goal) {
  if (icu) {
    AddRow(op, std::move(ours), std::move(icu), goal);
  } else {
    AddRowWithoutPeer(op, std::move(ours), goal, "ICU (libicu-dev) not found");
  }
}

}  // namespace

void RegisterTextBenchmarks() {
  CVCMMap::GlobalInit();  // the code page 0 tables; kept for the whole run
  auto text = std::make_shared<Text>();
  text->cp936 = MixedText936(1 << 20, 936);
  {
    // Called with no output buffer, this yields the number of units needed; the vector is sized
    // from it, filled by the second call and then cut to the count that call returned.
    int units = CVCMMap::MultiByteToWideChar(0, text->cp936.data(),
                                             static_cast<int>(text->cp936.size()), nullptr, 0);
    text->utf16.resize(units);
    units = CVCMMap::MultiByteToWideChar(0, text->cp936.data(), static_cast<int>(text->cp936.size()),
                                         text->utf16.data(), units);
    text->utf16.resize(units);
    // The same two steps for UTF-8: measure first, then convert into a string of exactly that
    // size.
    int bytes = CVCMMap::UnicodeToUtf8(text->utf16.data(), static_cast<unsigned>(units), nullptr, 0);
    text->utf8.resize(bytes);
    CVCMMap::UnicodeToUtf8(text->utf16.data(), static_cast<unsigned>(units), &text->utf8[0], bytes);
  }
  const std::string utf16Bytes(reinterpret_cast<const char*>(text->utf16.data()),
                               text->utf16.size() * 2);
  // Naming the byte order matters: with plain "UTF-16" glibc would put a byte order mark in front,
  // and the sizes would never agree.
  CheckSame("CP936 -> UTF-16", "UTF-16LE", "CP936", text->cp936, utf16Bytes);
  CheckSame("UTF-16 -> UTF-8", "UTF-8", "UTF-16LE", utf16Bytes, text->utf8);
  Note("text: " + std::to_string(text->cp936.size()) + " bytes CP936 = " +
       std::to_string(text->utf16.size()) + " UTF-16 units = " + std::to_string(text->utf8.size()) +
       " bytes UTF-8");

  const size_t units = text->utf16.size();
  auto cp936 = std::make_shared<const std::string>(text->cp936);
  auto utf8 = std::make_shared<const std::string>(text->utf8);

  Body from936 = [text, units](benchmark::State& state) {
    std::vector<unsigned short> out(units + 1);
    for (auto _ : state) {
      int n = CVCMMap::MultiByteToWideChar(0, text->cp936.data(),
                                           static_cast<int>(text->cp936.size()), out.data(),
                                           static_cast<int>(out.size()));
      benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->cp936.size()));
  };
  Body to936 = [text, units](benchmark::State& state) {
    std::vector<char> out(text->cp936.size() + 16);
    for (auto _ : state) {
      int n = CVCMMap::WideCharToMultiByte(0, text->utf16.data(), static_cast<int>(units),
                                           out.data(), static_cast<int>(out.size()), nullptr,
                                           nullptr);
      benchmark::DoNotOptimize(n);
    }
    // The input is UTF-16, so its size is units * 2 bytes, the same figure the iconv side gets
    // from the AsBytes string.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * units * 2));
  };
  Body fromUtf8 = [text, units](benchmark::State& state) {
    std::vector<unsigned short> out(units + 1);
    for (auto _ : state) {
      int n = CVCMMap::Utf8ToUnicode(&text->utf8[0], static_cast<unsigned>(text->utf8.size()),
                                     out.data(), static_cast<unsigned>(out.size()));
      benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->utf8.size()));
  };
  Body toUtf8 = [text, units](benchmark::State& state) {
    std::vector<char> out(text->utf8.size() + 16);
    for (auto _ : state) {
      int n = CVCMMap::UnicodeToUtf8(text->utf16.data(), static_cast<unsigned>(units), out.data(),
                                     static_cast<int>(out.size()));
      benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * units * 2));
  };

  // The four Bodies are passed by copy because the ICU rows below use them again; moving one here
  // would leave its later row without our side. The goal of 0.5 asks for half the peer's time.
  AddIconvRow("CP936 MultiByteToWideChar 1 MB vs iconv CP936->UTF-16LE", from936, "UTF-16LE",
              "CP936", cp936, units * 2 + 16, 0.5);
  AddIconvRow("CP936 WideCharToMultiByte 1 MB vs iconv UTF-16LE->CP936", to936, "CP936",
              "UTF-16LE", AsBytes(text->utf16), text->cp936.size() + 16, 0.5);
  AddIconvRow("UTF-8 Utf8ToUnicode 1 MB text vs iconv UTF-8->UTF-16LE", fromUtf8, "UTF-16LE",
              "UTF-8", utf8, units * 2 + 16, 0.5);
  AddIconvRow("UTF-8 UnicodeToUtf8 1 MB text vs iconv UTF-16LE->UTF-8", toUtf8, "UTF-8",
              "UTF-16LE", AsBytes(text->utf16), text->utf8.size() + 16, 0.5);

  // These stay empty in a build without ICU, and AddIcuRow then registers each row without a peer.
  Body icuFrom936, icuTo936, icuFromUtf8, icuToUtf8;
#if TESSEL_BENCH_HAVE_ICU
  // The checks compare ICU with the prepared forms in `text`, not with what the timed Bodies
  // write. For UTF-16 to CP936 the reference is therefore the original 936 text, so ICU has to
  // reproduce it byte for byte.
  CheckSameIcu("CP936 -> UTF-16 (ICU windows-936)", IcuFrom936, *text, utf16Bytes, true, 2);
  CheckSameIcu("UTF-16 -> CP936 (ICU windows-936)", IcuTo936, *text, text->cp936, true, 1);
  CheckSameIcu("UTF-8 -> UTF-16 (ICU)", IcuFromUtf8, *text, utf16Bytes, false, 2);
  CheckSameIcu("UTF-16 -> UTF-8 (ICU)", IcuToUtf8, *text, text->utf8, false, 1);
  // The first size is the output buffer, the second the input for the rate. The 16 spare bytes
  // leave room for the terminator ICU adds when it can.
  icuFrom936 = IcuBody(IcuFrom936, text, units * 2 + 16, text->cp936.size(), true);
  icuTo936 = IcuBody(IcuTo936, text, text->cp936.size() + 16, units * 2, true);
  icuFromUtf8 = IcuBody(IcuFromUtf8, text, units * 2 + 16, text->utf8.size(), false);
  icuToUtf8 = IcuBody(IcuToUtf8, text, text->utf8.size() + 16, units * 2, false);
#endif
  AddIcuRow("CP936 MultiByteToWideChar 1 MB vs ICU ucnv windows-936", from936, icuFrom936, 0.5);
  AddIcuRow("CP936 WideCharToMultiByte 1 MB vs ICU ucnv windows-936", to936, icuTo936, 0.5);
  AddIcuRow("UTF-8 Utf8ToUnicode 1 MB text vs ICU u_strFromUTF8", fromUtf8, icuFromUtf8, 0.5);
  AddIcuRow("UTF-8 UnicodeToUtf8 1 MB text vs ICU u_strToUTF8", toUtf8, icuToUtf8, 0.3);
}

}  // namespace bench
