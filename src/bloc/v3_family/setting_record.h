#pragma once

#include "entity/app_setting.h"

#include <QString>

#include <optional>

namespace v3family {

// The stored settings record; the default record is stored first when there is none. Nothing
// (and a log line) when the stored text cannot be read or the box is not open.
std::optional<AppSetting> loadOrStoreSetting();

// The record's JSON text without its credentials, for the log.
QString settingLogText(const AppSetting& setting);

} // namespace v3family
