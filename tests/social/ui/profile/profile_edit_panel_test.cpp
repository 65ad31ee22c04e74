#include "social/ui/profile/profile_edit_panel.h"

#include "engine/canvas/toggle.h"
#include "support/killed_at_write.h"
#include "support/social_test.h"

namespace zembrel::social {
namespace {

class ProfileEditTest : public test::SocialTest {
 protected:
  // Picks the last picture of each list and saves: neither is the player's own yet.
  std::pair<std::string, std::string> ChooseAndSave() {
    stack->PushAsync("ProfileEditPanel").Forget();
    RunUntil([&] { return IsVisible("ProfileEditPanel/Window/Save"); });
    Frames(2);
    const auto last = [&](const char* list) {
      const Ref<Object> choice = Find(fmt::format("{}/Content", list))->Children().back();
      choice->Get<Toggle>()->SetIsOn(true);
      return std::string(choice->Name());
    };
    const std::string avatar = last("Avatars");
    Tap("FrameTab");
    Frames(2);
    const std::string frame = last("Frames");
    Tap("ProfileEditPanel/Window/Save");
    Frames(3);
    return {avatar, frame};
  }
};

// The avatar and the frame chosen together are stored together: a kill as the first of them goes out keeps both.
TEST_F(ProfileEditTest, AKillAsTheLookIsSavedKeepsTheAvatarWithItsFrame) {
  SignIn();
  const std::string avatar(root->GetAvatarDic().Items().back().Name());
  const std::string frame(root->GetFrameDic().Items().back().Name());
  ASSERT_NE(Stored("users/{}/avatar", me.id), avatar);
  ASSERT_NE(Stored("users/{}/frame", me.id), frame);
  const std::filesystem::path folder = DataPath() / "me";
  const std::filesystem::path killed = DataPath() / "me-killed";
  me.connection.reset();
  RestartWorld();
  SignIn(test::KilledAtWrite::On(avatar, folder, killed));
  EXPECT_EQ(ChooseAndSave(), std::pair(avatar, frame));
  ASSERT_TRUE(std::filesystem::exists(killed)) << "no write named the avatar";

  RestartFromKilled(folder, killed);
  EXPECT_EQ(Stored("users/{}/avatar", me.id), avatar);
  EXPECT_EQ(Stored("users/{}/frame", me.id), frame);
}

}  // namespace
}  // namespace zembrel::social
