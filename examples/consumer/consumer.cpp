// Consumer example: uses libtessel_base's exported interface the way a
// sibling engine library does, with objects created on one side of the
// library boundary and released on the other. Exits 0 when every check holds.
#include <cstdio>
#include <cstring>

#include "tessel_base.h"

using namespace _mirvo_vi;

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "consumer check failed: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  // A block allocated inside the library, freed by this program through the
  // same facade.
  void* block = CVMem::Allocate(64, __FILE__, __LINE__);
  Check(block != nullptr, "CVMem::Allocate");
  std::memset(block, 0, 64);
  CVMem::Deallocate(block);

  CVRect r(0, 0, 10, 10);
  Check(r.PtInRect(CVPoint(5, 5)) == 1, "CVRect::PtInRect");

  Quaternion q;
  q.FromAngleAxis(1.0f, Vector3::UNIT_Z);
  Check(q.Norm() > 0.99f && q.Norm() < 1.01f, "Quaternion::FromAngleAxis");

  if (failures == 0) std::printf("consumer: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
