#pragma once

#include "entity/json/json_model.h"
#include "entity/v3/media.h"

// A bulletin as the device receives it: moments as whole Unix seconds, a format version, and
// "created" last. Written only.
struct MediaInfo {
    qint64 mid = 0;
    QString summary;
    qint64 prio = 0;
    qint64 mode = 0;
    qint64 repeat = 0;
    qint64 days = 0;
    QList<qint64> ts;
    QList<qint64> ds;
    qint64 start = 0;
    qint64 expired = 0;
    QList<Media> files;
    qint64 version = 0;
    qint64 created = 0;

    OrderedJson toJson() const;
    friend bool operator==(const MediaInfo&, const MediaInfo&) = default;
};
