// The cJSON parser and printers as they were before their fast paths
// (cJSONReference_testutil.cpp): the reference for the current code.
#ifndef TESSEL_TESTS_CJSON_REFERENCE_H
#define TESSEL_TESTS_CJSON_REFERENCE_H

#include "vi/com/util/json/cJSON.h"

namespace _mirvo_vi {
namespace json_reference {

char* Print(cJSON* item);
char* PrintFormat(cJSON* item);
cJSON* Parse(const char* text, int useArena);

}  // namespace json_reference
}  // namespace _mirvo_vi

#endif  // TESSEL_TESTS_CJSON_REFERENCE_H
