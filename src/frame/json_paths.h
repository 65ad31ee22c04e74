#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/fields.h"

// JSON documents as the frame reads and writes them. Property order is kept, and shows in printed text.
//
// A read path is names joined by "." with positions in brackets ("data.items[0].id"); a write path has names only.
namespace zembrel::frame {

using Json = nlohmann::ordered_json;

// Throws `InvalidArgument` for text that is not one JSON object.
Json GetJObjectFromJson(std::string_view json);
// Indented by two spaces.
std::string GetJsonFromJObject(const Json& object);

namespace detail {
void UpdateFieldsFromJson(std::string_view json, const TypeInfo& type, void* target);
}

// Overwrites the described fields (`Describe`) that the JSON object names, read as a template reads them: a nested
// object fills a record, an array of values a list. Fields that the text leaves out or gives as null keep their values,
// and names that are not fields are passed over. Text that is not an object, or a value that does not fit its field,
// throws `InvalidArgument` naming the field.
template <class T>
void UpdateObjectFromJson(std::string_view json, T& target) {
  detail::UpdateFieldsFromJson(json, TypeOf<T>(), &target);
}

// The number that the node holds when `T` (int, 64-bit int or float) can hold it: a whole number within its range, or
// for the integer types a fraction whose whole part is, cut toward zero. None for a number out of range and for
// anything that is not a number.
template <class T>
std::optional<T> NumberAs(const Json& node);
// The node read as `T` (int, 64-bit int or float) as the JSON library reads it, except that a number that `T` cannot
// hold throws `InvalidArgument` instead of wrapping round.
template <class T>
T CheckedAs(const Json& node);

Json CreateJObject();
Json CreateJArray();
void EX_Print(const Json& node);

// The node at the path, or null for no document or a path that selects nothing. A malformed path throws
// `InvalidArgument`.
const Json* EX_GetValueByPath(const Json* jObject, std::string_view path);
// The default where nothing is found. A node that cannot be read as the type throws `InvalidArgument`, as does a
// number that the type cannot hold; text is read as a number or a flag where it spells one.
bool EX_GetBoolValByPath(const Json* jObject, std::string_view path, bool fallback = false);
int EX_GetIntValByPath(const Json* jObject, std::string_view path, int fallback = 0);
std::int64_t EX_GetLongValByPath(const Json* jObject, std::string_view path, std::int64_t fallback = 0);
float EX_GetFloatValByPath(const Json* jObject, std::string_view path, float fallback = 0);
// Null also for a node of the other kind.
const Json* EX_GetJArrayByPath(const Json* jObject, std::string_view path);
const Json* EX_GetJObjectByPath(const Json* jObject, std::string_view path);

// Makes the objects on the way, replacing values that stand there. The last name is removed and added again, so an
// updated key moves behind its siblings.
void EX_AddOrUpdate(Json& jObject, std::string_view pathNoIndex, Json data);

void EX_Add(Json& array, Json item);
void EX_AddFromJson(Json& array, std::string_view json);
// Null outside 0 to count - 1.
const Json* EX_Get(const Json& array, int index);
// Throws `InvalidArgument` outside 0 to count - 1.
void EX_Remove(Json& array, int index);
// Nothing from count on; a negative index throws `InvalidArgument`.
void EX_Update(Json& array, int index, Json item);
void EX_UpdateFromJson(Json& array, int index, std::string_view json);
// The first element equal to a value node, or the very object or array node given; -1 when none is.
int EX_GetIndexFor(const Json& array, const Json* item);
// Values as their text (strings without quotes, null as ""), objects and arrays as indented JSON.
std::vector<std::string> EX_ConvertToStringArray(const Json& array);

}  // namespace zembrel::frame
