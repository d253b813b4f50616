#include "platform/debug_log.h"
#include "platform/media_player.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    installDebugLogHandler();
    QApplication app(argc, argv);
    if (!initializeMediaPlayerLibrary())
        return 1;
    QApplication::setApplicationName(QStringLiteral("TARN Tool"));
    QLabel window(QStringLiteral("TARN Tool"));
    window.setWindowTitle(QStringLiteral("TARN Tool 1.7.4"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
