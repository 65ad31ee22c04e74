#pragma once

#include <memory>

#include "engine/async/subscription.h"
#include "engine/scene/component.h"

namespace zembrel::launch {

// `--scene skeletal`: the city game's load check of skeletons. It signs the player in, fetches the city's bundle as
// the host would, and opens the check's scene from it, whose buttons fill the map and clear it again.
class SkeletalScene : public Component {
 private:
  void OnFirstFrame() override { Start().Forget(); }
  Task<> Start();

  std::shared_ptr<const Subscription> bundle;
};

// The controls that a developer's inspector would show for `target`: for each of its methods that carries an
// `InspectorButtonAttribute`, in the order they were declared, a copy of `prototype` under this object, its label
// showing the attribute's name, whose tap calls the method.
class InspectorButtons : public Component {
 public:
  static void Describe(Fields<InspectorButtons>& f);

 private:
  void OnCreate() override;

  Ref<Component> target;
  Ref<Object> prototype;
};

}  // namespace zembrel::launch
