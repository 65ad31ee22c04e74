#pragma once

#include "engine/scene/component.h"

// Both filter the input field on their object.
namespace zembrel::ui {

// After each change, removes all but ASCII letters, digits and white space.
class RestrictInputField : public Component {
  void OnFirstFrame() override;
};

// Refuses each character as it is typed, unless it is an ASCII letter, a digit or a space.
class InputFieldValidator : public Component {
  void OnCreate() override;
};

}  // namespace zembrel::ui
