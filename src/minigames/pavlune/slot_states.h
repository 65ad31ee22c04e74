#pragma once

#include <memory>

#include "minigames/pavlune/slot_bar.h"

namespace zembrel::pavlune {

// One state of a slot. A new object is made at every switch.
class ContainerState_Pavlune {
 public:
  virtual ~ContainerState_Pavlune() = default;

  virtual void Init(Ref<ItemSingleContainer_Pavlune> container) { _container = container; }
  virtual void Enter() = 0;
  virtual void Exit() = 0;
  virtual void Refresh() {}
  virtual void LogicUpdate() = 0;

  E_ContainerState state = E_ContainerState::Vacant;
  bool exiting = false;
  bool standby = false;
  // False once the machine has switched away from this state: its waits then end without acting.
  bool current = true;

 protected:
  Ref<ItemSingleContainer_Pavlune> _container;
};

// Drives one slot: its arrival, its triple test, its clearing and the hops between neighbours. Switches nest: a state
// may switch this or another slot before it returns.
class ContainerStateMachine_Pavlune : public Component {
 public:
  static void Describe(Fields<ContainerStateMachine_Pavlune>& f) {}

  // Starts `Vacant`.
  void Init(Ref<ItemSingleContainer_Pavlune> container);
  void SwitchState(E_ContainerState target);
  void StateUpdate();
  E_ContainerState GetCurrentState() const;

 private:
  void OnDestroy() override;

  Ref<ItemSingleContainer_Pavlune> _container;
  std::shared_ptr<ContainerState_Pavlune> _currentState;
};

}  // namespace zembrel::pavlune
