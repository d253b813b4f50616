#pragma once

#include "entity/json/json_model.h"

// One item of a v3-family device's playlist; every key is required. Not the v4 cloud
// playlist (playlist::Playlist).
struct Playlist {
    qint64 mid = 0;
    qint64 cycle = 0;
    QString file;
    qint64 t_now = 0;
    qint64 t_end = 0;

    static Playlist fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const Playlist&, const Playlist&) = default;
};

// Player record ("/player.json"); the playlist is required.
struct V3Player {
    QList<Playlist> playlist;
    QString audio;
    QString fm;
    QString silence;

    static V3Player fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const V3Player&, const V3Player&) = default;
};

// The playlist item of the Obel and Sarn editions, whose media id is a text.
struct PlaylistString {
    QString mid;
    qint64 cycle = 0;
    QString file;
    qint64 t_now = 0;
    qint64 t_end = 0;

    static PlaylistString fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const PlaylistString&, const PlaylistString&) = default;
};

// The player record of the Obel and Sarn editions; an absent playlist reads as empty.
struct V3PlayerString {
    QList<PlaylistString> playlist;
    QString audio;
    QString fm;
    QString silence;

    static V3PlayerString fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const V3PlayerString&, const V3PlayerString&) = default;
};
