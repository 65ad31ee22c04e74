#pragma once

#include "engine/scene/component.h"

namespace zembrel::ui {

// The controls that a developer's inspector would show for `target`: for each of its methods that carries an
// `InspectorButtonAttribute`, in the order they were declared, a copy of `prototype` (a button) under this object, its
// label showing the attribute's name, whose tap calls the method. Made once, when created.
class InspectorButtons : public Component {
 public:
  static void Describe(Fields<InspectorButtons>& f);

 private:
  void OnCreate() override;

  Ref<Component> target;
  Ref<Object> prototype;
};

}  // namespace zembrel::ui
