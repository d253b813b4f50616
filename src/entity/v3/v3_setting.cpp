/*
 * Reads and writes the settings record through one field table, shared by fromJson and toJson.
 */
#include "entity/v3/v3_setting.h"

using namespace jsonmodel;

namespace {
// A required key has no default to fall back on, so a setting added here must also be sent by each
// device that is read.
const auto kFields = fields(required("txtype", &V3Setting::txtype), required("sim", &V3Setting::sim),
    required("mobileMode", &V3Setting::mobileMode), required("classd", &V3Setting::classd),
    required("ioct", &V3Setting::ioct), required("fmVolume", &V3Setting::fmVolume),
    required("fmMode", &V3Setting::fmMode), required("fmRssiThr", &V3Setting::fmRssiThr),
    required("activate", &V3Setting::activate), required("volume", &V3Setting::volume));
} // namespace

V3Setting V3Setting::fromJson(const OrderedJson& json)
{
    return decodeRecord<V3Setting>(json, kFields);
}
OrderedJson V3Setting::toJson() const
{
    return encodeRecord(*this, kFields);
}
