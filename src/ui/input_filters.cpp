/*
 * Two filters built on the same ASCII tests: one cleans the whole text after a change, the other
 * judges single characters.
 */
#include "ui/input_filters.h"

#include "engine/canvas/input_field.h"

namespace zembrel::ui {
namespace {

bool IsAsciiLetterOrDigit(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The range from tab to carriage return is codes 9 to 13.
bool IsAsciiSpace(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

ZEMBREL_COMPONENT(RestrictInputField);

void RestrictInputField::OnFirstFrame() {
  const Ref<InputField> field = Get<InputField>();
  field->onValueChanged.Subscribe(this, [field](std::string text) {
    // The text is written back only if something was erased, so a change event raised by that
    // write finds nothing to remove.
    if (std::erase_if(text, [](unsigned char c) { return !IsAsciiLetterOrDigit(c) && !IsAsciiSpace(c); }) > 0) {
      field->SetText(text);
    }
  });
}

ZEMBREL_COMPONENT(InputFieldValidator);

void InputFieldValidator::OnCreate() {
  Get<InputField>()->AddValidator([](char32_t c) { return IsAsciiLetterOrDigit(c) || c == ' ' ? c : U'\0'; });
}

}  // namespace zembrel::ui
