/*
 * Reads and writes the v2 status record through one shared field table, built here so that each
 * key is required.
 */
#include "entity/v2/device_status.h"

#include "entity/shared_fields.h"

using namespace jsonmodel;

namespace {
const auto kFields = shared_fields::status<DeviceStatus>(Presence::Required);
} // namespace

DeviceStatus DeviceStatus::fromJson(const OrderedJson& json)
{
    return decodeRecord<DeviceStatus>(json, kFields);
}
OrderedJson DeviceStatus::toJson() const
{
    return encodeRecord(*this, kFields);
}
