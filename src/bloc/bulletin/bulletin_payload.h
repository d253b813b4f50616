#pragma once

#include "entity/v3/record_create.h"

#include <QString>

namespace bulletin {

// The payload every bloc that sends bulletins wraps in its command: the record as the device
// takes it (moments as Unix seconds, version 1), its compact JSON in UTF-8 as Base64 inside a
// ShowInfo (action 1, version 1), that ShowInfo's compact JSON between "[" and "]".
QString payload(const RecordCreate& record);

} // namespace bulletin
