/*
 * Builds the envelope of a bulletin. toJson writes show_info as it stands, so the caller must fill
 * it with encodeBulletin first.
 */
#include "entity/v3/show_info.h"

using namespace jsonmodel;

namespace {
using R = ShowInfo;
const auto kFields = fields(writeOnly("show_id", &R::show_id), writeOnly("action", &R::action),
    writeOnly("description", &R::description), writeOnly("version", &R::version),
    writeOnly("show_info", &R::show_info));
} // namespace

QString ShowInfo::encodeBulletin(const MediaInfo& bulletin)
{
    // Base64 text is pure ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(encodeJson(bulletin.toJson()).toBase64());
}

OrderedJson ShowInfo::toJson() const
{
    return encodeRecord(*this, kFields);
}
