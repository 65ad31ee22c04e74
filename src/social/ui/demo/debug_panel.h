#pragma once

#include <optional>

#include "engine/core/date_time.h"
#include "ui/ui_panel.h"

namespace zembrel {
class InputField;
class Text;
}  // namespace zembrel

namespace zembrel::social {

// A tester's one-tap actions on the account and the player's record. The template binds its buttons by name.
class DebugPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<DebugPanel>& f);

 private:
  void OnFirstFrame() override;
  void OnAuthStateChanged(const std::string& userId);
  void Leave();
  void ShowConnected();
  void ShowDisconnected();

  Task<> LevelUp();
  Task<> AddCurrency();
  Task<> LinkEmailAccount();
  Task<> Login();
  void Logout();
  Task<> SignInAnonymously();
  Task<> DeleteData();
  void GoOffline();
  void GoOnline();
  Task<> UploadDeviceId();

  Ref<Button> linkEmailAccountBtn;
  Ref<Button> deleteDataBtn;
  Ref<InputField> emailInputField;
  Ref<InputField> passwordInputField;
  Ref<Text> userIdText;
  Ref<Text> connectionText;
};

// Shows the shared clock, and swaps it for one that is set to a typed time. The swap outlives the panel.
class DebugClock : public Component {
 public:
  static void Describe(Fields<DebugClock>& f);

 private:
  void OnFirstFrame() override;
  void OnUpdate() override;

  void SetTimeTextfield();
  std::optional<DateTime> TypedTime() const;
  void SetFakeTime(bool isInternet);
  void SetInternetTime() { SetFakeTime(true); }
  void SetLocalTime() { SetFakeTime(false); }
  void RestoreTime();

  Ref<Text> currentTimeText;
  Ref<Object> restoreTimeSet;
  Ref<InputField> year;
  Ref<InputField> month;
  Ref<InputField> day;
  Ref<InputField> hour;
  Ref<InputField> minute;
};

}  // namespace zembrel::social
