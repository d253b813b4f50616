#pragma once

#include "bloc/print/label_job.h"

namespace label_print {

// The label values of the current settings record (SettingRecord), taken at every print. Throws
// when the stored text cannot be read or the box is not open.
LabelSettings readLabelSettings();

} // namespace label_print
