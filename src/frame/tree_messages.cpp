/*
 * Passes a named call down an object tree by recursion, walking a copied child list and skipping
 * references that have become empty meanwhile.
 */
#include "frame/tree_messages.h"

#include "engine/scene/component.h"

namespace zembrel::frame {

void SendDown(Object& target, std::string_view message) {
  const std::vector<Ref<Object>> children = target.Children();
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    if (*child) SendDown(**child, message);
  }
  for (const Ref<Component>& component : target.GetAll<Component>()) {
    if (component) component->Invoke(message);
  }
}

}  // namespace zembrel::frame
