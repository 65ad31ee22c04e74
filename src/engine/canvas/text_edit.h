#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/text/boundaries.h"

namespace zembrel {

// The text of an input field with its caret and selection. Offsets and the limit count UTF-16 units; the caret moves
// and erases by whole characters as a reader sees them.
class TextEdit {
 public:
  // Answers the character to insert, or 0 to refuse it.
  using Validator = std::function<char32_t(char32_t)>;

  const std::u16string& Text() const { return text; }
  int Length() const { return static_cast<int>(text.size()); }
  int Caret() const { return caret; }
  int SelectionBegin() const { return std::min(caret, anchor); }
  int SelectionEnd() const { return std::max(caret, anchor); }
  bool HasSelection() const { return caret != anchor; }
  std::u16string_view Selection() const;

  // Text from code is held to the limit but not validated. The caret keeps its distance from the end.
  void SetText(std::string_view value);
  // Replaces the selection with as much of what was typed or pasted as is allowed.
  void Insert(std::string_view typed);
  // Erases the selection, or else from the caret to `offset`.
  void EraseTo(int offset);
  void MoveTo(int offset, bool select = false);
  // The boundary after (`direction` 1) or before (-1) the caret.
  int Next(Boundary kind, int direction) const;

  int limit = 0;  // 0 is none
  bool multiLine = false;
  std::vector<Validator> validators;

 private:
  char32_t Allowed(char32_t character) const;

  std::u16string text;
  int caret = 0;
  int anchor = 0;
};

}  // namespace zembrel
