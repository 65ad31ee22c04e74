#pragma once

#include "engine/scene/fields.h"
#include "social/ui/core/hooks.h"

namespace zembrel::social {

// The game's values as a template gives them; they never change.
class FixedExternalVariables final : public IExternalVariables {
 public:
  static void Describe(Fields<FixedExternalVariables>& f);

  const Property<int>& MaxLife() const override;
  const Property<int>& ClanUnlockLevel() const override;

 private:
  int maxLife = 5;
  int clanUnlockLevel = 0;
  // Filled on first use, because fields are set after construction.
  mutable Property<int> maxLifeValue;
  mutable Property<int> clanUnlockLevelValue;
};

}  // namespace zembrel::social
