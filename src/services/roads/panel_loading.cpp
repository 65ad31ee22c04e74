/*
 * Gives the loading panel's two awaited questions default answers, no update and ready, each a
 * frame after the call.
 */
#include "services/roads/panel_loading.h"

#include "engine/async/wait.h"

namespace zembrel::roads {

ZEMBREL_COMPONENT(IPanelLoading);

namespace {

Task<bool> AfterAFrame(bool answer) {
  co_await NextFrame();
  co_return answer;
}

}  // namespace

Task<bool> IPanelLoading::WaitForSelectUpdate() { return AfterAFrame(false); }

Task<bool> IPanelLoading::Loading() { return AfterAFrame(true); }

}  // namespace zembrel::roads
