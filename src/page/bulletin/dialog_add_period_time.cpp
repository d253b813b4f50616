/*
 * Shows the dialog that adds one play period to a bulletin, given by a start and either a stop
 * moment or a repeat count. Choices and picked times are not stored directly: they are pushed into
 * the bloc, whose streams set m_start, m_stop and m_kind and trigger a redraw. The add button
 * passes these members and the count text to bulletin::addPeriod, then either reports the refusal
 * or publishes the shared list and closes. The bloc is reached through BlocRef, since it may go
 * while a picker is open.
 */
#include "page/bulletin/dialog_add_period_time.h"

#include "bloc/bulletin/bulletin_rules.h"
#include "page/bulletin/bulletin_dialog_support.h"
#include "page/bulletin/dialog_picker_time_duration.h"
#include "utils/util.h"
#include "widgets/buttons.h"
#include "widgets/choice_buttons.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/palette_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace palette_colors;

namespace {

class PeriodDialog : public QWidget {
public:
    // The start defaults to five minutes from now and the stop to total seconds later: at 10:00:00
    // with a total of 90 they are 10:05:00 and 10:06:30. m_stop is computed from m_start, so
    // m_start must stay declared first.
    PeriodDialog(BlocBulletin* bloc, SharedPeriods periods, qint64 total, const DateTime& now)
        : m_bloc(bloc)
        , m_periods(std::move(periods))
        , m_start(DateTime::fromMicrosecondsSinceEpoch(now.microsecondsSinceEpoch() + 300LL * 1000000, false))
        , m_stop(
              DateTime::fromMicrosecondsSinceEpoch(m_start.microsecondsSinceEpoch() + total * 1000000, false))
    {
        setFixedSize(350, 300);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        outer->addWidget(scroll);
        auto* content = new QWidget(scroll);
        auto* column = new QVBoxLayout(content);

        auto* title = new QLabel(QStringLiteral("khoảng thời gian phát bản tin").toUpper(), content);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);

        auto* startRow = new QHBoxLayout;
        startRow->addWidget(new QLabel(QStringLiteral("thời điểm bắt đầu phát bản tin"), content));
        startRow->addStretch();
        m_startChip = chip(QStringLiteral("thời điểm bắt đầu phát bản tin"), content);
        startRow->addWidget(m_startChip);
        column->addLayout(startRow);

        auto* stopRow = new QHBoxLayout;
        m_stopChoice = new ChoiceRadioButton(QStringLiteral("thời điểm dừng"), content);
        stopRow->addWidget(m_stopChoice);
        stopRow->addStretch();
        m_stopChip = chip(QStringLiteral("thời điểm dừng time"), content);
        stopRow->addWidget(m_stopChip);
        column->addLayout(stopRow);
        m_or = new QLabel(QStringLiteral("hoặc"), content);
        column->addWidget(m_or);
        auto* countRow = new QHBoxLayout;
        m_countChoice = new ChoiceRadioButton(QStringLiteral("lặp lại "), content);
        countRow->addWidget(m_countChoice);
        m_count = new QLineEdit(QStringLiteral("1"), content);
        m_count->setAccessibleName(QStringLiteral("lặp lại count"));
        m_count->setFixedSize(40, 28);
        m_count->setAlignment(Qt::AlignCenter);
        // Only a hint to input methods; other characters can still be typed, and the text reaches
        // addPeriod unparsed.
        m_count->setInputMethodHints(Qt::ImhDigitsOnly);
        countRow->addWidget(m_count);
        m_countTail = new QLabel(QStringLiteral(" lần từ thời điểm bắt đầu phát"), content);
        countRow->addWidget(m_countTail);
        countRow->addStretch();
        column->addLayout(countRow);

        auto* add = new ButtonAction(
            QStringLiteral("Thêm"), red, 40, 100, [this] { add_(); }, content);
        column->addWidget(add, 0, Qt::AlignHCenter);
        column->addStretch();
        scroll->setWidget(content);

        // clicked is emitted for user actions but not by setChecked, so the setChecked calls in
        // draw() do not push the kind back into the bloc.
        connect(m_stopChoice, &QRadioButton::clicked, this,
            [this] { push([](BlocBulletin* b) { b->sinkPeriodType(1); }); });
        connect(m_countChoice, &QRadioButton::clicked, this,
            [this] { push([](BlocBulletin* b) { b->sinkPeriodType(2); }); });
        connect(m_startChip, &QPushButton::clicked, this, [this] { pickStart(); });
        connect(m_stopChip, &QPushButton::clicked, this, [this] { pickStop(); });
        // Without a live bloc nothing is subscribed and the dialog just shows its starting values.
        if (BlocBulletin* b = m_bloc.get()) {
            b->streamTimeStart().listen(this, [this](const DateTime& v) {
                m_start = v;
                draw();
            });
            b->streamTimeEnd().listen(this, [this](const DateTime& v) {
                m_stop = v;
                draw();
            });
            b->streamPeriodType().listen(this, [this](int kind) {
                m_kind = kind;
                draw();
            });
        }
        // Fills the chips from the starting values, whether or not a stream has delivered anything
        // yet.
        draw();
    }

private:
    static QPushButton* chip(const QString& name, QWidget* parent)
    {
        auto* button = new QPushButton(parent);
        button->setAccessibleName(name);
        button->setFixedWidth(70);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    }

