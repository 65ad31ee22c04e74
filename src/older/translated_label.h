#pragma once

#include <string>

#include "engine/scene/component.h"

namespace zembrel::older {

// A label of an older screen. Alone, the older build shows the English of its template; under the current build the
// label shows the text of `key` in the player's language. The label is the object's own, or the one at `label` below
// it.
class TranslatedLabel : public Component {
 public:
  static void Describe(Fields<TranslatedLabel>& f);

 protected:
  void OnCreate() override;

 private:
  std::string key;
  std::string label;
};

}  // namespace zembrel::older
