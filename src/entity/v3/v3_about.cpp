/*
 * Maps the about record and its nested system block to and from JSON, with one field table per
 * type serving both directions.
 */
#include "entity/v3/v3_about.h"

using namespace jsonmodel;

namespace {
// Must stay above the tables: objects of one file are initialised from top to bottom, and the
// tables read this text while they are built.
const QString kNone = QStringLiteral("--");

const auto kSystemFields
    = fields(orElse("id", &SystemInfo::id, kNone), orElse("vcode", &SystemInfo::vcode, kNone),
        orElse("fvers", &SystemInfo::fvers, kNone), orElse("os_version", &SystemInfo::os_version, kNone),
        orElse("os_builddate", &SystemInfo::os_builddate, kNone),
        orElse("hw_version", &SystemInfo::hw_version, kNone), orElse("sd_cid", &SystemInfo::sd_cid, kNone),
        orElse("fm", &SystemInfo::fm, kNone), orElse("classd_version", &SystemInfo::classd_version, kNone),
        orElse("classd_chipset", &SystemInfo::classd_chipset, kNone),
        orElse("gsm_model", &SystemInfo::gsm_model, kNone),
        orElse("gsm_revision", &SystemInfo::gsm_revision, kNone),
        orElse("gsm_imei", &SystemInfo::gsm_imei, kNone), orElse("gsm_imsi", &SystemInfo::gsm_imsi, kNone),
        orElse("gsm_phone", &SystemInfo::gsm_phone, kNone));

// The system block itself has no fallback. It must be present, although each key inside it may be
// missing and then reads "--".
const auto kAboutFields
    = fields(required("systemInfo", &V3About::systemInfo), orElse("wanInfo", &V3About::wanInfo, kNone));
} // namespace

SystemInfo SystemInfo::fromJson(const OrderedJson& json)
{
    return decodeRecord<SystemInfo>(json, kSystemFields);
}
OrderedJson SystemInfo::toJson() const
{
    return encodeRecord(*this, kSystemFields);
}
V3About V3About::fromJson(const OrderedJson& json)
{
    return decodeRecord<V3About>(json, kAboutFields);
}
OrderedJson V3About::toJson() const
{
    return encodeRecord(*this, kAboutFields);
}
