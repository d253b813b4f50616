#include "entity/v3/v3_status.h"

using namespace jsonmodel;

namespace {
const auto kFields = fields(orElse("uptime", &V3Status::uptime, {}), orElse("sd", &V3Status::sd, {}),
    orElse("log", &V3Status::log, {}), orElse("mobile", &V3Status::mobile, {}),
    orElse("server", &V3Status::server, {}), orElse("fm", &V3Status::fm, {}),
    orElse("spkerr", &V3Status::spkerr, 0), orElse("streamBack", &V3Status::streamBack, {}));
} // namespace

V3Status V3Status::fromJson(const OrderedJson& json)
{
    return decodeRecord<V3Status>(json, kFields);
}
OrderedJson V3Status::toJson() const
{
    return encodeRecord(*this, kFields);
}
