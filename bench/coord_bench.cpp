#include "suite.h"
namespace bench {
void RegisterCoordBenchmarks() {}
}  // namespace bench
