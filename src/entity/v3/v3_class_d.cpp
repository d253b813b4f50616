#include "entity/v3/v3_class_d.h"

using namespace jsonmodel;

namespace {
using R = V3ClassD;
const auto kFields = fields(orElse("monitorCh", &R::monitorCh, 0), orElse("faultsz", &R::faultsz, {}),
    orElse("szd", &R::szd, {}), orElse("mute", &R::mute, {}), orElse("threshold", &R::threshold, 0),
    orElse("spk1", &R::spk1, {}), orElse("spk2", &R::spk2, {}), orElse("spk3", &R::spk3, {}),
    orElse("spk4", &R::spk4, {}), orElse("cfgMonitorCh", &R::cfgMonitorCh, 0),
    orElse("cfgSzdLeft", &R::cfgSzdLeft, 0), orElse("cfgSzdRight", &R::cfgSzdRight, 0),
    orElse("cfgMuteLeft", &R::cfgMuteLeft, 0), orElse("cfgMuteRight", &R::cfgMuteRight, 0),
    orElse("cfgThreshold", &R::cfgThreshold, 0), orElse("cfgSpk1Offset", &R::cfgSpk1Offset, 0),
    orElse("cfgSpk2Offset", &R::cfgSpk2Offset, 0), orElse("cfgSpk3Offset", &R::cfgSpk3Offset, 0),
    orElse("cfgSpk4Offset", &R::cfgSpk4Offset, 0));
} // namespace

V3ClassD V3ClassD::fromJson(const OrderedJson& json)
{
    return decodeRecord<V3ClassD>(json, kFields);
}
OrderedJson V3ClassD::toJson() const
{
    return encodeRecord(*this, kFields);
}
