#pragma once

#include "bloc/bulletin/period_map.h"
#include "bloc/media_library.h"
#include "entity/json/date_time.h"
#include "entity/v3/media.h"
#include "entity/v3/record_create.h"

#include <QList>
#include <QString>

#include <memory>

// The list, map and flags one opening of the bulletin dialog holds. Each is one object shared
// by every part of the dialog: whoever changes it changes it in place and pushes the same
// object again.
using MediaList = std::shared_ptr<QList<Media>>;
using SharedPeriods = std::shared_ptr<PeriodMap>;
using WeekDays = std::shared_ptr<QList<bool>>;

// What a page bloc offers the bulletin dialogs: the media-library side (its streams and
// getMedias), the dialogs' own streams and a message sink. Sending a composed bulletin is
// BulletinSender's, which a bloc may lack. The dialogs keep no state of their own beyond the open dialog's
// form; everything they show travels through these streams.
class BlocBulletin : public MediaLibraryBloc {
public:
    // The media rows of the bulletin.
    BLOC_STREAM(MediaList, MediasSelect)
    // The sum of the rows' durations, seconds.
    BLOC_STREAM(qint64, TotalDuration)
    BLOC_STREAM(SharedPeriods, Period)
    // 0 weekly, 1 monthly.
    BLOC_STREAM(int, RecordRepeat)
    BLOC_STREAM(WeekDays, WeekDay)
    // 1 low, 2 medium, 3 high (4, every emergency bulletin's, is never chosen).
    BLOC_STREAM(int, RecordPriority)
    // 1 by schedule, 2 emergency.
    BLOC_STREAM(int, RecordMode)
    // The play-period dialog's start, stop and kind (1 stop time, 2 repeat count).
    BLOC_STREAM(DateTime, TimeStart)
    BLOC_STREAM(DateTime, TimeEnd)
    BLOC_STREAM(int, PeriodType)

public:
    // Any part may put a notice or failure on the bloc's message stream; the page toasts it.
    void sinkBulletinMessage(const QString& text) { sinkMediaLibraryMessage(text); }

    // The bloc's sender of composed bulletins; none for a bloc that sends none (one of the
    // edition blocs), whose dialog closes on its confirmation and hands nothing on.
    class BulletinSender* bulletinSender();

protected:
    // For the bloc's dispose(): ends the dialogs' streams with the page.
    void closeBulletinStreams();
};

// The send of a composed bulletin, beside BlocBulletin in the blocs that have one.
class BulletinSender {
public:
    virtual ~BulletinSender() = default;
    // Starts sending the bulletin to the device and returns at once; the outcome reaches the
    // message stream. Called once per confirmed dialog.
    virtual void createRecord(const RecordCreate& record, const QString& deviceId) = 0;
};

inline BulletinSender* BlocBulletin::bulletinSender()
{
    return dynamic_cast<BulletinSender*>(this);
}
