// tessel sign / sort / urlencode / token / digest, --help and --version, and
// that no command prints a secret build setting.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "jni/VUrlUtility.h"
#include "vi/com/util/MD5.h"
#include "tessel_secrets.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VString.h"

#if __has_include("jni/SdkTools.h")
#include "jni/SdkTools.h"
// Decided at compile time by whether the header is found. Only the token test depends on it, so
// the other tests build and run either way.
#define CLI_TEST_HAVE_TOKEN 1
#else
#define CLI_TEST_HAVE_TOKEN 0
#endif

namespace cli_test {
namespace {

using _mirvo_vi::CVString;
using _mirvo_vi::CVUrlUtility;

// 65001 is the code page number of UTF-8, the encoding in which the tool's output is compared.
std::string Utf8(const CVString& s) { return _mirvo_vi::CVCMMap::ToString(65001, s); }

// Used only where the token test is compiled in; the attribute avoids an unused function warning
// otherwise.
[[maybe_unused]] bool IsHexDigest(const std::string& s) {
  // 32 digits and the line end make 33 characters. Upper case digits are refused below.
  if (s.size() != 33 || s.back() != '\n') return false;
  for (size_t i = 0; i < 32; ++i) {
    if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f'))) return false;
  }
  return true;
}

// The parameters are given in the wrong order on purpose, so the digest matches only if they are
// sorted first. The key follows the last value without a separator.
TEST(RequestCli, SignWithKeyIsTheDigestOfTheSortedParametersAndTheKey) {
  // MD5 of "a=1&b=2abc".
  const RunResult r = Tessel({"sign", "b=2&a=1", "--key", "abc"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "421dc348575e4e3c4f13dba596484c13\n");
}

TEST(RequestCli, SignVariantsFollowTheLibrary) {
  // The expected values are computed in this process, so the library's character conversion has to
  // be set up here as well.
  _mirvo_vi::CVCMMap::GlobalInit();
  const struct {
    std::vector<std::string> args;
    // The three signing functions share one signature, so each row can name the one its option
    // should lead to.
    int (*sign)(CVString&, CVString&, CVString);
  } cases[] = {
      {{"sign", "wd=cafe&qt=poi&rg_t=1"}, &CVUrlUtility::Sign},
      {{"sign", "--new", "wd=cafe&qt=poi"}, &CVUrlUtility::SignNew},
      {{"sign", "--opra", "wd=cafe&qt=poi"}, &CVUrlUtility::SignOpra},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    // The parameters are the last argument in each row, after any option.
    CVString params(c.args.back().c_str());
    CVString want;
    // The function returns 1 on success and only then is want worth comparing.
    ASSERT_EQ(c.sign(params, want, CVString()), 1);
    const RunResult r = Tessel(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Utf8(want) + "\n");
  }
}

TEST(RequestCli, SortUrlencodeAndDigest) {
  // Sorting goes by byte value, so "B" comes before "a", and rg_x is left out of the result.
  // Urlencode writes a space as %20, escapes a slash and each UTF-8 byte, and keeps -._~ as they
  // are.
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string out;
  } cases[] = {
      {{"sort", "b=2&rg_x=9&a=1"}, "", "a=1&b=2\n"},
      {{"sort", "a=2&B=1"}, "", "B=1&a=2\n"},
      {{"urlencode", "a b&c"}, "", "a%20b%26c\n"},
      {{"urlencode", "a b/\xC3\xBC-._~"}, "", "a%20b%2F%C3%BC-._~\n"},
      {{"digest"}, "abc", "900150983cd24fb0d6963f7d28e17f72\n"},
      {{"digest", "-"}, "", "d41d8cd98f00b204e9800998ecf8427e\n"},
  };
  for (const auto& c : cases) {
    // The digest row without an argument has only one element, hence the size check.
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const RunResult r = Tessel(c.args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(RequestCli, DigestOfAFileReadsItWhole) {
  const std::string path = TempPath("digest.bin");
  std::string data;
  // 7 is odd, so the low byte runs through all 256 values. The first byte is already zero, so code
  // that treats the data as a C string would stop at once.
  for (int i = 0; i < 200000; ++i) data += static_cast<char>(i * 7);
  WriteFile(path, data);
  // 32 hex digits and the terminator that the string constructor below relies on.
  unsigned char hex[33] = {0};
  _mirvo_vi::MD5().MD5Check(hex, reinterpret_cast<unsigned char*>(data.data()),
                            static_cast<unsigned>(data.size()));
  const RunResult r = Tessel({"digest", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(reinterpret_cast<char*>(hex)) + "\n");
}

TEST(RequestCli, TokenIsTheLibrarysTokenOfTheCurrentWindow) {
#if CLI_TEST_HAVE_TOKEN
  _mirvo_vi::CVCMMap::GlobalInit();
  for (int attempt = 0; attempt < 3; ++attempt) {  // a window may end between the two calls
    CVString before, after;
    getToken(before);
    const RunResult r = Tessel({"token"});
    getToken(after);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(IsHexDigest(r.out)) << r.out;
    // The token is read before and after the run. If both are equal, the tool ran within one
    // window and must print the same token; if not, the attempt proves nothing and is repeated.
    if (Utf8(before) == Utf8(after)) {
      EXPECT_EQ(r.out, Utf8(before) + "\n");
      return;
    }
  }
  ADD_FAILURE() << "the token window kept changing";
#else
  GTEST_SKIP() << "the library of this checkout has no getToken yet";
#endif
}

TEST(RequestCli, VersionAndHelpOfEveryCommand) {
  const RunResult v = Tessel({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "tessel 0.1.0\n");
  // The empty first entry stands for the tool itself, called with --help alone.
  const std::vector<std::vector<std::string>> commands = {
      {},          {"convert"}, {"geo"},  {"geo", "decode"}, {"geo", "encode"},
      {"geo", "simplify"}, {"geo", "clip"}, {"sign"}, {"sort"}, {"urlencode"},
      {"token"},   {"digest"},  {"where"}};
  // Taken by value because --help is appended to each command.
  for (std::vector<std::string> args : commands) {
    args.push_back("--help");
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult r = Tessel(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Example"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Usage: tessel"), std::string::npos) << r.out;
  }
  EXPECT_NE(Tessel({"convert", "--help"}).out.find("APPROXIMATE"), std::string::npos);
}

TEST(RequestCli, NoCommandPrintsASecretBuildSetting) {
  const char* secrets[] = {TESSEL_SIGN_KEY,    TESSEL_OPRA_SIGN_KEY, TESSEL_SECRET_KUI,
                           TESSEL_SECRET_GANG, TESSEL_SECRET_JI,     TESSEL_CIPHER_KEY,
                           TESSEL_CIPHER_IV,   TESSEL_CIPHER_KEY2};
  // The window length is a number, so it is searched for as decimal text, and only in stdout.
  const std::string window = std::to_string(TESSEL_TOKEN_WINDOW_MS);
  const std::vector<std::vector<std::string>> runs = {
      {"--help"},        {"sign", "a=1"},      {"sign", "--new", "a=1"},
      {"sign", "--opra", "a=1"}, {"sign", "--help"}, {"token"},
      {"token", "--help"}, {"sort", "a=1"},    {"convert", "--help"},
      {"sign", "--opra", "--key", "x", "a=1"}};
  // The runs cover signing with and without --key, the token and several help texts, where a
  // default value could slip in. Statuses are not checked, as only the printed text matters here.
  for (const auto& args : runs) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult r = Tessel(args);
    for (const char* s : secrets) {
      EXPECT_EQ(r.out.find(s), std::string::npos);
      EXPECT_EQ(r.err.find(s), std::string::npos);
    }
    EXPECT_EQ(r.out.find(window), std::string::npos);
  }
}

}  // namespace
}  // namespace cli_test
