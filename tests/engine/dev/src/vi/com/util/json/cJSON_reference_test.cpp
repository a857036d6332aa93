// The parser and printers against their reference copies
// (cJSONReference.h) on random documents and trees (fixed seeds): the same
// trees node for node, the same failures, the same text byte for byte; and
// the vector scans and the integer writer against their plain forms.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cJSONReference.h"
#include "cJSONTestUtil.h"
#include "vi/com/util/json/JsonArena.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/com/util/json/cJSONInternal.h"

namespace _mirvo_vi {
namespace json_test {
namespace {

JsonPtr ReferenceParse(const std::string& text, int useArena) {
  std::unique_ptr<char[]> exact(new char[text.size() + 1]);
  std::memcpy(exact.get(), text.c_str(), text.size() + 1);
  return JsonPtr(json_reference::Parse(exact.get(), useArena));
}

// Random bytes of every class a string can hold: ASCII, escapes (valid,
// unknown, short "\u"), raw control bytes, code page 936 pairs, UTF-8, lone
// high bytes before a quote, a backslash or the end, any byte at all.
class TextMaker {
 public:
  explicit TextMaker(uint32_t seed) : rng_(seed) {}

  // The body of a quoted string in a document (no closing quote).
  std::string Escaped() {
    std::string s;
    for (int n = Length(); n > 0; --n) {
      switch (Pick(10)) {
        case 0: {
          static const char* const kShort[] = {"\\\"", "\\\\", "\\/", "\\b",
                                               "\\f",   "\\n",   "\\r", "\\t"};
          s += kShort[Pick(8)];
          break;
        }
        case 1: {
          static const char* const kU[] = {"\\u4e2d", "\\u00e9", "\\u0041", "\\uD83D", "\\u12",
                                            "\\uzz00", "\\u", "\\q", "\\ua"};
          s += kU[Pick(9)];
          break;
        }
        case 2: s += static_cast<char>(1 + Pick(31)); break;
        default: {
          // A raw quote would end the string early; a raw backslash stays,
          // escaping what follows (the closing quote too, now and then).
          std::string raw = Raw();
          for (char& c : raw) c = c == '"' ? 'q' : c;
          s += raw;
          break;
        }
      }
    }
    return s;
  }

  // A node text as the creation functions store it (no escapes).
  std::string Plain() {
    std::string s;
    for (int n = Length(); n > 0; --n) {
      if (Pick(8) == 0) {
        s += static_cast<char>(1 + Pick(31));
      } else if (Pick(8) == 0) {
        s += "\"\\/"[Pick(3)];
      } else {
        s += Raw();
      }
    }
    return s;
  }

  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

 private:
  // Mostly short texts, as keys and values are; sometimes past a few
  // 16-byte blocks.
  int Length() { return Pick(4) == 0 ? Pick(70) : Pick(12); }

  std::string Raw() {
    switch (Pick(8)) {
      case 0:
      case 1:
      case 2: return std::string(1, static_cast<char>('a' + Pick(26)));
      case 3: {  // code page 936 pair
        std::string p(1, static_cast<char>(0x81 + Pick(0x7E)));
        p += static_cast<char>(0x40 + Pick(0xBF));
        return p;
      }
      case 4: {  // UTF-8 of two, three or four bytes
        std::string u;
        switch (Pick(3)) {
          case 0: u = "\xC3\xA9"; break;
          case 1: u = "\xE4\xB8\xAD"; break;
          default: u = "\xF0\x9F\x98\x80"; break;
        }
        return u;
      }
      case 5: return std::string(1, static_cast<char>(0x80 + Pick(0x80)));  // lone high byte
      case 6: return std::string(1, static_cast<char>(0x80 + Pick(0x80))) + "\"\\"[Pick(2)];
      default: return std::string(1, static_cast<char>(1 + Pick(255)));
    }
  }

  std::mt19937 rng_;
};

// A random document: nested arrays and objects of literals, numbers and
// strings, with white space (high bytes included) between some tokens.
class DocMaker {
 public:
  explicit DocMaker(uint32_t seed) : text_(seed) {}

  std::string Value(int depth) {
    std::string s = Space();
    switch (text_.Pick(depth > 4 ? 5 : 7)) {
      case 0: s += "null"; break;
      case 1: s += text_.Pick(2) ? "true" : "false"; break;
      case 2: {
        static const char* const kNumbers[] = {"0", "-0", "12", "-3.25", "1e300", "2.5E-3",
                                               "0123", "123456789012", "4e400", "-"};
        s += kNumbers[text_.Pick(10)];
        break;
      }
      case 3:
      case 4: s += "\"" + text_.Escaped() + "\""; break;
      case 5: {
        s += "[";
        for (int n = text_.Pick(8), i = 0; i < n; ++i) s += (i ? "," : "") + Value(depth + 1);
        s += Space() + "]";
        break;
      }
      default: {
        s += "{";
        for (int n = text_.Pick(8), i = 0; i < n; ++i) {
          s += (i ? "," : "") + Space() + "\"" + text_.Escaped() + "\"" + Space() + ":" +
               Value(depth + 1);
        }
        s += Space() + "}";
        break;
      }
    }
    return s + Space();
  }

