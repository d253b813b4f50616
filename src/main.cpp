#include "page/my_app.h"
#include "page/startup.h"
#include "platform/debug_log.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    installDebugLogHandler();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromLatin1(MyApp::applicationTitleText));
    startup::applyTheme(app);

    startup::Result started = startup::start();
    if (!started.app) {
        QMessageBox::critical(nullptr, QString::fromLatin1(MyApp::windowTitleText),
            QStringLiteral("TARN Tool cannot start.\n\n") + started.error);
        return 1;
    }
    started.app->show();
    return app.exec();
}
