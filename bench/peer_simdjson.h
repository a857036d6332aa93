// simdjson's DOM parser (libsimdjson-dev), the peer of the JSON parse rows:
// kept behind this small interface so that only peer_simdjson.cpp sees its
// headers. Thread-compatible: one instance per benchmark thread.
#ifndef TESSEL_BENCH_PEER_SIMDJSON_H
#define TESSEL_BENCH_PEER_SIMDJSON_H

#include <memory>
#include <string>

namespace bench {
namespace peer {

/// A DOM parser holding a padded copy of one document; the parser's buffers
/// are reused from one Parse to the next, as simdjson is meant to be used.
class SimdjsonDom {
 public:
  explicit SimdjsonDom(const std::string& doc);
  ~SimdjsonDom();
  SimdjsonDom(const SimdjsonDom&) = delete;
  SimdjsonDom& operator=(const SimdjsonDom&) = delete;

  /// Builds the tree of the whole document; false on a parse error.
  bool Parse();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace peer
}  // namespace bench

#endif  // TESSEL_BENCH_PEER_SIMDJSON_H
