/*
 * Checks the text formatter at three levels: FormatText with its fixed 512-unit limit,
 * FormatTextBounded with a limit set by the caller, and FormatNumber, which lays out one integer.
 * The variadic helpers turn a call into the va_list the first two take, and most tests compare the
 * resulting UTF-16 text with a literal. Buffers are filled with 0xBEEF beforehand, so a unit that
 * still holds it was not written. Many expected strings differ from standard printf, so they
 * define this formatter's own behaviour.
 */
#include <cstdarg>
#include <cstdint>
#include <string>

#include "vi/vos/VWChar.h"

#include <gtest/gtest.h>

#include "vi/vos/vbase/VFormatInternal.h"

namespace {

using U16 = std::u16string;

const unsigned short* U(const char16_t* s) { return reinterpret_cast<const unsigned short*>(s); }

// Formats through FormatText into a 512-unit buffer guarded by sentinels.
U16 Fmt(const char16_t* fmt, ...) {
  // Text starts at index 1, leaving units 0 and 513 as guards. A full result is 511 units plus the
  // terminator, which then lands at index 512, just inside the upper guard.
  unsigned short buf[514];
  for (auto& u : buf) u = 0xBEEF;
  va_list ap;
  va_start(ap, fmt);
  const int n = FormatText(buf + 1, U(fmt), ap);
  va_end(ap);
  EXPECT_EQ(buf[0], 0xBEEF);
  EXPECT_EQ(buf[513], 0xBEEF);
  EXPECT_GE(n, 0);
  EXPECT_LE(n, 511);
  EXPECT_EQ(buf[1 + n], 0) << "terminator";
  return U16(reinterpret_cast<const char16_t*>(buf + 1), n);
}

// Adds no guards and checks nothing, so a null buffer or zero units reaches the formatter
// unchanged and callers can test those cases.
int Bounded(unsigned short* out, int units, const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = FormatTextBounded(out, units, U(fmt), ap);
  va_end(ap);
  return n;
}

TEST(FormatTextTest, IntegerConversions) {
  // Rows worth noting: %X still gives lowercase digits, %#x prefixes even zero, and %.0d prints 0
  // for zero. %hd keeps the low 16 bits, so 0x18000 becomes 0x8000, which is -32768. In %08.3d the
  // zero flag still pads to the full width despite the precision.
  const struct {
    const char16_t* fmt;
    int value;
    const char16_t* expected;
  } cases[] = {
      {u"%05d", -42, u"-0042"},   {u"%-5d|", 7, u"7    |"},   {u"%+d", 3, u"+3"},
      {u"% d", 3, u" 3"},         {u"%x", 255, u"ff"},        {u"%X", 255, u"ff"},
      {u"%#x", 255, u"0xff"},     {u"%#o", 8, u"010"},        {u"%.3d", 7, u"007"},
      {u"%d", 0, u"0"},           {u"%i", -2147483647 - 1, u"-2147483648"},
      {u"%u", -1, u"4294967295"}, {u"%o", 8, u"10"},          {u"%x", -1, u"ffffffff"},
      {u"%5d", -3, u"   -3"},     {u"%-05d|", 4, u"4    |"},  {u"%+5d", 3, u"   +3"},
      {u"%+05d", 3, u"+0003"},    {u"%+ d", 3, u"+3"},        {u"%+u", 3, u"3"},
      {u"%8.3d", -7, u"    -007"}, {u"%08.3d", 7, u"00000007"}, {u"%#08x", 255, u"0x0000ff"},
      {u"%#x", 0, u"0x0"},        {u"%#5o", 8, u"  010"},     {u"%hd", 0x18000, u"-32768"},
      {u"%hu", -1, u"65535"},     {u"%hx", 0x12345, u"2345"}, {u"%Ld", -5, u"-5"},
      {u"%.0d", 0, u"0"},         {u"%.d", 5, u"5"},          {u"%--+-d", 9, u"+9"},
      {u"%0-3d|", 1, u"1  |"},    {u"a%db", 12, u"a12b"},
  };
  for (const auto& c : cases) {
    // The string part has length zero, so the trace shows just the row index.
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(c.fmt), 0) + std::to_string(&c - cases));
    EXPECT_EQ(Fmt(c.fmt, c.value), U16(c.expected));
  }
}

