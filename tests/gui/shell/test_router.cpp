// The page stack: routes, redirects, the logging hook, page keys, fades and bloc lifetimes.

#include "bloc/bloc_base.h"
#include "bloc/stream.h"
#include "page/router_manager.h"
#include "platform/debug_log.h"
#include "widgets/bloc_provider.h"
#include "widgets/router.h"
#include "widgets/toast.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

namespace {

QStringList events; // what happened, in order, across pages and blocs

class FakeBloc : public BlocBase {
    Q_OBJECT
public:
    static inline int made = 0;
    static inline int disposed = 0;
    FakeBloc() { ++made; }
    void dispose() override
    {
        ++disposed;
        events << QStringLiteral("bloc dispose");
        streamMessage().close();
    }

    // One device read whose reply arrives after the page may have gone.
    QCoro::Task<> getDeviceInfo(QNetworkAccessManager* http, QUrl url)
    {
        QPointer<FakeBloc> self(this);
        std::unique_ptr<QNetworkReply> reply(co_await http->get(QNetworkRequest(url)));
        events << QStringLiteral("reply");
        if (!self)
            co_return;
        sinkMessage(QStringLiteral("fail ") + reply->errorString());
    }

    BLOC_STREAM(QString, Message)
};

class FakePage : public QWidget {
    Q_OBJECT
public:
    explicit FakePage(QWidget* parent)
        : QWidget(parent)
        , bloc(BlocProvider<FakeBloc>::of(parent))
    {
        new QLabel(QStringLiteral("device page"), this);
        bloc->streamMessage().listen(
            this, [this](const QString& text) { util::toastSlideFromRight(this, text); });
        poll.start(5000);
    }
    ~FakePage() override
    {
        poll.stop();
        events << QStringLiteral("page teardown");
    }
    FakeBloc* bloc;
    QTimer poll;
};

Route::Builder labelPage(const QString& text)
{
    return [text](const RouteState&) -> QWidget* { return new QLabel(text); };
}

std::vector<Route> table()
{
    Route device { QStringLiteral("dev"),
        [](const RouteState&) -> QWidget* {
            return new BlocProvider<FakeBloc>([] { return std::make_unique<FakeBloc>(); },
                [](QWidget* parent) { return new FakePage(parent); });
        },
        {}, {} };
    Route other { QStringLiteral("other"), labelPage(QStringLiteral("other page")), {}, {} };
    Route home { QStringLiteral("/home"), labelPage(QStringLiteral("home page")), {}, { device, other } };
    Route root { QStringLiteral("/"), {},
        [](const RouteState&) { return std::optional<QString>(QStringLiteral("/home")); }, {} };
    return { root, home };
}

QString textOf(QWidget* page)
{
    if (auto* label = qobject_cast<QLabel*>(page))
        return label->text();
    if (qobject_cast<BlocProviderBase*>(page))
        return QStringLiteral("provider");
    return QString();
}

} // namespace

class TestRouter : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        events.clear();
        FakeBloc::made = 0;
        FakeBloc::disposed = 0;
        router = std::make_unique<Router>(table());
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        view = new RouterView(router.get(), window.get());
        view->resize(800, 600);
        window->show();
    }
    void cleanup()
    {
        window.reset();
        router.reset();
    }

    void redirectsRootAndStacksHomeUnderChildren();
    void hookLogsPathsWithoutQueryButNeverLogin();
    void sameLocationKeepsItsPageAndBloc();
    void fadesBothWaysThenDisposesPageBeforeBloc();
    void reopeningMakesANewBloc();
    void requestFinishingAfterLeavingShowsNothing();
    void unknownLocationShowsErrorPage();
    void pageBuiltAheadIsTakenOnceWhenItsRouteRuns();
    void pageBuiltAheadButNeverTakenGoesWithTheRouter();
    void deviceAddressExtra_data();
    void deviceAddressExtra();

private:
    std::unique_ptr<Router> router;
    std::unique_ptr<QWidget> window;
    RouterView* view = nullptr;
};

