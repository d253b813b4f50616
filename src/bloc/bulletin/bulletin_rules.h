#pragma once

#include "bloc/bulletin/period_map.h"
#include "entity/json/date_time.h"
#include "entity/v3/media.h"

#include <QDate>
#include <QString>

#include <optional>

// The small rules the bulletin dialogs share: times of day, whole numbers typed in a field,
// reading a play period, and the media list's numbering.
namespace bulletin {

// Period kinds of the play-period dialog.
inline constexpr int periodStopTime = 1;
inline constexpr int periodRepeatCount = 2;
// A period value of this or less is a play count; a larger one a stop second.
inline constexpr qint64 maxCount = 99;
// Media type of a row no library item has filled yet.
inline constexpr qint64 placeholderType = 4;

// hour x 3600 + minute x 60 + second of the local clock (not Unix seconds mod 86400, which
// differ from it wherever the offset is not a whole day).
qint64 secondOfDay(const DateTime& value);

// A whole number as typed: decimal digits with an optional sign, blanks around allowed; no hex,
// no decimal point. None for anything else, and for a number that does not fit 64 bits.
std::optional<qint64> parseWholeNumber(const QString& text);

// The local date-time on `day` at hours:minutes:seconds, each carrying into the unit above as
// calendar arithmetic does (90 minutes are 1 h 30 min, 30 h is 06:00 the next day, -1 s the
// last second of the day before). None when the result lies past the range of dates.
std::optional<DateTime> timeOnDay(QDate day, qint64 hours, qint64 minutes, qint64 seconds);

// The first and the last second of a picked day, local.
DateTime startOfDay(QDate day);
DateTime endOfDay(QDate day);

// Reading one period with the bulletin's total: where the play stops (a second counted from
// the start of the start's day) and how long it lasts.
qint64 periodStop(qint64 start, qint64 value, qint64 total);
qint64 periodDuration(qint64 start, qint64 value, qint64 total);
// A period's chip, "08:00:00 đến 08:01:30": a count that plays past midnight shows the clock
// time it stops at.
QString periodStartText(qint64 start);
QString periodStopText(qint64 start, qint64 value, qint64 total);

// Stores one period from the play-period dialog's values, or refuses with the text to show and
// leaves the map as it was: a count must be a whole number from 1 to 99; a stop must fall later
// in the day than the start and not in the first 100 seconds (it would read as a count). An
// empty count stores the stop.
std::optional<QString> addPeriod(
    PeriodMap& periods, const DateTime& start, const DateTime& stop, const QString& countText, int kind);

// The playlist's numbering and total: the rows before the first one whose duration is 0 are
// numbered by their position and their durations summed; that row and every row behind it keep
// their numbers and are not counted, whatever their durations.
qint64 numberAndSum(QList<Media>& medias);

} // namespace bulletin
