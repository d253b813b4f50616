/*
 * Closes in one call the ten streams declared in BlocBulletin and six inherited from the media
 * library; no message stream is closed here.
 */
#include "bloc/bulletin/bloc_bulletin.h"

void BlocBulletin::closeBulletinStreams()
{
    streamMediasSelect().close();
    streamTotalDuration().close();
    streamPeriod().close();
    streamRecordRepeat().close();
    streamWeekDay().close();
    streamRecordPriority().close();
    streamRecordMode().close();
    streamTimeStart().close();
    streamTimeEnd().close();
    streamPeriodType().close();
    streamTypeMedia().close();
    streamMedias().close();
    streamTotalMediaInfo().close();
    streamPageMedia().close();
    streamColumnIndex().close();
    streamAscending().close();
}
