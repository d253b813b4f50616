/*
 * Builds the dialog that creates a bulletin and keeps its screen, its form and the bloc's streams
 * in step. A choice or list change is pushed on a stream; the listener hands it to a draw method,
 * which updates the widgets and, where needed, the form. The name and the two dates skip the
 * streams and go straight to the form. Confirming lets the form judge its values, then passes on
 * its message, sends its record and closes, as the result says. The bloc can go before the dialog,
 * so handlers look it up again at the time of use.
 */
#include "page/bulletin/show_schedule.h"

#include "bloc/bulletin/bulletin_rules.h"
#include "page/bulletin/bulletin_dialog_support.h"
#include "page/bulletin/dialog_add_period_time.h"
#include "page/bulletin/playlist_data_table.h"
#include "utils/global_variable.h"
#include "utils/util.h"
#include "widgets/choice_buttons.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"
#include "widgets/select_date.h"
#include "widgets/text_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace palette_colors;

namespace bulletin {

namespace {

// Upper limit in pixels for both sides of the dialog, and the size used when the screen's is not
// known.
constexpr int maxBox = 600;

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(13);
    f.setWeight(QFont::Light);
    label->setFont(f);
    return label;
}

QLabel* coloured(const QString& text, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2;").arg(css(color), fontSize(13.5)));
    return label;
}

// A date of section 6, drawn as a field under its label; pressing it opens the date picker.
TextButton* dateField(const QString& label, TileButton::TapAction onPress, QWidget* parent)
{
    // Starts without text: the constructor of the dialog fills in the first date and pickDay the
    // later ones.
    auto* field = new TextButton(QString(), std::move(onPress), parent);
    field->setName(label);
    field->setFixedSize(120, 50);
    field->setAlignment(Qt::AlignCenter);
    field->setCornerRadius(5);
    field->setStyleSheet(QStringLiteral("TextButton { border: 1px solid %1; border-radius: 5px; color: %1;"
                                        " font-size: %2; }")
                             .arg(css(red), fontSize(13.5)));
    return field;
}

// The dialog's content. The form holds the values that confirming reads, while the widgets merely
// show them. To add a choice, push it on a stream, draw it in a listener and store it in the form
// there; setting a button's state in its click handler would leave the form behind.
class RecordDialog : public QWidget {
public:
    // Creates the widgets first, then listens, then draws the form's first values. The draw
    // methods use the labels, buttons and layouts without checking them, so that order must stay.
    RecordDialog(BlocBulletin* bloc, std::optional<QString> deviceId, RecordDialogOptions options)
        : m_bloc(bloc)
        , m_form(options.clock, std::move(deviceId))
        , m_logsCallApi(options.logsCallApi)
    {
        // A screen side of 480 gives 480, one of 1024 gives 600, and 0 or less, meaning no size
        // yet, gives 600.
        const auto side
            = [](double screen) { return screen > 0 ? int(std::min<double>(screen, maxBox)) : maxBox; };
        m_boxHeight = side(GlobalVariable::screenHeight);
        setFixedSize(side(GlobalVariable::screenWidth), m_boxHeight);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        outer->addWidget(scroll);
        auto* content = new QWidget(scroll);
        // White like the dialog, whatever the window's colour.
        QPalette white = content->palette();
        white.setColor(QPalette::Window, palette_colors::white);
        content->setPalette(white);
        content->setAutoFillBackground(true);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(0);

        // 1. The name.
        column->addWidget(sectionTitle(QStringLiteral("1. Tên bản tin"), content));
        column->addSpacing(10);
        m_name = new QLineEdit(content);
        m_name->setAccessibleName(QStringLiteral("1. Tên bản tin"));
        m_name->setFixedHeight(40);
        m_name->setStyleSheet(QStringLiteral("QLineEdit { color: %1; font-size: %3; padding: 0 10px;"
                                             " border: 0.5px solid %2; border-radius: 4px; }")
                                  .arg(css(red), css(grey), fontSize(13.5)));
        connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { m_form.name = text; });
        column->addWidget(m_name);
        column->addSpacing(10);

