#pragma once

class BlocHome;
class QWidget;

namespace settings {

// The settings dialog over the home screen.
void dialogSettings(QWidget* context, BlocHome* bloc);

} // namespace settings
