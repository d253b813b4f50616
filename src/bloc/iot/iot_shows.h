#pragma once

#include "bloc/iot/iot_command.h"
#include "bloc/v3_family/test_show.h"
#include "bloc/v3_family/v3_family_strategy.h"
#include "entity/v3/record_create.h"

#include <QString>

// The commands the encoder v3 and the Brask edition send through the IoT platform, as values:
// the two test shows, the streamback switch and a bulletin of the create-bulletin dialog.
namespace iot {

using test_show::ClockReading;
using test_show::readClock;

// Code 16, "t" now: "[" + ShowInfo + "]" of the audio test show (show 33333, its file as type 1,
// expiring d + 1800 s after now) or the FM test show (show 11111, the frequency in kHz for
// 600 s, expiring 2400 s after now), both "ShowTest", with the show's action and version.
IotCommand audioShowCommand(const V3FamilyStrategy::AudioShow& show, const ClockReading& clock);
IotCommand fmShowCommand(const V3FamilyStrategy::FmShow& show, const ClockReading& clock);
// Code 18, "t" 0: {"stream_url", "cmd", "timeout"}; the log shows the URL without its password.
IotCommand streambackCommand(const V3FamilyStrategy::Streamback& streamback);
// The streamback stop that follows every delete (action 4): "", 600 s, cmd 2.
V3FamilyStrategy::Streamback streambackStop(const QString& deviceId);
// Code 16, "t" the bulletin's creation: the bulletin payload of the create-bulletin dialog.
IotCommand recordCommand(const RecordCreate& record, const QString& deviceId);

} // namespace iot
