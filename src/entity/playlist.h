#pragma once

#include "entity/json/json_model.h"

// One medium of a v4 cloud playlist. Nine keys are read (all required) and five kept; it is
// written in the device's playlist item format (the seven keys of Media), at a position.
struct MediaPlayList {
    qint64 ID = 0;
    qint64 Type = 0;
    qint64 Duration = 0;
    qint64 Size = 0;
    qint64 CS = 0;

    static MediaPlayList fromJson(const OrderedJson& json);
    // "url" is GlobalVariable::apiMediaUrl() followed by the id.
    OrderedJson toJson(qint64 position) const;
    friend bool operator==(const MediaPlayList&, const MediaPlayList&) = default;
};

namespace playlist {

// A playlist of the v4 cloud (not the v3 player item Playlist). Written back, its own keys keep
// the cloud's names and its media take the device's form, indexed from 0 on every write.
struct Playlist {
    qint64 ID = 0;
    QString Name;
    QString Description;
    QString Onwer; // the cloud spells the key so
    qint64 Level = 0;
    qint64 Duration = 0;
    DateTime CreatedAt;
    bool Private = false;
    qint64 State = 0;
    QList<MediaPlayList> Medias;

    static Playlist fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const Playlist&, const Playlist&) = default;
};

} // namespace playlist
