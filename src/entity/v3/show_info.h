#pragma once

#include "entity/json/json_model.h"
#include "entity/v3/media_info.h"

// The envelope of one bulletin inside an IoT-platform command. "show_info" holds the bulletin
// as text (see encodeBulletin) and is written as one JSON string, not as nested JSON.
struct ShowInfo {
    qint64 show_id = 0;
    qint64 action = 0;
    QString description;
    qint64 version = 0;
    QString show_info;

    // The Base64 text (standard alphabet, padded) of the bulletin's compact JSON in UTF-8.
    static QString encodeBulletin(const MediaInfo& bulletin);

    OrderedJson toJson() const;
    friend bool operator==(const ShowInfo&, const ShowInfo&) = default;
};
