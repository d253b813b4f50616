/*
 * Reads and writes the amplifier record through one shared field table, built here with fallbacks
 * for absent keys.
 */
#include "entity/v3/v3_class_d.h"

#include "entity/shared_fields.h"

using namespace jsonmodel;

namespace {
const auto kFields = shared_fields::classD<V3ClassD>(Presence::Fallback);
} // namespace

V3ClassD V3ClassD::fromJson(const OrderedJson& json)
{
    return decodeRecord<V3ClassD>(json, kFields);
}
OrderedJson V3ClassD::toJson() const
{
    return encodeRecord(*this, kFields);
}
