#include "suite.h"
namespace bench {
void RegisterSpatialBenchmarks() {}
}  // namespace bench