TEST(FormatTextTest, LongQualifiers) {
  EXPECT_EQ(Fmt(u"%ld", -1L), u"-1");
  EXPECT_EQ(Fmt(u"%lu", 4294967295UL), u"4294967295");
  EXPECT_EQ(Fmt(u"%lx", 0xabcUL), u"abc");
  EXPECT_EQ(Fmt(u"%lld", -1LL), u"-1");
  EXPECT_EQ(Fmt(u"%lld", static_cast<long long>(INT64_MIN)), u"-9223372036854775808");
  // The trailing %d reads 7 only if %lld consumed its whole 64-bit argument.
  EXPECT_EQ(Fmt(u"%lld|%d", 1LL << 40, 7), u"1099511627776|7");
  EXPECT_EQ(Fmt(u"%20lld", 123456789012LL), u"        123456789012");
  // Other "ll" combinations are not conversions: written out literally.
  EXPECT_EQ(Fmt(u"%llu"), u"%lu");
}

TEST(FormatTextTest, StarWidthAndPrecision) {
  EXPECT_EQ(Fmt(u"%*d|", 4, 7), u"   7|");
  // A negative star width means left alignment with its absolute value. Left alignment also
  // cancels the zero flag in the next case, and a negative star precision counts as no precision.
  EXPECT_EQ(Fmt(u"%*d|", -4, 7), u"7   |");
  EXPECT_EQ(Fmt(u"%0*d", -4, 7), u"7   ");
  EXPECT_EQ(Fmt(u"%.*d", 3, 7), u"007");
  EXPECT_EQ(Fmt(u"%.*d", -3, 7), u"7");
  EXPECT_EQ(Fmt(u"%*.*d", 5, 2, 7), u"   07");
}

TEST(FormatTextTest, CharacterTextAndPointer) {
  // Only the low byte survives %c: 0x4E2D comes out as 0x2D.
  EXPECT_EQ(Fmt(u"%c", 0x4E2D), U16(1, char16_t(0x2D)));
  EXPECT_EQ(Fmt(u"%3c|", 'a'), u"  a|");
  EXPECT_EQ(Fmt(u"%-3c|", 'a'), u"a  |");
  EXPECT_EQ(Fmt(u"%5s", U(u"ab")), u"   ab");
  EXPECT_EQ(Fmt(u"%-5s|", U(u"ab")), u"ab   |");
  // Precision does not shorten %s; all three units appear.
  EXPECT_EQ(Fmt(u"%.1s", U(u"abc")), u"abc");
  EXPECT_EQ(Fmt(u"%1s", U(u"abc")), u"abc");
  EXPECT_EQ(Fmt(u"[%s]", static_cast<const unsigned short*>(nullptr)), u"[]");
  EXPECT_EQ(Fmt(u"[%3s]", static_cast<const unsigned short*>(nullptr)), u"[   ]");
  EXPECT_EQ(Fmt(u"%s", U(u"\u4e2d\u6587")), u"\u4e2d\u6587");
  // Without a width, %p zero-fills to eight units including the 0x prefix. An explicit width pads
  // with spaces instead.
  EXPECT_EQ(Fmt(u"%p", reinterpret_cast<void*>(0x1234)), u"0x001234");
  EXPECT_EQ(Fmt(u"%10p", reinterpret_cast<void*>(0x1234)), u"    0x1234");
  EXPECT_EQ(Fmt(u"%p", nullptr), u"0x000000");
}

