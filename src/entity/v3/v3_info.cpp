/*
 * Reads and writes the identity record through one shared field table, built with fallbacks for
 * the optional keys.
 */
#include "entity/v3/v3_info.h"

#include "entity/shared_fields.h"

using namespace jsonmodel;

namespace {
const auto kFields = shared_fields::v3Identity<V3Info>(Presence::Fallback);
} // namespace

V3Info V3Info::fromJson(const OrderedJson& json)
{
    return decodeRecord<V3Info>(json, kFields);
}
OrderedJson V3Info::toJson() const
{
    return encodeRecord(*this, kFields);
}
