/*
 * Builds a calendar inside a dialog overlay and suspends the calling coroutine until a date is
 * picked or the overlay goes away. OK and an activated day report a date and then close the
 * overlay, while CANCEL only closes it and leaves the overlay's own signals to report an empty
 * result. All these paths meet in one DateChoice, whose first answer wins.
 */
#include "widgets/select_date.h"

#include "widgets/dialog_overlay.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace {

// Lives in the coroutine's frame, so the awaited signal always comes, even when the window and
// its dialog are destroyed while the picker is open.
class DateChoice : public QObject {
    Q_OBJECT
public:
    void finish(std::optional<QDate> date)
    {
        // One pick can lead to several calls, as closing the overlay can report nullopt after OK
        // has reported a date.
        if (m_done)
            return;
        m_done = true;
        emit chosen(date);
    }
signals:
    void chosen(std::optional<QDate> date);

private:
    bool m_done = false;
};

} // namespace

QCoro::Task<std::optional<QDate>> util::selectDate(QDate initial, QWidget* context)
{
    DateChoice choice;
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("datePicker"));
    frame->setStyleSheet(QStringLiteral("QFrame#datePicker { background: white; border-radius: 5px; }"));
    auto* layout = new QVBoxLayout(frame);
    auto* calendar = new QCalendarWidget(frame);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setDateRange(firstSelectableDate, lastSelectableDate);
    calendar->setSelectedDate(initial.isValid() ? initial : QDate::currentDate());
    calendar->setGridVisible(false);
    layout->addWidget(calendar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), frame);
    auto* ok = new QPushButton(QStringLiteral("OK"), frame);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    DialogOverlay* overlay = DialogOverlay::open(context, frame);
    // The date must be reported before closing, or the nullopt from the closing overlay could win.
    // With `choice` as context, the connection ends with the coroutine's frame.
    QObject::connect(ok, &QPushButton::clicked, &choice, [&choice, calendar, overlay] {
        choice.finish(calendar->selectedDate());
        overlay->closeDialog();
    });
    QObject::connect(cancel, &QPushButton::clicked, overlay, &DialogOverlay::closeDialog);
    QObject::connect(calendar, &QCalendarWidget::activated, &choice, [&choice, overlay](QDate date) {
        choice.finish(date);
        overlay->closeDialog();
    });
    // Covers an overlay deleted without finishing, which would otherwise leave the coroutine
    // suspended.
    QObject::connect(overlay, &QObject::destroyed, &choice, [&choice] { choice.finish(std::nullopt); });
    QObject::connect(overlay, &DialogOverlay::finished, &choice, [&choice] { choice.finish(std::nullopt); });

    const auto result = co_await qCoro(&choice, &DateChoice::chosen);
    if (!result)
        co_return std::nullopt;
    co_return std::optional<QDate>(*result);
}

#include "select_date.moc"
