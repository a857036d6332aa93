// Containers against the standard library (reported, no goal): appending
// ints to a CVArray, appending short text to a CVString, and inserting and
// looking up UTF-16 keys in CVMapStringToPtr.
#include <string>
#include <unordered_map>
#include <vector>

#include "inputs.h"
#include "suite.h"
#include "vi/vos/VString.h"
#include "vi/vos/VTempl.h"
#include "vi/vos/vbase/VMapSimple.h"

namespace bench {
namespace {

// The unit text "100k adds" repeats this number and must follow it. A time in the table is for the
// whole pass: 1 ms means 10 ns per add.
constexpr int kAdds = 100000;
// CVString blocks are exact-size, so every append copies the whole text:
// appends are quadratic by design and fewer are enough to show it.
constexpr int kStringAdds = 10000;
constexpr int kKeys = 10000;

// The maps below store the addresses of these strings as their values, so the vector must be
// complete before the first insert; a later push_back could move the strings.
struct Keys {
  std::vector<std::u16string> text;  // zero-terminated through c_str()
};

}  // namespace

void RegisterContainerBenchmarks() {
  RowOptions perAdd;
  perAdd.unit = "100k adds";
  AddRow(
      "CVArray<int>::Add vs std::vector::push_back",
      [](benchmark::State& state) {
        for (auto _ : state) {
          // A new container in each pass, on both sides, so construction, growth and destruction
          // are all timed along with the adds.
          _mirvo_vi::CVArray<int, int> a;
          for (int i = 0; i < kAdds; ++i) a.Add(i);
          benchmark::DoNotOptimize(a.GetData());
        }
      },
      [](benchmark::State& state) {
        for (auto _ : state) {
          std::vector<int> v;
          for (int i = 0; i < kAdds; ++i) v.push_back(i);
          benchmark::DoNotOptimize(v.data());
        }
      },
      kReport, perAdd);

  // Static because the bodies run long after this function has returned, and a static needs no
  // capture. Seven code units and the closing zero that both += operators rely on to find the end;
  // a full pass builds a text of 70000 units.
  static const unsigned short kPiece[] = {'r', 'o', 'a', 'd', ' ', 0x8DEF, ',', 0};
  RowOptions perStringAdd;
  perStringAdd.unit = "10k adds";
  AddRow(
      "CVString += vs std::u16string +=",
      [](benchmark::State& state) {
        for (auto _ : state) {
          _mirvo_vi::CVString s;
          for (int i = 0; i < kStringAdds; ++i) s += kPiece;
          benchmark::DoNotOptimize(s.GetLength());
        }
      },
      [](benchmark::State& state) {
        // char16_t and unsigned short have the same width here, so the peer appends the very same
        // code units.
        const char16_t* piece = reinterpret_cast<const char16_t*>(kPiece);
        for (auto _ : state) {
          std::u16string s;
          for (int i = 0; i < kStringAdds; ++i) s += piece;
          benchmark::DoNotOptimize(s.data());
        }
      },
      kReport, perStringAdd);

  auto keys = std::make_shared<Keys>();
  Rng rng(2);
  for (int i = 0; i < kKeys; ++i) {
    std::u16string k = u"poi/";
    // One code unit from 0x4E00 up to 0x9C1F, well below the surrogates at 0xD800, so it is a
    // complete character by itself.
    k += std::u16string(1, static_cast<char16_t>(0x4E00 + rng.Below(20000)));
    // The number is not padded, so keys differ in length: 6 to 13 units with the prefix. Should
    // two keys come out equal, the later insert replaces the earlier value and the map holds fewer
    // than 10000 entries.
    for (char c : std::to_string(rng.Below(100000000))) k.push_back(static_cast<char16_t>(c));
    keys->text.push_back(k);
  }
  // The pointer belongs to the string passed in and is valid only while that string lives
  // unchanged; here they all live in `keys`.
  auto key = [](const std::u16string& k) { return reinterpret_cast<const unsigned short*>(k.c_str()); };

  RowOptions perInsert;
  perInsert.unit = "10k inserts";
  AddRow(
      "CVMapStringToPtr insert vs std::unordered_map<u16string>",
      [keys, key](benchmark::State& state) {
        for (auto _ : state) {
          _mirvo_vi::CVMapStringToPtr m;
          for (int i = 0; i < kKeys; ++i) m.SetAt(key(keys->text[i]), &keys->text[i]);
          benchmark::DoNotOptimize(m.GetCount());
        }
      },
      [keys](benchmark::State& state) {
        for (auto _ : state) {
          std::unordered_map<std::u16string, void*> m;
          // operator[] copies each new key into the map, so the peer's time includes the memory
          // for its own strings.
          for (int i = 0; i < kKeys; ++i) m[keys->text[i]] = &keys->text[i];
          benchmark::DoNotOptimize(m.size());
        }
      },
      kReport, perInsert);

  RowOptions perLookup;
  perLookup.unit = "10k lookups";
  // The map keeps the bucket count it starts with (17 unless InitHashTable
  // sets another), so the lookup is measured both ways.
  auto ours = std::make_shared<_mirvo_vi::CVMapStringToPtr>();
  auto sized = std::make_shared<_mirvo_vi::CVMapStringToPtr>();
  // Called while the map is still empty, so all keys go into the large table: about 0.6 keys per
  // bucket, against roughly 588 with 17 buckets.
  sized->InitHashTable(16411);
  auto std_map = std::make_shared<std::unordered_map<std::u16string, void*>>();
  // All three maps are filled once, outside the timed bodies; the lookup rows only read them.
  for (int i = 0; i < kKeys; ++i) {
    ours->SetAt(key(keys->text[i]), &keys->text[i]);
    sized->SetAt(key(keys->text[i]), &keys->text[i]);
    (*std_map)[keys->text[i]] = &keys->text[i];
  }
  // Shared by both lookup rows. It is measured anew for each, so their peer times come from the
  // same code and differ only by noise.
  auto peerLookup = [keys, std_map](benchmark::State& state) {
    for (auto _ : state) {
      int found = 0;
      // Every key searched was inserted above, so this measures hits only and `found` ends at
      // 10000, even if some keys are equal.
      for (int i = 0; i < kKeys; ++i) found += std_map->count(keys->text[i]) != 0;
      benchmark::DoNotOptimize(found);
    }
  };
  AddRow(
      "CVMapStringToPtr lookup, InitHashTable(16411), vs std::unordered_map",
      [keys, key, sized](benchmark::State& state) {
        for (auto _ : state) {
          int found = 0;
          for (int i = 0; i < kKeys; ++i) {
            // Lookup needs somewhere to put the value, but only its return value is added up.
            void* v = nullptr;
            found += sized->Lookup(key(keys->text[i]), v);
          }
          benchmark::DoNotOptimize(found);
        }
      },
      peerLookup, kReport, perLookup);
  AddRow(
      "CVMapStringToPtr lookup, default 17 buckets, vs std::unordered_map",
      [keys, key, ours](benchmark::State& state) {
        for (auto _ : state) {
          int found = 0;
          for (int i = 0; i < kKeys; ++i) {
            void* v = nullptr;
            found += ours->Lookup(key(keys->text[i]), v);
          }
          benchmark::DoNotOptimize(found);
        }
      },
      peerLookup, kReport, perLookup);
}

}  // namespace bench
