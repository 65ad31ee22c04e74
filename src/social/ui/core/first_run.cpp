/*
 * Gives an account what it still lacks, in steps that can be repeated: it reads the record, writes
 * only the missing parts, and marks the account last.
 */
#include "social/ui/core/first_run.h"

#include "engine/async/wait.h"
#include "platform/sign_in.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/names.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"

namespace zembrel::social {

Task<> RunFirstRunAsync(NewPlayer player, float timeout, CancellationToken token) {
  const platform::Account account = platform::CurrentUser().value_or(platform::Account());
  const auto step = [&]<class T>(Task<T> task) { return WithCancellation(Timeout(std::move(task), timeout), token); };
  // Another account may sign in during a wait. The look and the final mark are given no id, so the
  // user must still be the one from the start.
  const auto requireSameAccount = [&] {
    if (User::Id() != account.uid) throw Cancelled("Another account has signed in");
  };

  co_await step(GetValueAsync(DBCache::Env()));
  const Snapshot record = co_await step(GetValueAsync(User::GetRecordReference()));
  requireSameAccount();
  // A node without `createdAt` is only what a watcher or a counter wrote for an account that had no record.
  if (!record.HasChild("createdAt")) {
    co_await step(User::CreateAsync(account.uid, GetDisplayName(account), player.level, player.currency, player.lives,
                                    player.region));
    requireSameAccount();
  }
  // `record` was read before the creation above, so a new record counts as having no avatar. The
  // avatar alone decides for the frame as well.
  if (!player.avatar.empty() && !record.HasChild("avatar")) {
    co_await step(User::SetLookAsync(player.avatar, player.frame));
    requireSameAccount();
  }
  // Reached only when every step has succeeded, so a failure leaves the account unmarked and the
  // next run starts over.
  User::MarkRecordCreated();
}

}  // namespace zembrel::social
