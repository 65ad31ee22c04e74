#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/async/ref.h"
#include "engine/core/math.h"

namespace zembrel {
class Object;
}

// A registry of 2D positions of scene objects in named groups, kept in the global pool, and a search of it on a worker
// thread for a target near a point. Callers must not declare or remove positions while a search runs.
namespace zembrel::frame {

struct SinglePosInfo {
  float posX = 0;
  float posY = 0;
  Ref<Object> single;
};

struct SearchTargetParams {
  Vec2 selfPos{0};
  std::string selfGroup;  // never searched
  float distance = 0;
  bool findInView = false;     // only targets ahead toward `face`
  bool findClosest = false;    // the nearest within reach, or else the first found
  bool useSimpleMode = false;  // axis distances instead of squared ones
  std::string face;            // "Up", "Down", "Right" or "Left"; anything else counts everything as ahead
};

// Declaring an id again moves its position but keeps the object it was first declared with.
std::shared_ptr<SinglePosInfo> DeclareSinglePosInfo(const std::string& id, const std::string& group,
                                                    const Ref<Object>& single);
void RemoveSinglePosInfo(const std::string& id, const std::string& group);
// Throws `InvalidOperation` before anything has been declared.
int GetTotalForSinglePosInfo();
bool InView(const SinglePosInfo& target, Vec2 selfPos, const std::string& face);

// Takes the next job id, lets `readyData` store the job's `SearchTargetParams` in the pool under "job<id>params", and,
// for "SearchTarget", runs the search on a worker thread. It leaves "job<id>result" (the object found, or none) and
// then "job<id>done" in the pool.
void StartAsyncJob(const std::function<void(const std::string& id)>& readyData, const std::string& jobType);
// Returns once every search started so far has finished.
void WaitForTargetSearches();
// The search itself, on the calling thread.
void Job_SearchTarget(const std::string& id);

}  // namespace zembrel::frame
