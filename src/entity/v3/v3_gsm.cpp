/*
 * Reads and writes the modem record through one field table that serves both directions.
 */
#include "entity/v3/v3_gsm.h"

using namespace jsonmodel;

namespace {
// Defined ahead of kFields, which reads it during start-up initialisation; the order of the two
// matters.
const QString kNone = QStringLiteral("--");
const auto kFields = fields(orElse("imei", &V3Gsm::imei, kNone), orElse("model", &V3Gsm::model, kNone),
    orElse("revision", &V3Gsm::revision, kNone), orElse("imsi", &V3Gsm::imsi, kNone),
    orElse("phone", &V3Gsm::phone, kNone), orElse("gsm", &V3Gsm::gsm, kNone),
    orElse("data", &V3Gsm::data, kNone));
} // namespace

V3Gsm V3Gsm::fromJson(const OrderedJson& json)
{
    return decodeRecord<V3Gsm>(json, kFields);
}
OrderedJson V3Gsm::toJson() const
{
    return encodeRecord(*this, kFields);
}
