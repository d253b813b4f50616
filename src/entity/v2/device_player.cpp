/*
 * Converts the player record to and from JSON through one table in which each key has a fallback.
 */
#include "entity/v2/device_player.h"

using namespace jsonmodel;

namespace {
using Entry = ListOf<Codec<std::optional<qint64>>>;
// With these codecs a "playlist" of [[1, null], null] reads as two entries: 1 and no value, then
// an empty list.
const auto kFields = fields(orElse("playing", &DevicePlayer::playing, std::nullopt),
    orElse("selected", &DevicePlayer::selected, {}), orElse("detail", &DevicePlayer::detail, std::nullopt),
    orElse<ListOf<NullAsEmpty<Entry>>>("playlist", &DevicePlayer::playlist, {}));
} // namespace

DevicePlayer DevicePlayer::fromJson(const OrderedJson& json)
{
    return decodeRecord<DevicePlayer>(json, kFields);
}
OrderedJson DevicePlayer::toJson() const
{
    return encodeRecord(*this, kFields);
}
