#include "page/startup.h"

#include "bloc/mqtt_profile_password.h"
#include "page/my_app.h"
#include "page/router_manager.h"
#include "platform/app_paths.h"
#include "platform/debug_log.h"
#include "platform/deployment_config.h"
#include "platform/media_player.h"
#include "platform/ssh_client.h"
#include "platform/store.h"
#include "widgets/trust_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLocale>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>

#ifndef TARN_SOURCE_DIR
#define TARN_SOURCE_DIR ""
#endif

namespace startup {

namespace {

void toConsole(const QString& text)
{
    const QByteArray line = text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

QStringList fontDirectories()
{
    QStringList dirs;
    if (const QByteArray env = qgetenv("TARN_FONTS_DIR"); !env.isEmpty())
        dirs << QString::fromLocal8Bit(env);
    const QString appDir = QCoreApplication::applicationDirPath();
    dirs << appDir + QStringLiteral("/fonts") << appDir + QStringLiteral("/../share/tarn-tool/fonts");
    if (const QString source = QStringLiteral(TARN_SOURCE_DIR); !source.isEmpty())
        dirs << source + QStringLiteral("/third_party/fonts");
    return dirs;
}

bool applyTheme(QApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette light = app.style()->standardPalette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Text, Qt::black);
    app.setPalette(light);

    QString family;
    for (const QString& dir : fontDirectories()) {
        const QStringList files = QDir(dir).entryList({ QStringLiteral("Poppins-*.ttf") }, QDir::Files);
        for (const QString& file : files) {
            const int id = QFontDatabase::addApplicationFont(dir + QLatin1Char('/') + file);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty() && family.isEmpty())
                family = families.first();
        }
        if (!family.isEmpty())
            break;
    }
    // Text is sized in logical pixels throughout, 14 by default.
    QFont font = family.isEmpty() ? app.font() : QFont(family);
    font.setPixelSize(14);
    app.setFont(font);
    return !family.isEmpty();
}

Result start()
{
    Result result;
    // The application's name only: a display name would be appended to the window title by the
    // window system ("TARN Tool 1.7.4 — TARN Tool"); the display name falls back to this one.
    QCoreApplication::setApplicationName(QString::fromLatin1(MyApp::applicationTitleText));
    const QString documents = app_paths::documentsDirectory();
    debugLog(QStringLiteral("hive path ") + documents);
    // The first control given a text brings up the accessibility bridge: a D-Bus connection on
    // a thread of its own, with libdbus loaded at run time. Both a new thread and a library wait
    // for the dynamic loader, which libmpv keeps for the whole of its load, so it comes up now.
    (void)QAccessible::isActive();
    // Loading libmpv costs about as much as everything else before the first paint, so it runs
    // on a worker thread while the store opens and the window is built; the router runs, and
    // the window is handed out to be shown, only once it has loaded.
    QFuture<bool> mediaPlayerLoad = startLoadingMediaPlayerLibrary();

    // A store that cannot open stops here, before anything could write to it: the files stay
    // as they are for the technician (or support) to look at.
    QString opening;
    try {
        store::init(documents);
        for (const char* name : { "hive-setting", "hive-mqtt", "hive-subscription" }) {
            opening = QString::fromLatin1(name);
            store::openBox(opening);
        }
        // From now on the profiles' box keeps plain passwords out of its file, and drops at once one
        // that a crash left there; the settings holder gives its own box its rule at its first read.
        mqtt_profile_password::keepPlainPasswordsOut(store::box(QStringLiteral("hive-mqtt")));
    } catch (const std::exception& error) {
        result.error = opening.isEmpty()
            ? QStringLiteral("The local store in %1 cannot be opened: %2")
                  .arg(documents, QString::fromUtf8(error.what()))
            : QStringLiteral("The box \"%1\" of the local store in %2 cannot be opened: %3")
                  .arg(opening, documents, QString::fromUtf8(error.what()));
        toConsole(QStringLiteral("TARN Tool cannot start: ") + result.error);
        mediaPlayerLoad.waitForFinished();
        return result;
    }

    // The window is built while the library loads, without a page shown: its pages come from the
    // router, and the home page's bloc stores the default settings record on a first start.
    auto app = std::make_unique<MyApp>();
    app->setWindowTitle(QString::fromLatin1(MyApp::windowTitleText));
    // Its native window, not yet mapped, and its font, whose first use reads the system's font
    // configuration: neither stores anything, and both would otherwise wait for the library.
    (void)app->winId();
    (void)QFontMetrics(app->font()).height();
    // The home page too: its widgets and its bloc's streams. What its bloc does beyond that (the
    // "Run BlocHome" line, reading the settings record, storing the default one on a first start)
    // runs when the route takes the page, after the wait.
    router_manager::buildHomeAhead(*app->router());

    // It writes its own console line when the library is missing. No route has run and nothing
    // has been stored before it answers, so a tool that cannot start has changed nothing.
    if (!finishLoadingMediaPlayerLibrary(mediaPlayerLoad)) {
        result.error
            = QStringLiteral("A required dependency is missing: the media player library (libmpv) could "
                             "not be loaded: ")
            + MpvLibrary::instance().errorString();
        return result;
    }

    // An SSH peer gets as long for its handshake and login as an HTTP request for its answer.
    SshClient::setHandshakeTimeout([] { return deployment::requestTimeoutMs(); });
    // Before the event loop runs, so before any page can connect: a changed device key or
    // certificate is put to the technician over this window.
    trust_dialog::install(app.get());
    app->start();
    result.app = std::move(app);
    return result;
}

int run(int argc, char** argv, const std::function<void(MyApp&)>& shown)
{
    installDebugLogHandler();
    int code = 0;
    {
        QApplication app(argc, argv);
        applyTheme(app);
        Result started = start();
        if (!started.app) {
            QMessageBox::critical(nullptr, QString::fromLatin1(MyApp::windowTitleText),
                QStringLiteral("TARN Tool cannot start.\n\n") + started.error);
            return 1;
        }
        started.app->show();
        if (shown)
            shown(*started.app);
        code = app.exec();
        // What the pages write as they go (a profile marked disconnected) is stored before the
        // boxes close; every write has reached the system when it returns, so closing loses
        // nothing and frees the locks for the next start.
        started.app.reset();
        store::closeAll();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace startup
