/*
 * Gives out two template settings as properties, and copies the field into its property at each
 * call, so that a value set after construction is the one returned.
 */
#include "social/ui/core/external_variables.h"

namespace zembrel::social {

ZEMBREL_CLASS(IExternalVariables, FixedExternalVariables);

void FixedExternalVariables::Describe(Fields<FixedExternalVariables>& f) {
  f.Add(FIELD(maxLife));
  f.Add(FIELD(clanUnlockLevel));
}

const Property<int>& FixedExternalVariables::MaxLife() const {
  maxLifeValue.Set(maxLife);
  return maxLifeValue;
}

const Property<int>& FixedExternalVariables::ClanUnlockLevel() const {
  clanUnlockLevelValue.Set(clanUnlockLevel);
  return clanUnlockLevelValue;
}

}  // namespace zembrel::social
