/*
 * Converts the legacy encoder's identity and settings to and from JSON, joining a shared group of
 * identity fields with the encoder's own into one table.
 */
#include "entity/enc/device_info_enc.h"

#include "entity/shared_fields.h"

#include <tuple>

using namespace jsonmodel;

namespace {
using R = DeviceInfoEnc;
// The shared group comes first in the table. It is instantiated for this type, so the members it
// names must keep their names here.
const auto kFields = std::tuple_cat(shared_fields::legacyIdentity<R>(),
    fields(required("streamingServer", &R::streamingServer), required("streamingPort", &R::streamingPort),
        required("mountPoint", &R::mountPoint), required("audioSource", &R::audioSource),
        required("mobileMode", &R::mobileMode), required("mobileApn", &R::mobileApn),
        required("genericCycle", &R::genericCycle), required("statusCycle", &R::statusCycle),
        required("volume", &R::volume), required("fmVolume", &R::fmVolume), required("fmMode", &R::fmMode),
        required("fmRssiThr", &R::fmRssiThr), required("simMode", &R::simMode)));
} // namespace

DeviceInfoEnc DeviceInfoEnc::fromJson(const OrderedJson& json)
{
    return decodeRecord<DeviceInfoEnc>(json, kFields);
}
OrderedJson DeviceInfoEnc::toJson() const
{
    return encodeRecord(*this, kFields);
}
