/*
 * Converts the legacy encoder's status texts to and from JSON through one table; a new key must be
 * added there to be read or written.
 */
#include "entity/enc/device_status_enc.h"

using namespace jsonmodel;

namespace {
using R = DeviceStatusEnc;
const auto kFields = fields(required("uptime", &R::uptime), required("sd", &R::sd), required("log", &R::log),
    required("mobile", &R::mobile), required("server", &R::server), required("loaded", &R::loaded),
    required("fm", &R::fm));
} // namespace

DeviceStatusEnc DeviceStatusEnc::fromJson(const OrderedJson& json)
{
    return decodeRecord<DeviceStatusEnc>(json, kFields);
}
OrderedJson DeviceStatusEnc::toJson() const
{
    return encodeRecord(*this, kFields);
}
