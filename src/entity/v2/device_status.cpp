#include "entity/v2/device_status.h"

using namespace jsonmodel;

namespace {
using R = DeviceStatus;
const auto kFields = fields(required("uptime", &R::uptime), required("sd", &R::sd), required("log", &R::log),
    required("mobile", &R::mobile), required("server", &R::server), required("fm", &R::fm),
    required("spkerr", &R::spkerr), required("streamBack", &R::streamBack));
} // namespace

DeviceStatus DeviceStatus::fromJson(const OrderedJson& json)
{
    return decodeRecord<DeviceStatus>(json, kFields);
}
OrderedJson DeviceStatus::toJson() const
{
    return encodeRecord(*this, kFields);
}
