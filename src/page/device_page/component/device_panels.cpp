/*
 * Builds the device panels as titled columns of label and value rows, and turns taps in them into
 * calls on the page's bloc. A wV3 function makes a row list from one record, thins or lightens it
 * for the PanelCopy, and hands it to titledPanel, which adds the title row and one itemInfo per
 * row; extra widgets are then appended through the box's layout. The record is read only while the
 * panel is built. Panels are returned without a parent, so the caller must place or delete them,
 * and their callbacks hold a plain pointer to the bloc, which must outlive them.
 */
#include "page/device_page/component/device_panels.h"

#include "entity/default_records.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace device_panels {

namespace {

using Row = PanelRow;

bool gateway(PanelCopy copy)
{
    return copy == PanelCopy::Gateway;
}

// Gateway titles are 14 px in light blue, Edition and Encoder titles 16 px in blue, and Older
// titles 16 px with no colour of their own.
QLabel* titleLabel(const QString& text, PanelCopy copy)
{
    auto* title = new QLabel(text);
    QFont font = title->font();
    font.setBold(true);
    font.setPixelSize(gateway(copy) ? 14 : 16);
    title->setFont(font);
    // Older gets no style sheet at all, which is what leaves its title in the normal text colour.
    if (copy != PanelCopy::Older)
        title->setStyleSheet(
            QStringLiteral("color: %1;")
                .arg(palette_colors::css(gateway(copy) ? palette_colors::lightBlue : palette_colors::blue)));
    return title;
}

// The weight of a row's value in the copy.
QFont::Weight valueWeight(bool bold, PanelCopy copy)
{
    // This test has to come before `bold` is looked at: an Older row marked bold still gets the
    // normal weight, while in the other copies a row that is not bold is drawn light, not normal.
    if (copy == PanelCopy::Older)
        return QFont::Normal;
    return bold ? QFont::Bold : QFont::Light;
}

// The rows of `all` that the copy keeps; the gateway copy draws them light.
QList<Row> keep(const QList<Row>& all, PanelCopy copy, const QStringList& gatewayRows)
{
    // The other copies keep every row with its own bold flag; `gatewayRows` has no effect on them.
    if (!gateway(copy))
        return all;
    // Rows are matched by their exact label and stay in the order of `all`, not of `gatewayRows`.
    // A label renamed in only one of the two lists therefore drops its row from the gateway panel
    // without any error.
    QList<Row> kept;
    for (const Row& row : all)
        if (gatewayRows.contains(row.label))
            kept.append({ row.label, row.value, false, row.colour });
    return kept;
}

// A label coloured by whether its value is set, with a copy icon for the value.
QWidget* copyPair(const QString& label, bool set, const QString& value)
{
    // The value itself is not drawn: green or grey tells whether the device has one, and the icon
    // is the way to get at it. The icon is there for an unset value too.
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* text = new QLabel(label);
    text->setStyleSheet(QStringLiteral("color: %1;")
                            .arg(palette_colors::css(set ? palette_colors::green : palette_colors::grey)));
    row->addWidget(text);
    row->addWidget(copyIcon(QStringLiteral("copy ") + label, value));
    return box;
}

} // namespace

// `rows` is used only during the call, while `refresh` moves on into the icon's connection. The
// box's layout is the column itself, so a widget that a caller adds through box->layout() lands
// below the last row.
QWidget* titledPanel(
    const QString& title, PanelCopy copy, const QList<Row>& rows, std::function<void()> refresh, bool wrap)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->addWidget(titleLabel(title, copy));
    head->addStretch();
    // An empty function means that the panel has no refresh icon, as in the class-D panel;
    // connecting it anyway would make a tap call an empty std::function, which throws.
    if (refresh)
        head->addWidget(refreshIcon(std::move(refresh)));
    column->addLayout(head);
    for (const Row& row : rows)
        column->addWidget(itemInfo(row.label, row.value, valueWeight(row.bold, copy), wrap, row.colour));
    return box;
}

