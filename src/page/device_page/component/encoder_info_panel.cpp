/*
 * Builds the encoder's identity panel and its streaming box, where the source, the monitoring
 * state and the mount point are set. A click on a radio or the check box goes into the bloc's
 * choice streams; from there it comes back to the controls and to StreamingChoices, which seeds
 * the next panel. Nothing is sent to the device settings until the update button gathers what the
 * controls show. The page should pass the same StreamingChoices to every rebuild, or the choices
 * made so far are lost.
 */
#include "page/device_page/component/encoder_info_panel.h"

#include "page/device_page/component/device_panels.h"
#include "widgets/buttons.h"
#include "widgets/choice_buttons.h"
#include "widgets/field_value.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace device_panels {

StreamingChoices::StreamingChoices(BlocEncoderStreaming& bloc, QObject* parent)
    : QObject(parent)
{
    // Both members stay empty until a stream delivers a value or a panel asks for one, whichever
    // comes first. A delivered value replaces what is held, even one taken from a record.
    bloc.streamSource().listen(this, [this](int value) { m_source = value; });
    bloc.streamMonitoring().listen(this, [this](bool value) { m_monitoring = value; });
}

// The first record's source is kept even when nobody has chosen anything. If that record says 1
// and a later one says 3, the answer stays 1 until the stream delivers another value.
int StreamingChoices::source(const EncV3Info& record)
{
    if (!m_source)
        m_source = int(record.audioSource);
    return *m_source;
}

bool StreamingChoices::monitoring(const EncV3Info& record)
{
    // Only 1 counts as on; any other number in the record reads as off.
    if (!m_monitoring)
        m_monitoring = record.monitoring == 1;
    return *m_monitoring;
}

QString streamLink(const EncV3Info& record)
{
    return QStringLiteral("http://") + record.streamingServer + QLatin1Char(':')
        + QString::number(record.streamingPort) + QLatin1Char('/') + record.mountPoint;
}

namespace {

QLabel* greyLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(palette_colors::css(palette_colors::grey)));
    return label;
}

