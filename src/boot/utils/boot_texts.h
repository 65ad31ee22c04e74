#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace zembrel::boot {

// The boot's own texts, by key, in the stored language ("qyv.Zembrel-LangType"), else in the default language, else
// the key itself. With streaming on, the texts that an update brought come before the built-in ones; an empty text
// counts as missing. The text comes in display order, as a label draws it (a right-to-left text reversed). A text that
// cannot be put in display order (a tag never closed) is logged and passed over, as one that is not a text is: the
// next language or table serves.
std::string GetTextBy(const std::string& key);
// The same text as written, for a caller that joins it into a longer line before putting that in display order; it
// passes over the same texts, so the line built from it can be put in display order.
std::string TextAsWritten(const std::string& key);

// The value at `path` ("." between names) of `document` as text: numbers and flags as written in JSON.
// `defaultVal` when there is no document, no value there or a null one; throws InvalidArgument for an object or a list.
std::string EX_GetStringValByPath(const nlohmann::json* document, const std::string& path,
                                  const std::string& defaultVal);

}  // namespace zembrel::boot
