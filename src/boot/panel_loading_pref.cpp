/*
 * Runs the boot's plain loading screen, from looking up its parts to calling the game's entrance
 * by name. SetAndStart must come first: it fills the references that the other methods use and
 * starts the Progress loop. From then on SetProgress only moves the target in nowProgress, and the
 * loop eases the bar towards it each fixed step. EndAndExit stops the loop, hides the panel and
 * hands control on.
 */
#include "boot/panel_loading_pref.h"

#include "boot/utils/aot_const.h"
#include "boot/utils/aot_utils.h"
#include "boot/utils/scope.h"
#include "engine/async/wait.h"
#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "services/roads/named_entries.h"
#include "services/text/arabic_reverser.h"

namespace zembrel::boot {
namespace {

Ref<Object> Part(const Object& parent, std::string_view name) { return RequirePart(parent, name, "loading panel"); }

// Throws for a missing component here, at the start, so that the methods that show text can use
// their references unchecked.
template <class T>
Ref<T> PartWith(const Object& parent, std::string_view name) {
  Ref<T> component = Part(parent, name)->Get<T>();
  if (!component)
    throw InvalidOperation(fmt::format("The loading panel's \"{}\" lacks its {}", name, TypeName(typeid(T))));
  return component;
}

// The caption is the button's first child. The result is empty when there is no child or it
// carries no text, so callers test it.
Ref<Text> Caption(const Object& button) {
  const std::vector<Ref<Object>> children = button.Children();
  return children.empty() ? Ref<Text>() : children.front()->Get<Text>();
}

const bool kRegistered = roads::RegisterComponentAdder("ZembrelAssembly", "PanelLoadingPref", [](Object& object) {
  return Ref<Component>(object.Add<PanelLoadingPref>());
});

}  // namespace

ZEMBREL_COMPONENT(PanelLoadingPref);

void PanelLoadingPref::SetAndStart() {
  Object& panel = GetObject();
  panel.SetActive(true);
  titleText = PartWith<Text>(panel, "Title");
  infoText = PartWith<Text>(panel, "Info");
  loadingInfoText = PartWith<Text>(panel, "LoadingInfo");
  loadingImg = PartWith<Image>(panel, "LoadingImg");
  tipWindow = Part(panel, "TipWindow");
  tipText = PartWith<Text>(*tipWindow, "Tip");
  btnYes = Part(*tipWindow, "Btn-Yes");
  btnNo = Part(*tipWindow, "Btn-No");
  for (const Ref<Text>& line : {titleText, infoText, loadingInfoText, tipText}) line->SetText("");
  loadingImg->SetFillAmount(0);
  tipWindow->SetActive(false);
  // Ends the loop of an earlier start, so that two loops never ease the same bar.
  StopProgress();
  loading = Progress();
}

void PanelLoadingPref::StopProgress() { stopLoading.Restart(); }

Task<> PanelLoadingPref::Progress() {
  const CancellationToken token = stopLoading.Token();
  if (const Ref<Image> background = GetObject().Get<Image>()) {
    const Color target = background->GetColor();
    background->SetColor(Color::Clear());
    // Step 1 shows a tenth of the target colour and step 10 exactly the target, so the fade leaves
    // no rounding behind.
    for (int step = 1; step <= kFadeFrames; ++step) {
      background->SetColor(target * (static_cast<float>(step) / kFadeFrames));
      co_await NextFrame(token);
    }
  }
  // Whatever an instant SetProgress put in the bar during the fade is dropped; nowProgress is
  // kept, so the bar climbs to it from empty.
  loadingImg->SetFillAmount(0);
  for (;;) {
    co_await NextFixedStep(token);
    EaseBar();
  }
}

void PanelLoadingPref::ShowTip(const std::string& tip, const std::string& yes, const std::string& no) {
  tipText->SetText(tip);
  if (const Ref<Text> caption = Caption(*btnYes)) caption->SetText(yes);
  if (const Ref<Text> caption = Caption(*btnNo)) caption->SetText(no);
  // Yes comes where reading begins: at the left, or at the right in a language written from right to left.
  const Vec2 yesAt = btnYes->AnchoredPosition();
  const Vec2 noAt = btnNo->AnchoredPosition();
  // Swaps only when the present order is the wrong one, so repeated tips do not flip the buttons.
  // With Yes at -100 and No at 100, an Arabic tip swaps them; a second one finds Yes at the right
  // and leaves them.
  if ((yesAt.x > noAt.x) != services::ContainsArabic(tip)) {
    btnYes->SetAnchoredPosition(noAt);
    btnNo->SetAnchoredPosition(yesAt);
  }
}

Task<bool> PanelLoadingPref::WaitForSelectUpdate() {
  tipWindow->SetActive(true);
  // 0 means unanswered, 1 yes and -1 no. It is shared with the click handlers, which may outlive
  // this coroutine.
  auto answer = std::make_shared<int>(0);
  const auto choose = [answer, window = tipWindow](int chosen) {
    *answer = chosen;
    if (window) window->SetActive(false);
  };
  btnYes->Add<Button>()->onClick.Subscribe(this, [choose] { choose(1); });
  btnNo->Add<Button>()->onClick.Subscribe(this, [choose] { choose(-1); });
  while (*answer == 0) co_await NextFrame();
  co_return *answer > 0;
}

void PanelLoadingPref::SetProgress(float progressRate, bool instantly) {
  nowProgress = progressRate;
  if (instantly && loadingImg) loadingImg->SetFillAmount(progressRate);
}

void PanelLoadingPref::ShowTitle(const std::string& title) { titleText->SetText(title); }
void PanelLoadingPref::ShowInfo(const std::string& info) { infoText->SetText(info); }
void PanelLoadingPref::ShowLoadingInfo(const std::string& show) { loadingInfoText->SetText(show); }

// With the target at 1, an empty bar goes to 0.1, 0.19, then 0.271: the steps shrink as it gets
// near.
void PanelLoadingPref::EaseBar() {
  const float fill = loadingImg->FillAmount();
  loadingImg->SetFillAmount(fill + (nowProgress - fill) * kEasing);
}

float PanelLoadingPref::BarFill() const { return loadingImg ? loadingImg->FillAmount() : 0; }

void PanelLoadingPref::EndAndExit() {
  StopProgress();
  GetObject().SetActive(false);
  const Ref<AotConst> aot = AotConst::Its();
  const AotConstClass constants = aot ? aot->aotConst : AotConstClass{};
  roads::CallStatic(constants.EntranceAssemblyName, constants.EntranceClassName,
                    constants.EntranceMethodNameForLoadingFinished);
}

}  // namespace zembrel::boot
