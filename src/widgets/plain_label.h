#pragma once

#include <QLabel>

// A label for text the tool does not write itself (a device's, a server's, a file's or the
// technician's): always plain text, so markup in it shows as the characters it is made of.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