void TestRouter::redirectsRootAndStacksHomeUnderChildren()
{
    router->go(QStringLiteral("/"));
    QCOMPARE(router->location(), QStringLiteral("/home"));
    QCOMPARE(view->pages().size(), 1);
    QCOMPARE(textOf(view->pages().first()), QStringLiteral("home page"));

    QWidget* home = view->topPage();
    router->go(QStringLiteral("/home/other"));
    QCOMPARE(view->pages().size(), 2);
    QCOMPARE(view->pages().first(), home); // home stays under the child
    QCOMPARE(textOf(view->topPage()), QStringLiteral("other page"));
    // Once the child is opaque, the page under it is hidden.
    QTRY_VERIFY(!home->isVisible());

    router->go(QStringLiteral("/home"));
    QVERIFY(home->isVisible());
    QCOMPARE(view->pages(), QList<QWidget*> { home });
}

void TestRouter::hookLogsPathsWithoutQueryButNeverLogin()
{
    auto app = router_manager::routerManager();
    DebugLogCapture log;
    app->go(QStringLiteral("/"));
    app->go(QStringLiteral("/home/encV3?tab=2"));
    router_manager::_checkValidateToken(
        RouteState { QStringLiteral("/login"), QStringLiteral("/login"), {}, {}, {} });
    const QStringList hook = log.lines().filter(QStringLiteral("Router path "));
    QCOMPARE(hook,
        (QStringList { QStringLiteral("Router path / check validate token"),
            QStringLiteral("Router path /home check validate token"),
            QStringLiteral("Router path /home/encV3 check validate token") }));
    QCOMPARE(app->location(), QStringLiteral("/home/encV3?tab=2"));
}

void TestRouter::sameLocationKeepsItsPageAndBloc()
{
    router->go(QStringLiteral("/home/dev"));
    QWidget* page = view->topPage();
    router->go(QStringLiteral("/home/dev"));
    QCOMPARE(view->topPage(), page);
    QCOMPARE(FakeBloc::made, 1);
    QCOMPARE(FakeBloc::disposed, 0);
}

void TestRouter::fadesBothWaysThenDisposesPageBeforeBloc()
{
    router->go(QStringLiteral("/home"));
    router->go(QStringLiteral("/home/dev"));
    QPointer<QWidget> page = view->topPage();
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
    QVERIFY(effect);
    auto* fadeIn = effect->findChild<QPropertyAnimation*>();
    QVERIFY(fadeIn);
    QCOMPARE(fadeIn->duration(), 300);
    QCOMPARE(fadeIn->startValue().toDouble(), 0.0);
    QTRY_VERIFY(!page->graphicsEffect()); // opaque, effect dropped

    router->go(QStringLiteral("/home"));
    // Still on screen, fading out; its bloc is alive until the fade ends.
    QVERIFY(page);
    effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
    QVERIFY(effect);
    auto* fadeOut = effect->findChild<QPropertyAnimation*>();
    QCOMPARE(fadeOut->duration(), 300);
    QCOMPARE(fadeOut->endValue().toDouble(), 0.0);
    QVERIFY(page->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(FakeBloc::disposed, 0);
    QTRY_VERIFY(!page);
    QCOMPARE(FakeBloc::disposed, 1);
    QCOMPARE(events, (QStringList { QStringLiteral("page teardown"), QStringLiteral("bloc dispose") }));
}

void TestRouter::reopeningMakesANewBloc()
{
    router->go(QStringLiteral("/home/dev"));
    QPointer<FakeBloc> first = BlocProvider<FakeBloc>::of(view->topPage()->findChild<FakePage*>());
    QVERIFY(first);
    router->go(QStringLiteral("/home/other"));
    router->go(QStringLiteral("/home/dev"));
    FakeBloc* second = BlocProvider<FakeBloc>::of(view->topPage()->findChild<FakePage*>());
    QVERIFY(second != first.data());
    QCOMPARE(FakeBloc::made, 2);
    QTRY_VERIFY(!first);
    QCOMPARE(FakeBloc::disposed, 1);
}

void TestRouter::requestFinishingAfterLeavingShowsNothing()
{
    // A loopback peer that answers 500 ms after the request.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    connect(&server, &QTcpServer::newConnection, this, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        QTimer::singleShot(500, socket, [socket] {
            socket->write(
                "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        });
    });
    QNetworkAccessManager http;

    router->go(QStringLiteral("/home/dev"));
    auto* page = view->topPage()->findChild<FakePage*>();
    page->bloc->getDeviceInfo(
        &http, QUrl(QStringLiteral("http://127.0.0.1:%1/index.json").arg(server.serverPort())));
    router->go(QStringLiteral("/home"));
    QTRY_COMPARE(FakeBloc::disposed, 1);
    QTRY_VERIFY(events.contains(QStringLiteral("reply")));
    QTest::qWait(50);
    QVERIFY(!Toast::current(window.get()));

    // The same request with the page still there does show its failure.
    router->go(QStringLiteral("/home/dev"));
    page = view->topPage()->findChild<FakePage*>();
    page->bloc->getDeviceInfo(
        &http, QUrl(QStringLiteral("http://127.0.0.1:%1/index.json").arg(server.serverPort())));
    QTRY_VERIFY(Toast::current(window.get()));
    QVERIFY(Toast::current(window.get())->text().startsWith(QStringLiteral("fail ")));
}

