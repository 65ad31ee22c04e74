#include "older/refused_save_notice.h"

#include "engine/core/shared.h"
#include "engine/scene/templates.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "older/scope.h"
#include "services/roads/start_scene.h"

namespace zembrel::older {
namespace {

constexpr auto kNotice = "SaveRefused";
constexpr float kShownSeconds = 4;

// In real time, so that a pause does not keep it up.
Task<> HideLater(Ref<Object> notice, CancellationSource stop) {
  co_await frame::MyAsync::Delay(kShownSeconds, stop.Token(), true);
  if (notice) notice->SetActive(false);
}

}  // namespace

void TellOfARefusedSave() {
  if (!Shared<roads::StartScene>().useSelfOnly) return;
  const Ref<Object> canvas = frame::Global::Its().GameObjectFromPool("Canvas");
  if (!canvas) return;
  Ref<Object> notice = canvas->Find(kNotice);
  if (!notice) {
    notice = Instantiate(kNotice, canvas, kNameScope.name);
    notice->SetName(kNotice);
  }
  // Over every screen, also one opened since it was last shown.
  notice->SetAsLastSibling();
  notice->SetActive(true);
  frame::MyAsync::Its()
      .StartDebouncing(
          kNotice, [notice](CancellationSource stop) { return HideLater(notice, stop); }, notice)
      .Forget();
}

}  // namespace zembrel::older
