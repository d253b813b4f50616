#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// A moment with microsecond precision, held either as a UTC time or as a local time (the
// process's time zone). Device and server records carry their clocks in this type so that
// the text they were read from comes back unchanged when they are written out: the UTC flag
// and the microseconds survive, which QDateTime (milliseconds, several kinds of zone) does not
// promise.
//
// Reading (parse) is lenient ISO-8601:
//   date        yyyy-MM-dd or yyyyMMdd
//   time        optional, after "T" or a blank: HH, HH:mm, HH:mm:ss, HH:mm:ss.f... (":" may
//               be left out; "," also starts the fraction; digits past the sixth are dropped)
//   zone        optional, after a time: "Z" or +HH, +HHmm, +HH:mm (or "-"), an
//               optional blank in front
// A text with a zone is a UTC time (an offset is applied): "2024-05-01T10:20:30+07:00" is
// 03:20:30 UTC. A text without one is a local time. Out-of-range fields (month 13, 25 h,
// 30 February) are refused, not rolled over.
//
// Writing (toIso8601String) is exact: yyyy-MM-ddTHH:mm:ss.mmm, then three more digits only
// when the microseconds are not zero, then "Z" only for a UTC time.
class DateTime {
public:
    // The Unix epoch, as a UTC time. Records default to it before their decoder fills them.
    DateTime() = default;

    static DateTime fromMicrosecondsSinceEpoch(qint64 microseconds, bool isUtc);
    static DateTime fromSecondsSinceEpoch(qint64 seconds, bool isUtc);
    static DateTime now(); // local, to the microsecond of the system clock
    // Builds from clock fields; nullopt when a field is out of range. A local wall clock in a
    // daylight-saving gap takes the offset in force before the gap (02:30 in a gap from 02:00
    // to 03:00 is 03:30).
    static std::optional<DateTime> utc(int year, int month, int day, int hour = 0, int minute = 0,
        int second = 0, int millisecond = 0, int microsecond = 0);
    static std::optional<DateTime> local(int year, int month, int day, int hour = 0, int minute = 0,
        int second = 0, int millisecond = 0, int microsecond = 0);
    // A UTC QDateTime (or one with an offset or zone) gives a UTC time, any other a local one.
    static DateTime fromQDateTime(const QDateTime& value);

    // Throws JsonFormatError when the text is not a date-time in the forms above.
    static DateTime parse(QStringView text);
    static std::optional<DateTime> tryParse(QStringView text);

    QString toIso8601String() const;
    QDateTime toQDateTime() const; // milliseconds; UTC or local time as held

    bool isUtc() const { return m_utc; }
    DateTime toUtc() const { return { m_us, true }; }
    DateTime toLocal() const { return { m_us, false }; }

    qint64 microsecondsSinceEpoch() const { return m_us; }
    qint64 millisecondsSinceEpoch() const { return m_us / 1000; }
    // Whole seconds, the fraction dropped (toward zero), independent of the zone it is held in.
    qint64 secondsSinceEpoch() const { return m_us / 1000000; }

    // Clock fields in the zone the value is held in.
    int year() const { return fields().year; }
    int month() const { return fields().month; }
    int day() const { return fields().day; }
    int hour() const { return fields().hour; }
    int minute() const { return fields().minute; }
    int second() const { return fields().second; }
    int millisecond() const { return fields().microOfSecond / 1000; }
    int microsecond() const { return fields().microOfSecond % 1000; }

    // Same moment and same zone kind, as a record comparison expects.
    friend bool operator==(const DateTime&, const DateTime&) = default;

private:
    DateTime(qint64 us, bool utc)
        : m_us(us)
        , m_utc(utc)
    {
    }

    struct Fields {
        int year, month, day, hour, minute, second, microOfSecond;
    };
    Fields fields() const;

    qint64 m_us = 0;
    bool m_utc = true;
};
