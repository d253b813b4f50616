/*
 * Encodes a bulletin for the device from one write-only field table.
 */
#include "entity/v3/media_info.h"

#include "entity/shared_fields.h"

#include <tuple>

using namespace jsonmodel;

namespace {
using R = MediaInfo;
// tuple_cat keeps the order of its arguments, so the shared head precedes "start".
const auto kFields = std::tuple_cat(shared_fields::bulletinHead<R>(),
    fields(writeOnly("start", &R::start), writeOnly("expired", &R::expired), writeOnly("files", &R::files),
        writeOnly("version", &R::version), writeOnly("created", &R::created)));
} // namespace

OrderedJson MediaInfo::toJson() const
{
    return encodeRecord(*this, kFields);
}
