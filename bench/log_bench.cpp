#include "suite.h"
namespace bench {
void RegisterLogBenchmarks() {}
}  // namespace bench
