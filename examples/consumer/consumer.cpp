// Consumer example: uses libtessel_base's exported interface the way a
// sibling engine library does, with objects created on one side of the
// library boundary and released on the other. Exits 0 when every check holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
  // A block allocated inside the library, freed here through the same facade.
  void* block = CVMem::Allocate(64, __FILE__, __LINE__);
  Check(block != nullptr, "CVMem::Allocate");
  std::memset(block, 0, 64);
  CVMem::Deallocate(block);

  // Strings built here, grown and converted by the library, destroyed here.
  CVCMMap::GlobalInit();
  CVString text("tessel");
  text += " map";
  Check(text.GetLength() == 10, "CVString append");
  char utf8[32] = {0};
  Check(CVCMMap::UnicodeToUtf8(text, utf8, sizeof utf8) == 10 && std::strcmp(utf8, "tessel map") == 0,
        "CVCMMap::UnicodeToUtf8");

  // An array grown by the exported SetAtGrow, its elements owned by the array.
  CVArray<CVString, CVString&> names;
  CVString a("alpha"), b("beta");
  names.Add(a);
  names.SetAtGrow(3, b);
  Check(names.GetSize() == 4 && names[3].Compare("beta") == 0, "CVArray of CVString");

  // A bundle filled here, serialised by the library, parsed back into a new one.
  CVBundle bundle;
  bundle.SetString(CVString("name"), text);
  bundle.SetInt(CVString("zoom"), 18);
  CVString json;
  bundle.SerializeToString(json);
  CVBundle parsed;
  Check(parsed.InitWithString(json) != 0 && parsed.GetInt(CVString("zoom")) == 18,
        "CVBundle JSON round trip");

  // A geometry assembled here and encoded by the library's codec.
  CComplexPt line;
  CComplexPt::Part part;
  _VPoint p0 = {1000, 2000}, p1 = {1010, 1990};
  part.Add(p0);
  part.Add(p1);
  line.AddPart(&part);
  line.SetType(2);
  CVString geo;
  Check(line.ComplexPtToJson(&geo) > 0, "CComplexPt::ComplexPtToJson");
  CComplexPt back;
  Check(back.JsonToComplexPt(&geo) == 1 && back.GetPartContentSize(0) == 2,
        "CComplexPt::JsonToComplexPt");

  // Coordinate conversion: Beijing from WGS84 to the engine's Mercator grid.
  _VDPoint wgs = {116.404, 39.915}, mv;
  wgsll_to_mvll(wgs, &mv);
  _VDPoint mc = ll2mc(mv);
  Check(mc.x > 12959000 && mc.x < 12960000, "wgsll_to_mvll + ll2mc");

  // The log: a file chosen by the embedding engine.
  const char* dir = std::getenv("TMPDIR");
  std::string logPath = std::string(dir != nullptr ? dir : "/tmp") + "/tessel_consumer.log";
  std::remove(logPath.c_str());
  CVString path(logPath.c_str());
  Check(CVLog::InitFilePath(path) == 1, "CVLog::InitFilePath");
  CVLog::Log(LOG_FILE, "consumer line %d", 1);
  CVLog::UnInitFilePath();
  FILE* f = std::fopen(logPath.c_str(), "rb");
  char line1[128] = {0};
  Check(f != nullptr && std::fgets(line1, sizeof line1, f) != nullptr &&
            std::strstr(line1, "consumer line 1") != nullptr,
        "CVLog::Log");
  if (f != nullptr) std::fclose(f);
  std::remove(logPath.c_str());

  Quaternion q;
  q.FromAngleAxis(1.0f, Vector3::UNIT_Z);
  Check(q.Norm() > 0.99f && q.Norm() < 1.01f, "Quaternion::FromAngleAxis");

  CVCMMap::GlobalUnInit();
  if (failures == 0) std::printf("consumer: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
