/*
 * Collects a player's text and writes it as a Markdown report. Edits in the input refresh the
 * counter and the send button; a click runs OnSend, which has Write gather the sections and store
 * the file. A derived panel supplies the loading, success and failure displays.
 */
#include "services/feedback.h"

#include "engine/canvas/button.h"
#include "engine/canvas/input_field.h"
#include "engine/canvas/text.h"
#include "engine/core/date_time.h"
#include "engine/core/unicode.h"
#include "engine/host/data_folder.h"
#include "ui/close_when_on_top.h"

namespace zembrel::services {

// Adds the line break before the closing fence itself, so `code` needs none at its end.
void AppendMDCodeBlock(std::string& text, std::string_view code, std::string_view lang) {
  text += fmt::format("```{}\n{}\n```\n", lang, code);
}

void ReportPanel::Describe(Fields<ReportPanel>& f) {
  f.Base<DialogPanel>().Add(FIELD(input)).Add(FIELD(counter)).Add(FIELD(sendBtn)).Add(FIELD(sections));
}

void ReportPanel::OnCreate() {
  DialogPanel::OnCreate();
  input->SetCharacterLimit(kMaxTextLength);
  input->onValueChanged.Subscribe(this, [this] { OnTextChanged(); });
  sendBtn->onClick.Subscribe(this, [this] { return OnSend(); });
  // Run once by hand, so that the counter and the button are right before the first edit.
  OnTextChanged();
}

void ReportPanel::OnTextChanged() {
  // Counts UTF-16 units, so an emoji outside the basic plane adds two.
  counter->SetText(fmt::format("{}/{}", Utf16Length(input->GetText()), kMaxTextLength));
  sendBtn->SetInteractable(!Trim(input->GetText()).empty());
}

Task<> ReportPanel::OnSend() {
  ShowLoading(true);
  try {
    // Hides the loading display on leaving the try block, so it is gone before either the success
    // or the failure is shown.
    const Finally hide([this] { ShowLoading(false); });
    // The time limit covers the sections as well as the file.
    co_await Timeout(Write(input->GetText() + "\n\n"), kSendTimeout);
  } catch (const Error&) {
    co_return ShowFailure(std::current_exception());
  }
  ShowSuccessMsg();
  // A notice may have come up over the panel while the report was written.
  co_await ui::CloseWhenOnTop(this);
}

Task<> ReportPanel::Write(std::string report) {
  // Sections run one after another, and each gets the text built so far and answers the whole of
  // it.
  for (const auto& section : sections) report = co_await section->AppendAsync(report);
  // The time is in UTC and written with dashes, since Windows allows no colons in file names.
  const std::string name = "Feedback/" + DateTime::Utc(Time::Now()).Format("yyyy-MM-dd_HH-mm-ss") + ".md";
  co_await Shared<DataFolder>().WriteAsync(name, std::move(report));
}

}  // namespace zembrel::services
