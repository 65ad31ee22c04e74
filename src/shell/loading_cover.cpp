/*
 * Lets a coroutine wait until the loading screen has gone, by looking again and again at a shared
 * flag.
 */
#include "shell/loading_cover.h"

#include "engine/async/wait.h"
#include "engine/core/shared.h"

namespace zembrel::shell {

Task<> WhenLoadingCoverLifted(CancellationToken token) {
  const LoadingCover* cover = FindShared<LoadingCover>();
  if (!cover || !cover->up) return {};
  return WaitUntil([] { return !Shared<LoadingCover>().up; }, std::move(token));
}

}  // namespace zembrel::shell
