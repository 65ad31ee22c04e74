/*
 * Reads, edits and converts JSON held in documents that keep property order. A read by path goes
 * through `ParsePath`, which cuts the path into steps, and `EX_GetValueByPath`, which walks them
 * and returns a pointer into the caller's document; the typed getters pass that node to `ReadAs`,
 * which has `NumberAs` check the range of numbers. Filling C++ objects takes another route:
 * `JsonFieldSource` presents a JSON value to the field descriptions and recurses through
 * `LoadRecord` for nested objects. No state is kept between calls, so a returned pointer depends
 * on its document staying alive and unchanged.
 */
#include "frame/json_paths.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/core/log.h"

namespace zembrel::frame {

namespace {

// A JSON value as a template's attribute or element: scalars give their text, objects fill records.
class JsonFieldSource : public FieldSource {
 public:
  // Holds a reference, so the JSON value must outlive the source. The text is worked out here,
  // which means that an array containing an object or another array throws during construction.
  explicit JsonFieldSource(const Json& value) : value(value), text(TextOf(value)) {
    if (value.is_array()) {
      items.emplace();
      for (const Json& item : value) items->push_back(TextOf(item));
    }
  }

  std::string_view Text() const override { return text; }
  // An array's elements are its items as they stand: a text may hold commas or spaces, or be empty.
  const std::vector<std::string>* Items() const override { return items ? &*items : nullptr; }
  std::vector<Object*> Resolve(std::string_view path) const override {
    throw InvalidArgument("JSON cannot name the object \"" + std::string(path) + "\"");
  }
  std::string_view Scope() const override { return {}; }

  // Members are loaded in document order straight into the record, so those before a failing one
  // have already been written when the exception leaves.
  void LoadRecord(const TypeInfo& type, void* record) const override {
    if (!value.is_object()) throw InvalidArgument("A record needs a JSON object, not " + value.dump());
    for (const auto& [name, member] : value.items()) {
      const FieldInfo* field = type.FindField(name);
      if (!field || member.is_null()) continue;
      try {
        // The nested source is built inside the `try`, so errors from its constructor get the
        // field's name too. For nested records the messages chain, outermost field first.
        field->load(field->locate(record), JsonFieldSource(member));
      } catch (const std::exception& problem) {
        throw InvalidArgument("The field \"" + name + "\" of " + type.name + ": " + problem.what());
      }
    }
  }

 private:
  // Strings lose their quotes and other scalars print as JSON, so [1, true, "a"] gives "1, true,
  // a". An object gives empty text because its content is read through `LoadRecord` instead.
  static std::string TextOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object()) return {};
    if (!value.is_array()) return value.dump();
    std::string joined;
    for (const Json& item : value) {
      if (item.is_structured()) throw InvalidArgument("A list of records cannot be read from JSON");
      joined += (joined.empty() ? "" : ", ") + TextOf(item);
    }
    return joined;
  }

  const Json& value;
  std::string text;
  std::optional<std::vector<std::string>> items;
};

// One move down the document: into an object by name, or into an array when `index` is 0 or more.
struct Step {
  std::string name;  // empty for a position
  int index = -1;
};

// "data.items[0].id" becomes the steps data, items, position 0, id. An empty path gives no steps
// and so selects the document itself.
std::vector<Step> ParsePath(std::string_view path) {
  std::vector<Step> steps;
  const auto malformed = [&] { return InvalidArgument("The JSON path \"" + std::string(path) + "\" is malformed"); };
  std::size_t at = 0;
  // True at the start and after a dot, where a name may begin. It makes ".a" and "a..b" malformed,
  // and "a[0]b" too, since a name after a bracket needs a dot first.
  bool expectName = true;
  while (at < path.size()) {
    if (path[at] == '[') {
      const std::size_t close = path.find(']', at);
      if (close == std::string_view::npos) throw malformed();
      int index = 0;
      const std::string_view digits = path.substr(at + 1, close - at - 1);
      const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
      // The whole bracket must be one number: "[]", "[1x]", "[-1]" and a number too large for int
      // are all refused.
      if (digits.empty() || problem != std::errc{} || end != digits.data() + digits.size() || index < 0) {
        throw malformed();
      }
      steps.push_back({"", index});
      at = close + 1;
      expectName = false;
    } else if (path[at] == '.') {
      if (expectName) throw malformed();
      ++at;
      expectName = true;
      // A dot at the very end would leave the loop without another pass, so "a." has to be caught
      // here.
      if (at == path.size()) throw malformed();
    } else {
      if (!expectName) throw malformed();
      // Without a further dot or bracket `end` is npos; `substr` then stops at the end of the
      // path, and `at` is set to the size so that the loop ends.
      const std::size_t end = path.find_first_of(".[", at);
      steps.push_back({std::string(path.substr(at, end - at)), -1});
      at = end == std::string_view::npos ? path.size() : end;
      expectName = false;
    }
  }
  return steps;
}

