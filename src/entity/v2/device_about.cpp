/*
 * Converts the about record and its nested system block to and from JSON, with one field table for
 * each, used in both directions. Texts that may be absent share one placeholder.
 */
#include "entity/v2/device_about.h"

using namespace jsonmodel;

namespace {
using S = V2SystemInfo;
// Must stay above the two tables: constants of one file are initialized in the order of their
// definition, and both tables take this value as their fallback.
const QString kNone = QStringLiteral("--");

const auto kSystemFields = fields(orElse("id", &S::id, kNone), orElse("vcode", &S::vcode, kNone),
    orElse("fvers", &S::fvers, kNone), orElse("os_version", &S::os_version, kNone),
    orElse("os_builddate", &S::os_builddate, kNone), orElse("hw_version", &S::hw_version, kNone),
    orElse("sd_cid", &S::sd_cid, kNone), orElse("fm", &S::fm, kNone),
    orElse("classd_version", &S::classd_version, kNone), orElse("classd_chipset", &S::classd_chipset, kNone),
    orElse("gsm_imei", &S::gsm_imei, kNone), orElse("gsm_model", &S::gsm_model, kNone),
    orElse("gsm_revision", &S::gsm_revision, kNone), orElse("gsm_imsi", &S::gsm_imsi, kNone),
    orElse("gsm_phone", &S::gsm_phone, kNone), orElse("ip", &S::ip, kNone));

// A missing "wanInfo" becomes "--", which afterwards cannot be told from a "--" that the device
// sent.
const auto kAboutFields = fields(required("systemInfo", &DeviceAbout::systemInfo),
    orElse("wanInfo", &DeviceAbout::wanInfo, kNone), required("fmInfo", &DeviceAbout::fmInfo));
} // namespace

V2SystemInfo V2SystemInfo::fromJson(const OrderedJson& json)
{
    return decodeRecord<V2SystemInfo>(json, kSystemFields);
}
OrderedJson V2SystemInfo::toJson() const
{
    return encodeRecord(*this, kSystemFields);
}
DeviceAbout DeviceAbout::fromJson(const OrderedJson& json)
{
    return decodeRecord<DeviceAbout>(json, kAboutFields);
}
OrderedJson DeviceAbout::toJson() const
{
    return encodeRecord(*this, kAboutFields);
}
