#include "social/ui/profile/rename_reward.h"

#include "engine/host/data_folder.h"
#include "support/social_test.h"

namespace zembrel::social {
namespace {

class RenameRewardTest : public test::SocialTest {
 protected:
  int Coins() { return Stored("users/{}/currency", me.id).AsInt(); }

  void OpenRename() {
    stack->PushAsync("RenamePanel").Forget();
    RunUntil([&] { return IsVisible("RenamePanel/Window/OK"); });
    Frames(2);
  }
  void TakeName(const std::string& name) {
    Retype("NameField", name);
    Tap("RenamePanel/Window/OK");
    Frames(3);
  }

  // Starts again on the data folder as the disk holds it now, before any timer of the screens has run out.
  void Kill() {
    Shared<DataFolder>().WaitUntilIdle();
    const std::filesystem::path onDisk = DataPath().parent_path() / (DataPath().filename().string() + "-killed");
    std::filesystem::copy(DataPath(), onDisk, std::filesystem::copy_options::recursive);
    Restart([&] {
      std::filesystem::remove_all(DataPath());
      std::filesystem::rename(onDisk, DataPath());
    });
    Wait(2);
  }
};

// The reward is owed from the moment the name is taken: a kill while the dialog closes, and starts after it, neither
// lose it nor pay it again. A refused name, or the one the player already has, is owed nothing.
TEST_F(RenameRewardTest, TheFirstRenameIsPaidOnceWhateverKillsTheGameAroundIt) {
  SignIn();
  const int coins = Coins();
  OpenRename();
  TakeName("ab");
  Wait(1);
  EXPECT_EQ(Coins(), coins) << "the name was refused";

  TakeName("Mina");
  ASSERT_EQ(Stored("users/{}/name", me.id), "Mina");
  Kill();
  EXPECT_EQ(Coins(), coins + 100);
  EXPECT_EQ(Stored("users/{}/hasRenamed", me.id), true);

  Kill();
  OpenRename();
  TakeName("Nora");
  Wait(1);
  Kill();
  EXPECT_EQ(Coins(), coins + 100);
  EXPECT_EQ(Stored("users/{}/name", me.id), "Nora");
}

// Closing the dialog once sets a watch for a rename; the rename that follows it is still paid only once.
TEST_F(RenameRewardTest, ARenameThatTheWatchSeesIsPaidOnce) {
  SignIn();
  const int coins = Coins();
  OpenRename();
  Tap("RenamePanel/Window/Close");
  Wait(1);
  OpenRename();
  TakeName("Mina");
  Wait(1);
  EXPECT_EQ(Coins(), coins + 100);
  EXPECT_EQ(Toast(), services::Tr("renameRewardPaid", 100));
}

}  // namespace
}  // namespace zembrel::social