        // 2. The media.
        auto* mediaRow = new QHBoxLayout;
        mediaRow->addWidget(sectionTitle(QStringLiteral("2. Nguồn âm thanh"), content));
        mediaRow->addSpacing(10);
        QPushButton* addMedia = addButton(QStringLiteral("addMedia"), content);
        connect(addMedia, &QPushButton::clicked, this, [this] {
            if (BlocBulletin* b = m_bloc.get()) {
                // The form's own list grows first and is then pushed, so the new row reaches the
                // screen through drawMedias like any other change.
                m_form.addMediaRow();
                b->sinkMediasSelect(m_form.medias);
            }
        });
        mediaRow->addWidget(addMedia);
        mediaRow->addStretch();
        column->addLayout(mediaRow);
        m_mediaArea = new QVBoxLayout;
        column->addLayout(m_mediaArea);
        m_total = coloured(QString(), red, content);
        m_total->setContentsMargins(0, 0, 10, 0); // 10 px to spare at the right edge
        column->addWidget(m_total, 0, Qt::AlignRight);
        column->addSpacing(30);

        // 4. The mode, and everything a scheduled bulletin adds.
        auto* modeRow = new QHBoxLayout;
        modeRow->addWidget(sectionTitle(QStringLiteral("4. Loại bản tin"), content));
        modeRow->addStretch();
        // The handler pushes the number and no more; drawMode marks the right one of the two
        // buttons when it comes back.
        m_scheduled = choice(
            QStringLiteral("Theo lịch"), modeRow, content, [](BlocBulletin* b) { b->sinkRecordMode(1); });
        modeRow->addSpacing(10);
        m_emergency = choice(
            QStringLiteral("Khẩn cấp"), modeRow, content, [](BlocBulletin* b) { b->sinkRecordMode(2); });
        column->addLayout(modeRow);
        column->addSpacing(15);
        m_schedule = buildSchedule(content);
        column->addWidget(m_schedule);
        // Fills the place of the schedule sections while they are hidden. A box 600 high leaves
        // 150; one of 400 would give -50, which is held at 0.
        m_emptySpace = new QWidget(content);
        m_emptySpace->setFixedHeight(std::max(0, m_boxHeight - 450));
        column->addWidget(m_emptySpace);
        column->addSpacing(25);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* cancel = bigButton(QStringLiteral("Hủy"), withOpacity(grey, 0.8), content);
        connect(cancel, &QPushButton::clicked, this, [this] { DialogOverlay::closeDialogOf(this); });
        buttons->addWidget(cancel);
        buttons->addSpacing(5);
        auto* confirm = bigButton(QStringLiteral("Xác nhận"), red, content);
        connect(confirm, &QPushButton::clicked, this, [this] { confirm_(); });
        buttons->addWidget(confirm);
        column->addLayout(buttons);
        column->addStretch();
        scroll->setWidget(content);

