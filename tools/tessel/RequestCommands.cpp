// tessel sign / sort / urlencode / token: the request-parameter helpers of
// the library. Signatures are printed; the sign keys, the self salt and the
// other secret build settings are never printed by any command.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "Commands.h"
#include "ExitCodes.h"
#include "TextIo.h"
#include "jni/VUrlUtility.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VString.h"

#if __has_include("jni/SdkTools.h")
#include "jni/SdkTools.h"
// Lets Token compile without the token header; the subcommand is registered either way.
#define TESSEL_TOOL_HAVE_TOKEN 1
#else
#define TESSEL_TOOL_HAVE_TOKEN 0
#endif

namespace tessel_tool {
namespace {

using _mirvo_vi::CVString;
using _mirvo_vi::CVUrlUtility;

// One instance serves all four subcommands: each parses into the fields it needs, and output is
// common to them.
struct RequestArgs {
  std::string params;
  std::string key;
  std::string text;
  bool useNew = false;
  bool opra = false;
  std::string output;
};

// Parameters and keys are converted to code page 936 by the signer; its
// tables must be loaded first (once per process, before any conversion).
void LoadCodePage() {
  static bool loaded = false;
  if (!loaded) {
    _mirvo_vi::CVCMMap::GlobalInit();
    // Set after GlobalInit returns, so if that threw, the next call would try again.
    loaded = true;
  }
}

// The library's UTF-8 decoder swallows bytes it cannot read, so text that is
// not UTF-8 would be signed or sorted without them: refuse it first.
void Sign(const RequestArgs& a) {
  RequireUtf8(a.params, "the parameters");
  RequireUtf8(a.key, "the key");
  LoadCodePage();
  CVString params = FromUtf8(a.params);
  CVString out;
  int ok = 0;
  // opra wins over useNew here and a.key is not passed on; AddRequestCommands makes the parser
  // reject those combinations, so no option is silently dropped.
  if (a.opra) {
    ok = CVUrlUtility::SignOpra(params, out, CVString());
  } else if (a.useNew) {
    ok = CVUrlUtility::SignNew(params, out, FromUtf8(a.key));
  } else {
    // Without --key, a.key is empty and goes through as such; choosing the default key is left to
    // the library.
    ok = CVUrlUtility::Sign(params, out, FromUtf8(a.key));
  }
  // Any result but 1 ends the command before WriteOut, so a failed signing prints no partial
  // signature.
  if (ok != 1) throw ToolError(kExitSoftware, "the signature could not be formed");
  WriteOut(ToUtf8(out) + "\n");
}

// Follows the steps of Sign without a key: check the bytes, load the tables, convert, then print
// as UTF-8.
void Sort(const RequestArgs& a) {
  RequireUtf8(a.params, "the parameters");
  LoadCodePage();
  CVString params = FromUtf8(a.params);
  CVString out;
  CVUrlUtility::SortParameters(params, out);
  WriteOut(ToUtf8(out) + "\n");
}

void UrlEncode(const RequestArgs& a) {
  // The check matters here as well: bytes the decoder swallowed would be missing from the encoded
  // result without notice.
  RequireUtf8(a.text, "the text");
  WriteOut(ToUtf8(_mirvo_vi::CVCMMap::UrlEncode(FromUtf8(a.text))) + "\n");
}

void Token() {
#if TESSEL_TOOL_HAVE_TOKEN
  LoadCodePage();
  CVString out;
  getToken(out);
  // getToken hands back its result through out, so an empty string is what signals failure here.
  if (out.GetLength() == 0) throw ToolError(kExitSoftware, "the request token could not be formed");
  WriteOut(ToUtf8(out) + "\n");
#else
  // Thrown when the command runs, so such a build still lists token in its help but ends with
  // kExitSoftware.
  throw ToolError(kExitSoftware, "this build of the library has no request token");
#endif
}

}  // namespace

void AddRequestCommands(CLI::App& app) {
  // Each callback captures this pointer by value, so the arguments outlive this function; the
  // options below are bound to fields of the same object and fill them during parsing, after this
  // function has returned.
  auto args = std::make_shared<RequestArgs>();

  CLI::App* sign = app.add_subcommand("sign", "Sign request parameters (MD5 signature)");
  sign->footer(
      "The parameters are put in canonical order (sorted by key,\n"
      "keys starting 'rg_' left out), the key is appended and the MD5 digest printed as 32\n"
      "lowercase hex digits. Parameters and key must be UTF-8 (else status 2, naming the\n"
      "byte offset). Without --key the library's default sign key is used (it is\n"
      "never shown). --new signs as SignNew (key, else the self salt, which this tool never\n"
      "sets, else the default key); --opra with the built-in operations key.\n\n"
      "Examples:\n"
      "  tessel sign 'b=2&a=1' --key 0123456789abcdef0123456789abcdef\n"
      "  tessel sign --opra 'qt=poi&wd=cafe'");
  sign->add_option("params", args->params, "parameters 'key=value&key=value...'")->required();
  CLI::Option* key = sign->add_option("--key", args->key, "sign key to append instead of the default");
  CLI::Option* useNew = sign->add_flag("--new", args->useNew, "sign as SignNew");
  CLI::Option* opra = sign->add_flag("--opra", args->opra, "sign with the operations key");
  // CLI11 rejects the command line when both options of a pair are given, in either order; Sign
  // would otherwise drop --new or --key without a word.
  opra->excludes(useNew);
  opra->excludes(key);
  sign->add_option("-o,--output", args->output, "write to FILE instead of stdout")->type_name("FILE");
  // Runs after the options are parsed. The redirect has to come first, since Sign writes its
  // result through WriteOut and -o must already be in force.
  sign->callback([args] {
    RedirectOutput(args->output, {});
    Sign(*args);
  });

  CLI::App* sort = app.add_subcommand(
      "sort", "Print request parameters in canonical order");
  sort->add_option("params", args->params, "parameters 'key=value&key=value...'")->required();
  sort->footer(
      "The order the signatures use: sorted by key (UTF-16 code units, upper case first),\n"
      "keys starting 'rg_' left out.\n\n"
      "Example:\n  tessel sort 'b=2&rg_x=9&a=1'   # a=1&b=2");
  sort->add_option("-o,--output", args->output, "write to FILE instead of stdout")->type_name("FILE");
  sort->callback([args] {
    RedirectOutput(args->output, {});
    Sort(*args);
  });

  CLI::App* enc = app.add_subcommand("urlencode", "Percent-encode text for a URL");
  enc->add_option("text", args->text, "the text to encode (UTF-8)")->required();
  enc->footer(
      "Letters, digits and -._~ stay; every other byte of the UTF-8 text becomes %XX.\n"
      "Text that is not UTF-8 is refused (status 2, naming the byte offset).\n\n"
      "Example:\n  tessel urlencode 'a b&c'   # a%20b%26c");
  enc->add_option("-o,--output", args->output, "write to FILE instead of stdout")->type_name("FILE");
  enc->callback([args] {
    RedirectOutput(args->output, {});
    UrlEncode(*args);
  });

  CLI::App* token = app.add_subcommand("token", "Print the current request token");
  token->footer(
      "The token of the current token window: 32 lowercase hex digits, the same for every\n"
      "call within one window.\n\n"
      "Example:\n  tessel token");
  token->add_option("-o,--output", args->output, "write to FILE instead of stdout")->type_name("FILE");
  // Captures args although Token takes none: output is still needed for the redirect.
  token->callback([args] {
    RedirectOutput(args->output, {});
    Token();
  });
}

}  // namespace tessel_tool
