/*
 * Tracks which component is being made and ends its waits and subscriptions when it dies. `Make`
 * puts a `Construction` on the stack, the `Mortal` constructor enters itself there, and member
 * subjects then fetch its token.
 */
#include "engine/async/ref.h"

#include "engine/core/errors.h"
#include "engine/core/shared.h"

namespace zembrel {

Mortal::Construction* Mortal::construction = nullptr;

Mortal::Construction::Construction()
    : outer(std::exchange(construction, this)), sharedDepth(SharedScope::Making::Depth()) {}

Mortal::Construction::~Construction() { construction = outer; }

Mortal::Mortal() : life(std::make_shared<Mortal*>(this)) {
  // Only the first one counts: the base is constructed before its members, so a `Mortal` among
  // those cannot take its place.
  if (construction && !construction->made) construction->made = this;
}

Mortal::~Mortal() {
  MarkDestroyed();
  EndWaits();
}

void Mortal::Keep(Subscription subscription) {
  if (!IsDestroyed() && subscription) kept.Add(std::move(subscription));
}

CancellationToken Mortal::TokenUnderConstruction() {
  // A different depth means that a shared object is being made in between, and its subjects must
  // not end with this component.
  if (!construction || !construction->made || construction->sharedDepth != SharedScope::Making::Depth()) return {};
  return construction->made->DestroyToken();
}

void Mortal::EndWaits() {
  kept.Clear();
  destroyed.Cancel();
}

void RefBase::ThrowUnusable() const {
  if (life) throw ObjectDestroyed();
  throw InvalidOperation("An empty Ref was used: a template field is not set, or a lookup found nothing");
}

}  // namespace zembrel
