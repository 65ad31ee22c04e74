#pragma once

#include <vector>

#include "ui/ui_panel.h"

namespace zembrel::shell {

// An explanation whose parts pop in one group after another. It cannot be closed until all are there.
//
//   <InformationPanel closeBtn="Close"><groups transforms="Title"/><groups transforms="Icon Arrow"/></InformationPanel>
class InformationPanel : public ui::UIPanel {
 public:
  struct AnimationTransform {
    static void Describe(Fields<AnimationTransform>& f) { f.Add(FIELD(transforms)); }
    std::vector<Ref<Object>> transforms;
  };

  static void Describe(Fields<InformationPanel>& f);

 protected:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;
  virtual Task<> DoInformationAnim(CancellationToken token);

  Ref<Button> closeBtn;
  std::vector<AnimationTransform> groups;

 private:
  Subscription closing;
};

}  // namespace zembrel::shell