QString localTimeText(const DateTime& time)
{
    const QDateTime local = time.toQDateTime().toLocalTime();
    QString text = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The format above ends at milliseconds, so only what lies below them is appended, padded to
    // three digits. With milliseconds 123, a remainder of 7 ends the text in ".123007"; without
    // the padding it would read ".1237". A remainder of 0 leaves ".123".
    const int micros = time.microsecond() % 1000;
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

QToolButton* copyIcon(const QString& accessibleName, const QString& value)
{
    // Small, so that the identity panel's three pairs keep their whole labels in its width.
    QToolButton* copy = icons::iconButton(icons::Kind::Copy, accessibleName, nullptr, 14);
    copy->setFixedSize(18, 18);
    // The value is captured as a copy, so the icon goes on copying the text it was built with,
    // whatever happens to the record. The icon is also the connection's context, which ends the
    // connection with it.
    QObject::connect(
        copy, &QToolButton::clicked, copy, [value] { QApplication::clipboard()->setText(value); });
    return copy;
}

QToolButton* refreshIcon(std::function<void()> refresh, const QString& accessibleName)
{
    auto* icon = new QToolButton;
    icon->setText(QStringLiteral("↻"));
    // The button's text is only a glyph, so the accessible name is what tells a screen reader what
    // the button does.
    icon->setAccessibleName(accessibleName);
    icon->setAutoRaise(true);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(palette_colors::css(palette_colors::blue)));
    icon->setFixedSize(20, 20);
    QObject::connect(icon, &QToolButton::clicked, icon, std::move(refresh));
    return icon;
}

QWidget* itemInfo(const QString& label, const QString& value, QFont::Weight weight, bool wrap,
    const QColor& colour, int textSize)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(label);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(palette_colors::css(palette_colors::grey)));
    // Device text is shown as it came (never as markup), bounded.
    auto* shown = new PlainLabel(value);
    // The value carries the row's label as its accessible name, since its own text changes with
    // the device and does not say what it stands for.
    shown->setAccessibleName(label);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setWordWrap(wrap);
    // An unwrapped label would otherwise ask for the width of its whole text, and one long value
    // could widen the panel. Ignored drops that wish, and the stretch of 1 below gives the label
    // the width that the name leaves over.
    if (!wrap)
        shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // cut off, never widen
    QFont font = shown->font();
    font.setWeight(weight);
    // A `textSize` of 0, the default, keeps the label's own size; setPixelSize takes only sizes
    // above 0.
    if (textSize > 0)
        font.setPixelSize(textSize);
    shown->setFont(font);
    // The default QColor() is invalid and means the normal text colour. name() gives "#rrggbb", so
    // an alpha value in `colour` is not carried over.
    if (colour.isValid())
        shown->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    layout->addWidget(name);
    layout->addWidget(shown, 1);
    return row;
}

// `choose` is copied into both tiles and called without a check, so it has to be set. The tiles do
// not mark the channel in use; they only report the one tapped.
QWidget* monitorChannelRow(std::function<void(int channel)> choose, PanelCopy copy)
{
    auto* last = new QWidget;
    auto* row = new QHBoxLayout(last);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* label = new QLabel(QStringLiteral("monitor channel"));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(palette_colors::css(palette_colors::grey)));
    row->addWidget(label);
    row->addStretch();
    // The older pages' cards are raised and white; the v3 copies' tiles flat and light grey.
    const bool raised = copy == PanelCopy::Older;
    for (const auto& [caption, channel] :
        { std::pair(QStringLiteral("1-3"), 0), std::pair(QStringLiteral("2-4"), 1) }) {
        auto* tile = new QPushButton(caption);
        tile->setFixedSize(gateway(copy) ? 50 : 60, 30);
        if (raised)
            // A white card whose lower edge shades it off the page.
            tile->setStyleSheet(
                QStringLiteral("background: white; border: 1px solid rgba(0, 0, 0, 25);"
                               " border-bottom: 2px solid rgba(0, 0, 0, 60); border-radius: 4px;"));
        else
            tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;")
                                    .arg(palette_colors::css(palette_colors::lightGrey)));
        QObject::connect(tile, &QPushButton::clicked, tile, [choose, channel] { choose(channel); });
        // The row's own spacing is 0, so this gap comes before the second tile only and the first
        // stays free of it.
        if (channel > 0)
            row->addSpacing(10);
        row->addWidget(tile);
    }
    return last;
}

QString networkTypeText(qint64 txtype)
{
    switch (txtype) {
    case 0:
        return QStringLiteral("Ethernet");
    case 1:
        return QStringLiteral("Mobile Data");
    case 2:
        return QStringLiteral("Wifi");
    default:
        return QStringLiteral("--");
    }
}

