#pragma once

#include <QList>

namespace constant {

// The initial weekday selection of the bulletin dialogs: seven flags, Monday first, all set.
// Shared and const: a dialog takes its own copy and changes that.
const QList<bool>& valuesWeekday();

} // namespace constant
