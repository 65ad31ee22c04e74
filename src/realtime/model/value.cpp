/*
 * Implements the JSON-like value of a node: null, a scalar or a map of children. Copies share
 * their map, and Set copies a map before changing it if another value holds it too. A map holds no
 * null child and is never left empty: removing the last child turns the node itself into null.
 * Reading is lenient, so a wrong type or an absent child gives a default instead of an error.
 */
#include "realtime/model/value.h"

#include <ostream>

namespace zembrel::realtime {
namespace {

// The accessors return references, so these stand in for what is absent and must outlive the call.
const Value kNull;
const std::string kNoText;
const Value::Map kNoChildren;

}  // namespace

Value::Value(Map children) {
  std::erase_if(children, [](const auto& child) { return child.second.IsNull(); });
  if (!children.empty()) data = std::make_shared<Map>(std::move(children));
}

Value Value::List(const std::vector<Value>& items) {
  Map children;
  // A null item is dropped but the others keep their index: 5, null, 7 becomes {"0": 5, "2": 7}.
  for (size_t i = 0; i < items.size(); ++i) children.emplace(std::to_string(i), items[i]);
  return children;
}

// The markers use the key ".sv", which IsValidKey refuses for its leading dot, so no path can
// address it.
Value Value::ServerTime() { return Of({{".sv", "timestamp"}}); }

Value Value::Increment(int64_t amount) { return Of({{".sv", Of({{"increment", amount}})}}); }

Value Value::IncrementUpTo(int64_t amount, int64_t most) {
  return Of({{".sv", Of({{"increment", amount}, {"most", most}})}});
}

Value Value::Take(int64_t amount) { return Of({{".sv", Of({{"take", amount}})}}); }

Value Value::Raise(int64_t floor) { return Of({{".sv", Of({{"raise", floor}})}}); }

bool Value::AsBool() const { return IsBool() && std::get<bool>(data); }

int64_t Value::AsInt() const { return IsInt() ? std::get<int64_t>(data) : 0; }

double Value::AsDouble() const { return IsDouble() ? std::get<double>(data) : static_cast<double>(AsInt()); }

const std::string& Value::AsString() const { return IsString() ? std::get<std::string>(data) : kNoText; }

const Value::Map& Value::Children() const { return IsMap() ? *std::get<std::shared_ptr<Map>>(data) : kNoChildren; }

const Value& Value::operator[](std::string_view key) const {
  const Map& children = Children();
  const auto child = children.find(key);
  return child == children.end() ? kNull : child->second;
}

const Value& Value::At(const Path& path) const {
  const Value* node = this;
  // Below an absent child or a scalar each further step yields kNull, so a deep path needs no
  // checks.
  for (const std::string& key : path) node = &(*node)[key];
  return *node;
}

void Value::Set(const Path& path, Value value) {
  // Removing what is not there must leave a scalar above it alone.
  if (value.IsNull() && At(path).IsNull()) return;
  SetBelow(path, 0, std::move(value));
}

void Value::SetBelow(const Path& path, size_t depth, Value&& value) {
  if (depth == path.Size()) {
    *this = std::move(value);
    return;
  }
  const auto* held = std::get_if<std::shared_ptr<Map>>(&data);
  // A scalar or null has no children, so it is replaced by an empty map. A shared map is copied,
  // which leaves the other holders unchanged.
  if (!held || held->use_count() > 1) data = std::make_shared<Map>(Children());
  Map& children = *std::get<std::shared_ptr<Map>>(data);
  const auto child = children.try_emplace(path[depth]).first;
  child->second.SetBelow(path, depth + 1, std::move(value));
  // Runs on the way back up, so emptied parents vanish too: removing "a/b" from {"a": {"b": 1}}
  // leaves null at the root.
  if (child->second.IsNull()) children.erase(child);
  if (children.empty()) data = std::monostate();
}

bool Value::operator==(const Value& other) const {
  // Comparing `data` finds two maps equal only if they are the same object, which spares the walk;
  // otherwise the children decide.
  return data == other.data || (IsMap() && other.IsMap() && Children() == other.Children());
}

std::ostream& operator<<(std::ostream& out, const Value& value) { return out << value.ToJson(); }

}  // namespace zembrel::realtime
