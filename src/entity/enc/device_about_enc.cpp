/*
 * Reads and writes the legacy encoder's about record through one field table, and turns its
 * free-form WAN value into text.
 */
#include "entity/enc/device_about_enc.h"

using namespace jsonmodel;

namespace {
const auto kFields = fields(
    required("systemInfo", &DeviceAboutEnc::systemInfo), orElse("wanInfo", &DeviceAboutEnc::wanInfo, "--"));
} // namespace

QString DeviceAboutEnc::wanInfoText() const
{
    // Serializing a string would add quotes, showing "--" with its quotation marks.
    return wanInfo.is_string() ? QString::fromStdString(wanInfo.get_ref<const std::string&>())
                               : jsonText(wanInfo);
}

DeviceAboutEnc DeviceAboutEnc::fromJson(const OrderedJson& json)
{
    return decodeRecord<DeviceAboutEnc>(json, kFields);
}
OrderedJson DeviceAboutEnc::toJson() const
{
    return encodeRecord(*this, kFields);
}
