#pragma once

#include <QString>

#include <functional>

class BlocHome;
class QWidget;

namespace dialog_print {

// The home print dialog "in thông tin thiết bị": labels for one typed device, or for the devices
// of spreadsheets picked with "chọn file", printed through the home bloc.
void dialogPrintFromFile(QWidget* context, BlocHome* bloc);

// Chooses the spreadsheet to import: the chosen path, or an empty text when cancelled. By default
// the system's open-file dialog; tests answer it here. An empty function restores the default.
using FilePicker = std::function<QString(QWidget* parent)>;
void setFilePicker(FilePicker picker);

} // namespace dialog_print