  TextMaker& text() { return text_; }

 private:
  std::string Space() {
    switch (text_.Pick(8)) {
      case 0: return " ";
      case 1: return "\n\t";
      case 2: return "\x85";
      default: return "";
    }
  }

  TextMaker text_;
};

bool SameBytes(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// Same shape, types, names, texts and number bits; arena nodes in both or
// in neither.
::testing::AssertionResult Identical(const cJSON* a, const cJSON* b) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (a->type != b->type) return ::testing::AssertionFailure() << "type " << a->type;
    if (!SameBytes(a->name, b->name)) return ::testing::AssertionFailure() << "name";
    if (!SameBytes(a->textValue, b->textValue)) return ::testing::AssertionFailure() << "text";
    if (std::memcmp(&a->numberValue, &b->numberValue, sizeof(double)) != 0 ||
        a->intValue != b->intValue) {
      return ::testing::AssertionFailure() << "number " << a->numberValue;
    }
    if ((a->arena == nullptr) != (b->arena == nullptr)) {
      return ::testing::AssertionFailure() << "arena";
    }
    if ((a->prev == nullptr) != (b->prev == nullptr)) {
      return ::testing::AssertionFailure() << "prev";
    }
    ::testing::AssertionResult children = Identical(a->child, b->child);
    if (!children) return children;
  }
  if (a != nullptr || b != nullptr) return ::testing::AssertionFailure() << "sibling count";
  return ::testing::AssertionSuccess();
}

// The bytes an arena hands out for a text: its size word, then that many.
std::string ArenaSlot(const char* text) {
  uint32_t n;
  std::memcpy(&n, text - JsonArena::kSizeWordBytes, sizeof(n));
  return std::string(text, n);
}

// Arena texts: the same room as the reference's, zero after the text.
::testing::AssertionResult SameArenaTexts(const cJSON* a, const cJSON* b) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    for (const auto& texts :
         {std::make_pair(a->name, b->name), std::make_pair(a->textValue, b->textValue)}) {
      if (texts.first == nullptr) continue;
      const std::string ours = ArenaSlot(texts.first);
      if (ours != ArenaSlot(texts.second)) {
        return ::testing::AssertionFailure() << "room of " << texts.first;
      }
      if (ours.find_first_not_of('\0', std::strlen(texts.first)) != std::string::npos) {
        return ::testing::AssertionFailure() << "bytes after " << texts.first;
      }
    }
    ::testing::AssertionResult children = SameArenaTexts(a->child, b->child);
    if (!children) return children;
  }
  return ::testing::AssertionSuccess();
}

// Invariant: on any text, and on every prefix of it, both modes give the
// reference's tree (or its failure), and both printers the reference's text.
TEST(cJSONReferenceTest, RandomDocumentsParseAndPrintAsBefore) {
  DocMaker make(20261221);
  for (int i = 0; i < 1500; ++i) {
    const std::string doc = make.Value(0);
    const size_t cut = static_cast<size_t>(make.text().Pick(static_cast<int>(doc.size()) + 1));
    for (const std::string& text : {doc, doc.substr(0, cut)}) {
      SCOPED_TRACE(text);
      for (int mode : {kHeap, kArena}) {
        JsonPtr ours = Parse(text, mode);
        JsonPtr reference = ReferenceParse(text, mode);
        ASSERT_EQ(ours == nullptr, reference == nullptr);
        if (ours == nullptr) continue;
        ASSERT_TRUE(Identical(ours.get(), reference.get()));
        if (mode == kArena) {
          ASSERT_TRUE(SameArenaTexts(ours.get(), reference.get()));
        }
        EXPECT_EQ(Print(ours.get()), Take(json_reference::Print(reference.get())));
        EXPECT_EQ(PrintFormat(ours.get()), Take(json_reference::PrintFormat(reference.get())));
      }
    }
  }
}

