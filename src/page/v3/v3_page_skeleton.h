#pragma once

#include "bloc/stream.h"
#include "bloc/v3_family/v3_family_descriptor.h"
#include "bloc/v3_family/v3_page_state.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

// The family-neutral half of a v3-family test page: the title row, the first reads and the
// polls the descriptor names, and the page state the records feed. The page stops all its
// timers (the first-read one-shot included) the moment it leaves the route stack, not only
// when it is deleted after its fade-out, so nothing is requested once it is gone.
class V3PageSkeleton : public QWidget {
    Q_OBJECT
public:
    // What the page asks of its bloc; the polls run only where the descriptor says so.
    struct Reads {
        std::function<void()> first; // the reads made once, after the first-read delay
        std::function<void()> classD;
        std::function<void()> player;
        std::function<void()> internet;
    };

    const V3FamilyDescriptor& descriptor() const { return m_descriptor; }
    V3PageState& state() { return m_state; }
    bool hasLeft() const { return m_left; }

    // Stops the first read and the polls for good; left() tells the rest of the page.
    void leave();

signals:
    void left();

protected:
    V3PageSkeleton(const V3FamilyDescriptor& descriptor, QWidget* parent);

    // Home icon (to "/home"), the title and, when the family shows it, "Tester: " + tester.
    QWidget* titleRow(const QString& tester);
    // The title's tester after the settings record changed.
    void showTester(const QString& tester);
    // Removes and deletes what the layout holds, so a box can be drawn anew.
    static void clearLayout(QLayout* layout);
    void startReads(Reads reads);

    void showEvent(QShowEvent* event) override;
    // Keeps the process-wide window size that layouts read.
    void resizeEvent(QResizeEvent* event) override;

    // A box redrawn from every record `stream` delivers: `take` runs first, once per record
    // (and for `initial` too when `takeInitial`), then `build` makes the box's new content.
    enum class TakeInitial { Yes, No };
    template <class T>
    QWidget* recordBox(Stream<T>& stream, const T& initial, std::function<void(const T&)> take,
        std::function<QWidget*(const T&)> build, int width = 0, TakeInitial takeInitial = TakeInitial::Yes)
    {
        auto* box = new QWidget;
        if (width > 0)
            box->setFixedWidth(width);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto draw = [box, layout, take, build](const T& record, bool taking) {
            if (take && taking)
                take(record);
            clearLayout(layout);
            layout->addWidget(build(record));
        };
        draw(initial, takeInitial == TakeInitial::Yes);
        stream.listen(box, [draw](const T& record) { draw(record, true); });
        return box;
    }

private:
    void watchRouteStack();

    const V3FamilyDescriptor& m_descriptor;
    V3PageState m_state;
    QPointer<QLabel> m_tester;
    std::vector<QPointer<QTimer>> m_timers;
    bool m_left = false;
    bool m_watching = false;
};
