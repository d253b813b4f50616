#pragma once

#include "entity/json/date_time.h"

#include <QList>
#include <QString>

#include <chrono>

// Formatting and conversion routines that several pages share. Numbers written "as two
// digits" are padded on the left with "0" to at least two characters; longer ones stay whole.
namespace util {

// "dd-MM-yyyy" of the value converted to local time.
QString formatDate(const DateTime& value);
// "HH:mm:ss" (24-hour) of the value as it is held, without converting it.
QString formatHHMMSS(const DateTime& value);
// Hours, minutes and seconds of a count of seconds, as two digits each joined by ":" (86400
// gives "24:00:00"); "0" for any count above 86400.
QString formatTimeFromSecond(qint64 seconds);
// "00:mm:ss" under one hour, else "hh:mm:ss" (100 hours gives "100:00:00"); fractions of a
// second are dropped.
QString formatDurationToTimeString(std::chrono::microseconds duration);
// "05m:09s" under one hour, else "01h:05m:09s" (two-digit parts, fractions dropped).
QString formatDuration(std::chrono::microseconds duration);
// Bit mask of day flags, flag i giving bit i (seven set flags give 127); logs the flags and
// the result.
qint64 getRepeatDays(const QList<bool>& days);
// The address with its fourth dot-separated part replaced by "1" ("192.168.11.102" gives
// "192.168.11.1"); unchanged with fewer than four parts. A scheme belongs to the first part
// and a port after the fourth number is lost with it.
QString parseDeviceIpToGateway(const QString& address);
// As parseDeviceIpToGateway, but unchanged unless the address has exactly four parts.
QString convertToGateway(const QString& address);
// An FM frequency in MHz as the whole kHz the devices take, rounded: 88.3 MHz is 88299.99... kHz
// in binary and must still be 88300.
qint64 fmKilohertz(double megahertz);

} // namespace util
