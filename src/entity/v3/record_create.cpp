#include "entity/v3/record_create.h"

using namespace jsonmodel;

namespace {
using R = RecordCreate;
const auto kFields = fields(writeOnly("rx_ids", &R::rx_ids), writeOnly("mid", &R::mid),
    writeOnly("summary", &R::summary), writeOnly("prio", &R::prio), writeOnly("mode", &R::mode),
    writeOnly("repeat", &R::repeat), writeOnly("days", &R::days), writeOnly("ts", &R::ts),
    writeOnly("ds", &R::ds), writeOnly("created", &R::created), writeOnly("start", &R::start),
    writeOnly("expired", &R::expired), writeOnly("files", &R::files));
} // namespace

OrderedJson RecordCreate::toJson() const
{
    return encodeRecord(*this, kFields);
}
