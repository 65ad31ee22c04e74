#include "social/ui/core/display_text.h"

#include "engine/canvas/text.h"
#include "engine/core/unicode.h"
#include "services/localization/localization.h"
#include "social/backend/readers.h"

namespace zembrel::social {

std::string ToReadableString(TimeSpan span) {
  constexpr size_t kPartsShown = 2;
  const std::pair<int, char> parts[] = {
      {span.Days(), 'd'}, {span.Hours(), 'h'}, {span.Minutes(), 'm'}, {span.Seconds(), 's'}};
  std::vector<std::string> shown;
  for (const auto& [count, unit] : parts) {
    if (count > 0 && shown.size() < kPartsShown) shown.push_back(fmt::format("{}{}", count, unit));
  }
  return shown.empty() ? "0s" : Join(shown, " ");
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
    if (label) label->SetText(ToRTLString(services::FormatText(format, {value}), format));
  });
}

}  // namespace zembrel::social
