#pragma once

#include <QString>

#include <functional>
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

// The tool as main() runs it: the debug log, the application and its theme, start(), the window
// shown and the event loop. A start-up that stops says why in a message window and returns 1.
// Once the window is closed, it goes (each page and bloc with it, so no record still being made
// reaches the store), the boxes are closed and the process ends there, without the static
// destructors: the worker making a large MQTT record would be waited for at its join, seconds
// for tens of megabytes, only for the record to be dropped. `shown` runs once the window is
// shown; tests drive the window from there.
int run(int argc, char** argv, const std::function<void(MyApp&)>& shown = {});

} // namespace startup
