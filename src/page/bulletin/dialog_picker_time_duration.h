#pragma once

#include "entity/json/date_time.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace bulletin {

// The time picker: hours, minutes and seconds, each with an up and a down stepper and a field.
// Gives `dateTime`'s day at the picked time (parts carrying over as calendar arithmetic does),
// or none for "cancel", a tap outside, a field that is not a whole number, or a time past the
// range of dates. With `prefill` the fields start at the given time, else at 0.
QCoro::Task<std::optional<DateTime>> dialogPickerTimeDuration(
    QWidget* context, DateTime dateTime, bool prefill);

} // namespace bulletin
