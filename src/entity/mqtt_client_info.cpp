/*
 * Converts a broker profile between its struct and its JSON text; both directions go through one
 * table, so a renamed key also stops profiles stored under the old name from being read.
 */
#include "entity/mqtt_client_info.h"

using namespace jsonmodel;

namespace {
using R = MqttClientInfo;
const auto kFields = fields(required("Name", &R::Name), required("ClientId", &R::ClientId),
    required("Host", &R::Host), required("Port", &R::Port), required("Username", &R::Username),
    required("Password", &R::Password), required("SSLTLS", &R::SSLTLS), required("State", &R::State));
} // namespace

MqttClientInfo MqttClientInfo::fromJson(const OrderedJson& json)
{
    return decodeRecord<MqttClientInfo>(json, kFields);
}
OrderedJson MqttClientInfo::toJson() const
{
    return encodeRecord(*this, kFields);
}
