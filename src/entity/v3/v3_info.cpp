#include "entity/v3/v3_info.h"

using namespace jsonmodel;

namespace {
const auto kFields = fields(required("tarnId", &V3Info::tarnId), required("vCode", &V3Info::vCode),
    required("version", &V3Info::version), required("time", &V3Info::time), required("lanIp", &V3Info::lanIp),
    required("lanSubnet", &V3Info::lanSubnet), required("lanGateway", &V3Info::lanGateway),
    orElse("bootstrapServer", &V3Info::bootstrapServer, {}), orElse("mqttSecurity", &V3Info::mqttSecurity, 0),
    orElse("mqttServer", &V3Info::mqttServer, {}), orElse("mqttPort", &V3Info::mqttPort, 0),
    orElse("thingId", &V3Info::thingId, {}), orElse("thingKey", &V3Info::thingKey, {}),
    orElse("channels", &V3Info::channels, {}));
} // namespace

V3Info V3Info::fromJson(const OrderedJson& json)
{
    return decodeRecord<V3Info>(json, kFields);
}
OrderedJson V3Info::toJson() const
{
    return encodeRecord(*this, kFields);
}
