/*
 * Encodes a composed bulletin from one write-only field table.
 */
#include "entity/v3/record_create.h"

#include "entity/shared_fields.h"

#include <tuple>

using namespace jsonmodel;

namespace {
using R = RecordCreate;
// "rx_ids" goes ahead of the shared head, and "created" ahead of "start", whereas MediaInfo puts
// it last.
const auto kFields = std::tuple_cat(fields(writeOnly("rx_ids", &R::rx_ids)), shared_fields::bulletinHead<R>(),
    fields(writeOnly("created", &R::created), writeOnly("start", &R::start),
        writeOnly("expired", &R::expired), writeOnly("files", &R::files)));
} // namespace

OrderedJson RecordCreate::toJson() const
{
    return encodeRecord(*this, kFields);
}
