#pragma once

#include "ui/ui_stack.h"

namespace zembrel::ui {

// The dimming mask under one pop-up. Stacked pop-ups of one kind share a mask, which lies under the topmost.
class PopupMask {
 public:
  // `below` is the mask of the pop-up that this one enters over or returns to, if that is one of its kind.
  void Enter(UIPanel& popup, PopupMask* below, const std::function<Ref<Image>()>& create, bool tapCloses);
  void Exit(UIPanel& popup, PopupMask* below);
  void SetCovered(bool value) { beCovered = value; }
  // A pop-up that is hidden by a full-screen panel takes its mask and the panel behind it along, past the pop-ups
  // below that share its mask; one hidden by a pop-up that stands on its mask leaves both.
  void OnPopupHidden(UIPanel& popup);
  void OnPopupShown();

  const Ref<Image>& GetImage() const { return image; }
  static Ref<Image> Create(UIPanel& popup, Color color);

 private:
  void MoveUnder(const UIPanel& popup) const;

  Ref<Image> image;
  std::vector<Ref<Object>> hidden;
  bool beCovered = false;
  // A pop-up above shares the mask.
  bool lent = false;
};

// A pop-up over a mask. Field: `tapMaskClose`. Overrides of the four steps and of the two hooks call these.
class DialogPanel : public UIPanel {
 public:
  static void Describe(Fields<DialogPanel>& f);

  Ref<Image> GetMask() const { return mask.GetImage(); }

 protected:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;
  Task<> OnEnterBackground(Ref<UIPanel> pushPanel, CancellationToken token) override;
  Task<> OnEnterForeground(Ref<UIPanel> popPanel, CancellationToken token) override;
  void OnEnable() override { mask.OnPopupShown(); }
  void OnDisable() override { mask.OnPopupHidden(*this); }

  virtual Ref<Image> CreateMask();

 private:
  PopupMask* MaskBelow() const;

  bool tapMaskClose = false;
  PopupMask mask;
};

// Gives any panel on the same object a mask. Field: `tapMaskClose`.
class PanelMask : public Component {
 public:
  static void Describe(Fields<PanelMask>& f);

  Ref<Image> GetMask() const { return mask.GetImage(); }

 protected:
  void OnCreate() override;
  void OnEnable() override { mask.OnPopupShown(); }
  void OnDisable() override;

  virtual Color GetColor() const;
  virtual Ref<Image> CreateMask() { return PopupMask::Create(*panel, GetColor()); }

 private:
  PopupMask* MaskBelow() const;

  bool tapMaskClose = false;
  Ref<UIPanel> panel;
  PopupMask mask;
};

// A mask with a `color` of its own.
class PanelColorMask : public PanelMask {
 public:
  static void Describe(Fields<PanelColorMask>& f);

 protected:
  Color GetColor() const override { return color; }

 private:
  Color color = Color::Black().WithAlpha(0.5f);
};

}  // namespace zembrel::ui
