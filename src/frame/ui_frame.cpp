/*
 * Finds or creates UI objects under the canvas, keeps the stack of open screens, and ties each
 * screen's methods to the selectors on it. Creation goes from a template through `MakeFrom` to
 * `Bring`, which registers the instance, lets the caller prepare it and then initialises it. The
 * cache of found and made objects belongs to the frame object, whereas the stack and the refresh
 * block are shared state that the static calls and `UiGroup` reach without it. When `useSelfOnly`
 * is off, pushes and pops are handed to `CrossInvocation` and the local stack is not touched.
 */
#include "frame/ui_frame.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/async/wait.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/scene/type_info.h"
#include "engine/scene/world.h"
#include "frame/api.h"
#include "frame/back_key.h"
#include "frame/buttons.h"
#include "frame/cross_invocation.h"
#include "frame/frame_conf.h"
#include "frame/frame_const.h"
#include "frame/global.h"
#include "frame/my_log.h"
#include "frame/scene_loader.h"
#include "frame/selectors.h"
#include "frame/tree_search.h"
#include "services/roads/start_scene.h"

namespace zembrel::frame {

namespace {

// `blockRefresh` holds for all groups at once: while it is set, `UiGroup::EnableRoutine` does
// nothing.
struct GroupState {
  std::vector<Ref<Object>> uiStack;
  bool blockRefresh = false;
};

GroupState& State() { return Shared<GroupState>(); }

bool SelfOnly() { return Shared<roads::StartScene>().useSelfOnly; }

// Paired by index with `kSlots` below: entry 1 here, `_Click`, fills entry 1 there,
// `UiSelect::Click`. An entry added, removed or moved in one list needs the same change in the
// other.
constexpr std::string_view kSuffixes[] = {
    FrameConst::UiAction::_Refresh,  FrameConst::UiAction::_Click,        FrameConst::UiAction::_PressingStart,
    FrameConst::UiAction::_Pressing, FrameConst::UiAction::_PressingEnd,  FrameConst::UiAction::_AnimOn,
    FrameConst::UiAction::_AnimOff,  FrameConst::UiAction::_OptionAnimUp, FrameConst::UiAction::_OptionAnimDown,
};
std::function<void()> UiSelect::* const kSlots[] = {
    &UiSelect::Refresh, &UiSelect::Click,   &UiSelect::PressingStart, &UiSelect::Pressing,       &UiSelect::PressingEnd,
    &UiSelect::AnimOn,  &UiSelect::AnimOff, &UiSelect::OptionAnimUp,  &UiSelect::OptionAnimDown,
};

}  // namespace

void UiFrame::RefreshSingleton() {
  FrameConf::Its().Use("UiFrame", [this](const nlohmann::ordered_json* section) {
    // The configuration may come with an update: a member of another kind than a flag counts as unset.
    parentIsCanvas = section && section->is_object() && section->contains("parentIsCanvas") &&
                     section->at("parentIsCanvas").is_boolean() && section->at("parentIsCanvas").get<bool>();
  });
  // A canvas already in the world is reused, and one is created only when none bears the name.
  canvas = World::Current().FindByName("Canvas");
  if (!canvas) canvas = Ref<Object>(&Canvas::Create("Canvas")->GetObject());
  uiBaseBg = canvas->GetOrAdd<Image>();
  uiBaseBg->SetColor(Color::Clear());
  if (SelfOnly()) canvas->GetOrAdd<GroupsBackKey>();
  Global::Its().ToPool("Canvas", canvas);
  if (parentIsCanvas) {
    UIParent = canvas;
  } else {
    UIParent = canvas->Find("UIParent");
    if (!UIParent) UIParent = Object::Create("UIParent", canvas);
    // Anchors at opposite corners with a zero size delta make the parent cover the whole canvas
    // and follow its size.
    UIParent->SetAnchors({0, 0}, {1, 1});
    UIParent->SetSizeDelta({0, 0});
    UIParent->SetAnchoredPosition({0, 0});
  }
  UiGroup::BlockRefresh() = false;
  State().uiStack.clear();
}

const std::vector<Ref<Object>>& UiFrame::UiStack() { return State().uiStack; }

// Joins the parent's address and the name, so the same name under two parents has two entries. An
// empty parent stands for `UIParent`, here as in the lookups.
std::string UiFrame::KeyOf(const Ref<Object>& parent, const std::string& name) const {
  const Ref<Object> under = parent ? parent : UIParent;
  return std::to_string(reinterpret_cast<std::uintptr_t>(under.Get())) + name;
}

Ref<Object> UiFrame::GetUiByName(const std::string& uiName, Ref<Object> parent) {
  const Ref<Object> under = parent ? parent : UIParent;
  const std::string key = KeyOf(under, uiName);
  // An entry whose object has been destroyed reads as empty and falls through to a new search.
  if (const auto cached = uiCache.find(key); cached != uiCache.end() && cached->second) return cached->second;
  // The parent itself counts, so asking for its own name returns it. A miss is not cached, which
  // lets an object added later be found.
  const Ref<Object> found = under ? FindUnder(*under, uiName, true) : Ref<Object>();
  if (found) uiCache[key] = found;
  return found;
}

// `beforeInit` runs only for a group that is made here; one that is found comes back untouched.
Ref<Object> UiFrame::GetUiGroupByName(const std::string& uiGroupName, Ref<Object> parent, SetUi beforeInit,
                                      bool createIfNone) {
  if (Ref<Object> found = GetUiByName(uiGroupName, parent)) return found;
  return createIfNone ? CreateUiGroupIfNone(uiGroupName, parent, std::move(beforeInit)) : Ref<Object>();
}

// Consults only the cache, not the tree; `GetUiGroupByName` searches the tree before it comes
// here. An asynchronous call that has to load returns empty, and the object reaches the caller
// through `handler`.
Ref<Object> UiFrame::CreateUiIfNone(std::string_view uiType, const std::string& uiName, Ref<Object> parent,
                                    SetUi beforeInit, Progress handler, bool mustCreate, bool async) {
  const Ref<Object> under = parent ? parent : UIParent;
  const std::string key = KeyOf(under, uiName);
  if (!mustCreate) {
    if (const auto cached = uiCache.find(key); cached != uiCache.end() && cached->second) return cached->second;
  }
  if (async) {
    ResLoader::Its().GetPrefabAsync(std::string(uiType), uiName,
                                    [this, under, uiName, key, mustCreate, beforeInit = std::move(beforeInit),
                                     handler = std::move(handler)](float progress, Prefab prefab) {
                                      // Below 1 the call only reports progress, with an empty
                                      // object.
                                      if (progress < 1) {
                                        if (handler) handler(progress, {});
                                        return;
                                      }
                                      // The parent is held by reference and may be destroyed while
                                      // the template loads; the result is then dropped.
                                      if (!prefab || !under) return;
                                      // Two asks before the first load ends (a second tap) make one object: the later
                                      // load hands out the first.
                                      if (const auto cached = uiCache.find(key);
                                          !mustCreate && cached != uiCache.end() && cached->second) {
                                        if (handler) handler(1, cached->second);
                                        return;
                                      }
                                      MakeFrom(prefab, under, uiName, beforeInit, handler);
                                    });
    return {};
  }
  const Prefab prefab = ResLoader::Its().GetPrefab(uiType, uiName);
  if (!prefab) {
    MyLog::Error("没有找到UI模板：" + std::string(uiType) + "/" + uiName);
    return {};
  }
  return MakeFrom(prefab, under, uiName, beforeInit, handler);
}

// The handler gets the instance before `Bring` has initialised it. It is named and cached by then,
// so a lookup made from inside the handler already finds it.
Ref<Object> UiFrame::MakeFrom(const Prefab& prefab, const Ref<Object>& under, const std::string& uiName,
                              const SetUi& beforeInit, const Progress& handler) {
  const Ref<Object> instance = ResLoader::CreateInstance(prefab, under);
  instance->SetName(uiName);
  const std::string key = KeyOf(under, uiName);
  uiCache[key] = instance;
  if (handler) handler(1, instance);
  Bring(instance, key, beforeInit);
  return instance;
}

// The order matters: the instance is cached and registered first, so that `beforeInit` can look it
// up, and initialised last, so that the `Init` methods see what `beforeInit` has set.
void UiFrame::Bring(const Ref<Object>& instance, const std::string& key, const SetUi& beforeInit) {
  uiCache[key] = instance;
  SceneLoader::SetSingletonOrRegIntoPool(*instance);
  if (beforeInit) beforeInit(instance);
  SceneLoader::InitSelfAndChildren(*instance);
}

Ref<Object> UiFrame::CreateUiGroupIfNone(const std::string& uiGroupName, Ref<Object> parent, SetUi beforeInit,
                                         Progress handler, bool async) {
  return CreateUiIfNone(FrameConst::ResType::UiGroup, uiGroupName, parent, std::move(beforeInit), std::move(handler),
                        false, async);
}

Ref<Object> UiFrame::CreateUiThingIfNone(const std::string& uiThingName, Ref<Object> parent, SetUi beforeInit,
                                         Progress handler, bool async) {
  return CreateUiIfNone(FrameConst::ResType::UiThing, uiThingName, parent, std::move(beforeInit), std::move(handler),
                        false, async);
}

// Makes a new object at each call, even if one of that name exists. The cache entry then points to
// the newest, which is the one later lookups by name return.
Ref<Object> UiFrame::CreateUiThing(const std::string& uiThingName, Ref<Object> parent, SetUi beforeInit,
                                   Progress handler, bool async) {
  return CreateUiIfNone(FrameConst::ResType::UiThing, uiThingName, parent, std::move(beforeInit), std::move(handler),
                        true, async);
}

// The template's own name serves as the cache key, so `uiPrefab` must have an origin.
Ref<Object> UiFrame::CreateUiIfNoneFromPrefab(const Prefab& uiPrefab, Ref<Object> parent, SetUi beforeInit) {
  const Ref<Object> under = parent ? parent : UIParent;
  const std::string name = uiPrefab.origin->Name();
  const std::string key = KeyOf(under, name);
  if (const auto cached = uiCache.find(key); cached != uiCache.end() && cached->second) return cached->second;
  const Ref<Object> instance = ResLoader::CreateInstance(uiPrefab, under);
  Bring(instance, key, beforeInit);
  return instance;
}

void UiFrame::Push(const std::string& uiGroupName, bool disableCurrUi) { PushAsync(uiGroupName, disableCurrUi, {}); }

void UiFrame::PushAsync(const std::string& uiGroupName, bool disableCurrUi, SetUi setUI) {
  if (!SelfOnly()) {
    if (setUI) return CrossInvocation::Its().PushUiAsync_UseNotSelf(uiGroupName, disableCurrUi, std::move(setUI));
    return CrossInvocation::Its().PushUi_UseNotSelf(uiGroupName, disableCurrUi);
  }
  std::vector<Ref<Object>>& stack = State().uiStack;
  // Groups destroyed other than by `Pop` leave empty references behind; without this,
  // `stack.back()` below could be one of them.
  std::erase_if(stack, [](const Ref<Object>& group) { return !group; });
  // A second push of a group on the stack (a second tap) shows the one there is, also if it was hidden: stacked twice,
  // its pop would leave a destroyed group on top, and the screens below it would never be shown again.
  if (const Ref<Object> shown = Its().GetUiGroupByName(uiGroupName, {}, {}, false);
      shown && std::ranges::find(stack, shown) != stack.end()) {
    // Already on top: it is only shown and set up again, and the stack stays as it is.
    if (stack.back() == shown) {
      shown->SetActive(true);
      if (setUI) setUI(shown);
      return;
    }
    // Taken out here and appended again at the end: pushing A onto A, B, C gives B, C, A.
    std::erase(stack, shown);
  }
  if (!stack.empty()) stack.back()->SetActive(!disableCurrUi);
  const Ref<Object> group = Its().GetUiGroupByName(uiGroupName);
  if (!group) {
    MyLog::Error("无法打开界面：" + uiGroupName);
    // Undoes the hiding above, so that a failed push does not leave the user without a screen.
    if (!stack.empty()) stack.back()->SetActive(true);
    return;
  }
  group->SetActive(true);
  // The group is already active and initialised when `setUI` runs, unlike in `beforeInit`, which
  // comes before the initialisation.
  if (setUI) setUI(group);
  stack.push_back(group);
}

// At least one entry goes, so 0 acts like 1, and a count beyond the stack's size stops when it is
// empty. An entry whose group is already gone still counts as one step.
void UiFrame::Pop(int n) {
  if (!SelfOnly()) return CrossInvocation::Its().PopUi_UseNotSelf(n);
  std::vector<Ref<Object>>& stack = State().uiStack;
  // Keeps groups from refreshing while the ones above are torn down.
  UiGroup::BlockRefresh() = true;
  for (int i = 0; i < std::max(n, 1) && !stack.empty(); ++i) {
    const Ref<Object> top = stack.back();
    stack.pop_back();
    if (!top) continue;
    // It lives on until the frame ends; a push of its name before then must make a new one.
    Its().Forget(top);
    ResLoader::DestroyInstance(top, DestroyMode::InactiveAndNullParentThenDelete);
  }
  // Must be lowered before the next line shows the uncovered group, since `EnableRoutine` returns
  // at once while the block is set.
  UiGroup::BlockRefresh() = false;
  if (!stack.empty() && stack.back()) stack.back()->SetActive(true);
}

// Compares objects rather than keys, because one object can be cached under several: a search from
// another parent adds its own entry.
void UiFrame::Forget(const Ref<Object>& dying) {
  std::erase_if(uiCache, [&](const auto& entry) { return entry.second.Get() == dying.Get(); });
}

void UiFrame::EnableOperate() { UiBtn::Switches().allow = true; }
void UiFrame::DisableOperate() { UiBtn::Switches().allow = false; }
void UiFrame::TurnOffOnlyOneMode() { UiBtn::Switches().onlyOne = false; }
void UiFrame::BlockUiGroupRefresh() { UiGroup::BlockRefresh() = true; }
void UiFrame::AllowUiGroupRefresh() { UiGroup::BlockRefresh() = false; }

// Both parameters are taken by value, since the coroutine still needs them after the caller's
// arguments are gone. If there is no such selector, it finishes at once.
Task<> UiFrame::WaitingForSelect(std::string uiSelectName, Ref<Object> parent) {
  const Ref<Object> found = GetUiByName(uiSelectName, parent);
  const Ref<UiSelect> select = found ? found->Get<UiSelect>() : Ref<UiSelect>();
  if (!select) co_return;
  // One flag serves the whole frame object. Cleared before the selector is turned on, it cannot
  // end this wait with an earlier choice.
  hasSelected = false;
  select->waitingSelect = true;
  select->TurnOn(true);
  // A selector destroyed while it is waited for can no longer be chosen from.
  co_await WaitUntil([select] { return !select || UiFrame::Its().hasSelected; });
  if (!select) co_return;
  select->waitingSelect = false;
  select->isON = false;
  if (select->AnimOff) select->AnimOff();
}

void UiGroup::Describe(Fields<UiGroup>& f) { f.Base<MyMono>(); }

bool& UiGroup::BlockRefresh() { return State().blockRefresh; }

// `EnableRoutine` does nothing before `inited` is set, so the first refresh is made here, right
// after the initialisation.
void UiGroup::TryInit() {
  if (inited) return;
  MyMono::TryInit();
  EnableRoutine();
}

void UiGroup::Init() {
  // The default way to hide, until `RegAnims` replaces it. The reference is checked at each call,
  // as the action may outlive the object.
  animOff = [self = Ref<Object>(&GetObject())] {
    if (self) self->SetActive(false);
  };
  // Inactive selectors are collected too, and they must be collected before `RegUiSelectsMethods`,
  // which goes through this list.
  uiSelects = GetComponentsInChildren<UiSelect>(GetObject());
  RegUiSelectsMethods();
  SceneLoader::SetSingletonOrRegIntoPool(GetObject());
  SceneLoader::InitSelfAndChildren(GetObject());
}

// Works in two passes: the methods whose names start with the selector prefix are first published
// as actions on this object, then each selector looks up its object's name followed by each
// suffix. The first pass must be complete before the second can find them.
void UiGroup::RegUiSelectsMethods() {
  Object& object = GetObject();
  const Ref<UiGroup> self(this);
  for (const MethodInfo& method : Type().methods) {
    if (!method.name.starts_with(FrameConst::Names::UiSelectNamePrefix)) continue;
    API::Set(object, method.name, API::Action([self, name = method.name] {
               if (self) self->Invoke(name);
             }));
  }
  for (const Ref<UiSelect>& select : uiSelects) {
    for (std::size_t i = 0; i < std::size(kSuffixes); ++i) {
      // A slot without a matching action keeps what it held.
      if (API::Action action = API::GetAction(object, select->GetObject().Name() + std::string(kSuffixes[i]))) {
        (*select).*kSlots[i] = std::move(action);
      }
    }
  }
}

void UiGroup::EnableRoutine() {
  if (!inited || BlockRefresh()) return;
  // Set before the selectors and `Refresh` run, so that a plain `TryRefresh` from inside them does
  // not start the routine again.
  refreshed = true;
  // Selectors are turned on before `Refresh`, which can therefore rely on their state. Hidden ones
  // are left out.
  for (const Ref<UiSelect>& select : uiSelects) {
    if (select && select->GetObject().IsActiveInHierarchy()) select->TurnOn(true);
  }
  Refresh();
}

// Without `must` this makes up for a refresh that has not happened yet, for example because the
// block was set at the time.
void UiGroup::TryRefresh(bool must) {
  if (!refreshed || must) EnableRoutine();
}

void UiGroup::TurnOn() {
  if (GetObject().IsActive()) return;
  ActiveSelfAndAllParent(GetObject());
  if (animOn) animOn();
}

// The hiding itself is left to `animOff`; one given through `RegAnims` has to switch the object
// off when it is done.
void UiGroup::TurnOff() {
  if (GetObject().IsActive() && animOff) animOff();
}

// Replaces both actions, the default hiding included: with an empty `animOFF`, `TurnOff` does
// nothing.
void UiGroup::RegAnims(std::function<void()> animON, std::function<void()> animOFF) {
  animOn = std::move(animON);
  animOff = std::move(animOFF);
}

}  // namespace zembrel::frame
