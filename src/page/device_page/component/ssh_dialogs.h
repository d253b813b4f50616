#pragma once

#include "bloc/device_ssh/device_ssh_session.h"

#include <QString>

#include <functional>

class QWidget;

// The two SSH dialogs of the device test pages, drawn from the bloc's SSH streams over the
// page's session. They only show: the page starts the session before (or as) it opens them.
// Each closes by a tap outside it and closes when the page's session goes with the page.
namespace ssh_dialogs {

// "ssh command": the status line, the "hwclock" and "hwclock -uw" cards, a free command field
// and the output box.
void dialogConnectSshAndHwClock(QWidget* context, DeviceSshSession* session, BlocSshCommands& bloc);

// What the save dialog asks of its page at the moment of a tap.
struct SaveInfo {
    std::function<QString()> tester;
    // A print button with its count; the page checks its data and prints or refuses.
    std::function<void(int count)> print;
};

// "Lưu thông tin thiết bị": the status line (a login that succeeds while it is open shows the
// device's clock), "Lưu", the output box and, once an output holding "Delete" arrives while it
// is open, the family's print buttons. Its command, size and buttons are the session's values.
void dialogConnectSshAndSaveInfo(
    QWidget* context, DeviceSshSession* session, BlocSshCommands& bloc, SaveInfo save);

} // namespace ssh_dialogs
