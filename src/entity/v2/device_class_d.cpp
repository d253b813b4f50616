/*
 * Converts the amplifier record to and from JSON with one table: its own "info" entry joined to
 * the 19 shared class-D entries, here all required.
 */
#include "entity/v2/device_class_d.h"

#include "entity/shared_fields.h"

#include <tuple>

using namespace jsonmodel;

namespace {
const auto kFields = std::tuple_cat(
    fields(required("info", &DeviceClassD::info)), shared_fields::classD<DeviceClassD>(Presence::Required));
} // namespace

DeviceClassD DeviceClassD::fromJson(const OrderedJson& json)
{
    return decodeRecord<DeviceClassD>(json, kFields);
}
OrderedJson DeviceClassD::toJson() const
{
    return encodeRecord(*this, kFields);
}
