#pragma once

#include "page/device_page/component/device_panels.h"
#include "page/device_page/device_page_skeleton.h"
#include "page/device_page/regions.h"
#include "page/device_page/steps_row.h"

#include <QHBoxLayout>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

struct AppSetting;

// How one v3-family page looks: its title, which regions it shows, the copy of the panels it
// draws and its numbers. Plain data; what the family does its own way comes as V3FamilyParts.
struct V3FamilyLayout {
    QString title;
    bool titleShowsTester = true;
    DevicePageSkeleton::TitleLook titleLook;
    // Whether the page follows every change of the stored settings, or reads them once.
    bool followSettings = true;
    device_panels::PanelCopy copy = device_panels::PanelCopy::Gateway;

    bool internetLine = false; // under the settings row
    bool classDBox = true; // in the info column
    std::optional<device_page::GsmHeading> gsmBlock = device_page::GsmHeading::Gateway;
    bool statusStreambackRow = false; // "> Steamback" at the end of the status column
    bool streambackTools = false; // the STREAMBACK box at the end of the tools column

    // The bulletin dialog's button among the tools; none: the page offers no bulletin dialog.
    std::optional<device_page::BulletinButton> bulletinButton;

    int infoWidth = 250;
    int statusWidth = 450;
    int toolWidth = 70;
    // The tools in full blue-grey with "psim" and "esim" side by side, 45 x 35; otherwise at 60 %
    // opacity, one under another.
    bool simPairInOneRow = false;
    int playerGap = 30; // between the io strip and the player line
};

// The layout of the families that send through the IoT platform (the encoder v3 and the
// editions), before their title: a 30 px home icon 20 px before the title, the editions' modem
// block, the tools full-colour and 100 px with the SIM pair in one row, the bulletin button
// above the STREAMBACK box, no internet line, no streamback row in the status column, and the
// player line 20 px under the io strip.
inline V3FamilyLayout iotFamilyLayout(device_panels::PanelCopy copy)
{
    V3FamilyLayout layout;
    layout.titleLook.homeIcon = 30;
    layout.titleLook.gap = 20;
    layout.copy = copy;
    layout.internetLine = false;
    layout.gsmBlock = device_page::GsmHeading::Edition;
    layout.statusStreambackRow = false;
    layout.streambackTools = true;
    layout.bulletinButton = device_page::BulletinButton {};
    layout.toolWidth = 100;
    layout.simPairInOneRow = true;
    layout.playerGap = 20;
    return layout;
}

// What a family page hands to the shared page body: its drawing pieces and actions. Everything
// here is called by the body at build or at a tap; none of it is a call by name from shared code.
struct V3FamilyParts {
    // The identity box of the info column and the player line (the record types are the family's).
    std::function<QWidget*()> identityBox;
    std::function<QWidget*()> playerLine;
    // The settings row, drawn anew at each settings change into the emptied row; none: the
    // device address line coloured by the MQTT state.
    std::function<void(QHBoxLayout* row, const AppSetting& setting)> settingsRow;
    std::vector<std::function<QWidget*()>> titleExtras;
    std::vector<std::function<QWidget*()>> toolExtras; // after the shared tools, before STREAMBACK
    // The layout's bulletin button over the family's bloc (V3FamilyPage<Bloc> makes it).
    std::function<QWidget*()> bulletinTool;
    int stepTwoWidth = 280;
    QList<device_page::StepTwoGroup> stepTwo;
    std::function<bool(int step)> stepTwoCurrent; // none: the tiles' value range
    // Runs first when step 4 is tapped (a family that resets its identity panel there).
    std::function<void()> beforeStepFour;
};
