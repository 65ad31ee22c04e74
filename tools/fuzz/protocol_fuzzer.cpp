// Feeds arbitrary frames to both ends of the protocol. Anything but an Error is a fault, and so is a request that
// does not survive being written and read again.
#include <cstdlib>

#include "realtime/model/protocol.h"

namespace {

using namespace zembrel::realtime;

void TryRequest(std::string_view frame) {
  Request request = ParseRequest(frame);
  if (Value::FromJson(request.args.ToJson()) != request.args) std::abort();
  if (QueryFrom(ToValue(request.query)).Id() != request.query.Id()) std::abort();
  request.query.Apply(request.args);

  Validate(request.changes);
  Value tree;
  for (int repeat = 0; repeat < 2; ++repeat) {
    for (const Change& change : request.changes) ApplyChange(change, Path(), tree, 1);
  }
  if (HoldsIncrement(tree)) std::abort();

  FromBase64(request.args["data"].AsString());
  CredentialFrom(request.args["credential"]);
}

void TryAnswers(std::string_view frame) {
  Value tree;
  for (const Answer& answer : ParseAnswers(frame)) {
    for (const auto& [path, value] : answer.changes) tree.Set(path, value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  for (const auto attempt : {TryRequest, TryAnswers}) {
    try {
      attempt({bytes, size});
    } catch (const Error&) {
      // The frame is refused, as most should be.
    }
  }
  return 0;
}