// Trees made with the creation functions hold texts no document gives
// (raw quotes, lone high bytes anywhere): printed as before.
TEST(cJSONReferenceTest, CreatedTreesPrintAsBefore) {
  TextMaker make(1221);
  for (int i = 0; i < 3000; ++i) {
    JsonPtr root(cJSON_CreateObject());
    for (int m = make.Pick(6); m > 0; --m) {
      const double number = static_cast<double>(make.Pick(INT_MAX)) * (make.Pick(2) ? 1 : -1);
      cJSON* item = make.Pick(3) == 0 ? cJSON_CreateNumber(number)
                                      : cJSON_CreateString(make.Plain().c_str());
      cJSON_AddItemToObject(root.get(), make.Plain().c_str(), item);
    }
    const std::string expected = Take(json_reference::Print(root.get()));
    SCOPED_TRACE(expected);
    EXPECT_EQ(Print(root.get()), expected);
    EXPECT_EQ(PrintFormat(root.get()), Take(json_reference::PrintFormat(root.get())));
  }
}

TEST(cJSONReferenceTest, IntegersAsPercentD) {
  std::mt19937 rng(7);
  std::vector<int> values = {0, 1, -1, 9, 10, -10, 99, 100, 999999999, 1000000000, -1000000000,
                             INT_MAX, INT_MIN, INT_MIN + 1};
  for (int i = 0; i < 20000; ++i) values.push_back(static_cast<int>(rng()) >> (rng() % 32));
  for (int v : values) {
    char expected[16], ours[16];
    std::snprintf(expected, sizeof expected, "%d", v);
    const size_t n = json_internal::WriteInt(v, ours);
    ASSERT_STREQ(ours, expected);
    ASSERT_EQ(n, std::strlen(expected));
  }
}

// The SSE2 scan for the end of a printed run against the byte loop, at every
// alignment of the start and of the byte ending the run, for each kind of
// such byte, in exactly sized heap buffers.
TEST(cJSONReferenceTest, PrintRunScanFindsTheByteTheLoopFinds) {
  std::mt19937 rng(90);
  const unsigned char enders[] = {'"', '\\', 0x01, 0x1F, 0x80, 0xFF, 0};
  for (int round = 0; round < 3000; ++round) {
    const size_t start = rng() % 32;
    const size_t run = rng() % 48;
    const size_t size = start + run + 1 + rng() % 3;
    std::unique_ptr<unsigned char[]> text(new unsigned char[size]);
    for (size_t k = 0; k < size; ++k) {
      unsigned char c = static_cast<unsigned char>(0x20 + rng() % 0x5F);
      text[k] = (c == '"' || c == '\\') ? 'x' : c;
    }
    text[start + run] = enders[rng() % 7];
    text[size - 1] = 0;
    SCOPED_TRACE(testing::Message() << "start " << start << " run " << run);
    const unsigned char* p = text.get() + start;
    EXPECT_EQ(json_internal::PrintRunEnd(p), json_internal::PrintRunEndScalar(p));
    EXPECT_EQ(json_internal::PrintRunEnd(p), p + run);
  }
}

// The one-load test for a short plain string against the byte loop, at
// every offset of a text straddling a 4 KB page end, for strings closing
// before, at and past 16 bytes and ended by every kind of special byte.
TEST(cJSONReferenceTest, ShortStringTestAgreesWithTheLoop) {
  std::mt19937 rng(91);
  const char enders[] = {'"', '"', '\\', static_cast<char>(0x80), static_cast<char>(0xFF), 0};
  // Two pages, so that one page end lies inside.
  std::unique_ptr<char[]> buffer(new char[3 * 4096]);
  char* const page = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(buffer.get()) + 4095) &
                                             ~uintptr_t{4095});
  for (int round = 0; round < 4000; ++round) {
    const size_t start = 4096 - 40 + rng() % 48;
    const size_t run = rng() % 24;
    for (size_t k = 0; k < 4096 + 64; ++k) {
      const char c = static_cast<char>(' ' + rng() % 90);
      page[k] = (c == '"' || c == '\\') ? 'x' : c;
    }
    page[start + run] = enders[rng() % 6];
    page[4096 + 64] = 0;
    SCOPED_TRACE(testing::Message() << "start " << start << " run " << run);
    const char* begin = page + start;
    const int expected = json_internal::ShortPlainLengthScalar(begin);
    const bool closes = page[start + run] == '"' && run < 16;
    const bool pageSafe = start % 4096 <= 4096 - 16;
    EXPECT_EQ(expected, closes && pageSafe ? static_cast<int>(run) : -1);
#if defined(__SSE2__)
    __m128i bytes;
    EXPECT_EQ(json_internal::ShortPlainLength(begin, &bytes), expected);
    if (expected >= 0) {
      char stored[16];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(stored), bytes);
      EXPECT_EQ(std::memcmp(stored, begin, static_cast<size_t>(expected)), 0);
    }
#endif
  }
}

}  // namespace
}  // namespace json_test
}  // namespace _mirvo_vi
