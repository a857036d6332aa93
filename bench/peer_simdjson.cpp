/*
 * Copies the document once into simdjson's padded storage, then lets each Parse run the same
 * parser over that copy and report only success.
 */
#include "peer_simdjson.h"

#include <simdjson.h>

namespace bench {
namespace peer {

struct SimdjsonDom::Impl {
  simdjson::padded_string text;
  simdjson::dom::parser parser;
};

SimdjsonDom::SimdjsonDom(const std::string& doc) : impl_(new Impl) {
  impl_->text = simdjson::padded_string(doc);
}

SimdjsonDom::~SimdjsonDom() = default;

bool SimdjsonDom::Parse() {
  simdjson::dom::element root;
  return impl_->parser.parse(impl_->text).get(root) == simdjson::SUCCESS;
}

}  // namespace peer
}  // namespace bench
