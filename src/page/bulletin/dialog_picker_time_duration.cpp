/*
 * Shows a card with three number fields and turns the user's answer into one awaited value. The
 * coroutine opens the card in an overlay, then sleeps on a small signal object in its own frame.
 * The ok button reports a time to that object, while the closing or the loss of the overlay
 * reports none. The first report wins, so the order in which the ok handler reports and closes
 * matters.
 */
#include "page/bulletin/dialog_picker_time_duration.h"

#include "bloc/bulletin/bulletin_rules.h"
#include "platform/debug_log.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

using namespace palette_colors;

namespace {

// Lives in the coroutine's frame, so the awaited signal always comes, even when the window
// goes while the picker is open.
class TimeChoice : public QObject {
    Q_OBJECT
public:
    // Takes the first answer and drops the rest. One tap on ok leads to several calls: the picked
    // time, then none when the overlay finishes and none again when it is destroyed.
    void finish(std::optional<DateTime> value)
    {
        if (m_done)
            return;
        // Set before the signal goes out, because the emit is queued: a second call in between
        // would otherwise queue another value.
        m_done = true;
        // From the event loop: the waiting coroutine must not resume inside the handler of a
        // button whose dialog it then tears down.
        QMetaObject::invokeMethod(
            this, [this, value] { emit chosen(value); }, Qt::QueuedConnection);
    }
signals:
    void chosen(std::optional<DateTime> value);

private:
    bool m_done = false;
};

// One column: the up stepper, the 45 x 45 field, the down stepper and the label. A stepper
// on a field that is not a whole number logs why and leaves the text.
QLineEdit* wInputValue(QVBoxLayout* column, QWidget* parent, const QString& label, qint64 value, int maximum)
{
    auto stepper = [parent, label](bool up) {
        return icons::iconButton(up ? icons::Kind::ArrowUpward : icons::Kind::ArrowDownward,
            label + (up ? QStringLiteral(" up") : QStringLiteral(" down")), parent);
    };
    QToolButton* up = stepper(true);
    auto* field = new QLineEdit(QString::number(value), parent);
    field->setAccessibleName(label);
    field->setFixedSize(45, 45);
    field->setAlignment(Qt::AlignCenter);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; } QLineEdit:focus { border: 1px solid %2; }")
            .arg(css(grey), css(red)));
    QToolButton* down = stepper(false);
    // The limits hold for the steppers alone, not for typed text. With a maximum of 23, up turns
    // 22 into 23 and then does nothing; a typed 40 is left alone by up, while down makes it 39. At
    // 0, down does nothing.
    auto step = [field, maximum, label](int by) {
        const std::optional<qint64> number = bulletin::parseWholeNumber(field->text());
        if (!number) {
            debugLog(label + QStringLiteral(": not a whole number: ") + field->text());
            return;
        }
        if ((by > 0 && *number < maximum) || (by < 0 && *number > 0))
            field->setText(QString::number(*number + by));
    };
    // The field is the context object of both connections, since the handler holds a bare pointer
    // to it: when the field goes, the connections go too.
    QObject::connect(up, &QToolButton::clicked, field, [step] { step(1); });
    QObject::connect(down, &QToolButton::clicked, field, [step] { step(-1); });
    auto* caption = new QLabel(label, parent);
    column->addWidget(up, 0, Qt::AlignHCenter);
    column->addWidget(field, 0, Qt::AlignHCenter);
    column->addWidget(down, 0, Qt::AlignHCenter);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    return field;
}

QPushButton* textButton(const QString& text, const QColor& color, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 6px 10px; color: %1; }").arg(css(color)));
    return button;
}

} // namespace

QCoro::Task<std::optional<DateTime>> bulletin::dialogPickerTimeDuration(
    QWidget* context, DateTime dateTime, bool prefill)
{
    TimeChoice choice;
    // Local time from here on, so that the prefilled parts and the day taken below belong to the
    // same clock.
    const DateTime given = dateTime.toLocal();
    auto* card = new DialogCard(8);
    auto* area = new QWidget(card);
    area->setFixedHeight(200);
    auto* layout = new QVBoxLayout(area);
    layout->addStretch();
    auto* columns = new QHBoxLayout;
    QLineEdit* fields[3];
    // The order hours, minutes, seconds is relied on by the ok handler, which reads fields 0, 1
    // and 2 in turn. The number is the highest value the up stepper reaches.
    const std::pair<const char*, int> parts[] = { { "giờ", 23 }, { "phút", 59 }, { "giây", 59 } };
    const qint64 start[]
        = { prefill ? given.hour() : 0, prefill ? given.minute() : 0, prefill ? given.second() : 0 };
    for (int i = 0; i < 3; ++i) {
        auto* column = new QVBoxLayout;
        fields[i] = wInputValue(column, area, QString::fromUtf8(parts[i].first), start[i], parts[i].second);
        columns->addStretch();
        columns->addLayout(column);
    }
    columns->addStretch();
    layout->addLayout(columns);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* cancel = textButton(QStringLiteral("cancel"), withOpacity(black, 0.5), area);
    QPushButton* ok = textButton(QStringLiteral("ok"), black, area);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    layout->addStretch();
    card->body()->addWidget(area);

    const QDate day(given.year(), given.month(), given.day());
    DialogOverlay* overlay = DialogOverlay::open(context, card);
    // The answer must be reported before the overlay closes. The other way round, the overlay's
    // own report of none could come first and the picked time would be lost.
    QObject::connect(ok, &QPushButton::clicked, &choice, [&choice, fields, day, overlay] {
        const std::optional<qint64> h = parseWholeNumber(fields[0]->text());
        const std::optional<qint64> m = parseWholeNumber(fields[1]->text());
        const std::optional<qint64> s = parseWholeNumber(fields[2]->text());
        // The test is whether each field parsed, not its value, so 0 counts as a time: 0, 0, 0
        // gives midnight. One field that does not parse makes the whole answer none.
        choice.finish(h && m && s ? timeOnDay(day, *h, *m, *s) : std::nullopt);
        overlay->closeDialog();
    });
    QObject::connect(cancel, &QPushButton::clicked, overlay, &DialogOverlay::closeDialog);
    // Without this the coroutine would wait for ever if the overlay were deleted without
    // finishing, as when its window goes.
    QObject::connect(overlay, &QObject::destroyed, &choice, [&choice] { choice.finish(std::nullopt); });
    QObject::connect(overlay, &DialogOverlay::finished, &choice, [&choice] { choice.finish(std::nullopt); });

    // The object is also the context of the connections above, so they end with this frame and an
    // overlay that outlives it calls nothing here.
    const auto result = co_await qCoro(&choice, &TimeChoice::chosen);
    co_return result;
}

#include "dialog_picker_time_duration.moc"
