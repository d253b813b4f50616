/*
 * Maps the io-port record and its ports to and from JSON, with one field table per type serving
 * both directions.
 */
#include "entity/v3/device_ioct.h"

using namespace jsonmodel;

namespace {
const auto kPortFields = fields(required("addr", &Port::addr), required("name", &Port::name),
    required("enable", &Port::enable), required("value", &Port::value));
// Neither list has a fallback: both keys have to be there, even for a device with nothing to list.
const auto kIoctFields
    = fields(required("devices", &DeviceIoct::devices), required("schedules", &DeviceIoct::schedules));
} // namespace

Port Port::fromJson(const OrderedJson& json)
{
    return decodeRecord<Port>(json, kPortFields);
}
OrderedJson Port::toJson() const
{
    return encodeRecord(*this, kPortFields);
}
DeviceIoct DeviceIoct::fromJson(const OrderedJson& json)
{
    return decodeRecord<DeviceIoct>(json, kIoctFields);
}
OrderedJson DeviceIoct::toJson() const
{
    return encodeRecord(*this, kIoctFields);
}
