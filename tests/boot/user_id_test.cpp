/*
 * Follows the user id from sign-in to label to clipboard on a small canvas that holds both
 * components. The fixture replaces the shared clipboard writer with one that appends to a list
 * before it builds the canvas, so each copy can be counted.
 */
#include "boot/user_id.h"

#include "engine/canvas/keyboard.h"
#include "engine/core/shared.h"
#include "platform/sign_in.h"
#include "social/backend/user.h"
#include "support/engine/engine_test.h"

namespace zembrel::boot {
namespace {

class UserIdTest : public test::EngineTest {
 protected:
  UserIdTest() {
    Shared<Keyboard>().writeClipboard = [this](const std::string& text) { clipboard.push_back(text); };
    Build(R"(<Canvas><Image name="UserId" size="400 60">
      <Text name="Txt-UserId" anchor="fill"/>
      <boot.ShowUserId/>
      <boot.CopyUserIDToClipboard/>
    </Image></Canvas>)");
    Frames(2);
  }
  std::vector<std::string> clipboard;
};

TEST_F(UserIdTest, TheIdFollowsTheSignInAndATapCopiesWhateverItIs) {
  EXPECT_EQ(TextOf("UserId/Txt-UserId"), "");
  Tap("UserId");
  // One empty string is not an empty list: the tap did write.
  EXPECT_EQ(clipboard, std::vector<std::string>{""}) << "before sign-in the tap copies the empty id";

  Await(platform::SignInAnonymouslyAsync());
  Frames(2);
  const std::string id = social::User::Id();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(TextOf("UserId/Txt-UserId"), id);
  Tap("UserId");
  EXPECT_EQ(clipboard.back(), id);
}

}  // namespace
}  // namespace zembrel::boot
