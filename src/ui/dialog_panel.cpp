#include "ui/dialog_panel.h"

#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/pointer.h"
#include "ui/settings.h"

namespace zembrel::ui {
namespace {

class MaskTap : public Component, public IClickHandler {
 public:
  void OnPointerClick(const PointerEvent&) override { tapped.Emit(); }

  Subject<> tapped;
};

// A pop-up that sorts apart from the stack has its mask sorted just below it.
void SortUnder(Object& mask, const UIPanel& popup) {
  const Ref<Canvas> sorting = popup.Get<Canvas>();
  const bool apart = sorting && sorting->OverrideSorting();
  if (!apart && !mask.GetPtr<Canvas>()) return;
  const Ref<Canvas> canvas = mask.GetOrAdd<Canvas>();
  canvas->SetOverrideSorting(apart);
  if (!apart) return;
  canvas->SetSortingLayer(sorting->GetSortingLayer());
  canvas->SetSortingOrder(sorting->SortingOrder() - 1);
}

// The mask of a pop-up of either kind; none for another panel.
Ref<Image> MaskOf(const Ref<UIPanel>& panel) {
  if (const Ref<PanelMask> component = panel->Get<PanelMask>()) return component->GetMask();
  const Ref<DialogPanel> dialog = panel.As<DialogPanel>();
  return dialog ? dialog->GetMask() : nullptr;
}

}  // namespace

Ref<Image> PopupMask::Create(UIPanel& popup, Color color) {
  const Ref<Object> mask = Object::Create("Mask", popup.UiStack()->GetObject());
  mask->SetLayer(popup.GetObject().Layer());
  mask->FillParent();
  mask->Add<FillScreen>();
  mask->SetSiblingIndex(popup.GetObject().SiblingIndex());
  SortUnder(*mask, popup);
  const Ref<Image> image = mask->Add<Image>();
  image->SetColor(color);
  return image;
}

void PopupMask::Enter(UIPanel& popup, PopupMask* below, const std::function<Ref<Image>()>& create, bool tapCloses) {
  const Ref<UIStack> stack = popup.UiStack();
  if (below && below->image) {
    image = below->image;
    below->lent = true;
    MoveUnder(popup);
  } else {
    image = create();
    if (DefaultAnimation* animation = stack->GetDefaultAnimation()) animation->PlayDialogMaskEnterAnim(image, nullptr);
  }
  popup.closesOnMaskTap = tapCloses;
  if (!tapCloses) return;
  // One tap reaches every pop-up on a shared mask, the lowest first, so only the one on top at that moment closes.
  image->GetObject().GetOrAdd<MaskTap>()->tapped.Subscribe(&popup, [stack, self = Ref(popup)] {
    if (stack->TopPanel() == self) self->Close();
  });
}

void PopupMask::Exit(UIPanel& popup, PopupMask* below) {
  const Ref<UIStack> stack = popup.UiStack();
  if (!image) return;
  // A pop-up that entered over this one stands on the mask: when this one is closed first, the mask stays with it.
  if (lent) {
    image = {};
  } else if (below && below->image == image) {
    below->lent = false;
    MoveUnder(*stack->TopPanel());
  } else if (DefaultAnimation* animation = stack->GetDefaultAnimation()) {
    animation->PlayDialogMaskExitAnim(image, [mask = image] { mask->GetObject().Destroy(); });
  } else {
    image->GetObject().Destroy();
  }
}

void PopupMask::OnPopupHidden(UIPanel& popup) {
  if (!beCovered || popup.GetObject().IsActive() || !image) return;
  // One put away after its exit was covered by a panel that entered as it left: it hides nothing any more.
  if (!popup.UiStack() || !popup.UiStack()->Holds(popup)) return;
  // The pop-up that hid this one stands on the mask, over the panel behind.
  if (lent && image->GetObject().IsActive()) return;
  // Pop-ups below that were hidden by the one above them, on this mask, left the panel behind the pile in view. A panel
  // still on its way out has left the stack already: hidden, it would never end its exit.
  const auto passOver = [&](const Ref<UIPanel>& panel) {
    return !popup.UiStack()->Holds(*panel) || (!panel->GetObject().IsActive() && MaskOf(panel) == image);
  };
  Ref<UIPanel> behind = popup.UnderPanel();
  while (behind && passOver(behind)) behind = behind->UnderPanel();
  for (Object* object : {&image->GetObject(), behind ? &behind->GetObject() : nullptr}) {
    if (!object || !object->IsActive()) continue;
    hidden.emplace_back(object);
    object->SetActive(false);
  }
}

void PopupMask::OnPopupShown() {
  for (const Ref<Object>& object : std::exchange(hidden, {})) {
    if (object) object->SetActive(true);
  }
}

void PopupMask::MoveUnder(const UIPanel& popup) const {
  Object& mask = image->GetObject();
  const int index = popup.GetObject().SiblingIndex();
  mask.SetSiblingIndex(mask.SiblingIndex() < index ? index - 1 : index);
  SortUnder(mask, popup);
}

ZEMBREL_COMPONENT(DialogPanel);

void DialogPanel::Describe(Fields<DialogPanel>& f) { f.Base<UIPanel>().Add(FIELD(tapMaskClose)); }

Task<> DialogPanel::OnEnter(CancellationToken token) {
  mask.Enter(*this, MaskBelow(), [this] { return CreateMask(); }, tapMaskClose);
  return UIPanel::OnEnter(std::move(token));
}

Task<> DialogPanel::OnExit(CancellationToken token) {
  mask.Exit(*this, MaskBelow());
  return UIPanel::OnExit(std::move(token));
}

Task<> DialogPanel::OnEnterBackground(Ref<UIPanel>, CancellationToken) {
  mask.SetCovered(true);
  return {};
}

Task<> DialogPanel::OnEnterForeground(Ref<UIPanel>, CancellationToken) {
  mask.SetCovered(false);
  return {};
}

Ref<Image> DialogPanel::CreateMask() { return PopupMask::Create(*this, Shared<Settings>().dialogBkgColor); }

PopupMask* DialogPanel::MaskBelow() const {
  const Ref<DialogPanel> below = UiStack()->TopPanel().As<DialogPanel>();
  return below ? &below->mask : nullptr;
}

ZEMBREL_COMPONENT(PanelMask);

void PanelMask::Describe(Fields<PanelMask>& f) { f.Add(FIELD(tapMaskClose)); }

void PanelMask::OnCreate() {
  panel = Get<UIPanel>();
  panel->OnBeginEnter().Subscribe(
      this, [this] { mask.Enter(*panel, MaskBelow(), [this] { return CreateMask(); }, tapMaskClose); });
  panel->OnBeginExit().Subscribe(this, [this] { mask.Exit(*panel, MaskBelow()); });
  panel->OnBeginEnterBackground().Subscribe(this, [this] { mask.SetCovered(true); });
  panel->OnBeginEnterForeground().Subscribe(this, [this] { mask.SetCovered(false); });
}

void PanelMask::OnDisable() {
  if (panel) mask.OnPopupHidden(*panel);
}

Color PanelMask::GetColor() const { return Shared<Settings>().dialogBkgColor; }

PopupMask* PanelMask::MaskBelow() const {
  const Ref<UIPanel> top = panel->UiStack()->TopPanel();
  const Ref<PanelMask> below = top ? top->Get<PanelMask>() : nullptr;
  return below ? &below->mask : nullptr;
}

ZEMBREL_COMPONENT(PanelColorMask);

void PanelColorMask::Describe(Fields<PanelColorMask>& f) { f.Base<PanelMask>().Add(FIELD(color)); }

}  // namespace zembrel::ui
