/*
 * Converts the player record to and from JSON through one table, the nested number lists being
 * handled by the decoder according to their member types.
 */
#include "entity/enc/device_player_enc.h"

using namespace jsonmodel;

namespace {
using R = DevicePlayerEnc;
const auto kFields = fields(required("playing", &R::playing), required("selected", &R::selected),
    required("detail", &R::detail), required("playlist", &R::playlist));
} // namespace

DevicePlayerEnc DevicePlayerEnc::fromJson(const OrderedJson& json)
{
    return decodeRecord<DevicePlayerEnc>(json, kFields);
}
OrderedJson DevicePlayerEnc::toJson() const
{
    return encodeRecord(*this, kFields);
}
