/*
 * Gives a text label its translation key once, when the component is created, and does nothing for
 * an empty key or while `useSelfOnly` is set.
 */
#include "older/translated_label.h"

#include "engine/canvas/text.h"
#include "engine/core/errors.h"
#include "engine/core/shared.h"
#include "older/scope.h"
#include "services/roads/start_scene.h"

namespace zembrel::older {

ZEMBREL_COMPONENT(TranslatedLabel);

void TranslatedLabel::Describe(Fields<TranslatedLabel>& f) {
  f.Add(FIELD(key), LocalizationKeyAttribute{}).Add(FIELD(label));
}

void TranslatedLabel::OnCreate() {
  if (key.empty() || Shared<roads::StartScene>().useSelfOnly) return;
  const Ref<Object> target = label.empty() ? Ref<Object>(&GetObject()) : GetObject().Find(label);
  const Ref<Text> text = target ? target->Get<Text>() : Ref<Text>();
  // Covers both a path that finds no object and an object without a Text, so a wrong `label` stops
  // at creation.
  if (!text)
    throw InvalidOperation(fmt::format("{} has no label \"{}\" for the text \"{}\"", GetObject().Name(), label, key));
  text->SetTextKey(key);
}

}  // namespace zembrel::older
