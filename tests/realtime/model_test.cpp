// Random play by several clients on two services that share a store, compared with a plain tree.
#include <list>
#include <random>

#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

// The leaves by path. It shares no logic with the service.
class PlainTree {
 public:
  // Takes the paths in turn. An increment counts a missing or non-integer value as 0, and a raise
  // keeps the greater integer: on a stored 5, an increment of -2 leaves 3 and a raise to 4 leaves
  // 5.
  void Apply(const Update& update) {
    for (const auto& [path, value] : update) {
      const Value& amount = value[".sv"]["increment"];
      const Value& floor = value[".sv"]["raise"];
      const auto old = leaves.find(path);
      const bool holdsInt = old != leaves.end() && old->second.IsInt();
      Value stored = value;
      if (!amount.IsNull()) stored = amount.AsInt() + (holdsInt ? old->second.AsInt() : 0);
      if (!floor.IsNull()) stored = holdsInt && old->second.AsInt() > floor.AsInt() ? old->second : floor;
      // A write replaces what is at and below its path, and a value also replaces a leaf above it,
      // while a null below a leaf leaves that leaf alone. The added slash keeps a/r1 from matching
      // a/r10. The new value is worked out before this, since erasing can invalidate old.
      std::erase_if(leaves, [&](const auto& leaf) {
        return (leaf.first + "/").starts_with(path + "/") || (!stored.IsNull() && path.starts_with(leaf.first + "/"));
      });
      Add(path, stored);
    }
  }

  Value Read(const Query& query) const {
    const Value node = Node(query.path.ToString());
    if (query.IsWhole()) return node;
    std::vector<std::pair<int64_t, std::string>> ranked;
    for (const auto& [key, row] : node.Children()) {
      // A row without an integer here ranks lowest, so a startAt leaves it out, but an endAt alone
      // keeps it.
      const int64_t rank = row[query.orderBy].IsInt() ? row[query.orderBy].AsInt() : INT64_MIN;
      const bool isAbove = query.startAt.IsNull() || rank >= query.startAt.AsInt();
      if (isAbove && (query.endAt.IsNull() || rank <= query.endAt.AsInt())) ranked.emplace_back(rank, key);
    }
    std::ranges::sort(ranked);
    // Reversed so that the cut keeps the highest ranks: of 1, 4 and 7 with a limit of 2, those are
    // 7 and 4. A query that is not whole must have a limit, as those of RandomQuery do.
    if (query.limitFromEnd) std::ranges::reverse(ranked);
    ranked.resize(std::min(ranked.size(), *query.limit));
    Value::Map rows;
    for (const auto& [rank, key] : ranked) rows[key] = node[key];
    return rows;
  }

 private:
  void Add(const std::string& path, const Value& value) {
    for (const auto& [key, child] : value.Children()) Add(path + "/" + key, child);
    if (!value.IsMap() && !value.IsNull()) leaves[path] = value;
  }

  Value Node(const std::string& path) const {
    if (leaves.contains(path)) return leaves.at(path);
    Value::Map children;
    for (const auto& [leaf, value] : leaves) {
      if (!leaf.starts_with(path + "/")) continue;
      // The next segment below path: for the path a and the leaf a/b/c it is b. At a last segment
      // find returns npos, and substr takes the rest.
      const std::string key = leaf.substr(path.size() + 1, leaf.find('/', path.size() + 1) - path.size() - 1);
      if (!children.contains(key)) children[key] = Node(path + "/" + key);
    }
    return children;
  }

  std::map<std::string, Value> leaves;
};

// Each step lets one device do one thing. The model takes a write only when the services get it,
// so that both apply the writes in the same order.
class ModelTest : public OnEachStore {
 protected:
  static constexpr const char* kBoard = "usersLeaderboard";

  struct Watch {
    Query query;
    std::optional<Value> value;
    std::set<std::string> children;
    std::vector<Listener> listeners;
  };
  struct Device {
    std::optional<Player> player;
    bool isDown = false;
    // Writes made while the link was down, which the model has yet to take.
    std::vector<Update> unsent;
    // A list, since the listeners hold references to its elements while others come and go.
    std::list<Watch> watches;
  };

