// Shared helpers of the cJSON tests: owning handles and printed text.
#ifndef TESSEL_TESTS_CJSON_TESTUTIL_H
#define TESSEL_TESTS_CJSON_TESTUTIL_H

#include <cstring>
#include <memory>
#include <string>

#include "vi/com/util/json/cJSON.h"
#include "vi/vos/VMem.h"

namespace _mirvo_vi {
namespace json_test {

struct JsonDeleter {
  void operator()(cJSON* p) const { cJSON_Delete(p); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// Parses from an exactly sized heap copy, so that the sanitize lane sees
// any read past the terminator.
inline JsonPtr Parse(const std::string& text, int useArena) {
  std::unique_ptr<char[]> exact(new char[text.size() + 1]);
  std::memcpy(exact.get(), text.c_str(), text.size() + 1);
  return JsonPtr(cJSON_Parse(exact.get(), useArena));
}

// Takes a printed CVMem block; "<null>" for a failed print.
inline std::string Take(char* text) {
  if (text == nullptr) return "<null>";
  std::string s(text);
  CVMem::Deallocate(text);
  return s;
}

inline std::string Print(cJSON* item) { return Take(cJSON_Print(item)); }
inline std::string PrintFormat(cJSON* item) { return Take(cJSON_Print_Format(item)); }

// The two parse modes, for tests that run in both.
constexpr int kHeap = 0;
constexpr int kArena = 1;

}  // namespace json_test
}  // namespace _mirvo_vi

#endif  // TESSEL_TESTS_CJSON_TESTUTIL_H
