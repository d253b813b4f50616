/*
 * Lays out the four-step row of a device page from a plan: tiles for steps 1, 3 and 4 and, in
 * second place, a titled box of grouped choice tiles. While the groups are built, the lowest and
 * highest tile values are gathered, to tell later whether the current step lies in step 2. One
 * lambda, called first with 0 and then for each value of btnStep, passes the step to every tile
 * and recolours the box title. Taps on the choice tiles leave through `push`, `refuse` or the
 * tile's own action.
 */
#include "page/device_page/steps_row.h"

#include "widgets/buttons.h"
#include "widgets/palette_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace device_page {

namespace {

// The step-2 box: plain, or white with the shadow of the older pages' tiles around its `box`.
class StepTwoBox : public QWidget {
public:
    // The shadow needs room outside the box, so the widget grows by the margin on each side and
    // the same margin is set on its contents. The layout and the painted box therefore keep
    // exactly the size `box`.
    StepTwoBox(QSize box, bool shadowed)
        : m_shadowed(shadowed)
    {
        const int margin = shadowed ? ButtonStep::shadowMargin : 0;
        setFixedSize(box + QSize(2 * margin, 2 * margin));
        if (shadowed)
            setContentsMargins(margin, margin, margin, margin);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_shadowed)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintShadowedBox(painter, contentsRect());
    }

private:
    bool m_shadowed;
};

} // namespace

QWidget* stepsRow(Stream<int>& btnStep, std::function<void(int)> push,
    std::function<void(const QString&)> refuse, StepsRowPlan plan)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setAlignment(Qt::AlignCenter);
    auto stepTile = [](const StepTile& tile) {
        return new ButtonStep(tile.title, tile.body, tile.tap, 0, tile.value, nullptr, tile.look);
    };
    ButtonStep* step1 = stepTile(plan.one);
    ButtonStep* step3 = stepTile(plan.three);
    ButtonStep* step4 = stepTile(plan.four);

    const int boxHeight = plan.stepTwoHeight;
    constexpr int headerHeight = 30;
    constexpr int captionHeight = 20;
    auto* two = new StepTwoBox(QSize(plan.stepTwoWidth, boxHeight), plan.stepTwoOlderLook);
    auto* twoColumn = new QVBoxLayout(two);
    twoColumn->setContentsMargins(0, 0, 0, 0);
    twoColumn->setSpacing(0);
    auto* header = new QLabel(plan.stepTwoTitle);
    header->setFixedHeight(headerHeight);
    header->setAlignment(Qt::AlignCenter);
    twoColumn->addWidget(header);
    // The groups share the box edge to edge, and the tiles their group: no gaps.
    auto* groups = new QHBoxLayout;
    groups->setSpacing(0);
    std::vector<ButtonStepInner*> inner;
    // The range starts empty, with 0 in `low` meaning no tile seen yet, so it relies on tile
    // values above 0. Tiles 5, 7 and 6 give low 5 and high 7.
    int low = 0;
    int high = 0;
    for (const StepTwoGroup& group : plan.stepTwo) {
        auto* groupBox = new QWidget;
        if (group.width > 0)
            groupBox->setFixedWidth(group.width);
        auto* groupColumn = new QVBoxLayout(groupBox);
        groupColumn->setContentsMargins(0, 0, 0, 0);
        groupColumn->setSpacing(0);
        const bool captioned = !group.caption.isEmpty();
        if (captioned) {
            auto* caption = new QLabel(group.caption);
            caption->setFixedHeight(captionHeight);
            caption->setAlignment(Qt::AlignCenter);
            if (group.lineAfterCaption)
                caption->setStyleSheet(QStringLiteral("border: 0px; border-right: 1px solid black;"));
            groupColumn->addWidget(caption);
        }
        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(0);
        // A group of a given width shares it out among its tiles, which would overlap and run
        // past the box at their usual width.
        const int tileWidth
            = group.width > 0 && !group.tiles.isEmpty() ? group.width / int(group.tiles.size()) : 0;
        for (const ChoiceTile& tile : group.tiles) {
            low = low == 0 ? tile.value : std::min(low, tile.value);
            high = std::max(high, tile.value);
            // On a tap the value is pushed first, then the check runs, then either the refusal or
            // the action, so a refused tap has still pushed its value. With actionPushes nothing
            // is pushed here, and the action is left to do it. `tile` is copied since the plan
            // ends with this call.
            auto* button = new ButtonStepInner(
                tile.caption,
                [push, refuse, tile] {
                    if (!tile.actionPushes)
                        push(tile.value);
                    const QString refusal = tile.check ? tile.check() : QString();
                    if (!refusal.isEmpty())
                        refuse(refusal);
                    else if (tile.action)
                        tile.action();
                },
                0, tile.value, nullptr, tile.idle);
            // A tile's own size wins over all else. Otherwise a captioned group fixes the height,
            // so a box 120 high leaves 120 - 30 - 20 = 70, and a group width fixes the width; what
            // neither sets stays as ButtonStepInner made it.
            if (tile.size.isValid())
                button->setFixedSize(tile.size);
            else if (captioned) // the caption takes its height from the tiles, inside the box
                button->setFixedHeight(boxHeight - headerHeight - captionHeight);
            if (!tile.size.isValid() && tileWidth > 0)
                button->setFixedWidth(tileWidth);
            inner.push_back(button);
            tiles->addWidget(button);
        }
        groupColumn->addLayout(tiles);
        groups->addWidget(groupBox);
    }
    twoColumn->addLayout(groups);

    // Makes a new label per call, because a widget can stand in only one place of a layout.
    auto arrow = [] {
        auto* label = new QLabel(QStringLiteral("»"));
        label->setFixedWidth(30);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: ") + palette_colors::css(palette_colors::blue));
        return label;
    };
    row->addWidget(step1);
    row->addWidget(arrow());
    row->addWidget(two);
    row->addWidget(arrow());
    row->addWidget(step3);
    row->addWidget(arrow());
    row->addWidget(step4);

    // The plan's own test replaces the range when given. The range also accepts steps between low
    // and high that have no tile, which matters when the values have gaps.
    auto current = plan.stepTwoCurrent
        ? plan.stepTwoCurrent
        : std::function<bool(int)>([low, high](int step) { return step >= low && step <= high; });
    const int titleSize = plan.stepTwoOlderLook ? 13 : 14;
    // Copies all it uses, as it runs long after this call has returned. onDraw comes before any
    // tile is updated and also runs for the starting step 0.
    auto show = [=, onDraw = plan.onDraw](int step) {
        if (onDraw)
            onDraw(step);
        for (ButtonStep* tile : { step1, step3, step4 })
            tile->setCurrentStep(step);
        for (ButtonStepInner* tile : inner)
            tile->setCurrentValue(step);
        header->setStyleSheet(
            QStringLiteral("color: white; font-size: %1px; background: %2;"
                           " border-top-left-radius: 5px; border-top-right-radius: 5px;")
                .arg(titleSize)
                .arg(palette_colors::css(current(step) ? palette_colors::green : palette_colors::blueGrey)));
    };
    show(0);
    btnStep.listen(box, show);
    return box;
}

} // namespace device_page
