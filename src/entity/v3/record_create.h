#pragma once

#include "entity/json/json_model.h"
#include "entity/v3/media.h"

// A bulletin as the scheduling dialog composes it. Written only (the sender turns it into a
// MediaInfo); its moments are written as ISO-8601 texts.
struct RecordCreate {
    QList<QString> rx_ids;
    qint64 mid = 0;
    QString summary;
    qint64 prio = 0;
    qint64 mode = 0;
    qint64 repeat = 0;
    qint64 days = 0;
    QList<qint64> ts;
    QList<qint64> ds;
    DateTime created;
    DateTime start;
    DateTime expired;
    QList<Media> files;

    OrderedJson toJson() const;
    friend bool operator==(const RecordCreate&, const RecordCreate&) = default;
};
