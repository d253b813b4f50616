/*
 * Builds the title row and scroll column of a device page and runs its timed reads. The timers
 * from startReads() stay in m_timers, which leave() stops before it emits left(). Leaving is
 * noticed through the router, watched from the page's first show on. The flag m_left ties these
 * together: once it is set, no timer callback runs its read.
 */
#include "page/device_page/device_page_skeleton.h"

#include "utils/global_variable.h"
#include "widgets/buttons.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"
#include "widgets/router.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

using namespace palette_colors;

DevicePageSkeleton::DevicePageSkeleton(QWidget* parent)
    : QWidget(parent)
{
}

QWidget* DevicePageSkeleton::titleRow(const QString& title, const std::optional<QString>& tester,
    std::vector<QWidget*> extras, const TitleLook& look)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(10);

    QToolButton* home = homeButton(row, look.homeIcon, green);
    home->setFixedSize(look.homeIcon, look.homeIcon);
    layout->addWidget(home);
    // The layout's own spacing is added as well, so only the difference goes in: a gap of 20 with
    // spacing 10 adds 10, a gap of 10 adds 0.
    layout->addSpacing(look.gap - layout->spacing());

    auto* heading = new QLabel(title);
    QFont font = heading->font();
    font.setPixelSize(look.textSize);
    font.setBold(look.bold);
    heading->setFont(font);
    // As high as the icon and the heading's line, so that descenders and the marks under
    // Vietnamese vowels are not cut off.
    row->setFixedHeight(std::max(look.homeIcon, QFontMetrics(font).height()));
    layout->addWidget(heading);
    for (QWidget* extra : extras)
        layout->addWidget(extra);
    layout->addStretch();

    if (tester) {
        auto* testerLabel = new PlainLabel(QStringLiteral("Tester: ") + *tester);
        QFont bold = testerLabel->font();
        bold.setBold(true);
        testerLabel->setFont(bold);
        testerLabel->setStyleSheet(QStringLiteral("color: ") + css(red) + QLatin1Char(';'));
        layout->addWidget(testerLabel);
        m_tester = testerLabel;
    }
    return row;
}

void DevicePageSkeleton::showTester(const QString& tester)
{
    // Null when the title row was built without a tester, or once its label is deleted; the call
    // then does nothing.
    if (m_tester)
        m_tester->setText(QStringLiteral("Tester: ") + tester);
}

void DevicePageSkeleton::clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Hidden at once because deleteLater() waits for the event loop, and until then the
            // old widget would still show beside the new content.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
}

void DevicePageSkeleton::startReads(
    int firstDelayMs, std::function<void()> first, const std::vector<Poll>& polls)
{
    auto* once = new QTimer(this);
    once->setSingleShot(true);
    once->setInterval(firstDelayMs);
    connect(once, &QTimer::timeout, this, [this, read = std::move(first)] {
        if (!m_left && read)
            read();
    });
    m_timers.emplace_back(once);

    for (const Poll& poll : polls) {
        // A poll without a function gets no timer. The others first run after one whole period,
        // not at the start.
        if (!poll.run)
            continue;
        auto* timer = new QTimer(this);
        timer->setInterval(poll.periodMs);
        connect(timer, &QTimer::timeout, this, [this, run = poll.run] {
            if (!m_left)
                run();
        });
        m_timers.emplace_back(timer);
    }
    // Coarse timers may fire 5 % early; the first reads are promised after the full delay.
    for (const auto& timer : m_timers) {
        // Every timer held is started here, so a second call would also restart the earlier ones,
        // the first read included.
        timer->setTimerType(Qt::PreciseTimer);
        timer->start();
    }
}

void DevicePageSkeleton::leave()
{
    if (m_left)
        return;
    // Set before left() is emitted, so a slot that calls leave() again returns early and the
    // signal goes out once.
    m_left = true;
    for (const auto& timer : m_timers)
        if (timer)
            timer->stop();
    emit left();
}

void DevicePageSkeleton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchRouteStack();
}

void DevicePageSkeleton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    GlobalVariable::screenWidth = window()->width();
    GlobalVariable::screenHeight = window()->height();
}

void DevicePageSkeleton::watchRouteStack()
{
    // Each show comes through here; a watch is asked for again only while none has been reported
    // as set.
    if (!m_watching)
        m_watching = RouterView::watchLeaving(this, [this] { leave(); });
}

QVBoxLayout* DevicePageSkeleton::scrollColumn()
{
    // Takes the page's single layout slot, so call it once per page.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    return new QVBoxLayout(content);
}
