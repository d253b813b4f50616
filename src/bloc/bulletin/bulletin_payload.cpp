/*
 * Builds the device text in two layers: a MediaInfo carries the bulletin, and a ShowInfo wraps its
 * encoded form.
 */
#include "bloc/bulletin/bulletin_payload.h"

#include "entity/v3/media_info.h"
#include "entity/v3/show_info.h"

QString bulletin::payload(const RecordCreate& record)
{
    MediaInfo info;
    info.mid = record.mid;
    info.summary = record.summary;
    info.prio = record.prio;
    info.mode = record.mode;
    info.repeat = record.repeat;
    info.days = record.days;
    // ts and ds pair by position, so both must keep the period map's order.
    info.ts = record.ts;
    info.ds = record.ds;
    info.start = record.start.secondsSinceEpoch();
    info.expired = record.expired.secondsSinceEpoch();
    info.files = record.files;
    info.version = 1;
    info.created = record.created.secondsSinceEpoch();

    ShowInfo show;
    // The bulletin's mid doubles as the show's id.
    show.show_id = record.mid;
    show.action = 1;
    show.description = record.summary;
    show.version = 1;
    show.show_info = ShowInfo::encodeBulletin(info);
    return QLatin1Char('[') + jsonText(show.toJson()) + QLatin1Char(']');
}
