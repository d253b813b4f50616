/*
 * Converts the gateway's identity and settings to and from JSON through one table of 21 keys.
 */
#include "entity/v2/device_info.h"

#include "entity/shared_fields.h"

#include <tuple>

using namespace jsonmodel;

namespace {
using R = DeviceInfo;
// The first 11 entries come from legacyIdentity(), so a change there also reaches the other
// records built on it; the 10 settings are listed here.
const auto kFields = std::tuple_cat(shared_fields::legacyIdentity<R>(),
    fields(required("txtype", &R::txtype), required("sim", &R::sim), required("mobileMode", &R::mobileMode),
        required("classd", &R::classd), required("iot", &R::iot), required("activate", &R::activate),
        required("volume", &R::volume), required("fmVolume", &R::fmVolume), required("fmMode", &R::fmMode),
        required("fmRssiThr", &R::fmRssiThr)));
} // namespace

DeviceInfo DeviceInfo::fromJson(const OrderedJson& json)
{
    return decodeRecord<DeviceInfo>(json, kFields);
}
OrderedJson DeviceInfo::toJson() const
{
    return encodeRecord(*this, kFields);
}
