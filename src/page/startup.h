#pragma once

#include <QString>

#include <memory>

class MyApp;
class QApplication;

namespace startup {

// Prepares the process-wide look of the tool: the light theme, the Poppins font (the default
// font when its files are missing) and the en_US locale. Returns whether Poppins was loaded.
bool applyTheme(QApplication& app);

// The directories searched for the Poppins font files, in order.
QStringList fontDirectories();

struct Result {
    std::unique_ptr<MyApp> app; // null when start-up stopped
    QString error; // why it stopped
};

// The start-up sequence: log the documents directory, open the local store and its three boxes,
// load the media player library, set the window title and the SSH handshake time-out of the
// deployment, build the application window, put the trust dialog over it and run its router.
// The library loads while the store opens and the window is built; the router runs once it
// has loaded. When a step fails
// it has written a console line; the caller shows `error` in a message window.
Result start();

} // namespace startup
