#include "entity/v2/device_info.h"

using namespace jsonmodel;

namespace {
using R = DeviceInfo;
const auto kFields = fields(required("tarnId", &R::tarnId), required("vCode", &R::vCode),
    required("version", &R::version), required("time", &R::time), required("lanIp", &R::lanIp),
    required("lanSubnet", &R::lanSubnet), required("lanGateway", &R::lanGateway),
    required("mqttSecurity", &R::mqttSecurity), required("mqttServer", &R::mqttServer),
    required("mqttPort", &R::mqttPort), required("mqttTopic", &R::mqttTopic), required("txtype", &R::txtype),
    required("sim", &R::sim), required("mobileMode", &R::mobileMode), required("classd", &R::classd),
    required("iot", &R::iot), required("activate", &R::activate), required("volume", &R::volume),
    required("fmVolume", &R::fmVolume), required("fmMode", &R::fmMode), required("fmRssiThr", &R::fmRssiThr));
} // namespace

DeviceInfo DeviceInfo::fromJson(const OrderedJson& json)
{
    return decodeRecord<DeviceInfo>(json, kFields);
}
OrderedJson DeviceInfo::toJson() const
{
    return encodeRecord(*this, kFields);
}
