/*
 * Runs the guarded steps of the life cycle for plain objects and components: initialise once,
 * refresh when armed, dispose. Each guard sets its flag before calling the hook, so a hook that
 * calls back into the same step returns at once instead of recursing, and one that throws is not
 * repeated by the next call.
 */
#include "frame/life_cycle.h"

#include "frame/global_ids.h"

namespace zembrel::frame {
namespace {

std::string NextId(const char* prefix, std::string_view counter) {
  return prefix + std::to_string(GetGlobalId(counter));
}

}  // namespace

void MyClass::TryInit() {
  if (inited) return;
  inited = true;
  // The id is taken before `Init`, so the hook can already use it.
  thisId = NextId("mc", "myclass");
  Init();
}

void MyCachedClass::TryInit() {
  MyClass::TryInit();
  TryRefresh();
}

void MyCachedClass::TryRefresh() {
  if (refreshed) return;
  refreshed = true;
  Refresh();
}

void MyCachedClass::TryDispose() {
  TryInit();
  TryRefresh();
  Dispose();
}

void MyMono::Describe(Fields<MyMono>& f) { f.Method("TryInit", &MyMono::TryInit); }

void MyMono::TryInit() {
  if (inited) return;
  inited = true;
  thisId = NextId("mm", "mymono");
  Init();
}

void MyCachedMono::Describe(Fields<MyCachedMono>& f) {
  f.Base<MyMono>()
      .Method("TryRefresh", &MyCachedMono::TryRefresh)
      .Method("RefreshOnNextUse", &MyCachedMono::RefreshOnNextUse)
      .Method("Dispose", &MyCachedMono::Dispose);
}

void MyCachedMono::TryInit() {
  MyMono::TryInit();
  TryRefresh();
}

void MyCachedMono::TryRefresh() {
  if (refreshed) return;
  refreshed = true;
  Refresh();
}

void MyCachedMono::TryDispose() {
  TryInit();
  TryRefresh();
  Dispose();
}

// An override that leaves out this call leaves the component's routines running.
void MyCachedMono::Dispose() { routines.Restart(); }

}  // namespace zembrel::frame
