// Hostile inputs on the paths that take text from outside (reported, no
// goal): each row puts the operation on its worst-case input beside one
// linear pass over the same text, so the ratio shows how far from linear
// the cost is.
// - JsonToComplexPt of a rectangle header and 2 000 000 ';' (2 000 000
//   empty parts) beside counting the ';';
// - wcsstr, CVString::Find and CVString::Replace of "aa...ab" (100 000
//   units) in "aa...a" (200 000 units) beside wcslen of the text;
// - SortParameters and Sign (JNIDigest.getSignDigestString) of 10 000 and
//   105 000 pairs with distinct keys in random order, and of 10 000 pairs
//   over 100 repeated keys, beside copying the text.
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "jni/VUrlUtility.h"
#include "suite.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/vos/VString.h"
#include "vi/vos/VWChar.h"

namespace bench {
namespace {

using _mirvo_vi::CComplexPt;
using _mirvo_vi::CVString;
using _mirvo_vi::CVUrlUtility;

void AddManyPartsRow() {
  auto text = std::make_shared<std::string>(".=AAAAAAAAAAAA;|.=AAAAAAAAAAAA;|-" +
                                            std::string(2000000, ';'));
  Body ours = [text](benchmark::State& state) {
    for (auto _ : state) {
      CComplexPt g;
      if (g.JsonToComplexPt(&(*text)[0]) != 1) {
        state.SkipWithError("JsonToComplexPt failed");
        break;
      }
    }
  };
  Body peer = [text](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(std::count(text->begin(), text->end(), ';'));
  };
  AddRow("JsonToComplexPt header + 2 000 000 ';' vs counting them", ours, peer, kReport);
}

struct Search {
  std::vector<unsigned short> text;    // 200 000 'a', zero-terminated
  std::vector<unsigned short> needle;  // 99 999 'a' and a 'b', zero-terminated
  CVString string;
};

void AddSearchRows() {
  auto s = std::make_shared<Search>();
  s->text.assign(200000, 'a');
  s->text.push_back(0);
  s->needle.assign(100000, 'a');
  s->needle.back() = 'b';
  s->needle.push_back(0);
  s->string = CVString(s->text.data());
  Body scan = [s](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(wcslen(s->text.data()));
  };
  const std::string in = " 100 000-unit 'a..ab' in 200 000 'a' vs wcslen";
  AddRow("wcsstr" + in,
         [s](benchmark::State& state) {
           for (auto _ : state) benchmark::DoNotOptimize(wcsstr(s->text.data(), s->needle.data()));
         },
         scan, kReport);
  AddRow("CVString::Find" + in,
         [s](benchmark::State& state) {
           for (auto _ : state) benchmark::DoNotOptimize(s->string.Find(s->needle.data()));
         },
         scan, kReport);
  AddRow("CVString::Replace" + in,
         [s](benchmark::State& state) {
           const unsigned short by[] = {'x', 0};
           for (auto _ : state) {
             CVString copy(s->string);
             benchmark::DoNotOptimize(copy.Replace(s->needle.data(), by));
           }
         },
         scan, kReport);
}

// `pairs` pairs 'k<id>=<id % 97>' in random order; with `keys` > 0 the ids
// repeat over that many keys.
std::shared_ptr<CVString> Parameters(int pairs, int keys) {
  std::vector<int> ids(static_cast<size_t>(pairs));
  for (int i = 0; i < pairs; ++i) ids[static_cast<size_t>(i)] = keys > 0 ? i % keys : i;
  std::shuffle(ids.begin(), ids.end(), std::mt19937(static_cast<unsigned>(pairs + keys)));
  std::string t;
  for (size_t i = 0; i < ids.size(); ++i) {
    t += (i == 0 ? "k" : "&k") + std::to_string(ids[i]) + "=" + std::to_string(i % 97);
  }
  return std::make_shared<CVString>(t.c_str());
}

void AddSortRows() {
  const struct {
    const char* label;
    int pairs;
    int keys;
  } inputs[] = {
      {"10 000 pairs, distinct keys", 10000, 0},
      {"105 000 pairs, distinct keys", 105000, 0},
      {"10 000 pairs over 100 keys", 10000, 100},
  };
  for (const auto& in : inputs) {
    auto text = Parameters(in.pairs, in.keys);
    Body copy = [text](benchmark::State& state) {
      for (auto _ : state) {
        CVString c(*text);
        benchmark::DoNotOptimize(c.GetLength());
      }
    };
    AddRow(std::string("SortParameters ") + in.label + " vs copying the text",
           [text](benchmark::State& state) {
             for (auto _ : state) {
               CVString out;
               CVUrlUtility::SortParameters(*text, out);
               benchmark::DoNotOptimize(out.GetLength());
             }
           },
           copy, kReport);
    if (in.keys == 0 && in.pairs > 10000) {
      AddRow(std::string("Sign (getSignDigestString) ") + in.label + " vs copying the text",
             [text](benchmark::State& state) {
               for (auto _ : state) {
                 CVString out;
                 benchmark::DoNotOptimize(CVUrlUtility::Sign(*text, out, CVString()));
               }
             },
             copy, kReport);
    }
  }
}

}  // namespace

void RegisterWorstCaseBenchmarks() {
  AddManyPartsRow();
  AddSearchRows();
  AddSortRows();
}

}  // namespace bench
