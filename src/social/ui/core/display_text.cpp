/*
 * Turns time spans and counts into the text that social screens show, and keeps labels in step
 * with database nodes. Units and patterns come from the localization, and a node's value is put
 * into its pattern before the whole goes through `ToRTLString`.
 */
#include "social/ui/core/display_text.h"

#include "engine/canvas/text.h"
#include "engine/core/unicode.h"
#include "services/localization/localization.h"
#include "social/backend/readers.h"

namespace zembrel::social {

std::string ToReadableString(TimeSpan span) {
  constexpr size_t kPartsShown = 2;
  const auto withUnit = [](int count, const char* unitKey) {
    return services::FormatText(services::Localization::Instance()[unitKey], {std::to_string(count)});
  };
  const std::pair<int, const char*> parts[] = {{span.Days(), "timeDays"},
                                               {span.Hours(), "timeHours"},
                                               {span.Minutes(), "timeMinutes"},
                                               {span.Seconds(), "timeSeconds"}};
  std::vector<std::string> shown;
  for (const auto& [count, unitKey] : parts) {
    // A part that is zero or negative is skipped without using up a place, so 2 days and 9 seconds
    // show both. Smaller parts are cut off, not rounded: 1 day, 2 hours and 59 minutes show as 1
    // day and 2 hours.
    if (count > 0 && shown.size() < kPartsShown) shown.push_back(withUnit(count, unitKey));
  }
  return shown.empty() ? withUnit(0, "timeSeconds") : Join(shown, " ");
}

std::string ToClockString(TimeSpan span) {
  return fmt::format("{:02}:{:02}:{:02}", span.Hours(), span.Minutes(), span.Seconds());
}

void ShowBadgeCount(const Ref<Text>& label, int count) {
  if (!label) return;
  label->GetObject().Parent()->SetActive(count > 0);
  label->SetText(std::to_string(count));
}

Subscription SubscribeToTmpText(const DbRef& node, Ref<Text> label, std::string format) {
  return OnStrValueChangedAsObservable(node).Subscribe([label, format](const std::string& value) {
    // The label may be destroyed while the subscription still runs.
    if (label) label->SetText(ToRTLString(services::FormatText(format, {value}), format));
  });
}

}  // namespace zembrel::social
