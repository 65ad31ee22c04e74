#include "frame/elements.h"

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/core/json_numbers.h"

namespace zembrel::frame {

template <class V>
void JsonNodeWriter::Put(const V& value) {
  *node = value;
}

template void JsonNodeWriter::Put(const bool&);
template void JsonNodeWriter::Put(const int&);
template void JsonNodeWriter::Put(const std::int64_t&);
template void JsonNodeWriter::Put(const float&);
template void JsonNodeWriter::Put(const std::string&);
template void JsonNodeWriter::Put(const Json&);

void JsonNodeWriter::PutNull() { *node = nullptr; }

JsonNodeWriter JsonNodeWriter::Member(const char* name) { return JsonNodeWriter((*node)[name]); }

void JsonNodeWriter::MakeList() { *node = Json::array(); }

JsonNodeWriter JsonNodeWriter::Append() { return JsonNodeWriter(node->emplace_back(nullptr)); }

bool JsonNodeReader::IsNull() const { return node->is_null(); }

template <class V>
V JsonNodeReader::As() const {
  if constexpr (std::is_same_v<V, Json>) {
    return *node;
  } else if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, std::string>) {
    return node->get<V>();
  } else {
    return CheckedAs<V>(*node);
  }
}

template bool JsonNodeReader::As() const;
template int JsonNodeReader::As() const;
template std::int64_t JsonNodeReader::As() const;
template float JsonNodeReader::As() const;
template std::string JsonNodeReader::As() const;
template Json JsonNodeReader::As() const;

std::optional<JsonNodeReader> JsonNodeReader::Member(const char* name) const {
  if (!node->is_object()) return std::nullopt;
  const auto found = node->find(name);
  if (found == node->end()) return std::nullopt;
  return JsonNodeReader(*found);
}

std::vector<JsonNodeReader> JsonNodeReader::Items() const {
  if (!node->is_array()) throw InvalidArgument(std::string("A list was expected, not ") + node->type_name());
  std::vector<JsonNodeReader> items;
  items.reserve(node->size());
  for (const Json& item : *node) items.emplace_back(item);
  return items;
}

void JsonNodeReader::RefuseHugeFloats() const { RejectHugeFloats(*node); }

}  // namespace zembrel::frame
