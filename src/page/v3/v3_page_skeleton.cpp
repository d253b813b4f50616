/*
 * Gives a test page its title row, runs its one-time first read and its repeating polls, and ends
 * them when the page drops out of the router's stack. startReads() puts its timers into m_timers;
 * a show event finds the enclosing RouterView and listens to its router; leave() stops the timers
 * and emits left(). The timer callbacks also check m_left, the flag that leave() sets, before they
 * ask for anything.
 */
#include "page/v3/v3_page_skeleton.h"

#include "utils/global_variable.h"
#include "widgets/buttons.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"
#include "widgets/router.h"

#include <QHBoxLayout>
#include <QToolButton>

using namespace palette_colors;

// The descriptor is kept by reference, so it must outlive the page.
V3PageSkeleton::V3PageSkeleton(const V3FamilyDescriptor& descriptor, QWidget* parent)
    : QWidget(parent)
    , m_descriptor(descriptor)
    , m_state(descriptor)
{
}

QWidget* V3PageSkeleton::titleRow(const QString& tester)
{
    auto* row = new QWidget;
    row->setFixedHeight(20);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(10);

    layout->addWidget(homeButton(row, 20, green));

    auto* title = new QLabel(m_descriptor.title);
    QFont font = title->font();
    font.setPointSize(15);
    title->setFont(font);
    layout->addWidget(title);
    layout->addStretch();

    if (m_descriptor.titleShowsTester) {
        auto* testerLabel = new QLabel(QStringLiteral("Tester: ") + tester);
        QFont bold = testerLabel->font();
        bold.setBold(true);
        testerLabel->setFont(bold);
        testerLabel->setStyleSheet(QStringLiteral("color: ") + css(red) + QLatin1Char(';'));
        layout->addWidget(testerLabel);
        m_tester = testerLabel;
    }
    return row;
}

void V3PageSkeleton::showTester(const QString& tester)
{
    // The label exists only if titleRow() ran for a family that shows the tester; otherwise there
    // is nothing to update.
    if (m_tester)
        m_tester->setText(QStringLiteral("Tester: ") + tester);
}

void V3PageSkeleton::clearLayout(QLayout* layout)
{
    // takeAt(0) moves the remaining items up and returns null on an empty layout, which ends the
    // loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // deleteLater() leaves the widget alive until the event loop runs, so it is hidden now
            // or it could show next to the new content.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
}

void V3PageSkeleton::startReads(Reads reads)
{
    auto* first = new QTimer(this);
    first->setSingleShot(true);
    first->setInterval(m_descriptor.firstReadDelayMs);
    connect(first, &QTimer::timeout, this, [this, read = reads.first] {
        if (!m_left && read)
            read();
    });
    m_timers.emplace_back(first);

    const std::vector<std::pair<bool, std::function<void()>>> polls {
        { m_descriptor.pollClassD, reads.classD },
        { m_descriptor.pollPlayer, reads.player },
        { m_descriptor.pollInternet, reads.internet },
    };
    for (const auto& [enabled, poll] : polls) {
        // A poll needs both the descriptor's flag and a function; its first request comes one full
        // period after the start.
        if (!enabled || !poll)
            continue;
        auto* timer = new QTimer(this);
        timer->setInterval(m_descriptor.pollPeriodMs);
        connect(timer, &QTimer::timeout, this, [this, poll] {
            if (!m_left)
                poll();
        });
        m_timers.emplace_back(timer);
    }
    // Coarse timers may fire 5 % early; the first reads are promised after the full delay.
    for (const auto& timer : m_timers) {
        timer->setTimerType(Qt::PreciseTimer);
        timer->start();
    }
}

void V3PageSkeleton::leave()
{
    if (m_left)
        return;
    // Set before left() is emitted, so a slot that asks hasLeft() or calls leave() again finds the
    // page already gone.
    m_left = true;
    for (const auto& timer : m_timers)
        if (timer)
            timer->stop();
    emit left();
}

void V3PageSkeleton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchRouteStack();
}

void V3PageSkeleton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    GlobalVariable::screenWidth = window()->width();
    GlobalVariable::screenHeight = window()->height();
}

// The router view shows this page inside its provider; once the view no longer lists that
// provider among its pages, the page is leaving (it may still fade out for a while).
void V3PageSkeleton::watchRouteStack()
{
    if (m_watching)
        return;
    // Climb to the ancestor directly under the RouterView, the widget looked up in pages() below:
    // with the page in a provider in the view, the second turn finds the view and slot becomes the
    // provider.
    QWidget* slot = this;
    RouterView* view = nullptr;
    for (QWidget* w = this; w; w = w->parentWidget()) {
        if (auto* found = qobject_cast<RouterView*>(w->parentWidget())) {
            slot = w;
            view = found;
            break;
        }
    }
    // m_watching stays false here, so the next show event tries again.
    if (!view)
        return;
    m_watching = true;
    QPointer<QWidget> watched(slot);
    connect(view->router(), &Router::stackChanged, this, [this, view, watched] {
        // The view connected first, so its page list already reflects this change.
        if (!watched || !view->pages().contains(watched.data()))
            leave();
    });
}