  int Below(int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit)); }

  std::string RandomRow() { return fmt::format("{}/r{}", kBoard, Below(7)); }
  // Adds up to two segments and then perhaps a level, so that writes land on leaves, above them
  // and below them.
  std::string RandomBelow(std::string path) {
    for (int depth = Below(4); depth > 1; --depth) path += Below(3) ? "/level" : "/note";
    return Below(2) ? path + "/level" : path;
  }

  Value RandomValue() {
    switch (Below(6)) {
      case 0: return nullptr;
      case 1: return Value::Of({{"level", Below(9)}, {"note", Below(2) ? Value(Below(3)) : Value()}});
      case 2: return Value::Increment(Below(7) - 2);
      case 3: return Below(2) ? Value::Increment(Below(7) - 2) : Value::Raise(Below(9));
      default: return Below(9);
    }
  }

  DbQuery RandomQuery(Device& device) {
    Player& player = *device.player;
    if (Below(3) == 0) return player->Reference(Below(5) ? RandomBelow(RandomRow()) : kBoard);
    DbQuery query = player->Reference(kBoard).OrderByChild(Below(4) ? "level" : "note");
    if (Below(6) == 0) return query.OrderByKey().LimitToLast(Below(5));
    if (Below(4) == 0) query = query.StartAt(Below(6));
    if (Below(4) == 0) query = query.EndAt(Below(9));
    return Below(4) ? query.LimitToLast(Below(4)) : query.LimitToFirst(Below(4));
  }

  // The device must be an element of devices, since its index picks the service: 3 % 2 gives the
  // second one.
  Service& ServiceOf(const Device& device) { return *services[(&device - devices.data()) % services.size()]; }

  // Each client comes back on its old folder while unsent is kept, so the writes that it had
  // queued must outlive it there.
  void StartEverything() {
    for (Device& device : devices) device.player.reset();
    for (auto& service : services) {
      service.reset();
      service =
          std::make_shared<Service>(ServiceOptions{.store = address, .everyoneIsDeveloper = true, .sharedStore = true});
    }
    for (size_t i = 0; i < devices.size(); ++i) {
      devices[i].watches.clear();
      devices[i].player.emplace(
          ClientOptions{.dataDir = dir / std::to_string(i), .service = services[i % services.size()]});
      SetLink(devices[i], devices[i].isDown);
    }
  }

  void SetLink(Device& device, bool isDown) {
    device.isDown = isDown;
    (*device.player)->SetLinkFault(isDown ? LinkFault::Down : LinkFault::None);
    if (isDown) return;
    (*device.player)->Sync();
    // Queued writes count from now, after what others wrote meanwhile: a level set to 5 during the
    // cut replaces a 2 that another device wrote since.
    for (const Update& update : std::exchange(device.unsent, {})) model.Apply(update);
  }

  // The answer is left unread, so that a cut or a restart can lose it.
  void Write(Device& device) {
    Update update{{Below(40) ? RandomBelow(RandomRow()) : kBoard, nullptr}};
    if (update.begin()->first != kBoard) {
      update.begin()->second = RandomValue();
      update[fmt::format("{}/s{}/level", kBoard, Below(2))] = Value::Increment(Below(3) - 1);
    }
    (*device.player)->Root().UpdateChildren(update, [](Result<> result) { EXPECT_TRUE(result.Ok()); });
    if (device.isDown) return device.unsent.push_back(update);
    // The model's order must be the services' order, so this write has to be handled before the
    // next step makes another. The result is not needed, and the test writes nothing at this path.
    ServiceOf(device).Get("waits/for/the/write");
    model.Apply(update);
  }

  void AddWatch(Device& device) {
    if (device.watches.size() > 4) device.watches.pop_front();
    const DbQuery query = RandomQuery(device);
    Watch& watch = device.watches.emplace_back(Watch{query.GetQuery()});
    watch.listeners.push_back(query.OnValue([&watch](const Snapshot& node) {
      EXPECT_TRUE(!watch.value || *watch.value != node.GetValue()) << "an event without a change";
      watch.value = node.GetValue();
    }));
    watch.listeners.push_back(query.OnChildAdded(
        [&watch](const Snapshot& child) { EXPECT_TRUE(watch.children.insert(child.Key()).second); }));
    watch.listeners.push_back(
        query.OnChildRemoved([&watch](const Snapshot& child) { EXPECT_EQ(watch.children.erase(child.Key()), 1u); }));
  }

  void Check(Device& device) {
    // A cut device has not heard of the others' latest writes, and the model lacks its own.
    if (device.isDown) return;
    (*device.player)->Sync();
    const DbQuery query = RandomQuery(device);
    ASSERT_EQ(device.player->TryGet(query).Get().GetValue(), model.Read(query.GetQuery())) << query.GetQuery().Id();
    for (const Watch& watch : device.watches) {
      const Value expected = model.Read(watch.query);
      ASSERT_TRUE(watch.value);
      ASSERT_EQ(*watch.value, expected) << watch.query.Id();
      ASSERT_EQ(watch.children.size(), expected.Children().size());
    }
  }

  void Step() {
    Device& device = devices[Below(devices.size())];
    const int dice = Below(100);
    if (dice < 45) return Write(device);
    if (dice < 70) return Check(device);
    if (dice < 82) return AddWatch(device);
    // A device that is down comes up; one that is up goes down half the time.
    if (dice < 96) return SetLink(device, !device.isDown && Below(2));
    if (dice == 99) return StartEverything();
    device.watches.clear();
    device.player->Restart();
    SetLink(device, device.isDown);
  }

  std::mt19937 random;
  PlainTree model;
  std::array<std::shared_ptr<Service>, 2> services;
  std::array<Device, 4> devices;
};
RUN_ON_EACH_STORE(ModelTest);

// ZEMBREL_MODEL_SEED tries other runs.
TEST_P(ModelTest, ClientsAgreeWithAPlainTreeThroughCutsAndRestarts) {
  const char* seed = std::getenv("ZEMBREL_MODEL_SEED");
  random.seed(seed ? std::stoul(seed) : 1);
  StartEverything();
  for (int step = 0; step < 1500; ++step) {
    Step();
    // An ASSERT in a helper returns only from that helper, so the run is stopped here, at the
    // first step that failed.
    ASSERT_FALSE(HasFailure()) << "at step " << step;
  }
  // All links return before the first check, so that each device is compared with a model that
  // holds every queued write.
  for (Device& device : devices) SetLink(device, false);
  for (Device& device : devices) Check(device);
  EXPECT_EQ(services[0]->Get(kBoard), model.Read({.path = Path(kBoard)}));
}

}  // namespace
}  // namespace zembrel::realtime