QString simText(qint64 sim)
{
    return sim == 0 ? QStringLiteral("pSim") : sim == 1 ? QStringLiteral("eSim") : QStringLiteral("--");
}

// Unlike the network, SIM and channel texts, an unknown mode shows as its number and not as "--":
// 4 gives "4G", but 5 gives "5".
QString mobileModeText(qint64 mobileMode)
{
    switch (mobileMode) {
    case 0:
        return QStringLiteral("AUTO");
    case 3:
        return QStringLiteral("3G");
    case 4:
        return QStringLiteral("4G");
    default:
        return QString::number(mobileMode);
    }
}

QString monitorChannelText(qint64 cfgMonitorCh)
{
    return cfgMonitorCh == 0 ? QStringLiteral("1-3")
        : cfgMonitorCh == 1  ? QStringLiteral("2-4")
                             : QStringLiteral("--");
}

// The gateway copy keeps five of the nine rows: WAN, FM Module, sd_cid, classd_ver and gsm_imsi.
QWidget* wV3About(const V3About& record, BlocDevicePanels& bloc, PanelCopy copy)
{
    const SystemInfo& s = record.systemInfo;
    const QList<Row> rows = keep(
        {
            { QStringLiteral("WAN"), record.wanInfo, true },
            { QStringLiteral("hw_version"), s.hw_version, true },
            { QStringLiteral("FM Module"), s.fm, true },
            { QStringLiteral("sd_cid"), s.sd_cid, false },
            { QStringLiteral("classd_ver"), s.classd_version, false },
            { QStringLiteral("gsm_imei"), s.gsm_imei, false },
            { QStringLiteral("gsm_model"), s.gsm_model, false },
            { QStringLiteral("gsm_revision"), s.gsm_revision, false },
            { QStringLiteral("gsm_imsi"), s.gsm_imsi, true },
        },
        copy, { "WAN", "FM Module", "sd_cid", "classd_ver", "gsm_imsi" });
    BlocDevicePanels* target = &bloc;
    return titledPanel(gateway(copy) ? QStringLiteral("> Thông tin khác") : QStringLiteral(">>>ABOUT"), copy,
        rows, [target] {
            // The request goes out first, then the default record is pushed in place of the old
            // values. The order matters if an answer is ever delivered inside the request call:
            // the default would then land on top of it.
            target->getDeviceAbout();
            target->sinkDeviceAbout(GlobalVariable::v3AboutDefault());
        });
}

// Refreshing works as in wV3About, with a request followed by the default record. The gateway copy
// leaves out "uptime" and "internet conn".
QWidget* wV3Status(const V3Status& record, BlocDevicePanels& bloc, PanelCopy copy)
{
    const QList<Row> rows = keep(
        {
            { QStringLiteral("uptime"), record.uptime, false },
            { QStringLiteral("storage"), record.sd, true },
            { QStringLiteral("internet conn"), record.mobile, false },
            { QStringLiteral("server"), record.server, true },
            { QStringLiteral("fm"), record.fm, false },
            { QStringLiteral("streamback"), record.streamBack, false },
        },
        copy, { "storage", "server", "fm", "streamback" });
    BlocDevicePanels* target = &bloc;
    return titledPanel(gateway(copy) ? QStringLiteral("> Trạng Thái") : QStringLiteral(">>>Trạng Thái"), copy,
        rows, [target] {
            target->getDeviceStatus();
            target->sinkDeviceStatus(GlobalVariable::v3StatusDefault());
        });
}

