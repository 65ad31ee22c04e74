/*
 * Sets a text key on a label as the component is created: the label is on the component's own
 * object, or on the one found by the name in `label`.
 */
#include "older/older_text.h"

#include "engine/canvas/text.h"
#include "engine/core/errors.h"
#include "engine/core/shared.h"
#include "services/roads/start_scene.h"

namespace zembrel::older {

ZEMBREL_COMPONENT(OlderText);

void OlderText::Describe(Fields<OlderText>& f) { f.Add(FIELD(key)).Add(FIELD(label)); }

void OlderText::OnCreate() {
  // Without a key, or with `useSelfOnly` on, the label is left untouched and never looked for.
  if (key.empty() || Shared<roads::StartScene>().useSelfOnly) return;
  const Ref<Object> target = label.empty() ? Ref<Object>(&GetObject()) : GetObject().Find(label);
  const Ref<Text> text = target ? target->Get<Text>() : Ref<Text>();
  if (!text)
    throw InvalidOperation(fmt::format("{} has no label \"{}\" for the text \"{}\"", GetObject().Name(), label, key));
  text->SetTextKey(key);
}

}  // namespace zembrel::older