QWidget* streamingBox(const EncV3Info& record, BlocEncoderStreaming& bloc, StreamingChoices& choices)
{
    auto* box = new QWidget;
    // The name lets the style sheet address this box alone. A border rule without the selector
    // would be inherited by the labels and fields inside it.
    box->setObjectName(QStringLiteral("streamingBox"));
    box->setStyleSheet(QStringLiteral("#streamingBox { border: 1px solid %1; border-radius: 5px; }")
                           .arg(palette_colors::css(palette_colors::withOpacity(palette_colors::grey, 0.5))));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(5, 5, 5, 5);

    auto* heading = new QLabel(QStringLiteral("Streaming"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(palette_colors::css(palette_colors::blue)));
    column->addWidget(heading);

    // The link is the record's: editing the mount point below changes neither it nor its copy.
    const QString link = streamLink(record);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(greyLabel(QStringLiteral("Link số hóa:")));
    linkRow->addWidget(copyIcon(QStringLiteral("copy link"), link));
    linkRow->addStretch();
    column->addLayout(linkRow);
    auto* linkText = new PlainLabel(link);
    linkText->setWordWrap(true);
    linkText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    linkText->setAccessibleName(QStringLiteral("Link số hóa"));
    linkText->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px;").arg(palette_colors::css(palette_colors::red)));
    column->addWidget(linkText);

    auto* mountRow = new QHBoxLayout;
    mountRow->addWidget(greyLabel(QStringLiteral("Mount Point:")));
    // The field shows the mount point bounded, as every device text. The update writes what the
    // field stands for: the record's mount point whole while the field shows it as filled, or one
    // typed in its place; never one made from the cut start.
    auto* mountPoint = new QLineEdit;
    auto* mount = new FieldValue(mountPoint);
    mount->fill(record.mountPoint, shown_text::bounded(record.mountPoint));
    mountPoint->setAccessibleName(QStringLiteral("Mount Point"));
    mountPoint->setFixedWidth(150);
    mountRow->addWidget(mountPoint);
    mountRow->addStretch();
    column->addLayout(mountRow);

    column->addWidget(greyLabel(QStringLiteral("Source:")));
    auto* radios = new QGridLayout;
    // Each button's id is its source number, so the ids from the group can be passed on as sources
    // without a table.
    auto* group = new QButtonGroup(box);
    const int source = choices.source(record);
    const std::pair<QString, int> sources[] = { { QStringLiteral("LineIn"), 0 }, { QStringLiteral("FM"), 1 },
        { QStringLiteral("Mircophone"), 2 }, { QStringLiteral("File/Link"), 3 } };
    for (const auto& [caption, value] : sources) {
        auto* radio = new ChoiceRadioButton(caption);
        radio->setChecked(value == source);
        group->addButton(radio, value);
        // This fills two columns row by row: source 1 goes to row 0, column 1, and source 2 to row
        // 1, column 0.
        radios->addWidget(radio, value / 2, value % 2);
    }
    column->addLayout(radios);
    BlocEncoderStreaming* target = &bloc;
    // idClicked comes from the user's clicks and not from setChecked, so the listener below can
    // move the radios without feeding the value back into the stream.
    QObject::connect(
        group, &QButtonGroup::idClicked, group, [target](int value) { target->sinkSource(value); });
    bloc.streamSource().listen(group, [group](int value) {
        // A source without a radio finds no button here and leaves the current one checked.
        if (QAbstractButton* radio = group->button(value))
            radio->setChecked(true);
    });

    auto* monitoringRow = new QHBoxLayout;
    monitoringRow->addWidget(greyLabel(QStringLiteral("Monitoring:")));
    auto* monitoring = new ChoiceCheckBox;
    monitoring->setAccessibleName(QStringLiteral("Monitoring"));
    monitoring->setChecked(choices.monitoring(record));
    // As with the radios, clicked is not emitted by setChecked, so the listener's update does not
    // return to the stream.
    QObject::connect(monitoring, &QCheckBox::clicked, monitoring,
        [target](bool ticked) { target->sinkMonitoring(ticked); });
    bloc.streamMonitoring().listen(monitoring, [monitoring](bool ticked) { monitoring->setChecked(ticked); });
    monitoringRow->addWidget(monitoring);
    monitoringRow->addStretch();
    column->addLayout(monitoringRow);

    // What is shown when it is pressed: what the field stands for, the checked radio, the box.
    auto update = [target, record, mountPoint, mount, group, monitoring, source] {
        // The record was captured as a copy because the button outlives the call that built it. An
        // empty value means the field holds nothing that may be written, so the update stops with
        // a toast and sends nothing.
        const std::optional<QString> mountValue = mount->value();
        if (!mountValue) {
            util::toastSlideFromRight(mountPoint->window(), mountPointTooLongText());
            return;
        }
        // checkedId() is -1 when no radio is checked, which happens when the source is outside 0
        // to 3. A source of 5, for example, checks no radio and is sent back as 5, so updating the
        // mount point does not change it.
        const int shown = group->checkedId() < 0 ? source : group->checkedId();
        target->updateStreamingSetting(record, *mountValue, shown, monitoring->isChecked() ? 1 : 0);
    };
    column->addWidget(new ButtonAction(QStringLiteral("cập nhật"), palette_colors::blueGrey, 30, 100, update),
        0, Qt::AlignHCenter);
    return box;
}

} // namespace

QString mountPointTooLongText()
{
    return QStringLiteral("fail Mount Point too long");
}

// `choices` is read only while the panel is built, but `panels` and `bloc` are kept by pointer in
// the callbacks and must outlive it. `panels` serves the refresh icon, `bloc` the streaming box.
QWidget* wEncV3Info(
    const EncV3Info& record, BlocDevicePanels& panels, BlocEncoderStreaming& bloc, StreamingChoices& choices)
{
    BlocDevicePanels* target = &panels;
    QWidget* box = titledPanel(
        QStringLiteral(">>>Thông tin"), PanelCopy::Encoder,
        {
            { QStringLiteral("tarnid"), record.tarnId, true },
            { QStringLiteral("vcode"), record.vCode, false },
            { QStringLiteral("fvers"), record.version, true },
            { QStringLiteral("local time"), localTimeText(record.time), true },
        },
        [target] { target->getDeviceInfo(); }, true);
    // titledPanel's layout is a column, so the streaming box ends up below the identity rows.
    box->layout()->addWidget(streamingBox(record, bloc, choices));
    return box;
}

} // namespace device_panels
