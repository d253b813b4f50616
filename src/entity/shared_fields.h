#pragma once

// Key lists that several record families share: each builder gives the table entries of
// those keys for any record that has the members, so a record family that differs from
// another only in which keys are required states the keys once.

#include "entity/json/json_model.h"

namespace shared_fields {

using jsonmodel::Presence;

// "tarnId" to "channels" of the v3-family identity: the first seven always required, the
// rest with `rest` (the encoder v3 requires them all).
template <class R> auto v3Identity(Presence rest)
{
    using namespace jsonmodel;
    return fields(required("tarnId", &R::tarnId), required("vCode", &R::vCode),
        required("version", &R::version), required("time", &R::time), required("lanIp", &R::lanIp),
        required("lanSubnet", &R::lanSubnet), required("lanGateway", &R::lanGateway),
        field(rest, "bootstrapServer", &R::bootstrapServer), field(rest, "mqttSecurity", &R::mqttSecurity, 0),
        field(rest, "mqttServer", &R::mqttServer), field(rest, "mqttPort", &R::mqttPort, 0),
        field(rest, "thingId", &R::thingId), field(rest, "thingKey", &R::thingKey),
        field(rest, "channels", &R::channels));
}

// "tarnId" to "mqttTopic" of the v2 gateway's and legacy encoder's identity, all required.
template <class R> auto legacyIdentity()
{
    using namespace jsonmodel;
    return fields(required("tarnId", &R::tarnId), required("vCode", &R::vCode),
        required("version", &R::version), required("time", &R::time), required("lanIp", &R::lanIp),
        required("lanSubnet", &R::lanSubnet), required("lanGateway", &R::lanGateway),
        required("mqttSecurity", &R::mqttSecurity), required("mqttServer", &R::mqttServer),
        required("mqttPort", &R::mqttPort), required("mqttTopic", &R::mqttTopic));
}

// The status keys of the v3 family (fallbacks) and of the v2 gateway (required).
template <class R> auto status(Presence presence)
{
    using namespace jsonmodel;
    return fields(field(presence, "uptime", &R::uptime), field(presence, "sd", &R::sd),
        field(presence, "log", &R::log), field(presence, "mobile", &R::mobile),
        field(presence, "server", &R::server), field(presence, "fm", &R::fm),
        field(presence, "spkerr", &R::spkerr, 0), field(presence, "streamBack", &R::streamBack));
}

// The class-D keys from "monitorCh" on: fallbacks in the v3 family, required on the v2 gateway.
template <class R> auto classD(Presence p)
{
    using namespace jsonmodel;
    return fields(field(p, "monitorCh", &R::monitorCh, 0), field(p, "faultsz", &R::faultsz),
        field(p, "szd", &R::szd), field(p, "mute", &R::mute), field(p, "threshold", &R::threshold, 0),
        field(p, "spk1", &R::spk1), field(p, "spk2", &R::spk2), field(p, "spk3", &R::spk3),
        field(p, "spk4", &R::spk4), field(p, "cfgMonitorCh", &R::cfgMonitorCh, 0),
        field(p, "cfgSzdLeft", &R::cfgSzdLeft, 0), field(p, "cfgSzdRight", &R::cfgSzdRight, 0),
        field(p, "cfgMuteLeft", &R::cfgMuteLeft, 0), field(p, "cfgMuteRight", &R::cfgMuteRight, 0),
        field(p, "cfgThreshold", &R::cfgThreshold, 0), field(p, "cfgSpk1Offset", &R::cfgSpk1Offset, 0),
        field(p, "cfgSpk2Offset", &R::cfgSpk2Offset, 0), field(p, "cfgSpk3Offset", &R::cfgSpk3Offset, 0),
        field(p, "cfgSpk4Offset", &R::cfgSpk4Offset, 0));
}

// "mid" to "ds", the head that a composed and a sent bulletin share (written only).
template <class R> auto bulletinHead()
{
    using namespace jsonmodel;
    return fields(writeOnly("mid", &R::mid), writeOnly("summary", &R::summary), writeOnly("prio", &R::prio),
        writeOnly("mode", &R::mode), writeOnly("repeat", &R::repeat), writeOnly("days", &R::days),
        writeOnly("ts", &R::ts), writeOnly("ds", &R::ds));
}

} // namespace shared_fields
