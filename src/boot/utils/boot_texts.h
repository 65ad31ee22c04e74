#pragma once

#include <string>

namespace zembrel::boot {

// The boot's own texts, by key, in the stored language ("qyv.Zembrel-LangType"), else in the default language, else
// the key itself.
std::string GetTextBy(const std::string& key);

}  // namespace zembrel::boot
