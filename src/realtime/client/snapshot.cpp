#include "realtime/client/snapshot.h"

#include "realtime/model/query.h"

namespace zembrel::realtime {

Snapshot Snapshot::Child(std::string_view relative) const {
  const Path path = Path() / relative;
  return {path.Key(), value.At(path)};
}

std::vector<Snapshot> Snapshot::Children() const {
  std::vector<Snapshot> children;
  for (auto& [childKey, child] : Query{.orderBy = orderBy}.Rows(value)) {
    children.emplace_back(std::move(childKey), std::move(child));
  }
  return children;
}

}  // namespace zembrel::realtime
