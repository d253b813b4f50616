#include "entity/v3/media_info.h"

using namespace jsonmodel;

namespace {
using R = MediaInfo;
const auto kFields = fields(writeOnly("mid", &R::mid), writeOnly("summary", &R::summary),
    writeOnly("prio", &R::prio), writeOnly("mode", &R::mode), writeOnly("repeat", &R::repeat),
    writeOnly("days", &R::days), writeOnly("ts", &R::ts), writeOnly("ds", &R::ds),
    writeOnly("start", &R::start), writeOnly("expired", &R::expired), writeOnly("files", &R::files),
    writeOnly("version", &R::version), writeOnly("created", &R::created));
} // namespace

OrderedJson MediaInfo::toJson() const
{
    return encodeRecord(*this, kFields);
}
