/*
 * Converts the encoder v3 record to and from JSON, its table being the shared v3 identity fields
 * followed by the streaming ones.
 */
#include "entity/enc/enc_v3_info.h"

#include "entity/shared_fields.h"

#include <tuple>

using namespace jsonmodel;

namespace {
using R = EncV3Info;
// Presence::Required is passed to the shared group because this device must send the keys that
// group can treat as optional.
const auto kFields = std::tuple_cat(shared_fields::v3Identity<R>(Presence::Required),
    fields(required("streamingServer", &R::streamingServer), required("streamingPort", &R::streamingPort),
        required("mountPoint", &R::mountPoint), required("audioSource", &R::audioSource),
        required("monitoring", &R::monitoring)));
} // namespace

EncV3Info EncV3Info::fromJson(const OrderedJson& json)
{
    return decodeRecord<EncV3Info>(json, kFields);
}
OrderedJson EncV3Info::toJson() const
{
    return encodeRecord(*this, kFields);
}
