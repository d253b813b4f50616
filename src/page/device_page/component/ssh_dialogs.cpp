#include "page/device_page/component/ssh_dialogs.h"

#include "widgets/buttons.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ssh_dialogs {
namespace {

// "SSH connected" in bold green while the session is logged in, else "SSH not connect".
// `onConnected` runs once for every login reported while the line lives.
QLabel* statusLine(BlocSshCommands& bloc, std::function<void()> onConnected = {})
{
    auto* line = new QLabel;
    auto show = [line](bool connected) {
        line->setText(connected ? QStringLiteral("SSH connected") : QStringLiteral("SSH not connect"));
        QFont font = line->font();
        font.setBold(connected);
        line->setFont(font);
        line->setStyleSheet(
            connected ? QStringLiteral("color: ") + palette_colors::css(palette_colors::green) : QString());
    };
    show(false);
    bloc.streamSshAuthenticated().listen(line, [show, onConnected](bool connected) {
        show(connected);
        if (connected && onConnected)
            onConnected();
    });
    return line;
}

// Black, white text, the latest command output (its bounded start); what does not fit is cut at
// the edge.
QLabel* outputBox(BlocSshCommands& bloc, int width, int height)
{
    auto* box = new PlainLabel;
    box->setFixedSize(width, height);
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    box->setWordWrap(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAccessibleName(QStringLiteral("ssh output"));
    box->setStyleSheet(QStringLiteral("background: black; color: white; padding: 4px;"));
    bloc.streamSshCmdResponse().listen(box, [box](const QString& text) { box->setText(text); });
    return box;
}

// A blue-grey card with white text that runs `tap` while the page's session lives.
ButtonAction* card(const QString& text, int width, QPointer<DeviceSshSession> session,
    std::function<void(DeviceSshSession&)> tap)
{
    return new ButtonAction(text, palette_colors::blueGrey, 36, width, [session, tap] {
        if (session)
            tap(*session);
    });
}

// The titled card with a vertically scrolling content area of the given size, opened over the
// window; it closes with the page's session.
QVBoxLayout* openDialog(QWidget* context, const QString& title, QSize size, DeviceSshSession* session)
{
    auto* frame = new DialogCard(8, title, 16);
    auto* scroll = new QScrollArea(frame);
    scroll->setFixedSize(size);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll->setWidget(content);
    frame->body()->addWidget(scroll);
    DialogOverlay* overlay = DialogOverlay::open(context, frame, DialogTransition::SlideDownFast);
    QObject::connect(session, &QObject::destroyed, overlay, &DialogOverlay::closeDialog);
    return column;
}

} // namespace

void dialogConnectSshAndHwClock(QWidget* context, DeviceSshSession* session, BlocSshCommands& bloc)
{
    const QPointer<DeviceSshSession> guarded(session);
    QVBoxLayout* column = openDialog(context, QStringLiteral("ssh command"), QSize(500, 400), session);

    auto* row = new QHBoxLayout;
    row->addWidget(statusLine(bloc));
    row->addStretch();
    for (const QString& command : { QStringLiteral("hwclock"), QStringLiteral("hwclock -uw") }) {
        row->addWidget(card(
            command, 100, guarded, [command](DeviceSshSession& s) { s.sendCommandTerminalSsh(command); }));
    }
    column->addLayout(row);

    auto* field = new QLineEdit;
    field->setFixedHeight(50);
    field->setAccessibleName(QStringLiteral("command"));
    QFont font = field->font();
    font.setPixelSize(14);
    field->setFont(font);
    QAction* send = field->addAction(
        icons::icon(icons::Kind::Send, palette_colors::blueGrey), QLineEdit::TrailingPosition);
    send->setText(QStringLiteral("send"));
    auto runField = [field, guarded] {
        if (guarded)
            guarded->sendCommandTerminalSsh(field->text());
    };
    QObject::connect(send, &QAction::triggered, field, runField);
    QObject::connect(field, &QLineEdit::returnPressed, field, runField);
    column->addWidget(field);
    column->addSpacing(10);
    column->addWidget(outputBox(bloc, 500, 300));
    column->addStretch();
}

void dialogConnectSshAndSaveInfo(
    QWidget* context, DeviceSshSession* session, BlocSshCommands& bloc, SaveInfo save)
{
    const DeviceSshValues& values = session->values();
    const QPointer<DeviceSshSession> guarded(session);
    QVBoxLayout* column
        = openDialog(context, QStringLiteral("Lưu thông tin thiết bị"), values.saveDialogSize, session);
    const int width = values.saveDialogSize.width();

    auto* row = new QHBoxLayout;
    // A login while the dialog is open shows the device's clock first.
    row->addWidget(statusLine(bloc, [guarded] {
        if (guarded)
            guarded->sendCommandTerminalSshCheckTime();
    }));
    row->addStretch();
    BlocSshCommands* blocRef = &bloc;
    row->addWidget(card(QStringLiteral("Lưu"), 80, guarded, [blocRef, save](DeviceSshSession& s) {
        // With no session to save on, the failure toast says so and the box claims nothing.
        if (s.sendSaveInfo(save.tester ? save.tester() : QString()))
            blocRef->sinkSshCmdResponse(QStringLiteral("Đang lưu ..."));
    }));
    column->addLayout(row);
    column->addSpacing(10);
    column->addWidget(outputBox(bloc, width, values.saveOutputHeight));
    column->addSpacing(values.savePrintRowGap);

    // Empty until this dialog sees the save-info flag; then the family's print buttons.
    auto* printRow = new QWidget;
    auto* buttons = new QHBoxLayout(printRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    column->addWidget(printRow);
    column->addStretch();
    bloc.streamSaveInfoStatus().listen(
        printRow, [printButtons = values.printButtons, buttons, guarded, save](bool saved) {
            if (!saved || buttons->count() > 0)
                return;
            buttons->addStretch();
            for (const DeviceSshValues::PrintButton& button : printButtons) {
                buttons->addWidget(new ButtonActionCustom(
                    button.caption, palette_colors::red, palette_colors::white,
                    [guarded, save, count = button.count] {
                        if (guarded && save.print)
                            save.print(count);
                    },
                    40, 14));
                buttons->addStretch();
            }
        });
}

} // namespace ssh_dialogs
