/*
 * Maps two forms of the player record to and from JSON, one with numeric media ids and one with
 * text ids. One template builds the item table for both, while the player tables are separate
 * because they treat an absent playlist differently.
 */
#include "entity/v3/v3_player.h"

using namespace jsonmodel;

namespace {
// Both item forms share their keys and differ only in the kind of "mid".
template <class Item> auto itemFields()
{
    // The kind of "mid" comes from the member pointer: qint64 in Playlist, QString in
    // PlaylistString. Both types must keep these five member names.
    return fields(required("mid", &Item::mid), required("cycle", &Item::cycle), required("file", &Item::file),
        required("t_now", &Item::t_now), required("t_end", &Item::t_end));
}

const auto kItemFields = itemFields<Playlist>();
const auto kItemStringFields = itemFields<PlaylistString>();

const auto kPlayerFields
    = fields(required("playlist", &V3Player::playlist), orElse("audio", &V3Player::audio, {}),
        orElse("fm", &V3Player::fm, {}), orElse("silence", &V3Player::silence, {}));
// All four keys have a fallback, so an object with none of them gives an empty playlist and three
// empty texts.
const auto kPlayerStringFields
    = fields(orElse("playlist", &V3PlayerString::playlist, {}), orElse("audio", &V3PlayerString::audio, {}),
        orElse("fm", &V3PlayerString::fm, {}), orElse("silence", &V3PlayerString::silence, {}));
} // namespace

Playlist Playlist::fromJson(const OrderedJson& json)
{
    return decodeRecord<Playlist>(json, kItemFields);
}
OrderedJson Playlist::toJson() const
{
    return encodeRecord(*this, kItemFields);
}
PlaylistString PlaylistString::fromJson(const OrderedJson& json)
{
    return decodeRecord<PlaylistString>(json, kItemStringFields);
}
OrderedJson PlaylistString::toJson() const
{
    return encodeRecord(*this, kItemStringFields);
}
V3Player V3Player::fromJson(const OrderedJson& json)
{
    return decodeRecord<V3Player>(json, kPlayerFields);
}
OrderedJson V3Player::toJson() const
{
    return encodeRecord(*this, kPlayerFields);
}
V3PlayerString V3PlayerString::fromJson(const OrderedJson& json)
{
    return decodeRecord<V3PlayerString>(json, kPlayerStringFields);
}
OrderedJson V3PlayerString::toJson() const
{
    return encodeRecord(*this, kPlayerStringFields);
}
