#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/life_cycle.h"

namespace zembrel::frame {

// The frame's clock: named actions run every frame, every fixed step and when the application quits. Adding a name
// again replaces its action and moves it to the end. The lists are walked from the last entry to the first, so an
// action may remove itself or others; one added during a walk first runs in the next.
class Activing : public BehaviourSingleton<Activing> {
 public:
  struct ActionUnit {
    std::string name;
    Ref<Object> go;
    std::function<void()> action;
    bool removeWhenDestroy = false;
  };

  // With `removeWhenDestroy` and an owner that exists now, the entry is dropped, without running, once the owner has
  // been destroyed. An action without an owner runs until it is removed.
  void AddUpdateAction(const std::string& name, Ref<Object> go, std::function<void()> action,
                       bool removeWhenDestroy = true);
  void AddFixedUpdateAction(const std::string& name, Ref<Object> go, std::function<void()> action,
                            bool removeWhenDestroy = true);
  void RemoveUpdateAction(const std::string& name);
  void RemoveFixedUpdateAction(const std::string& name);
  // Replaces any quit action of that name.
  void AddQuitAction(const std::string& name, std::function<void()> action);

  const std::vector<ActionUnit>& UpdateActions() const { return updateActions; }
  const std::vector<ActionUnit>& FixedUpdateActions() const { return fixedUpdateActions; }

 protected:
  void Init() override;
  void OnQuit() override;

 private:
  void OnUpdate() override { Walk(updateActions); }
  void OnFixedStep() override { Walk(fixedUpdateActions); }

  static void Add(std::vector<ActionUnit>& list, const std::string& name, Ref<Object> go, std::function<void()> action,
                  bool removeWhenDestroy);
  static void Remove(std::vector<ActionUnit>& list, const std::string& name);
  static void Walk(std::vector<ActionUnit>& list);

  std::vector<ActionUnit> updateActions;
  std::vector<ActionUnit> fixedUpdateActions;
  std::vector<std::pair<std::string, std::function<void()>>> quitActions;
};

}  // namespace zembrel::frame
