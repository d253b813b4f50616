#pragma once

#include "bloc/bulletin/bloc_bulletin.h"

#include <QDate>

#include <functional>
#include <optional>

// The working values of one open create-bulletin dialog, from its opening values to the
// record its confirmation builds. Nothing survives into the next opening.
class BulletinForm {
public:
    // Reads the local time; tests hand in a clock of their own.
    using Clock = std::function<DateTime()>;

    // A form as the dialog opens: one empty row, total 1, emergency mode, priority 1, weekly on
    // every day, no period, from now for one day. A page without a device id (one that sends no
    // bulletin) gives none.
    BulletinForm(Clock clock, std::optional<QString> deviceId);

    QString name;
    MediaList medias;
    qint64 total = 1;
    int mode = 2;
    int priority = 1;
    int repeat = 0;
    qint64 dayMask = 127;
    WeekDays weekDays;
    SharedPeriods periods;
    DateTime start;
    DateTime end;
    std::optional<QString> deviceId;

    const Clock& clock() const { return m_clock; }

    // The mode section drawn with `drawnMode`: an emergency bulletin always has priority 4,
    // any other starts at 1.
    void drawMode(int drawnMode);
    // "+ thêm" of the media rows: an empty row numbered by its place.
    void addMediaRow();
    // A weekday circle: flips the day and recomputes the mask (logged).
    void toggleWeekDay(int day);
    // The picked first and last day: from 00:00:00 of the first to 23:59:59 of the last.
    void pickStartDay(QDate day);
    void pickEndDay(QDate day);

    // What "Xác nhận" leads to. A refusal leaves the form untouched and the dialog open.
    struct Confirmation {
        QString message; // for the message stream; empty when there is none
        std::optional<RecordCreate> record; // to hand to the bloc
        bool closes = false;
    };
    // Checks the entries, then turns the periods into durations (in place) and builds the
    // record. `sends`: whether the bloc sends bulletins at all.
    Confirmation confirm(bool sends);

private:
    Clock m_clock;
};