TEST(FormatTextTest, Doubles) {
  // The minus and plus flags have no effect on %f here: %-8.1f is still right-aligned and %+f
  // shows no sign.
  const struct {
    const char16_t* fmt;
    double value;
    const char16_t* expected;
  } cases[] = {
      {u"%f", 1.5, u"1.500000"},    {u"%.2f", 1.5, u"1.50"},   {u"%8.3f", 1.5, u"   1.500"},
      {u"%8f", -1.5, u"-1.500000"}, {u"%.0f", 2.5, u"2"},      {u"%-8.1f|", 1.5, u"     1.5|"},
      {u"%+f", 1.0, u"1.000000"},   {u"%Lf", 0.25, u"0.250000"}, {u"%lf", -0.0, u"-0.000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(Fmt(c.fmt, c.value), U16(c.expected));
  }
  // The platform prints into 64 bytes: at most 63 characters per value.
  EXPECT_EQ(Fmt(u"%100f|", 1.0), U16(63, u' ') + u"|");
  // The full text would be 301 integer digits, a point and six decimals, so it is cut to 63.
  EXPECT_EQ(Fmt(u"%f", 1e300).size(), 63u);
}

TEST(FormatTextTest, PercentCountAndUnknownDirectives) {
  EXPECT_EQ(Fmt(u"100%%"), u"100%");
  EXPECT_EQ(Fmt(u"%k"), u"%k");
  // The parsed width is dropped, leaving the percent sign and the unknown letter. A format that
  // ends inside a directive leaves just the percent sign.
  EXPECT_EQ(Fmt(u"%5k"), u"%k");
  EXPECT_EQ(Fmt(u"ab%"), u"ab%");
  EXPECT_EQ(Fmt(u"ab%-5"), u"ab%");
  EXPECT_EQ(Fmt(u"ab%l"), u"ab%");
  EXPECT_EQ(Fmt(u""), u"");
  int count = -1;
  // %n stores the units produced so far, 3 after abc, and takes its pointer from the arguments, so
  // %d still reads 5.
  EXPECT_EQ(Fmt(u"abc%n%d", &count, 5), u"abc5");
  EXPECT_EQ(count, 3);
  unsigned short out[4] = {1, 1, 1, 1};
  va_list none{};
  EXPECT_EQ(FormatText(out, nullptr, none), 0);
  EXPECT_EQ(out[0], 0);
}

TEST(FormatTextTest, NeverWritesPast512Units) {
  // Width, text and literal runs longer than the buffer are all cut at 511.
  EXPECT_EQ(Fmt(u"%600d", 1), U16(511, u' '));
  // The digit comes first and 510 spaces fill the rest; right-aligned, the digit would be unit 600
  // and is lost.
  EXPECT_EQ(Fmt(u"%-600d", 1), u"1" + U16(510, u' '));
  EXPECT_EQ(Fmt(u"%0600d", 1), U16(511, u'0'));
  const U16 long_text(700, u'x');
  EXPECT_EQ(Fmt(u"%s", U(long_text.c_str())), U16(511, u'x'));
  EXPECT_EQ(Fmt(long_text.c_str()), U16(511, u'x'));
  EXPECT_EQ(Fmt(u"%2147483647d", 1).size(), 511u);
  EXPECT_EQ(Fmt(u"%.999999d", 1).size(), 511u);
}

TEST(FormatTextBoundedTest, ReportsTheWholeLengthAndStoresWhatFits) {
  const struct {
    int units;
    const char16_t* stored;
  } cases[] = {{1, u""}, {2, u"a"}, {6, u"ab-12"}, {7, u"ab-123"}, {8, u"ab-123"}, {100, u"ab-123"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    // The largest limit tried is 100, so buf[c.units] is a valid guard in every row.
    unsigned short buf[102];
    for (auto& u : buf) u = 0xBEEF;
    // The return value is 6 for every limit, while at most units - 1 units are stored: a limit of
    // 6 keeps ab-12 and a terminator.
    EXPECT_EQ(Bounded(buf, c.units, u"ab%d", -123), 6);
    const U16 stored(reinterpret_cast<const char16_t*>(buf));
    EXPECT_EQ(stored, U16(c.stored));
    EXPECT_EQ(buf[c.units], 0xBEEF);
  }
  EXPECT_EQ(Bounded(nullptr, 0, u"%s=%5d", U(u"key"), 1), 9);
  unsigned short untouched = 0xBEEF;
  // With zero units not even the terminator is written.
  EXPECT_EQ(Bounded(&untouched, 0, u"abc"), 3);
  EXPECT_EQ(untouched, 0xBEEF);
  EXPECT_EQ(Bounded(nullptr, 0, u"%100000d", 1), 100000);
  int count = 0;
  // %n also counts text that was not stored.
  EXPECT_EQ(Bounded(nullptr, 0, u"%700d%n", 1, &count), 700);
  EXPECT_EQ(count, 700);
}

TEST(FormatTextBoundedTest, WholeTextPastFiveHundredUnits) {
  const U16 long_text(1000, u'y');
  // The first call only measures: 1000 units plus two brackets. The second needs one more unit for
  // the terminator.
  const int need = Bounded(nullptr, 0, u"<%s>", U(long_text.c_str()));
  ASSERT_EQ(need, 1002);
  std::u16string out(static_cast<size_t>(need) + 1, u'?');
  EXPECT_EQ(Bounded(reinterpret_cast<unsigned short*>(&out[0]), need + 1, u"<%s>", U(long_text.c_str())), need);
  EXPECT_EQ(out.substr(0, need), u"<" + long_text + u">");
  EXPECT_EQ(out[need], u'\0');
}

TEST(FormatNumberTest, LayoutAndBases) {
  // Width covers sign and prefix: 255 in base 16 with width 6 becomes 0x00ff. Precision sets the
  // minimum digits, so 42 with precision 4 and a plus is +0042, then one space fills width 6.
  // Bases 1 and 17 produce nothing, not even padding.
  const struct {
    long long value;
    int base, width, precision, flags;
    const char16_t* expected;
  } cases[] = {
      {-42, 10, 5, -1, VFMT_SIGN | VFMT_ZEROPAD, u"-0042"},
      {42, 10, 6, 4, VFMT_SIGN | VFMT_PLUS, u" +0042"},
      {42, 10, 6, 4, VFMT_SIGN | VFMT_LEFT | VFMT_SPACE, u" 0042 "},
      {5, 2, -1, -1, 0, u"101"},
      {255, 16, 6, -1, VFMT_SPECIAL | VFMT_ZEROPAD, u"0x00ff"},
      {255, 16, 6, -1, VFMT_SPECIAL, u"  0xff"},
      {8, 8, -1, -1, VFMT_SPECIAL, u"010"},
      {-1, 16, -1, -1, 0, u"ffffffffffffffff"},
      {-1, 10, -1, -1, 0, u"18446744073709551615"},
      {INT64_MIN, 10, -1, -1, VFMT_SIGN, u"-9223372036854775808"},
      {35, 16, 4, -1, VFMT_LEFT | VFMT_ZEROPAD, u"23  "},
      {0, 10, -1, 3, 0, u"000"},
      {7, 1, 5, -1, 0, u""},
      {7, 17, 5, -1, 0, u""},
      {-5, 10, -1, -1, VFMT_PLUS, u"18446744073709551611"},  // unsigned: no sign
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    unsigned short buf[80];
    for (auto& u : buf) u = 0xBEEF;
    // The result points one past the last unit, so the length is end - buf, and the sentinel there
    // must survive because no terminator is added.
    unsigned short* end = FormatNumber(buf, c.value, c.base, c.width, c.precision, c.flags);
    const U16 got(reinterpret_cast<const char16_t*>(buf), static_cast<size_t>(end - buf));
    EXPECT_EQ(got, U16(c.expected));
    EXPECT_EQ(*end, 0xBEEF) << "no terminator";
  }
}

}  // namespace
