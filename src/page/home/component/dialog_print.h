#pragma once

class BlocHome;
class QWidget;

namespace dialog_print {

// The home print dialog (one typed device or a spreadsheet of devices).
void dialogPrintFromFile(QWidget* context, BlocHome* bloc);

} // namespace dialog_print