    // Runs f on the bloc if it still lives and does nothing otherwise, so callers need no check of
    // their own.
    template <typename F> void push(F f)
    {
        if (BlocBulletin* b = m_bloc.get())
            f(b);
    }

    // Derives chip texts, checked states and colours from m_start, m_stop and m_kind alone, so it
    // can run after each change. The side not chosen is greyed but stays clickable.
    void draw()
    {
        const bool stopKind = m_kind == bulletin::periodStopTime;
        m_stopChoice->setChecked(stopKind);
        m_countChoice->setChecked(m_kind == bulletin::periodRepeatCount);
        m_startChip->setText(util::formatHHMMSS(m_start));
        m_stopChip->setText(util::formatHHMMSS(m_stop));
        const QString on = QStringLiteral("color: black;");
        const QString off = QStringLiteral("color: %1;").arg(css(grey));
        const QString chipStyle = QStringLiteral("QPushButton { border: 1px solid %1; padding: 4px; %2 }");
        m_startChip->setStyleSheet(chipStyle.arg(css(grey), on));
        m_stopChip->setStyleSheet(chipStyle.arg(css(grey), stopKind ? on : off));
        m_stopChoice->setStyleSheet(stopKind ? on : off);
        m_countChoice->setStyleSheet(stopKind ? off : on);
        m_countTail->setStyleSheet(stopKind ? off : on);
    }

    // Suspends while the picker is open, then pushes the result; m_start itself changes in the
    // streamTimeStart listener.
    QCoro::Task<> pickStart()
    {
        // The dialog can be destroyed during the wait, so this guard must be taken before it and
        // tested before any member is used again.
        QPointer<PeriodDialog> self(this);
        const DateTime current = m_start;
        auto picking = bulletin::dialogPickerTimeDuration(this, current, true);
        const std::optional<DateTime> picked = co_await std::move(picking);
        if (!self || !picked)
            co_return; // dropped: the dialog or its bloc went meanwhile
        // push calls the lambda before it returns, so the reference to the local result stays
        // valid.
        push([&picked](BlocBulletin* b) { b->sinkTimeStart(*picked); });
    }

    // Works like pickStart but switches the kind first, so a picker closed without a result leaves
    // the stop choice selected with its old time.
    QCoro::Task<> pickStop()
    {
        QPointer<PeriodDialog> self(this);
        // The stop choice is taken whatever the picker gives.
        push([](BlocBulletin* b) { b->sinkPeriodType(1); });
        const DateTime current = m_stop;
        auto picking = bulletin::dialogPickerTimeDuration(this, current, true);
        const std::optional<DateTime> picked = co_await std::move(picking);
        if (!self || !picked)
            co_return;
        push([&picked](BlocBulletin* b) { b->sinkTimeEnd(*picked); });
    }

    // Tries to add the period; a refusal leaves the dialog open and m_added false, so the user can
    // correct the input and press again.
    void add_()
    {
        BlocBulletin* b = m_bloc.get();
        if (!b || m_added)
            return;
        // addPeriod works on the list shared with the caller and returns a message when it
        // refuses, or nothing on success.
        if (const auto refusal = bulletin::addPeriod(*m_periods, m_start, m_stop, m_count->text(), m_kind)) {
            b->sinkBulletinMessage(*refusal);
            return;
        }
        // Set before the push and the close, so that a further press cannot add the same period
        // twice.
        m_added = true;
        b->sinkPeriod(m_periods);
        DialogOverlay::closeDialogOf(this);
    }

    bulletin::BlocRef m_bloc;
    SharedPeriods m_periods;
    DateTime m_start;
    DateTime m_stop;
    // Applies until streamPeriodType delivers another kind.
    int m_kind = bulletin::periodRepeatCount;
    bool m_added = false;
    QPushButton* m_startChip;
    QPushButton* m_stopChip;
    QRadioButton* m_stopChoice;
    QRadioButton* m_countChoice;
    QLabel* m_or;
    QLineEdit* m_count;
    QLabel* m_countTail;
};

} // namespace

void bulletin::dialogAddPeriodTime(QWidget* context, BlocBulletin* bloc, SharedPeriods periods, qint64 total,
    const BulletinForm::Clock& clock)
{
    // An empty clock is allowed and means the system time.
    const DateTime now = (clock ? clock() : DateTime::now()).toLocal();
    auto* card = new DialogCard(8);
    auto* dialog = new PeriodDialog(bloc, std::move(periods), total, now);
    card->body()->addWidget(dialog);
    DialogOverlay* overlay = DialogOverlay::open(context, card);
    // Comes after open because it needs the overlay; with a null bloc it closes the dialog
    // straight away.
    closeWithBloc(overlay, BlocRef(bloc));
}
