// Upstream cJSON (libcjson-dev) behind opaque handles: its header declares a
// global `cJSON` type and `cJSON_*` functions of its own, so it is compiled
// in peer_cjson.cpp alone, away from our JSON header.
#ifndef TESSEL_BENCH_PEER_CJSON_H
#define TESSEL_BENCH_PEER_CJSON_H

namespace bench {
namespace peer {

void* CjsonParse(const char* text);           // cJSON_Parse; null on failure
char* CjsonPrintUnformatted(void* tree);      // cJSON_PrintUnformatted
void CjsonFree(char* text);                   // cJSON_free
void CjsonDelete(void* tree);                 // cJSON_Delete

}  // namespace peer
}  // namespace bench

#endif  // TESSEL_BENCH_PEER_CJSON_H
