#include "entity/enc/device_info_enc.h"

using namespace jsonmodel;

namespace {
using R = DeviceInfoEnc;
const auto kFields = fields(required("tarnId", &R::tarnId), required("vCode", &R::vCode),
    required("version", &R::version), required("time", &R::time), required("lanIp", &R::lanIp),
    required("lanSubnet", &R::lanSubnet), required("lanGateway", &R::lanGateway),
    required("mqttSecurity", &R::mqttSecurity), required("mqttServer", &R::mqttServer),
    required("mqttPort", &R::mqttPort), required("mqttTopic", &R::mqttTopic),
    required("streamingServer", &R::streamingServer), required("streamingPort", &R::streamingPort),
    required("mountPoint", &R::mountPoint), required("audioSource", &R::audioSource),
    required("mobileMode", &R::mobileMode), required("mobileApn", &R::mobileApn),
    required("genericCycle", &R::genericCycle), required("statusCycle", &R::statusCycle),
    required("volume", &R::volume), required("fmVolume", &R::fmVolume), required("fmMode", &R::fmMode),
    required("fmRssiThr", &R::fmRssiThr), required("simMode", &R::simMode));
} // namespace

DeviceInfoEnc DeviceInfoEnc::fromJson(const OrderedJson& json)
{
    return decodeRecord<DeviceInfoEnc>(json, kFields);
}
OrderedJson DeviceInfoEnc::toJson() const
{
    return encodeRecord(*this, kFields);
}
