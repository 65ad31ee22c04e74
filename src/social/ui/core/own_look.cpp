/*
 * Mirrors the player's name, avatar and frame from the database into one shared property that the
 * subscribers watch. The first subscriber starts the listeners and the last one to leave drops
 * them. A change of account is noticed when somebody subscribes, by comparing ids.
 */
#include "social/ui/core/own_look.h"

#include "engine/core/shared.h"
#include "platform/sign_in.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/portrait.h"

namespace zembrel::social {
namespace {

// Listens to the record only while some row shows the player, so that no screen leaves a listener behind.
class OwnLookSource {
 public:
  Observable<OwnLook> Follow() {
    return Observable<OwnLook>([this](Observable<OwnLook>::Observer observer) {
      const std::string id = platform::CurrentUser() ? User::Id() : "";
      // A second subscriber with the same id joins the running listeners. A different id restarts
      // them, and earlier subscribers move along, as they watch the same property.
      if (subscribers++ == 0 || id != followed) Restart(id);
      auto inner = std::make_shared<Subscription>(look.Subscribe(std::move(observer)));
      // The inner subscription ends before the count drops, so the one who leaves does not receive
      // the empty look that `Restart` sets.
      return Subscription([this, inner] {
        *inner = {};
        if (--subscribers == 0) Restart("");
      });
    });
  }

 private:
  void Restart(const std::string& id) {
    followed = id;
    watches.clear();
    look.Set({});
    if (id.empty()) return;
    const auto follow = [this](DbRef node, std::string OwnLook::* field) {
      watches.push_back(
          OnStrValueChangedAsObservable(std::move(node)).Subscribe([this, field](const std::string& value) {
            // The fields arrive one by one, so each update copies the look and replaces its own
            // field.
            OwnLook next = look.Get();
            next.*field = value;
            look.Set(std::move(next));
          }));
    };
    follow(User::Name(), &OwnLook::name);
    follow(User::Avatar(), &OwnLook::avatar);
    follow(User::Frame(), &OwnLook::frame);
  }

  int subscribers = 0;
  std::string followed;
  Property<OwnLook> look;
  std::vector<Subscription> watches;
};

}  // namespace

Observable<OwnLook> OnOwnLookChanged() { return Shared<OwnLookSource>().Follow(); }

Subscription FollowOwnLook(Text& nameText, Image& avatarImg, Image& frameImg) {
  return OnOwnLookChanged().Subscribe([name = Ref<Text>(&nameText), avatar = Ref<Image>(&avatarImg),
                                       frame = Ref<Image>(&frameImg)](const OwnLook& look) {
    // A look without a name, as before the first read, leaves the row as it was drawn.
    if (look.name.empty() || !name || !avatar || !frame) return;
    name->SetText(ToRTLString(look.name));
    ShowPortrait(*avatar, *frame, look.avatar, look.frame);
  });
}

}  // namespace zembrel::social
