#include "engine/async/wait.h"
#include "social/ui/core/container.h"

namespace zembrel::social {
namespace {

// Swaps a spinner for a message once it has been shown for the network timeout. The wait itself goes on, so the page
// still fills if the server answers after all. Fields: spinner, message.
class LoadingState : public Component {
 public:
  static void Describe(Fields<LoadingState>& f) { f.Add(FIELD(spinner)).Add(FIELD(message)); }

 private:
  void OnEnable() override { SpinUntilOverdue(RunningToken()).Forget(); }

  Task<> SpinUntilOverdue(CancellationToken token) {
    ShowOverdue(false);
    co_await DelayUnscaled(Container::Instance()->NetworkTimeout(), token);
    ShowOverdue(true);
  }

  void ShowOverdue(bool isOverdue) const {
    spinner->SetActive(!isOverdue);
    message->SetActive(isOverdue);
  }

  Ref<Object> spinner;
  Ref<Object> message;
};

}  // namespace

ZEMBREL_COMPONENT(LoadingState);

}  // namespace zembrel::social
