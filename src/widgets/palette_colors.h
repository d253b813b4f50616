#pragma once

#include <QColor>
#include <QString>

// The colour names the screens use, as the Material palette defines them (shade 500 unless the
// name says otherwise), plus the tool's own brand colours. Every widget takes its colours here.
namespace palette_colors {

inline const QColor white { 0xFF, 0xFF, 0xFF };
inline const QColor black { 0x00, 0x00, 0x00 };
inline const QColor red { 0xF4, 0x43, 0x36 };
inline const QColor green { 0x4C, 0xAF, 0x50 };
inline const QColor blue { 0x21, 0x96, 0xF3 };
inline const QColor lightBlue { 0x03, 0xA9, 0xF4 };
inline const QColor blueGrey { 0x60, 0x7D, 0x8B };
inline const QColor grey { 0x9E, 0x9E, 0x9E };
inline const QColor lightGrey { 0xE0, 0xE0, 0xE0 }; // grey 300
inline const QColor orange { 0xFF, 0x98, 0x00 };
inline const QColor amber { 0xFF, 0xC1, 0x07 };

// The tool's own colours.
inline const QColor toastBlue { 0x00, 0x66, 0xB3 }; // 0xFF0066B3, shown at half opacity
inline const QColor darkBlue { 0x01, 0x49, 0x8D }; // 0xFF01498D
inline const QColor nearBlack { 0x1E, 0x1E, 0x1E }; // 0xFF1E1E1E
inline const QColor slate { 0x45, 0x5A, 0x64 }; // 0xFF455A64
inline const QColor silver { 0xCC, 0xCC, 0xCC }; // 0xFFCCCCCC

// A colour at a fraction of its opacity ("grey at 10 %").
inline QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// A colour in style-sheet form, rgba(r, g, b, a).
inline QString css(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

} // namespace palette_colors
