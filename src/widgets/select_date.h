#pragma once

#include <QDate>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace util {

// The tool's date range for every date the technician picks.
inline const QDate firstSelectableDate(2015, 8, 1);
inline const QDate lastSelectableDate(2101, 1, 1);

// Opens the date picker over the window of `context`, starting at `initial` (kept inside the
// range); gives the chosen date, or none when the picker is cancelled or dismissed.
QCoro::Task<std::optional<QDate>> selectDate(QDate initial, QWidget* context);

} // namespace util