// The gateway copy shows all three rows, so keep() is not needed and `light` merely switches off
// their bold. The refresh only sends the request and pushes no default record, unlike the about
// and status panels.
QWidget* wV3Setting(const V3Setting& record, BlocDevicePanels& bloc, PanelCopy copy)
{
    const bool light = gateway(copy);
    BlocDevicePanels* target = &bloc;
    QWidget* box
        = titledPanel(gateway(copy) ? QStringLiteral("> Settings") : QStringLiteral(">>>Settings"), copy,
            {
                { QStringLiteral("Network Type"), networkTypeText(record.txtype), !light },
                { QStringLiteral("SIM selection"), simText(record.sim), !light },
                { QStringLiteral("Mobile mode"), mobileModeText(record.mobileMode), false },
            },
            [target] { target->getDeviceSettings(); });
    if (copy == PanelCopy::Encoder)
        return box;
    auto* ioct = new QWidget;
    auto* row = new QHBoxLayout(ioct);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Ioct"));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(palette_colors::css(palette_colors::grey)));
    row->addWidget(label);
    // Both 0 and -1 count as not enabled and leave the "Ioct" label alone in its row; any other
    // number, such as 1, adds the badge.
    if (record.ioct != 0 && record.ioct != -1) {
        auto* badge = new QLabel(QStringLiteral("Enable"));
        badge->setStyleSheet(
            QStringLiteral("background: %1; color: white; font-size: 12px; padding: 1px 4px;")
                .arg(palette_colors::css(palette_colors::green)));
        row->addWidget(badge);
    }
    row->addStretch();
    box->layout()->addWidget(ioct);
    return box;
}

QWidget* wV3ClassD(const V3ClassD& record, BlocDevicePanels& bloc, PanelCopy copy)
{
    QList<Row> rows {
        { QStringLiteral("threshold"), QString::number(record.threshold), false },
        { QStringLiteral("spk1"), record.spk1, false },
        { QStringLiteral("spk2"), record.spk2, false },
        { QStringLiteral("spk3"), record.spk3, false },
        { QStringLiteral("spk4"), record.spk4, false },
        { QStringLiteral("channel"), monitorChannelText(record.cfgMonitorCh), false },
    };
    // This removes "threshold" by position, so that row must stay first in the list above. No row
    // here is bold, so the gateway copy needs no further change.
    if (gateway(copy))
        rows.removeFirst();
    QWidget* box = titledPanel(
        gateway(copy) ? QStringLiteral("> ClassD") : QStringLiteral(">>>ClassD"), copy, rows, {});
    BlocDevicePanels* target = &bloc;
    // The tiles use the same numbers as monitorChannelText: "2-4" sends 1, and a record with
    // cfgMonitorCh 1 shows "2-4". A tap does not touch the "channel" row, which shows what the
    // record said.
    QWidget* last
        = monitorChannelRow([target](int channel) { target->classDCfgMonitorChannel(channel); }, copy);
    box->layout()->addWidget(last);
    return box;
}

QWidget* wV3Info(const V3Info& record, BlocDevicePanels& bloc, PanelCopy copy)
{
    BlocDevicePanels* target = &bloc;
    const auto refresh = [target] { target->getDeviceInfo(); };
    // The gateway copy ends here, with four light rows on single lines and neither the mqtt rows
    // nor the copy pairs. The other copies wrap their values, so that long ones show in full.
    if (gateway(copy))
        return titledPanel(QStringLiteral("> Thông tin"), copy,
            {
                { QStringLiteral("tarnid"), record.tarnId, false },
                { QStringLiteral("vcode"), record.vCode, false },
                { QStringLiteral("fvers"), record.version, false },
                { QStringLiteral("local time"), localTimeText(record.time), false },
            },
            refresh);
    QWidget* box = titledPanel(QStringLiteral(">>>Thông tin"), copy,
        {
            { QStringLiteral("tarnid"), record.tarnId, true },
            { QStringLiteral("vcode"), record.vCode, false },
            { QStringLiteral("fvers"), record.version, true },
            { QStringLiteral("local time"), localTimeText(record.time), true },
            { QStringLiteral("mqtt address"), record.mqttServer, false },
            { QStringLiteral("mqtt port"), QString::number(record.mqttPort), false },
        },
        refresh, true);
    auto* pairs = new QWidget;
    auto* row = new QHBoxLayout(pairs);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(copyPair(QStringLiteral("thingid"), !record.thingId.isEmpty(), record.thingId));
    row->addStretch();
    row->addWidget(copyPair(QStringLiteral("thingkey"), !record.thingKey.isEmpty(), record.thingKey));
    row->addStretch();
    // Only the first channel is offered for copying. The emptiness check guards first(), which
    // must not be called on an empty list.
    row->addWidget(copyPair(QStringLiteral("channel"), !record.channels.isEmpty(),
        record.channels.isEmpty() ? QString() : record.channels.first()));
    box->layout()->addWidget(pairs);
    return box;
}

} // namespace device_panels
