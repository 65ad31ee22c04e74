/*
 * Refits the label only when its text changes, trying the narrow room first and hiding the icon if
 * the text is truncated there.
 */
#include "ui/icon_beside_text.h"

namespace zembrel::ui {

ZEMBREL_COMPONENT(IconBesideText);

void IconBesideText::OnFirstFrame() {
  if (measured) return;
  const Object& box = label->GetObject();
  narrowLeft = box.OffsetMin().x;
  wideLeft = -box.OffsetMax().x;
  measured = true;
}

void IconBesideText::OnLateUpdate() {
  if (!measured) return;
  std::string shown = label->GetText();
  if (shown == fitted) return;
  fitted = std::move(shown);
  Object& box = label->GetObject();
  const auto placeLeftEdge = [&box](float left) { box.SetOffsets({left, box.OffsetMin().y}, box.OffsetMax()); };
  // The previous text may have left the wide inset in place, so the narrow one is restored before
  // truncation is tested.
  placeLeftEdge(narrowLeft);
  const bool fitsBeside = !label->Layout().truncated;
  if (!fitsBeside) placeLeftEdge(wideLeft);
  if (icon) icon->SetActive(fitsBeside);
}

}  // namespace zembrel::ui
