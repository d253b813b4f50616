/*
 * Reads and writes the v3 status record through the shared status table, with fallbacks where the
 * v2 record requires each key.
 */
#include "entity/v3/v3_status.h"

#include "entity/shared_fields.h"

using namespace jsonmodel;

namespace {
const auto kFields = shared_fields::status<V3Status>(Presence::Fallback);
} // namespace

V3Status V3Status::fromJson(const OrderedJson& json)
{
    return decodeRecord<V3Status>(json, kFields);
}
OrderedJson V3Status::toJson() const
{
    return encodeRecord(*this, kFields);
}
