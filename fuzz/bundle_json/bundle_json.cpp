// Fuzz target: CVBundle::InitWithString and SerializeToString, and the two
// JSON readers InitWithJsonObject / InitWithJsonUTF8Object.
//
// Input: byte 0 picks how the rest becomes the text (bit 0 set: 16-bit
// little-endian units; clear: 8-bit code page 0 text, as JSON arrives). The
// bundle starts with one entry so that "unchanged" can be seen. Invariants:
//  - InitWithString returns 0 or 1; 0 leaves the bundle as it was unless
//    the text parsed (a root that is not an Object leaves it empty);
//  - a bundle read from text serialises to text that reads back; after one
//    such round the form is stable: reading the second serialisation gives
//    the same bundle exactly (numbers bit for bit), provided all numbers
//    are finite (infinities print as null, which is left out);
//  - every getter on every key gives the entry's value or the default;
//  - copies (constructor, assignment) are equal to their source;
//  - both JSON readers accept any parsed tree without harm.
#include <cstdint>
#include <vector>

#include "BundleCompare.h"
#include "FuzzCommon.h"
#include "vi/com/util/VBundle.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VString.h"

using namespace _mirvo_vi;
using fuzzsupport::SameBundle;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CVCMMap::GlobalInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool wide = data[0] & 1;
  ++data;
  --size;
  fuzzsupport::TerminatedBytes bytes(data, size);
  CVString text;
  if (wide) {
    std::vector<unsigned short> u = fuzzsupport::UnitsOf(data, size);
    u.push_back(0);
    fuzzsupport::ExactUnits units(u.data(), u.size());
    text = units.get();
  } else {
    text = bytes.get();
  }

  CVBundle b;
  const CVString preKey("pre");
  b.SetInt(preKey, 7);
  const int r = b.InitWithString(text);
  FUZZ_CHECK(r == 0 || r == 1, "InitWithString returned %d", r);
  if (r == 0) {
    FUZZ_CHECK(b.GetSize() == 0 || (b.GetSize() == 1 && b.GetInt(preKey) == 7),
               "a refused text left %d entries", b.GetSize());
  }
  if (r == 1) {
    // Every getter on every key, of the entry's type or not.
    CVArray<CVString, CVString&> keys;
    b.GetKeys(keys);
    FUZZ_CHECK(keys.GetSize() == b.GetSize(), "%d keys for %d entries", keys.GetSize(),
               b.GetSize());
    for (int i = 0; i < keys.GetSize(); ++i) {
      const CVString& k = keys[i];
      const int type = b.GetType(k);
      FUZZ_CHECK(b.ContainsKey(k) && type >= CVBundle::kBool && type <= CVBundle::kBundleArray,
                 "key of type %d", type);
      (void)b.GetBool(k);
      (void)b.GetInt(k);
      (void)b.GetFloat(k);
      (void)b.GetHandle(k);
      FUZZ_CHECK((b.GetString(k) != nullptr) == (type == CVBundle::kString), "GetString");
      FUZZ_CHECK((b.GetBundle(k) != nullptr) == (type == CVBundle::kBundle), "GetBundle");
      FUZZ_CHECK((b.GetDoubleArray(k) != nullptr) == (type == CVBundle::kDoubleArray),
                 "GetDoubleArray");
      FUZZ_CHECK((b.GetStringArray(k) != nullptr) == (type == CVBundle::kStringArray),
                 "GetStringArray");
      FUZZ_CHECK((b.GetBundleArray(k) != nullptr) == (type == CVBundle::kBundleArray),
                 "GetBundleArray");
      if (type != CVBundle::kNumber) {
        FUZZ_CHECK(b.GetDouble(k) == 0.0 && b.GetHandle(k) == nullptr, "default of a getter");
      }
    }
    CVBundle copy(b);
    FUZZ_CHECK(SameBundle(b, copy, true), "copy differs");
    CVBundle assigned;
    assigned.SetBool(preKey, 1);
    assigned = b;
    FUZZ_CHECK(SameBundle(b, assigned, true), "assignment differs");

    CVString first;
    b.SerializeToString(first);
    if (fuzzsupport::AllFinite(b)) {
      CVBundle b2;
      FUZZ_CHECK(b2.InitWithString(first) == 1, "serialised bundle does not read back");
      CVString second;
      b2.SerializeToString(second);
      CVBundle b3;
      FUZZ_CHECK(b3.InitWithString(second) == 1, "second serialisation does not read back");
      FUZZ_CHECK(SameBundle(b2, b3, true), "serialisation is not stable");
    }
  }

  // The tree readers on whatever the text parses to, in both modes.
  cJSON* heap = cJSON_Parse(bytes.get(), 0);
  if (heap != nullptr) {
    CVBundle c, u;
    const int rc = c.InitWithJsonObject(heap);
    const int ru = u.InitWithJsonUTF8Object(heap);
    FUZZ_CHECK(rc == ru && rc == (heap->type == cJSON_Object ? 1 : 0), "readers returned %d/%d",
               rc, ru);
    FUZZ_CHECK(c.GetSize() == u.GetSize(), "readers kept %d/%d entries", c.GetSize(),
               u.GetSize());
    cJSON* json = c.SerializeToJson();
    FUZZ_CHECK(json != nullptr && json->type == cJSON_Object, "SerializeToJson");
    cJSON_Delete(json);
    cJSON_Delete(heap);
  }
  return 0;
}
