#pragma once

#include "entity/json/json_model.h"

// One item of the administration server's media library; every key is required.
struct MediaFileInfo {
    qint64 mid = 0;
    QString name;
    qint64 index = 0;
    qint64 type = 0; // 1 file, 2 FM, 3 link, 5 header
    qint64 size = 0;
    qint64 cs = 0;
    qint64 duration = 0; // seconds
    QString url; // for FM the frequency in kHz as decimal text
    DateTime created;
    QString visibility;
    QString created_by;

    static MediaFileInfo fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const MediaFileInfo&, const MediaFileInfo&) = default;
};

// One page of the media library; "offset" reads as 0 when absent.
struct MediaResponse {
    qint64 total = 0;
    qint64 offset = 0;
    QList<MediaFileInfo> items;

    static MediaResponse fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const MediaResponse&, const MediaResponse&) = default;
};
