/*
 * Holds the entries of one create-bulletin dialog and turns them into a RecordCreate. The lists of
 * media, weekdays and periods are shared objects, so an edit here is seen by whoever holds the
 * same pointer. Confirming runs its checks before it changes a period, which lets a refused form
 * be corrected and confirmed again.
 */
#include "bloc/bulletin/bulletin_form.h"

#include "bloc/bulletin/bulletin_rules.h"
#include "utils/constant.h"
#include "utils/util.h"

#include <algorithm>

namespace {
Media placeholderRow(qint64 position)
{
    Media row;
    row.id = position;
    row.index = position;
    row.type = bulletin::placeholderType;
    return row;
}
} // namespace

BulletinForm::BulletinForm(Clock clock, std::optional<QString> deviceId_)
    : medias(std::make_shared<QList<Media>>(QList<Media> { placeholderRow(0) }))
    , weekDays(std::make_shared<QList<bool>>(constant::valuesWeekday()))
    , periods(std::make_shared<PeriodMap>())
    , deviceId(std::move(deviceId_))
    , m_clock(clock ? std::move(clock) : Clock(&DateTime::now))
{
    start = m_clock().toLocal();
    // Adds 86,400 elapsed seconds, so over a clock change the local hour of the end can differ
    // from the start's.
    end = DateTime::fromMicrosecondsSinceEpoch(start.microsecondsSinceEpoch() + 86400LL * 1000000, false);
}

void BulletinForm::drawMode(int drawnMode)
{
    mode = drawnMode;
    // Drawing a mode overwrites a priority chosen earlier.
    priority = drawnMode == 2 ? 4 : 1;
}

void BulletinForm::addMediaRow()
{
    medias->append(placeholderRow(medias->size()));
}

void BulletinForm::toggleWeekDay(int day)
{
    if (day < 0 || day >= weekDays->size())
        return;
    (*weekDays)[day] = !(*weekDays)[day];
    dayMask = util::getRepeatDays(*weekDays);
}

void BulletinForm::pickStartDay(QDate day)
{
    start = bulletin::startOfDay(day);
}

void BulletinForm::pickEndDay(QDate day)
{
    end = bulletin::endOfDay(day);
}

BulletinForm::Confirmation BulletinForm::confirm(bool sends)
{
    const DateTime now = m_clock().toLocal();
    auto refuse = [](const char* text) {
        return Confirmation { QString::fromUtf8(text), std::nullopt, false };
    };
    if (name.isEmpty())
        return refuse("chưa nhập tên bản tin");
    // A total of 5 is refused and 6 passes; the opening total of 1 fails too.
    if (total <= 5)
        return refuse("thời lượng bản tin phải lớn hơn 5 giây");
    if (mode == 1 && periods->isEmpty())
        return refuse("chưa chọn thời điểm phát bản tin");
    if (std::any_of(medias->begin(), medias->end(),
            [](const Media& m) { return m.type == bulletin::placeholderType; }))
        return refuse("chưa chọn nguồn âm thanh");
    if (!sends)
        return { QStringLiteral("bản tin không được gửi: Sarn không hỗ trợ bản tin theo lịch"), std::nullopt,
            true };
    if (!deviceId || deviceId->isEmpty())
        return refuse("chưa lấy được ID thiết bị");

    // Without a period the bulletin plays once from now: at 08:00:00 with total 90 the entry is
    // 28800 -> 90. That is already a duration, so it must skip the conversion below, which would
    // read 90 as a count and give 8100.
    if (periods->isEmpty()) {
        periods->set(bulletin::secondOfDay(now), total);
    } else {
        const qint64 t = total;
        // Works once per form: stop 28890 for start 28800 becomes 90, which a second pass would
        // take for a play count.
        periods->transformValues([t](qint64 k, qint64 v) { return bulletin::periodDuration(k, v, t); });
    }
    RecordCreate record;
    record.mid = now.secondsSinceEpoch();
    record.summary = name;
    record.prio = priority;
    record.mode = mode;
    record.repeat = repeat;
    record.days = dayMask;
    record.ts = periods->keys();
    record.ds = periods->values();
    record.created = m_clock().toLocal();
    record.start = start;
    record.expired = end;
    record.files = *medias;
    return { QString(), std::move(record), true };
}
