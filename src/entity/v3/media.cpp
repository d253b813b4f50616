/*
 * Encodes one media entry from a table of write-only fields; there is no fromJson, so these keys
 * are not read back.
 */
#include "entity/v3/media.h"

using namespace jsonmodel;

namespace {
const auto kFields = fields(writeOnly("id", &Media::id), writeOnly("index", &Media::index),
    writeOnly("type", &Media::type), writeOnly("size", &Media::size), writeOnly("cs", &Media::cs),
    writeOnly("duration", &Media::duration), writeOnly("url", &Media::url));
} // namespace

OrderedJson Media::toJson() const
{
    return encodeRecord(*this, kFields);
}
