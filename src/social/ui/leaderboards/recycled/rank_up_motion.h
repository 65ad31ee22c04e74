#pragma once

#include <functional>

#include "engine/canvas/recycling_list.h"

// The movements that carry a row up a recycling list, in the order in which they are played. The caller changes the
// items in between: it removes the row after the lift and inserts it after the travel. Each raises `Cancelled`.
namespace zembrel::social::rank_up {

Task<> ScrollToStart(Ref<RecyclingList> list, int startIndex, CancellationToken token);
// A copy that floats over the list. Throws `InvalidOperation` if the row is not in view.
Ref<Object> CopyRow(const RecyclingList& list, int index);
// The copy grows while the row's slot closes.
Task<> Lift(Ref<RecyclingList> list, Ref<Object> copy, int startIndex, CancellationToken token);
// The list scrolls under the copy, which then settles on its new place. `renumber` hears of the rows that it passes.
Task<> Travel(Ref<RecyclingList> list, Ref<Object> copy, int startIndex, int endIndex,
              std::function<void(int)> renumber, CancellationToken token);
// The new slot opens while the copy shrinks back. The caller destroys the copy.
Task<> Drop(Ref<RecyclingList> list, Ref<Object> copy, int endIndex, CancellationToken token);

}  // namespace zembrel::social::rank_up
