#pragma once

class QWidget;

namespace app_info {

// What changed in the recent versions of the tool; a tap outside closes it.
void dialogAppInfo(QWidget* context);

} // namespace app_info
