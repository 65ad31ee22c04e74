/*
 * Draws a member count before and after reading the clan capacity; until a read has succeeded, the
 * text is the bare number, such as "12".
 */
#include "social/ui/core/member_count.h"

#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"

namespace zembrel::social {
namespace {

struct KnownClanCapacity {
  std::optional<int> value;
};

std::string CapacityText(int members) {
  const std::optional<int> capacity = Shared<KnownClanCapacity>().value;
  return capacity ? fmt::format("{}/{}", members, *capacity) : std::to_string(members);
}

}  // namespace

Task<> ShowMemberCountAsync(Ref<Text> label, int members, CancellationToken token) {
  label->SetText(CapacityText(members));
  // Stored before the token is looked at, so even a cancelled call gives the next one a capacity.
  Shared<KnownClanCapacity>().value = co_await GetIntValueAsync(DBCache::ClanCapacity());
  if (!token.IsCancelled()) label->SetText(CapacityText(members));
}

}  // namespace zembrel::social
