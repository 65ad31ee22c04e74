/*
 * Answers the frame's questions and passes on its screen commands through functions looked up in
 * the global pool. The lookup is repeated on each call and its result is not kept here.
 */
#include "frame/cross_invocation.h"

#include "frame/frame_const.h"
#include "frame/global.h"
#include "services/roads/named_entries.h"

namespace zembrel::frame {
namespace {

// T comes from the fallback, so the fallback also picks the provider's type: `1.0f` asks for a
// float provider, where `1.0` would ask for a double one.
template <class T>
T Ask(std::string_view key, T fallback) {
  const auto provider = Global::Its().ProviderFromPool<T>(key);
  return provider ? provider() : fallback;
}

}  // namespace

void CrossInvocation::RefreshSingleton() {
  using namespace FrameConst::Names;
  roads::CallStatic(GameRegCrossToFrameAssemblyName, GameRegCrossToFrameClassName, GameRegCrossToFrameMethodName);
}

bool CrossInvocation::IsBgmON() const { return Ask(FrameConst::GlobalKey::bgmON, true); }
bool CrossInvocation::IsSoundON() const { return Ask(FrameConst::GlobalKey::soundON, true); }
bool CrossInvocation::IsVolumeON() const { return Ask(FrameConst::GlobalKey::volumeON, true); }
float CrossInvocation::GetVolumeFactor() const { return Ask(FrameConst::GlobalKey::volumeFactor, 1.0f); }

void CrossInvocation::PushUi_UseNotSelf(const std::string& uiGroupName, bool disableCurrUi) const {
  if (const auto push = Global::Its().FromPool<PushUi>(FrameConst::GlobalKey::PushUi_UseNotSelf)) {
    push(uiGroupName, disableCurrUi);
  }
}

void CrossInvocation::PushUiAsync_UseNotSelf(const std::string& uiGroupName, bool disableCurrUi, SetUi setUI) const {
  // Without a registered callback `setUI` is dropped uncalled, so a caller cannot count on it to
  // run.
  if (const auto push = Global::Its().FromPool<PushUiAsync>(FrameConst::GlobalKey::PushUiAsync_UseNotSelf)) {
    push(uiGroupName, disableCurrUi, std::move(setUI));
  }
}

void CrossInvocation::PopUi_UseNotSelf(int n) const {
  if (const auto pop = Global::Its().FromPool<PopUi>(FrameConst::GlobalKey::PopUi_UseNotSelf)) pop(n);
}

}  // namespace zembrel::frame
