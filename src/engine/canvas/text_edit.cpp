/*
 * Keeps a UTF-16 string with a caret and an anchor; the selection is what lies between them, and
 * there is none when they are equal. Typed text is filtered, replaces the selection and is cut to
 * the limit, in that order.
 */
#include "engine/canvas/text_edit.h"

#include <algorithm>

#include "engine/core/unicode.h"

namespace zembrel {
namespace {

// The longest start that fits and does not end inside a character.
std::u16string Fit(std::u16string text, int room) {
  if (static_cast<int>(text.size()) <= room) return text;
  const std::vector<bool> starts = FindBoundaries(text, Boundary::Character);
  // Room is negative when the text is already over the limit. With room for 3, "ab" and a
  // character of two units is cut back to 2, so that no half is left.
  int length = std::max(room, 0);
  while (!starts[length]) --length;
  return text.substr(0, length);
}

}  // namespace

std::u16string_view TextEdit::Selection() const {
  return std::u16string_view(text).substr(SelectionBegin(), SelectionEnd() - SelectionBegin());
}

void TextEdit::SetText(std::string_view value) {
  // With the caret at 3 in "hello", 2 from the end, a new text "hello you" puts it at 7. Any
  // selection is dropped.
  const int fromEnd = Length() - caret;
  text = limit > 0 ? Fit(ToUtf16(value), limit) : ToUtf16(value);
  MoveTo(Length() - fromEnd);
}

void TextEdit::Insert(std::string_view typed) {
  std::u32string allowed;
  for (const char32_t character : ToUtf32(typed)) {
    if (const char32_t kept = Allowed(character)) allowed += kept;
  }
  // If everything typed was refused, the selection is left alone.
  if (allowed.empty()) return;

  // Erasing first lets the selection's room count towards the limit. Without a selection this
  // erases nothing.
  EraseTo(caret);
  std::u16string added = ToUtf16(ToUtf8(allowed));
  if (limit > 0) added = Fit(std::move(added), limit - Length());
  text.insert(caret, added);
  caret += static_cast<int>(added.size());
  anchor = caret;
}

void TextEdit::EraseTo(int offset) {
  // The anchor is moved to make the stretch a selection, so both cases share one erase.
  if (!HasSelection()) anchor = std::clamp(offset, 0, Length());
  text.erase(SelectionBegin(), SelectionEnd() - SelectionBegin());
  caret = SelectionBegin();
  anchor = caret;
}

void TextEdit::MoveTo(int offset, bool select) {
  const std::vector<bool> starts = FindBoundaries(text, Boundary::Character);
  caret = std::clamp(offset, 0, Length());
  while (!starts[caret]) --caret;
  if (!select) anchor = caret;
}

int TextEdit::Next(Boundary kind, int direction) const {
  const std::vector<bool> starts = FindBoundaries(text, kind);
  // A jump by words lands on a word, not on the blank before it.
  const auto stops = [&](int at) { return starts[at] && (kind != Boundary::Word || !IsWhiteSpace(text[at])); };
  // In "one two", a word jump from 0 passes the boundary at 3, which is a blank, and stops at 4.
  int at = caret + direction;
  while (at > 0 && at < Length() && !stops(at)) at += direction;
  return std::clamp(at, 0, Length());
}

char32_t TextEdit::Allowed(char32_t character) const {
  if (character == U'\t' || (character == U'\n' && !multiLine)) character = U' ';
  if (character != U'\n' && IsControl(character)) return 0;
  for (const Validator& validator : validators) {
    // Each validator gets the previous one's answer, and a refusal ends the chain.
    if (character != 0) character = validator(character);
  }
  return character;
}

}  // namespace zembrel
