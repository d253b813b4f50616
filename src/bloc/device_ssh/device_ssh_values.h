#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// What a device page's SSH session and its two dialogs differ in from one family to another:
// the identity-saving command, the password, the failure toast, the log lines, the save
// dialog's size and its print buttons. Every device page with SSH hands one of these to the
// session and the dialogs.
struct DeviceSshValues {
    enum class Password { DeviceSsh, SarnSsh };

    QString saveCommand = QStringLiteral("tarnp_info -u "); // before the tester name
    bool saveTakesTester = true; // false: the command is run as it stands, no tester after it
    // The save command runs on a pseudo-terminal ("docker exec -it" refuses to run without one);
    // its "\r\n" line ends come back as "\n".
    bool savePty = false;
    Password password = Password::DeviceSsh;
    QString failureText = QStringLiteral("ssh not connect"); // the toast when the device cannot be reached
    bool logsInit = false; // "initTerminalSSH" before each connection
    bool logsCommand = true; // "sendCommandTerminalSsh: " + command before it runs
    std::optional<QString> outputLogPrefix = QStringLiteral("123213 "); // none: output not logged
    QString clockLogPrefix = QStringLiteral("ssh "); // before the clock check's output

    // The save dialog: its content area, its output box, the gap above the print row and the
    // print buttons (each prints `count` labels).
    struct PrintButton {
        QString caption;
        int count = 2;
    };
    QSize saveDialogSize { 600, 450 };
    int saveOutputHeight = 350;
    int savePrintRowGap = 5;
    QList<PrintButton> printButtons;
};

// The shell command that saves a device's identity: the family's command and the tester name,
// quoted for the remote shell, or the family's fixed command alone.
QString saveInfoCommand(const DeviceSshValues& values, const QString& tester);
