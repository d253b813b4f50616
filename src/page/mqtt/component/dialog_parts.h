#pragma once

#include <QString>

class QLabel;
class QScrollArea;
class QWidget;

// Pieces both MQTT dialogs are made of.
namespace mqtt_dialog_parts {

// A 14-point light label of the given width.
QLabel* fieldLabel(const QString& text, QWidget* parent, int width = 150);
// The style of the dialogs' 50-high fields.
QString fieldStyle();
// A fixed-size content area under an always-visible vertical scroll bar; fill its widget().
QScrollArea* scrollingContent(int width, int height, QWidget* parent);

} // namespace mqtt_dialog_parts
