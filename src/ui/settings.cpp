/*
 * Fills the mask colour and the two animator trigger names from the settings file whenever a
 * Settings is constructed.
 */
#include "ui/settings.h"

#include "engine/host/settings_file.h"
#include "engine/scene/field_types.h"

namespace zembrel::ui {

Settings::Settings() {
  const SettingsFile file = SettingsFile::Load("OrvikUISettings");
  ParseField(file.String("dialogBkgColor"), dialogBkgColor);
  animatorEnterTriggerName = file.String("enterTriggerName");
  animatorExitTriggerName = file.String("exitTriggerName");
}

}  // namespace zembrel::ui