// Converts a node that exists. JSON null is not treated as missing: it throws, like any other type
// that does not match. Flags accept true, false and their spelling in any letter case, but no
// numbers.
template <class T>
T ReadAs(const Json& node, std::string_view path) {
  const auto wrong = [&] {
    return InvalidArgument(
        fmt::format("The JSON value {} at \"{}\" cannot be read as the type asked for", node.dump(), path));
  };
  if constexpr (std::is_same_v<T, bool>) {
    if (node.is_boolean()) return node.get<bool>();
    if (node.is_string()) {
      std::string text = node.get<std::string>();
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (text == "true") return true;
      if (text == "false") return false;
    }
    throw wrong();
  } else {
    if (node.is_number()) {
      if (const std::optional<T> value = NumberAs<T>(node)) return *value;
      throw wrong();
    }
    if (node.is_string()) {
      const std::string text = node.get<std::string>();
      T value{};
      const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
      // The text must be used up completely. For int the string "3.5" stops at the dot and throws,
      // whereas the number 3.5 goes through `NumberAs` and gives 3.
      if (!text.empty() && problem == std::errc{} && end == text.data() + text.size()) return value;
    }
    throw wrong();
  }
}

template <class T>
T ReadAt(const Json* jObject, std::string_view path, T fallback) {
  const Json* node = EX_GetValueByPath(jObject, path);
  return node ? ReadAs<T>(*node, path) : fallback;
}

Json ParseObject(std::string_view json) {
  // With exceptions turned off the parser reports bad text as a discarded value, so syntax errors
  // and non-objects end in the same `InvalidArgument`, quoting at most 80 bytes.
  Json parsed = Json::parse(json, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    throw InvalidArgument("The text is not one JSON object: " + std::string(json.substr(0, 80)));
  }
  return parsed;
}

void CheckIndex(const Json& array, int index) {
  if (index < 0 || index >= static_cast<int>(array.size())) {
    throw InvalidArgument(fmt::format("Position {} is outside an array of {}", index, array.size()));
  }
}

}  // namespace

template <class T>
std::optional<T> NumberAs(const Json& node) {
  if (!node.is_number()) return std::nullopt;
  // Integers are compared in their stored 64-bit type, without passing through double, which could
  // not tell neighbouring large values apart. For int, 3000000000 gives none.
  if (node.is_number_unsigned() || node.is_number_integer()) {
    if constexpr (std::is_integral_v<T>) {
      const bool fits = node.is_number_unsigned() ? std::in_range<T>(node.get<std::uint64_t>())
                                                  : std::in_range<T>(node.get<std::int64_t>());
      if (!fits) return std::nullopt;
    }
    return node.get<T>();
  }
  const double value = node.get<double>();
  if constexpr (std::is_integral_v<T>) {
    // A signed type holds the whole numbers from -2^n up to, but not including, 2^n; both ends are exact as doubles.
    const double top = -static_cast<double>(std::numeric_limits<T>::min());
    // Cutting comes before the range check, so for int 2147483647.9 becomes 2147483647 and fits,
    // while 2147483648.0 equals `top` and does not.
    const double whole = std::trunc(value);
    // Written as a negated test so that NaN, for which every comparison is false, is refused as
    // well. The float branch does the same.
    if (!(whole >= -top && whole < top)) return std::nullopt;
  } else {
    // A float holds what rounds to one of its finite values: below the largest by less than half its last step.
    // 3.4028235e38, the largest written short, lies just above it as a double and rounds down to it.
    const double largest = std::numeric_limits<T>::max();
    const double halfStep = (largest - std::nextafter(std::numeric_limits<T>::max(), T{0})) / 2;
    if (!(std::abs(value) < largest + halfStep)) return std::nullopt;
  }
  return static_cast<T>(value);
}

// The template's body is in this source file, so other files can link only against the types
// instantiated here. A new `T` needs its own line, as with `CheckedAs` below.
template std::optional<int> NumberAs(const Json&);
template std::optional<std::int64_t> NumberAs(const Json&);
template std::optional<float> NumberAs(const Json&);

template <class T>
T CheckedAs(const Json& node) {
  // Non-numbers go to the library's own conversion, so text read as int raises the library's type
  // error rather than `InvalidArgument`.
  if (!node.is_number()) return node.get<T>();
  if (const std::optional<T> number = NumberAs<T>(node)) return *number;
  throw InvalidArgument(node.dump() + " is out of range");
}

template int CheckedAs(const Json&);
template std::int64_t CheckedAs(const Json&);
template float CheckedAs(const Json&);

Json GetJObjectFromJson(std::string_view json) { return ParseObject(json); }
std::string GetJsonFromJObject(const Json& object) { return object.dump(2); }

void detail::UpdateFieldsFromJson(std::string_view json, const TypeInfo& type, void* target) {
  // The document needs a name of its own: the source refers to it throughout the load.
  const Json document = GetJObjectFromJson(json);
  JsonFieldSource(document).LoadRecord(type, target);
}

