#pragma once

#include "widgets/plain_label.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// How a device page's title row draws: the green home icon's size, the gap after it, the title's size in px
// and its weight.
struct TitleRowLook {
    int homeIcon = 20;
    int gap = 10;
    int textSize = 15;
    bool bold = false;
};

// The v2 gateway's and the legacy encoder's title row: the bold title 20 px after the icon.
inline constexpr TitleRowLook olderTitleLook { 20, 20, 15, true };

// What every device test page shares whatever its bloc: the title row, the first reads and the
// polls, and leaving. The page stops all its timers (the first-read one-shot included) the
// moment it leaves the route stack, not only when it is deleted after its fade-out, so nothing
// is requested once it is gone.
class DevicePageSkeleton : public QWidget {
    Q_OBJECT
public:
    using TitleLook = TitleRowLook;

    bool hasLeft() const { return m_left; }
    // Stops the first read and the polls for good; left() tells the rest of the page.
    void leave();

    // Removes and deletes what the layout holds, so a box can be drawn anew.
    static void clearLayout(QLayout* layout);

signals:
    void left();

protected:
    explicit DevicePageSkeleton(QWidget* parent);

    // The page's one vertical scroll view; its content's column, for the page to fill.
    QVBoxLayout* scrollColumn();

    // Home icon (to "/home"), the title, `extras` after it and, when given, "Tester: " + tester
    // at the right end.
    QWidget* titleRow(const QString& title, const std::optional<QString>& tester,
        std::vector<QWidget*> extras = {}, const TitleLook& look = {});
    // The title's tester after the settings record changed.
    void showTester(const QString& tester);

    struct Poll {
        int periodMs = 5000;
        std::function<void()> run;
    };
    // `first` once after `firstDelayMs`, each poll every period from the start.
    void startReads(int firstDelayMs, std::function<void()> first, const std::vector<Poll>& polls);

    void showEvent(QShowEvent* event) override;
    // Keeps the process-wide window size that layouts read.
    void resizeEvent(QResizeEvent* event) override;

private:
    void watchRouteStack();

    QPointer<PlainLabel> m_tester;
    std::vector<QPointer<QTimer>> m_timers;
    bool m_left = false;
    bool m_watching = false;
};
