#include "entity/enc/enc_v3_info.h"

using namespace jsonmodel;

namespace {
using R = EncV3Info;
const auto kFields = fields(required("tarnId", &R::tarnId), required("vCode", &R::vCode),
    required("version", &R::version), required("time", &R::time), required("lanIp", &R::lanIp),
    required("lanSubnet", &R::lanSubnet), required("lanGateway", &R::lanGateway),
    required("bootstrapServer", &R::bootstrapServer), required("mqttSecurity", &R::mqttSecurity),
    required("mqttServer", &R::mqttServer), required("mqttPort", &R::mqttPort),
    required("thingId", &R::thingId), required("thingKey", &R::thingKey), required("channels", &R::channels),
    required("streamingServer", &R::streamingServer), required("streamingPort", &R::streamingPort),
    required("mountPoint", &R::mountPoint), required("audioSource", &R::audioSource),
    required("monitoring", &R::monitoring));
} // namespace

EncV3Info EncV3Info::fromJson(const OrderedJson& json)
{
    return decodeRecord<EncV3Info>(json, kFields);
}
OrderedJson EncV3Info::toJson() const
{
    return encodeRecord(*this, kFields);
}
