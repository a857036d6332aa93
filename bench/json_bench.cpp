// cJSON_Parse (arena and heap modes) and cJSON_Print against upstream cJSON
// (libcjson-dev) cJSON_Parse / cJSON_PrintUnformatted, on a 1 MB
// object-heavy and a 1 MB number-heavy document. Each side prints the tree
// it parsed itself from the same text; a parse includes freeing the tree.
// The parse rows are also measured against simdjson's DOM parser
// (libsimdjson-dev), the practical limit of a tree-building parse.
#include <memory>
#include <string>

#include "inputs.h"
#include "suite.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/vos/VMem.h"

#if TESSEL_BENCH_HAVE_CJSON
#include "peer_cjson.h"
#endif
#if TESSEL_BENCH_HAVE_SIMDJSON
#include "peer_simdjson.h"
#endif

namespace bench {
namespace {

// The closure holds its own reference to the document, which keeps the text alive after the
// registering function has returned. `arena` goes straight to cJSON_Parse: 1 for arena mode, 0 for
// heap.
Body OurParse(std::shared_ptr<const std::string> doc, int arena) {
  return [doc, arena](benchmark::State& state) {
    for (auto _ : state) {
      _mirvo_vi::cJSON* root = _mirvo_vi::cJSON_Parse(doc->c_str(), arena);
      // After SkipWithError the loop has to be left by hand; there is no tree to free at this
      // point.
      if (root == nullptr) {
        state.SkipWithError("cJSON_Parse failed");
        break;
      }
      _mirvo_vi::cJSON_Delete(root);
    }
    // Iterations times input size gives throughput in source bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc->size()));
  };
}

// The tree is parsed once, before the timed loop, so only printing and releasing the text are
// measured.
Body OurPrint(std::shared_ptr<const std::string> doc) {
  return [doc](benchmark::State& state) {
    _mirvo_vi::cJSON* root = _mirvo_vi::cJSON_Parse(doc->c_str(), 0);
    if (root == nullptr) {
      state.SkipWithError("cJSON_Parse failed");
      return;
    }
    for (auto _ : state) {
      char* text = _mirvo_vi::cJSON_Print(root);
      if (text == nullptr) {
        state.SkipWithError("cJSON_Print failed");
        break;
      }
      // Printed text is released separately from the tree, and inside the loop, so that memory
      // does not grow with the iteration count.
      _mirvo_vi::CVMem::Deallocate(text);
    }
    // Reached after a failed print as well, since that path breaks out of the loop instead of
    // returning.
    _mirvo_vi::cJSON_Delete(root);
    // Counts the bytes of the source document, not of the printed text, so both printers are rated
    // against the same size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc->size()));
  };
}

#if TESSEL_BENCH_HAVE_CJSON
// Mirrors OurParse step for step, with the free inside the timed loop, so the two rows measure the
// same work.
Body PeerParse(std::shared_ptr<const std::string> doc) {
  return [doc](benchmark::State& state) {
    for (auto _ : state) {
      void* root = peer::CjsonParse(doc->c_str());
      if (root == nullptr) {
        state.SkipWithError("upstream cJSON_Parse failed");
        break;
      }
      peer::CjsonDelete(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc->size()));
  };
}

Body PeerPrint(std::shared_ptr<const std::string> doc) {
  return [doc](benchmark::State& state) {
    void* root = peer::CjsonParse(doc->c_str());
    if (root == nullptr) {
      state.SkipWithError("upstream cJSON_Parse failed");
      return;
    }
    for (auto _ : state) {
      char* text = peer::CjsonPrintUnformatted(root);
      if (text == nullptr) {
        state.SkipWithError("cJSON_PrintUnformatted failed");
        break;
      }
      // Text from the peer goes back through the peer's own free function, not through CVMem.
      peer::CjsonFree(text);
    }
    peer::CjsonDelete(root);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc->size()));
  };
}
#endif

#if TESSEL_BENCH_HAVE_SIMDJSON
Body SimdjsonParse(std::shared_ptr<const std::string> doc) {
  return [doc](benchmark::State& state) {
    // Built before timing starts and reused by every iteration; unlike the cJSON loops, this one
    // has no separate delete step.
    peer::SimdjsonDom dom(*doc);
    for (auto _ : state) {
      if (!dom.Parse()) {
        state.SkipWithError("simdjson parse failed");
        break;
      }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc->size()));
  };
}
#endif

// A build without simdjson still registers the row, with a reason in place of the peer, so our
// side is measured either way.
void AddSimdjsonRow(const std::string& op, Body ours, std::shared_ptr<const std::string> doc,
                    double goal) {
#if TESSEL_BENCH_HAVE_SIMDJSON
  AddRow(op, std::move(ours), SimdjsonParse(std::move(doc)), goal);
#else
  (void)doc;
  AddRowWithoutPeer(op, std::move(ours), goal,
                    kBuild32 ? "no i386 build of simdjson beside the 64-bit one"
                             : "simdjson (libsimdjson-dev) not found");
#endif
}

// Without upstream cJSON the peer argument is ignored, which is why the caller may pass an empty
// Body.
void AddJsonRow(const std::string& op, Body ours, Body peer, double goal) {
#if TESSEL_BENCH_HAVE_CJSON
  AddRow(op, std::move(ours), std::move(peer), goal);
#else
  (void)peer;
  AddRowWithoutPeer(op, std::move(ours), goal, "upstream cJSON (libcjson-dev) not found");
#endif
}

}  // namespace

void RegisterJsonBenchmarks() {
  // Both documents are generated once, at registration, and shared by the rows that use them. 1 <<
  // 20 is 1048576 bytes.
  const struct {
    const char* label;
    std::shared_ptr<const std::string> doc;
    double simdjsonGoal;
  } docs[] = {
      {"objects", std::make_shared<const std::string>(JsonObjectDoc(1 << 20, 41)), 2.0},
      {"numbers", std::make_shared<const std::string>(JsonNumberDoc(1 << 20, 42)), kReport},
  };
  for (const auto& d : docs) {
    const std::string in = std::string(" 1 MB ") + d.label;
#if TESSEL_BENCH_HAVE_CJSON
    // The upstream parse body is copied into both the arena and the heap row, because upstream is
    // run the same way for each.
    Body peerParse = PeerParse(d.doc), peerPrint = PeerPrint(d.doc);
#else
    // Empty bodies let the calls below compile unchanged when there is no peer.
    Body peerParse, peerPrint;
#endif
    AddJsonRow("JSON cJSON_Parse arena" + in + " vs upstream", OurParse(d.doc, 1), peerParse, 0.33);
    AddJsonRow("JSON cJSON_Parse heap" + in + " vs upstream", OurParse(d.doc, 0), peerParse,
               kReport);
    // Runs our arena parse again, this time paired with simdjson, as a row takes a single peer.
    AddSimdjsonRow("JSON cJSON_Parse arena" + in + " vs simdjson DOM", OurParse(d.doc, 1), d.doc,
                   d.simdjsonGoal);
    AddJsonRow("JSON cJSON_Print" + in + " vs PrintUnformatted", OurPrint(d.doc), peerPrint, 0.5);
  }
}

}  // namespace bench
