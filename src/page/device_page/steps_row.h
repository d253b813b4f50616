#pragma once

#include "bloc/stream.h"
#include "widgets/buttons.h"

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

// The four-step test flow of a device page: step tiles 1, 3 and 4 around the step-2 box of
// choice tiles, drawn from the bloc's step stream. What each tile checks and does is the family
// page's; the row only draws and dispatches.
namespace device_page {

// A step tile: its title, body and number; `tap` does everything the step does.
struct StepTile {
    QString title;
    QString body;
    int value = 0;
    std::function<void()> tap;
    ButtonStep::Look look = {};
};

// A step-2 choice tile: a tap pushes `value` into the step stream, then runs `action`, unless
// `check` gives a refusal text, which goes to the message stream instead.
struct ChoiceTile {
    QString caption;
    int value = 0;
    std::function<QString()> check;
    std::function<void()> action;
    // The action pushes `value` itself, when and if it should, in place of the tap.
    bool actionPushes = false;
    // The tile's size; none: the usual 70 x 80.
    QSize size = QSize();
    // Its colour while another value is the current one.
    QColor idle = Qt::white;
};

// One group of choice tiles in the step-2 box, under its caption when it has one.
struct StepTwoGroup {
    QString caption;
    int width = 0; // 0: as wide as its tiles
    QList<ChoiceTile> tiles;
    bool lineAfterCaption = false; // a thin black line on the caption's right
};

struct StepsRowPlan {
    StepTile one;
    StepTile three;
    StepTile four;
    int stepTwoWidth = 280;
    int stepTwoHeight = 110;
    // The step-2 box drawn as the older pages' step tiles (ButtonStep::olderLook): white with the
    // shadow, its header title 13 px; otherwise plain, its header title 14 px.
    bool stepTwoOlderLook = false;
    QString stepTwoTitle = QStringLiteral("Bước 2");
    QList<StepTwoGroup> stepTwo;
    // Whether the "Bước 2" header shows as the current step; none: while the step is within the
    // range of the choice tiles' values.
    std::function<bool(int step)> stepTwoCurrent;
    // Runs every time the row is drawn for a step, before the tiles show it.
    std::function<void(int step)> onDraw;
};

QWidget* stepsRow(Stream<int>& btnStep, std::function<void(int)> push,
    std::function<void(const QString&)> refuse, StepsRowPlan plan);

} // namespace device_page
