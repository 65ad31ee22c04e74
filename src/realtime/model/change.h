#pragma once

#include <cstdint>
#include <vector>

#include "realtime/model/value.h"

namespace zembrel::realtime {

// One node replaced by a value; null removes it.
struct Change {
  Path path;
  Value value;
};

// The changes of one write do not overlap, so their order does not matter.
using Changes = std::vector<Change>;

// The write that `update` describes at `base`, and the write of one node, both checked as by Validate.
Changes MakeChanges(const Path& base, const Update& update);
Changes MakeChange(Path path, Value value);
// Sorts by path. Throws Error(InvalidArgument) for overlapping paths, bad keys, texts that are not UTF-8, numbers that
// are not finite, and nodes that lie too deep.
void Validate(Changes& changes);

// `value` with its placeholders filled in from the node it replaces and the time of the write.
Value Resolve(const Value& value, const Value& old, int64_t now);
// Whether `value` holds an increment, a take or a raise, which depend on what is stored rather than on what the writer
// saw.
bool HoldsIncrement(const Value& value);
// Whether `value` is itself one of them, and so leaves a number at its node, rather than a record that holds one.
bool IsIncrement(const Value& value);
// Whether `value` is itself a raise.
bool IsRaise(const Value& value);
// Whether each take in `value` finds as much in the node it replaces, part of `old`.
bool Covers(const Value& value, const Value& old);
// `value` with each take turned into the increment that it came to, for a write that the service has accepted.
Value AsTaken(const Value& value);

// Applies one change, placeholders included, to `node`, which lies at `path`. A change elsewhere does nothing.
void ApplyChange(const Change& change, const Path& path, Value& node, int64_t now);

Value ToValue(const Changes& changes);
// The JSON of ToValue(changes), written without building that value first.
std::string ToJson(const Changes& changes);
// Continues the JSON of ToJson(changes) from changes[first], once `json` holds the text of those before it; the end
// of the text, '}', is left to the caller. So the text of a growing list is written as it grows.
void AppendJsonMembers(std::string& json, const Changes& changes, size_t first);
Changes ChangesFrom(const Value& list);

}  // namespace zembrel::realtime
