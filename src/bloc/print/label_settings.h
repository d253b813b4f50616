#pragma once

#include "bloc/print/label_job.h"

namespace label_print {

// The label values of the stored settings record, read afresh at every print. With no record
// stored, the default record is stored and used. Throws when the stored text cannot be decoded.
LabelSettings readLabelSettings();

} // namespace label_print