        if (BlocBulletin* b = m_bloc.get()) {
            b->streamMediasSelect().listen(this, [this](const MediaList& list) { drawMedias(list); });
            b->streamTotalDuration().listen(this, [this](qint64 total) { drawTotal(total); });
            b->streamRecordMode().listen(this, [this](int mode) { drawMode(mode); });
            b->streamPeriod().listen(this, [this](const SharedPeriods& periods) {
                // A null or empty map is not taken over, but the chips are drawn all the same.
                // When the last chip is removed, the pushed map is the form's own, already
                // emptied, so the redraw clears the row.
                if (periods && !periods->isEmpty())
                    m_form.periods = periods;
                drawChips();
            });
            b->streamRecordRepeat().listen(this, [this](int repeat) { drawRepeat(repeat); });
            b->streamWeekDay().listen(this, [this](const WeekDays& days) { drawWeekDays(*days); });
            b->streamRecordPriority().listen(this, [this](int priority) { drawPriority(priority); });
            // Kept even while there is no table, because drawMedias passes the sorting on when it
            // makes one.
            b->streamColumnIndex().listen(this, [this](int column) {
                m_sortColumn = column;
                if (m_table)
                    m_table->setSort(m_sortColumn, m_sortAscending);
            });
            b->streamAscending().listen(this, [this](bool ascending) {
                m_sortAscending = ascending;
                if (m_table)
                    m_table->setSort(m_sortColumn, m_sortAscending);
            });
        }
        // The dates have no stream, so their first text is set here by hand.
        m_start->setText(util::formatDate(m_form.start));
        m_end->setText(util::formatDate(m_form.end));
        // Draws from the form directly instead of waiting for a first push. drawMode then fills
        // the schedule sections if the form starts as a scheduled bulletin.
        drawTotal(m_form.total);
        drawMedias(m_form.medias);
        drawMode(m_form.mode);
    }

private:
    QPushButton* addButton(const QString& objectName, QWidget* parent)
    {
        auto* button = new QPushButton(QStringLiteral("+ thêm"), parent);
        button->setObjectName(objectName);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 5px; border: none; border-radius: 3px;"
                                             " font-size: 13px; color: %1; background: %2; }")
                                  .arg(css(red), css(withOpacity(red, 0.2))));
        return button;
    }

    static QPushButton* bigButton(const QString& text, const QColor& color, QWidget* parent)
    {
        auto* button = new QPushButton(text, parent);
        button->setFixedSize(120, 35);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: none; color: white; font-size: 13px; background: %1; }")
                .arg(css(color)));
        return button;
    }

    // Makes a choice button whose tap runs `push` with the bloc, if that is still there. The
    // chosen state is set later by the draw method that listens to the value. The opacity is the
    // button's own shade, 0.2 unless given.
    template <typename F>
    QPushButton* choice(const QString& text, QHBoxLayout* row, QWidget* parent, F push, double opacity = 0.2)
    {
        QPushButton* button = choiceButton(text, opacity, parent);
        connect(button, &QPushButton::clicked, this, [this, push] {
            if (BlocBulletin* b = m_bloc.get())
                push(b);
        });
        row->addWidget(button);
        return button;
    }

    // Sections 5 to 8 share one box, so drawMode can show or hide them together. The caller stores
    // the box in m_schedule, which drawChips needs as the parent of its chips; so nothing may draw
    // chips from in here.
    QWidget* buildSchedule(QWidget* parent)
    {
        auto* box = new QWidget(parent);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        // 5. The play periods.
        auto* periodRow = new QHBoxLayout;
        periodRow->addWidget(sectionTitle(QStringLiteral("5. Thời gian phát bản tin"), box));
        periodRow->addSpacing(10);
        QPushButton* addPeriod = addButton(QStringLiteral("addPeriod"), box);
        connect(addPeriod, &QPushButton::clicked, this, [this] {
            // The dialog gets the form's own map and changes it in place. The total and the clock
            // are those at the moment of the tap.
            if (BlocBulletin* b = m_bloc.get())
                dialogAddPeriodTime(this, b, m_form.periods, m_form.total, m_form.clock());
        });
        periodRow->addWidget(addPeriod);
        periodRow->addStretch();
        column->addLayout(periodRow);
        column->addSpacing(10);
        m_chips = new QHBoxLayout;
        m_chips->setSpacing(10);
        column->addLayout(m_chips);
        column->addSpacing(10);

        // 6. The first and the last day.
        column->addWidget(sectionTitle(QStringLiteral("6. Ngày bắt đầu, kết thúc phát bản tin"), box));
        column->addSpacing(10);
        auto* dates = new QHBoxLayout;
        dates->addStretch();
        // The label serves both as the caption and as the name of the field. `first` tells pickDay
        // which of the two dates the field stands for.
        auto dateColumn = [this, box, dates](const QString& label, bool first) {
            auto* c = new QVBoxLayout;
            c->addWidget(coloured(label, red, box));
            TextButton* field = dateField(
                label, [this, first] { pickDay(first); }, box);
            c->addWidget(field);
            dates->addLayout(c);
            return field;
        };
        m_start = dateColumn(QStringLiteral("Bắt đầu"), true);
        dates->addSpacing(10);
        m_end = dateColumn(QStringLiteral("Kết thúc"), false);
        column->addLayout(dates);
        column->addSpacing(10);

        // 7. The repeat rule.
        auto* repeatRow = new QHBoxLayout;
        repeatRow->addWidget(sectionTitle(QStringLiteral("7. Kiểu lặp lại"), box));
        repeatRow->addStretch();
        m_weekly = choice(
            QStringLiteral("Theo tuần"), repeatRow, box, [](BlocBulletin* b) { b->sinkRecordRepeat(0); });
        repeatRow->addSpacing(10);
        m_monthly = choice(
            QStringLiteral("Theo tháng"), repeatRow, box, [](BlocBulletin* b) { b->sinkRecordRepeat(1); });
        column->addLayout(repeatRow);
        column->addSpacing(15);
        m_weekRow = new QWidget(box);
        m_weekRow->setFixedHeight(30);
        auto* circles = new QHBoxLayout(m_weekRow);
        circles->setContentsMargins(0, 0, 0, 0);
        circles->setSpacing(5);
        circles->addStretch();
        // The position is the day's index everywhere: 0 is "T2" and 6 is "CN", in the form's list,
        // in m_circles and in toggleWeekDay.
        const char* days[] = { "T2", "T3", "T4", "T5", "T6", "T7", "CN" };
        for (int i = 0; i < 7; ++i) {
            auto* circle = new ChoicePushButton(QString::fromLatin1(days[i]), m_weekRow);
            circle->setFixedSize(30, 30);
            circle->setCursor(Qt::PointingHandCursor);
            circle->setStyleSheet(
                QStringLiteral("QPushButton { border: none; border-radius: 15px; color: black;"
                               " background: %1; }"
                               "QPushButton:checked { color: white; background: %2; }")
                    .arg(css(grey), css(withOpacity(red, 0.8))));
            // The form flips the day first and its list is pushed afterwards. drawWeekDays then
            // sets the circles from that list, so a circle shows what the form holds and not
            // merely that it was tapped.
            connect(circle, &QPushButton::clicked, this, [this, i] {
                if (BlocBulletin* b = m_bloc.get()) {
                    m_form.toggleWeekDay(i);
                    b->sinkWeekDay(m_form.weekDays);
                }
            });
            circles->addWidget(circle);
            m_circles.append(circle);
        }
        circles->addStretch();
        column->addWidget(m_weekRow);
        column->addSpacing(10);

        // 8. The priority.
        auto* priorityRow = new QHBoxLayout;
        priorityRow->addWidget(sectionTitle(QStringLiteral("8. Độ ưu tiên"), box));
        priorityRow->addStretch();
        const char* priorities[] = { "Thấp", "Trung bình", "Cao" };
        // Priorities count from 1 and the list of buttons from 0, so value 2 takes the label at
        // index 1. The shade grows with the value: 0.2, 0.4, 0.6.
        for (int value = 1; value <= 3; ++value) {
            m_priorities.append(choice(
                QString::fromUtf8(priorities[value - 1]), priorityRow, box,
                [value](BlocBulletin* b) { b->sinkRecordPriority(value); }, 0.2 * value));
        }
        column->addLayout(priorityRow);
        column->addSpacing(10);
        return box;
    }

    // Takes over the pushed list and brings the table in line with it. The form gets the list even
    // when the bloc is gone, though nothing is drawn then.
    void drawMedias(const MediaList& list)
    {
        m_form.medias = list;
        BlocBulletin* b = m_bloc.get();
        if (!b)
            return;
        // An empty list has no table at all. mediaTable, which otherwise publishes the total, is
        // not called here, so the total of 0 is pushed by hand. The pointer is cleared so that the
        // next media makes a new table.
        if (list->isEmpty()) {
            delete m_table;
            m_table = nullptr;
            b->sinkTotalDuration(0);
            return;
        }
        // mediaTable hands back the same table when it was given one. That table already sits in
        // the layout, so just a new one is added.
        const bool isNew = !m_table;
        m_table = mediaTable(this, b, list, m_sortColumn, m_sortAscending, m_logsCallApi, m_table);
        if (isNew)
            m_mediaArea->addWidget(m_table);
    }

    // The chips are drawn again as well, because the stop text of a period is worked out with the
    // total: adding a media can move the stops shown.
    void drawTotal(qint64 total)
    {
        m_form.total = total;
        m_total->setText(QStringLiteral("Tổng thời lượng: ") + util::formatTimeFromSecond(total));
        drawChips();
    }

    // Tells a schedule coming into view from one that was already there. Going from mode 1 to 2
    // and back to 1 redraws the sections from the form, while pushing 1 twice in a row keeps the
    // priority on screen. The old state must be read before m_scheduleShown is overwritten.
    void drawMode(int mode)
    {
        const bool wasShown = m_scheduleShown;
        m_form.drawMode(mode);
        m_scheduled->setChecked(mode == 1);
        m_emergency->setChecked(mode == 2);
        m_scheduleShown = mode == 1;
        m_schedule->setVisible(m_scheduleShown);
        m_emptySpace->setVisible(!m_scheduleShown);
        // Hidden sections are left as they are; they are drawn from the form when they next come
        // into view.
        if (!m_scheduleShown)
            return;
        if (wasShown) {
            // On screen already: the priority shown stays, and is the form's again.
            m_form.priority = m_shownPriority;
        } else {
            // Into view anew: every section starts from the form's values.
            m_shownPriority = m_form.priority;
            drawRepeat(m_form.repeat);
            drawWeekDays(*m_form.weekDays);
            drawChips();
        }
        // Both branches end here, since this marks the button and writes the priority to the form
        // in one go.
        drawPriority(m_shownPriority);
    }

    // Rebuilds the whole row of chips from the form's periods, one chip for each entry.
    void drawChips()
    {
        // takeAt hands over the layout item, and deleting an item does not delete its widget, so
        // both are deleted. The stretch has no widget, and deleting null does nothing.
        while (QLayoutItem* item = m_chips->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // The row was emptied together with its stretch, so it is put back first; it pushes the
        // chips to the right.
        m_chips->addStretch();
        const qint64 total = m_form.total;
        for (const auto& [start, value] : m_form.periods->entries()) {
            const QString from = periodStartText(start);
            const QString to = periodStopText(start, value, total);
            auto* chip = new QFrame(m_schedule);
            chip->setAccessibleName(from + QStringLiteral(" đến ") + to);
            auto* row = new QHBoxLayout(chip);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(3);
            auto* close = new QToolButton(chip);
            close->setIcon(icons::icon(icons::Kind::Close, white));
            close->setIconSize(QSize(14, 14));
            close->setAccessibleName(QStringLiteral("remove ") + from);
            close->setCursor(Qt::PointingHandCursor);
            close->setStyleSheet(
                QStringLiteral("QToolButton { background: %1; border: none; }").arg(css(red)));
            // The key is copied into the handler, because the loop's entry is gone by the time the
            // button is pressed. The period is removed by that key and not by the chip's position.
            connect(close, &QToolButton::clicked, this, [this, key = start] {
                if (BlocBulletin* b = m_bloc.get()) {
                    m_form.periods->remove(key);
                    b->sinkPeriod(m_form.periods);
                }
            });
            row->addWidget(close);
            row->addWidget(coloured(from, red, chip));
            row->addWidget(coloured(QStringLiteral(" đến "), grey, chip));
            row->addWidget(coloured(to, red, chip));
            m_chips->addWidget(chip);
        }
    }

    // Repeat 0 is weekly and 1 is monthly. The circles are just hidden for a monthly repeat, so
    // the days chosen are still there on going back to weekly.
    void drawRepeat(int repeat)
    {
        m_form.repeat = repeat;
        m_weekly->setChecked(repeat == 0);
        m_monthly->setChecked(repeat == 1);
        m_weekRow->setVisible(repeat == 0);
    }

    // Leaves the form alone, unlike the other draw methods: the click handler changed the form's
    // days before pushing them. The loop stops at the shorter of the two lists.
    void drawWeekDays(const QList<bool>& days)
    {
        for (int i = 0; i < m_circles.size() && i < days.size(); ++i)
            m_circles[i]->setChecked(days[i]);
    }

    // Priority 2 checks the button at index 1 and clears the others; a value outside 1 to 3 leaves
    // none checked. The value is also remembered for drawMode.
    void drawPriority(int priority)
    {
        m_shownPriority = priority;
        m_form.priority = priority;
        for (int i = 0; i < m_priorities.size(); ++i)
            m_priorities[i]->setChecked(priority == i + 1);
    }

    // Opens the date picker on the day now in the form and stores the answer. `first` picks the
    // start date, otherwise the end date.
    QCoro::Task<> pickDay(bool first)
    {
        // The dialog can be deleted while the picker is open, and a coroutine does not keep `this`
        // alive. The weak pointer is what can still be asked after the wait.
        QPointer<RecordDialog> self(this);
        const DateTime current = (first ? m_form.start : m_form.end).toLocal();
        auto picking = util::selectDate(QDate(current.year(), current.month(), current.day()), this);
        const std::optional<QDate> day = co_await std::move(picking);
        // The check of the dialog must come first, as m_bloc is one of its members. No day means
        // that the picker gave none, and the date stays.
        if (!self || !day || !m_bloc.get())
            co_return;
        if (first) {
            m_form.pickStartDay(*day);
            // The text is read back from the form after the change, so the field shows the date
            // that will be used.
            m_start->setText(util::formatDate(m_form.start));
        } else {
            m_form.pickEndDay(*day);
            m_end->setText(util::formatDate(m_form.end));
        }
    }

    // Ends the dialog when the form's result says so; otherwise it stays open for another try. The
    // message, the record and the closing are separate parts of the result and are handled one by
    // one.
    void confirm_()
    {
        BlocBulletin* b = m_bloc.get();
        if (!b || m_done)
            return;
        BulletinSender* sender = b->bulletinSender();
        // The form is told whether there is a sender, so its verdict can take that into account.
        BulletinForm::Confirmation result = m_form.confirm(sender != nullptr);
        if (!result.message.isEmpty())
            b->sinkBulletinMessage(result.message);
        // The sender is tested again because it may be null, whatever the form returned.
        if (result.record && sender)
            sender->createRecord(*result.record, m_form.deviceId.value_or(QString()));
        if (result.closes) {
            // Set before closing, so a second press while the dialog is still on screen stops at
            // the check above and sends nothing.
            m_done = true; // one bulletin per opening
            DialogOverlay::closeDialogOf(this);
        }
    }

    BlocRef m_bloc;
    BulletinForm m_form;
    bool m_logsCallApi;
    int m_boxHeight = maxBox;
    bool m_done = false;
    // Whether the last drawMode showed the schedule. False at first, so a form that starts as
    // scheduled gets all its sections drawn.
    bool m_scheduleShown = false;
    // The priority as last drawn, kept beside the form's so that drawMode can put it back.
    int m_shownPriority = 1;
    int m_sortColumn = 0;
    bool m_sortAscending = true;

    QLineEdit* m_name;
    QVBoxLayout* m_mediaArea;
    // Null as long as the playlist is empty; drawMedias makes and deletes the table.
    PaginatedDataTableCustom* m_table = nullptr;
    QLabel* m_total;
    QPushButton* m_scheduled;
    QPushButton* m_emergency;
    QWidget* m_schedule;
    QWidget* m_emptySpace;
    QHBoxLayout* m_chips = nullptr;
    TextButton* m_start = nullptr;
    TextButton* m_end = nullptr;
    QPushButton* m_weekly = nullptr;
    QPushButton* m_monthly = nullptr;
    QWidget* m_weekRow = nullptr;
    QList<QPushButton*> m_circles;
    QList<QPushButton*> m_priorities;
};

} // namespace

// Wraps the form in a titled card and opens it over `context`. The call returns at once; the
// result goes out through the bloc's sender and message stream, not to the caller.
void dialogRecord(
    QWidget* context, BlocBulletin* bloc, std::optional<QString> deviceId, RecordDialogOptions options)
{
    auto* card = new DialogCard(5, QStringLiteral("TẠO BẢN TIN"), 16);
    // The title is the first label found, so this must run before the form goes into the card with
    // its many labels.
    if (auto* title = card->findChild<QLabel*>()) {
        QFont f = title->font();
        f.setWeight(QFont::DemiBold);
        title->setFont(f);
    }
    card->body()->addWidget(new RecordDialog(bloc, std::move(deviceId), std::move(options)));
    DialogOverlay* overlay = DialogOverlay::open(context, card, DialogTransition::ScaleFade, false);
    // Ties the overlay to the bloc: without it the dialog could stay on screen with buttons that
    // no longer do anything.
    closeWithBloc(overlay, BlocRef(bloc));
}

} // namespace bulletin