Json CreateJObject() { return Json::object(); }
Json CreateJArray() { return Json::array(); }
void EX_Print(const Json& node) { LogInfo("{}", node.dump(2)); }

const Json* EX_GetValueByPath(const Json* jObject, std::string_view path) {
  // Parsed before the document is looked at, so a malformed path throws even when `jObject` is
  // null.
  const std::vector<Step> steps = ParsePath(path);
  const Json* node = jObject;
  for (const Step& step : steps) {
    if (!node) return nullptr;
    if (step.index >= 0) {
      // A position applied to anything but an array, or a name to anything but an object, selects
      // nothing instead of throwing.
      node = node->is_array() && step.index < static_cast<int>(node->size()) ? &(*node)[step.index] : nullptr;
    } else if (node->is_object()) {
      const auto found = node->find(step.name);
      node = found == node->end() ? nullptr : &*found;
    } else {
      node = nullptr;
    }
  }
  return node;
}

bool EX_GetBoolValByPath(const Json* jObject, std::string_view path, bool fallback) {
  return ReadAt(jObject, path, fallback);
}
int EX_GetIntValByPath(const Json* jObject, std::string_view path, int fallback) {
  return ReadAt(jObject, path, fallback);
}
std::int64_t EX_GetLongValByPath(const Json* jObject, std::string_view path, std::int64_t fallback) {
  return ReadAt(jObject, path, fallback);
}
float EX_GetFloatValByPath(const Json* jObject, std::string_view path, float fallback) {
  return ReadAt(jObject, path, fallback);
}

const Json* EX_GetJArrayByPath(const Json* jObject, std::string_view path) {
  const Json* node = EX_GetValueByPath(jObject, path);
  return node && node->is_array() ? node : nullptr;
}
const Json* EX_GetJObjectByPath(const Json* jObject, std::string_view path) {
  const Json* node = EX_GetValueByPath(jObject, path);
  return node && node->is_object() ? node : nullptr;
}

// Setting "a.b" to 5 in {"a":1,"c":2} gives {"c":2,"a":{"b":5}}: the 1 is no object, so it is
// replaced, and the new key goes last. A null `jObject` turns into an object on the first
// insertion.
void EX_AddOrUpdate(Json& jObject, std::string_view pathNoIndex, Json data) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at <= pathNoIndex.size();) {
    const std::size_t end = std::min(pathNoIndex.find('.', at), pathNoIndex.size());
    // Empty names are dropped, so "a..b" writes where "a.b" does, and an empty path changes
    // nothing.
    if (end > at) names.emplace_back(pathNoIndex.substr(at, end - at));
    at = end + 1;
  }
  Json* node = &jObject;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    const auto found = node->find(names[i]);
    if (!last && found != node->end() && found->is_object()) {
      node = &*found;
      continue;
    }
    // Assigning to an existing key would keep its place; erasing it first is what moves it to the
    // end.
    if (found != node->end()) node->erase(found);
    (*node)[names[i]] = last ? std::move(data) : Json::object();
    node = &(*node)[names[i]];
  }
}

void EX_Add(Json& array, Json item) { array.push_back(std::move(item)); }
void EX_AddFromJson(Json& array, std::string_view json) { array.push_back(ParseObject(json)); }

const Json* EX_Get(const Json& array, int index) {
  return index >= 0 && index < static_cast<int>(array.size()) ? &array[index] : nullptr;
}

void EX_Remove(Json& array, int index) {
  CheckIndex(array, index);
  array.erase(array.begin() + index);
}

void EX_Update(Json& array, int index, Json item) {
  if (index < 0) CheckIndex(array, index);
  if (index >= static_cast<int>(array.size())) return;
  array[index] = std::move(item);
}

void EX_UpdateFromJson(Json& array, int index, std::string_view json) {
  if (index < 0) CheckIndex(array, index);
  // This return comes before parsing, so for an index past the end the text is not checked at all.
  if (index >= static_cast<int>(array.size())) return;
  array[index] = ParseObject(json);
}

int EX_GetIndexFor(const Json& array, const Json* item) {
  if (!item) return -1;
  for (int i = 0; i < static_cast<int>(array.size()); ++i) {
    const Json& element = array[i];
    // Objects and arrays match by address, so `item` has to point into this very array, as a
    // result of `EX_Get` does; an equal copy gives -1. Values match by content, and 1 equals 1.0.
    if (item->is_structured() ? &element == item : element == *item) return i;
  }
  return -1;
}

std::vector<std::string> EX_ConvertToStringArray(const Json& array) {
  std::vector<std::string> texts;
  // Each element adds exactly one text, so positions in the result match those in the array.
  for (const Json& element : array) {
    if (element.is_string()) {
      texts.push_back(element.get<std::string>());
    } else if (element.is_null()) {
      texts.emplace_back();
    } else {
      texts.push_back(element.is_structured() ? element.dump(2) : element.dump());
    }
  }
  return texts;
}

}  // namespace zembrel::frame
