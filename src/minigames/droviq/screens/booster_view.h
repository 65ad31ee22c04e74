#pragma once

#include "engine/assets/sprite.h"
#include "engine/canvas/pointer.h"
#include "engine/scene/component.h"
#include "minigames/droviq/screens/offers.h"
#include "realtime/client/reference.h"

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::minigames::droviq {

// A booster to take into the next level. It shows the time left of an unlimited period, else its stock, else a mark
// that offers a pack; a tap ticks it, or opens the offer when the mark shows. It never spends: whoever starts the
// level reads `isChecked`.
//
// Fields: unselectedSprite, selectedSprite, buttonImage, _countGo, _countText, _addMark, _checkedMark,
// _countDownText, _countDownBack (the pill behind the countdown, shown with it), _checkedWhenUnlimited.
class BoosterView : public Component, public IClickHandler {
 public:
  static void Describe(Fields<BoosterView>& f);

  bool isChecked() const;
  void OnPointerClick(const PointerEvent& event) override;

 protected:
  virtual realtime::DbRef _count() const = 0;
  virtual realtime::DbRef _unlimitedEndingTime() const = 0;
  virtual BoosterInputParameter CreateBoosterInputParameter() const = 0;

 private:
  void OnCreate() override;
  Task<> OnPeriodReported(bool over);
  Task<> OnStock(int stock);
  Task<> Toggle();
  void ShowLook(int stock, bool periodOver);

  Sprite unselectedSprite;
  Sprite selectedSprite;
  Ref<Image> buttonImage;
  Ref<Object> _countGo;
  Ref<Text> _countText;
  Ref<Object> _addMark;
  Ref<Object> _checkedMark;
  Ref<Text> _countDownText;
  Ref<Object> _countDownBack;
  bool _checkedWhenUnlimited = false;
};

class LightningBoosterView : public BoosterView {
 public:
  static void Describe(Fields<LightningBoosterView>& f);

 protected:
  realtime::DbRef _count() const override;
  realtime::DbRef _unlimitedEndingTime() const override;
  BoosterInputParameter CreateBoosterInputParameter() const override;
};

class ExtraTimeBoosterView : public BoosterView {
 public:
  static void Describe(Fields<ExtraTimeBoosterView>& f);

 protected:
  realtime::DbRef _count() const override;
  realtime::DbRef _unlimitedEndingTime() const override;
  BoosterInputParameter CreateBoosterInputParameter() const override;
};

}  // namespace zembrel::minigames::droviq
