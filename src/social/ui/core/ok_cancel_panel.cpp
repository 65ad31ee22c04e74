/*
 * Sets up a dialog each time it receives a config, as a question with two answers or a notice with
 * one. The result starts as false and turns true just before OK closes the panel, so the other
 * ways out leave it false.
 */
#include "social/ui/core/ok_cancel_panel.h"

#include "engine/canvas/text.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(OkCancelPanel);

namespace {

// A notice's one answer takes the room of both, so that its caption reads on one line.
constexpr float kLoneAnswerWidth = 700;

// An empty key leaves the caption that the button has.
void SetCaption(const Object& button, const std::string& key) {
  if (!key.empty()) button.GetInChildren<Text>(Inactive::Include)->SetTextKey(key);
}

}  // namespace

void OkCancelPanel::Describe(Fields<OkCancelPanel>& f) {
  f.Base<DialogPanel>();
  f.Add(FIELD(titleText)).Add(FIELD(contentText));
  f.Add(FIELD(closeBtn)).Add(FIELD(okBtn));
  f.Add(FIELD(cancelBtn));
  f.Method("OnOkBtnClicked", &OkCancelPanel::OnOkBtnClicked);
}

void OkCancelPanel::InputParameter(Config config) {
  titleText->SetText(std::move(config.title));
  contentText->SetText(std::move(config.content));
  SetCaption(*okBtn, config.okBtnTextKey);
  SetCaption(*cancelBtn, config.cancelBtnTextKey);
  cancelBtn->SetActive(config.isCancelBtnVisible);
  // Taken once, before the first `SetSize`: later the button may still be 700 wide from a notice.
  if (!pairedWidth) pairedWidth = okBtn->Size().x;
  okBtn->SetSize({config.isCancelBtnVisible ? *pairedWidth : kLoneAnswerWidth, okBtn->Size().y});
  closeBtn->SetActive(config.isCloseBtnVisible);
  returnValue = false;
}

void OkCancelPanel::OnOkBtnClicked() {
  returnValue = true;
  Close();
}

}  // namespace zembrel::social
