#include "realtime/client/reference.h"

#include "realtime/client/database.h"

namespace zembrel::realtime {
namespace {

Query Limited(Query query, int count, bool fromEnd) {
  query.limit = static_cast<size_t>(std::max(count, 0));
  query.limitFromEnd = fromEnd;
  return query;
}

Query Bounded(Query query, Value Query::* end, Value bound) {
  if (bound.IsMap() || !IsValidUtf8(bound.AsString()) || bound.AsString().size() > kMaxRequestBytes / 16) {
    throw Error(ErrorCode::InvalidArgument, "The bound of a query is a number, a truth value or a short UTF-8 text");
  }
  query.*end = std::move(bound);
  return query;
}

Listener Watch(const std::weak_ptr<Database>& database, Watcher::Kind kind, const Query& query,
               DbQuery::Handler handler, DbQuery::ErrorHandler onError, bool ownWrites = true) {
  const auto open = database.lock();
  return open ? open->Watch(std::make_shared<Watcher>(kind, query, std::move(handler), std::move(onError), ownWrites))
              : Listener();
}

}  // namespace

DbQuery DbQuery::OrderByKey() const {
  DbQuery ordered = *this;
  ordered.query.orderBy.clear();
  return ordered;
}

DbQuery DbQuery::OrderByChild(std::string_view key) const {
  if (!IsValidKey(key)) throw Error(ErrorCode::InvalidArgument, "A query orders by one valid key");
  DbQuery ordered = *this;
  ordered.query.orderBy = key;
  return ordered;
}

DbQuery DbQuery::StartAt(Value bound) const { return {database, Bounded(query, &Query::startAt, std::move(bound))}; }

DbQuery DbQuery::EndAt(Value bound) const { return {database, Bounded(query, &Query::endAt, std::move(bound))}; }

DbQuery DbQuery::LimitToFirst(int count) const { return {database, Limited(query, count, false)}; }

DbQuery DbQuery::LimitToLast(int count) const { return {database, Limited(query, count, true)}; }

void DbQuery::Get(Callback<Snapshot> done) const {
  if (const auto open = database.lock()) open->Get(query, std::move(done));
}

void DbQuery::GetHeld(Callback<Snapshot> done) const {
  if (const auto open = database.lock()) open->GetHeld(query, std::move(done));
}

Listener DbQuery::OnValue(Handler handler, ErrorHandler onError) const {
  return Watch(database, Watcher::Kind::Value, query, std::move(handler), std::move(onError));
}

Listener DbQuery::OnStoredValue(Handler handler, ErrorHandler onError) const {
  return Watch(database, Watcher::Kind::Value, query, std::move(handler), std::move(onError), false);
}

Listener DbQuery::OnChildAdded(Handler handler, ErrorHandler onError) const {
  return Watch(database, Watcher::Kind::ChildAdded, query, std::move(handler), std::move(onError));
}

Listener DbQuery::OnChildRemoved(Handler handler, ErrorHandler onError) const {
  return Watch(database, Watcher::Kind::ChildRemoved, query, std::move(handler), std::move(onError));
}

void DbQuery::KeepSynced(bool keep) const {
  if (const auto open = database.lock()) open->KeepSynced(query, keep);
}

DbRef DbRef::Child(std::string_view relative) const {
  const bool isConnectedFlag = IsRoot() && (relative == ".info/connected" || relative == "/.info/connected");
  return {database, query.path / (isConnectedFlag ? kConnectedAlias : relative)};
}

DbRef DbRef::Push() const {
  const auto open = database.lock();
  return Child(open ? open->NewKey() : PushKeys().Next(SystemMillis()));
}

void DbRef::Set(Value value, Callback<> done) const {
  if (const auto open = database.lock()) open->Write([&] { return MakeChange(query.path, value); }, std::move(done));
}

void DbRef::UpdateChildren(const Update& update, Callback<> done) const {
  if (const auto open = database.lock()) open->Write([&] { return MakeChanges(query.path, update); }, std::move(done));
}

}  // namespace zembrel::realtime
