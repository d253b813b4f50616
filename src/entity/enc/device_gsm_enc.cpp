/*
 * Converts the legacy encoder's modem record to and from JSON through a single table, so both
 * directions agree on the keys and their order.
 */
#include "entity/enc/device_gsm_enc.h"

using namespace jsonmodel;

namespace {
using R = DeviceGsmEnc;
const auto kFields
    = fields(required("imei", &R::imei), required("model", &R::model), required("revision", &R::revision),
        required("gsm", &R::gsm), required("data", &R::data), required("imsi", &R::imsi));
} // namespace

DeviceGsmEnc DeviceGsmEnc::fromJson(const OrderedJson& json)
{
    return decodeRecord<DeviceGsmEnc>(json, kFields);
}
OrderedJson DeviceGsmEnc::toJson() const
{
    return encodeRecord(*this, kFields);
}
