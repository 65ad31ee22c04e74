#pragma once

#include "engine/async/task.h"

namespace zembrel {
class Text;
}

namespace zembrel::social {

// Shows "12/30": at once with the capacity that was read last, and again when it has been read, unless the token has
// been cancelled by then.
Task<> ShowMemberCountAsync(Ref<Text> label, int members, CancellationToken token);

}  // namespace zembrel::social
