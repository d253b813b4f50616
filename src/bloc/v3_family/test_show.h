#pragma once

#include "entity/v3/media.h"
#include "entity/v3/media_info.h"

#include <QString>

// The test shows every v3-family page sends (straight to the device or through the IoT
// platform): their fixed ids and the bulletin around their one file.
namespace test_show {

inline constexpr qint64 kAudioShowId = 33333;
inline constexpr qint64 kFmShowId = 11111;
inline constexpr qint64 kTestFileId = 276273;
inline constexpr qint64 kFmDuration = 600;

// One reading of the clock: the Unix second and the local second of the day, so every "now" of
// one command is the same number.
struct ClockReading {
    qint64 now = 0;
    qint64 secondOfDay = 0;
};
ClockReading readClock();

// The show bulletin: priority 4, mode 2, every weekday, one play at the clock's second of the
// day for `duration`, from now until duration + 1800 s later, version 1, created now.
MediaInfo bulletin(
    qint64 showId, const QString& summary, const Media& file, qint64 duration, const ClockReading& clock);

} // namespace test_show
