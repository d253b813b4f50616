#pragma once

#include "bloc/v3_family/bloc_device_panels.h"
#include "entity/v3/v3_info.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>

// The v3-family device panels: each draws one record and turns taps into operations of the
// page's bloc, through BlocDevicePanels only. One set serves every v3-family page; what the
// page folders' copies differ in (titles, which rows, weights, tile size) is the PanelCopy.
// A panel keeps no state: the host page rebuilds it from every record its stream delivers.
// The row and title pieces (itemInfo, titledPanel, the number texts) also draw the v2 and
// legacy pages' panels.
namespace device_panels {

enum class PanelCopy {
    Gateway, // the v3 gateway page: short titles, fewer rows, all light
    Edition, // the Brask, Obel and Sarn pages: every row, titles ">>>..."
    Encoder, // the encoder v3 page: as Edition, the settings panel without "Ioct"
    Older, // the v2 gateway and legacy encoder pages: titles in the normal text colour, values
           // in the normal weight (a row's `bold` is ignored)
};

// One label/value row: the grey label left, the value right-aligned and selectable, on one
// line (cut off at the row's end) unless `wrap`, in `weight`, in `colour` when one is given and
// at `textSize` px when it is not 0.
QWidget* itemInfo(const QString& label, const QString& value, QFont::Weight weight, bool wrap = false,
    const QColor& colour = QColor(), int textSize = 0);

// A titled column of itemInfo rows; `refresh` (when set) is the title row's refresh icon.
struct PanelRow {
    QString label;
    QString value;
    bool bold = false;
    QColor colour = QColor();
};
QWidget* titledPanel(const QString& title, PanelCopy copy, const QList<PanelRow>& rows,
    std::function<void()> refresh, bool wrap = false);
// The grey "monitor channel" label and the "1-3" (0) and "2-4" (1) cards, 10 px apart, as the
// copy draws them.
QWidget* monitorChannelRow(std::function<void(int channel)> choose, PanelCopy copy);
// A device time in the workstation's zone, with milliseconds (and microseconds when set).
QString localTimeText(const DateTime& time);

// A copy icon named `accessibleName`, drawn whatever the font; a tap puts `value` on the clipboard.
QToolButton* copyIcon(const QString& accessibleName, const QString& value);

// The blue 20 px refresh icon of a section's title row; a tap calls `refresh`.
QToolButton* refreshIcon(
    std::function<void()> refresh, const QString& accessibleName = QStringLiteral("refresh"));

QWidget* wV3About(const V3About& record, BlocDevicePanels& bloc, PanelCopy copy);
QWidget* wV3Status(const V3Status& record, BlocDevicePanels& bloc, PanelCopy copy);
QWidget* wV3Setting(const V3Setting& record, BlocDevicePanels& bloc, PanelCopy copy);
QWidget* wV3ClassD(const V3ClassD& record, BlocDevicePanels& bloc, PanelCopy copy);
// The gateway and edition identity panel (the encoder's own, with its streaming box, is
// encoder_info_panel.h).
QWidget* wV3Info(const V3Info& record, BlocDevicePanels& bloc, PanelCopy copy);

// The texts the settings and class-D panels show for a device's numbers.
QString networkTypeText(qint64 txtype);
QString simText(qint64 sim);
QString mobileModeText(qint64 mobileMode);
QString monitorChannelText(qint64 cfgMonitorCh);

} // namespace device_panels