void TestRouter::unknownLocationShowsErrorPage()
{
    router->go(QStringLiteral("/nowhere"));
    QCOMPARE(view->pages().size(), 1);
    QCOMPARE(view->topPage()->findChild<QLabel*>()->text(), QStringLiteral("Page not found: /nowhere"));
}

void TestRouter::pageBuiltAheadIsTakenOnceWhenItsRouteRuns()
{
    auto* ahead = new QLabel(QStringLiteral("home built ahead"));
    int arrivals = 0;
    router->holdBuiltAhead(QStringLiteral("/home"), ahead, [&] {
        ++arrivals;
        events << QStringLiteral("arrive");
    });
    QCOMPARE(arrivals, 0);
    // Through the redirect, like start-up; the page is placed as a built one would be.
    router->go(QStringLiteral("/"));
    QCOMPARE(arrivals, 1);
    QCOMPARE(view->pages(), QList<QWidget*> { ahead });
    QCOMPARE(ahead->parentWidget(), view);
    QVERIFY(ahead->isVisible());
    QCOMPARE(ahead->geometry(), view->rect());

    // Held once only: a child over it and back keeps it, and a new stack builds afresh.
    router->go(QStringLiteral("/home/other"));
    router->go(QStringLiteral("/home"));
    QCOMPARE(view->pages(), QList<QWidget*> { ahead });
    QCOMPARE(arrivals, 1);
    QPointer<QWidget> guard(ahead);
    router->go(QStringLiteral("/nowhere"));
    router->go(QStringLiteral("/home"));
    QCOMPARE(textOf(view->topPage()), QStringLiteral("home page"));
    QCOMPARE(arrivals, 1);
    QTRY_VERIFY(!guard);
}

void TestRouter::pageBuiltAheadButNeverTakenGoesWithTheRouter()
{
    auto* ahead = new BlocProvider<FakeBloc>(
        [] { return std::make_unique<FakeBloc>(); }, [](QWidget* parent) { return new FakePage(parent); });
    QPointer<QWidget> guard(ahead);
    bool arrived = false;
    router->holdBuiltAhead(QStringLiteral("/home/dev"), ahead, [&] { arrived = true; });
    // Other keys leave it held.
    router->go(QStringLiteral("/home/other"));
    QVERIFY(guard);
    QVERIFY(!guard->isVisible());
    window.reset();
    router.reset();
    QVERIFY(!guard);
    QVERIFY(!arrived);
    QCOMPARE(FakeBloc::disposed, 1);
    QCOMPARE(events, (QStringList { QStringLiteral("page teardown"), QStringLiteral("bloc dispose") }));
}

void TestRouter::deviceAddressExtra_data()
{
    QTest::addColumn<QVariant>("extra");
    QTest::addColumn<QString>("address");
    QTest::newRow("text as given") << QVariant(QStringLiteral(" 10.0.0.5 ")) << QStringLiteral(" 10.0.0.5 ");
    QTest::newRow("empty text") << QVariant(QString()) << QString();
    QTest::newRow("missing") << QVariant() << QStringLiteral("192.168.11.102");
    QTest::newRow("number") << QVariant(42) << QStringLiteral("192.168.11.102");
}

void TestRouter::deviceAddressExtra()
{
    QFETCH(QVariant, extra);
    QFETCH(QString, address);
    QCOMPARE(router_manager::deviceAddressOf(extra), address);
}

QTEST_MAIN(TestRouter)
#include "test_router.moc"
