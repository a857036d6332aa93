/*
 * Passes each handle straight to cJSON; a tree from CjsonParse must end in CjsonDelete, and
 * printed text in CjsonFree.
 */
#include "peer_cjson.h"

#include <cjson/cJSON.h>

namespace bench {
namespace peer {

void* CjsonParse(const char* text) { return ::cJSON_Parse(text); }
char* CjsonPrintUnformatted(void* tree) {
  return ::cJSON_PrintUnformatted(static_cast<::cJSON*>(tree));
}
void CjsonFree(char* text) { ::cJSON_free(text); }
void CjsonDelete(void* tree) { ::cJSON_Delete(static_cast<::cJSON*>(tree)); }

}  // namespace peer
}  // namespace bench
