#include "entity/v2/device_class_d.h"

using namespace jsonmodel;

namespace {
using R = DeviceClassD;
const auto kFields = fields(required("info", &R::info), required("monitorCh", &R::monitorCh),
    required("faultsz", &R::faultsz), required("szd", &R::szd), required("mute", &R::mute),
    required("threshold", &R::threshold), required("spk1", &R::spk1), required("spk2", &R::spk2),
    required("spk3", &R::spk3), required("spk4", &R::spk4), required("cfgMonitorCh", &R::cfgMonitorCh),
    required("cfgSzdLeft", &R::cfgSzdLeft), required("cfgSzdRight", &R::cfgSzdRight),
    required("cfgMuteLeft", &R::cfgMuteLeft), required("cfgMuteRight", &R::cfgMuteRight),
    required("cfgThreshold", &R::cfgThreshold), required("cfgSpk1Offset", &R::cfgSpk1Offset),
    required("cfgSpk2Offset", &R::cfgSpk2Offset), required("cfgSpk3Offset", &R::cfgSpk3Offset),
    required("cfgSpk4Offset", &R::cfgSpk4Offset));
} // namespace

DeviceClassD DeviceClassD::fromJson(const OrderedJson& json)
{
    return decodeRecord<DeviceClassD>(json, kFields);
}
OrderedJson DeviceClassD::toJson() const
{
    return encodeRecord(*this, kFields);
}
