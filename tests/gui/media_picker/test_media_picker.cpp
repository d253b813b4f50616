// The media-library picker against the fake administration server: the opening request, the
// pager's offsets and labels, search and type, sorting, failures, stale replies and picking.

#include "bloc/admin_login.h"
#include "bloc/bloc_home.h"
#include "fakes/await_task.h"
#include "fakes/fake_media_library.h"
#include "fakes/gui_find.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "page/home/component/d_media.h"
#include "page/home/home_page.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "utils/global_variable.h"
#include "widgets/dialog_overlay.h"
#include "widgets/media_library_browser.h"
#include "widgets/media_pager.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

// One press on a pager control and what it should lead to: the offset asked for (-1: no
// request), then the page label and the number of rows shown.
struct Move {
    QString control;
    int offset;
    int page;
    int rows;
};

} // namespace

Q_DECLARE_METATYPE(QList<Move>)

class TestMediaPicker : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openingAsksOnceForTheFirstPage();
    void pagerMoves_data();
    void pagerMoves();
    void searchSendsTheBlankAndThePagerKeepsTheSearch();
    void typeStartsOverWithoutTheName_data();
    void typeStartsOverWithoutTheName();
    void sortByNameFlipsAndStaysOnThePage();
    void failuresShowAsToastsAndKeepTheList();
    void fmItemsShowMegahertz();
    void pickingFillsTheSettingsAndCloses_data();
    void pickingFillsTheSettingsAndCloses();
    void requestsCarryTheAdministrationHeaderSet();
    void aStaleReplyIsDropped();
    void closingWhileARequestRunsIsHarmless();
    void aLongPageIsShownAndItsLineCut();
    void aPageOfMoreItemsThanAskedIsPagedByTheTable();

private:
    // Opens the picker and waits for the first page.
    MediaLibraryBrowser* openPicker(int expectedRequests = 1);
    MediaLibraryBrowser* browser() const { return app->findChild<MediaLibraryBrowser*>(); }
    MediaQuery lastQuery() const { return MediaQuery::of(server->lastRequest()); }
    void press(const QString& control) { gui_find::click(gui_find::named<QToolButton>(app.get(), control)); }
    QStringList shownNames() const;
    bool pageLabelIs(int page) const
    {
        return gui_find::label(app.get(), QStringLiteral(" trang ") + QString::number(page)) != nullptr;
    }
    // No further request within a short while.
    bool staysQuiet(int count)
    {
        QTest::qWait(300);
        return server->requestCount() == count;
    }

    std::unique_ptr<TestHome> home;
    std::unique_ptr<DebugLogCapture> log;
    std::unique_ptr<FakeHttpServer> server;
    std::unique_ptr<TestDeployment> deployment;
    std::unique_ptr<FakeMediaLibrary> library;
    std::unique_ptr<MyApp> app;
    BlocHome* bloc = nullptr;
};

void TestMediaPicker::init()
{
    home = std::make_unique<TestHome>();
    log = std::make_unique<DebugLogCapture>();
    server = std::make_unique<FakeHttpServer>();
    QVERIFY(server->listen());
    library = std::make_unique<FakeMediaLibrary>(*server);
    library->items = FakeMediaLibrary::numbered(25);
    deployment = std::make_unique<TestDeployment>();
    deployment->set(QStringLiteral("servers/admin_base_url"), server->baseUrl());
    GlobalVariable::setHttpHeadersVirelAdmin({});

    // A screenshot shows the tool's own look.
    if (qEnvironmentVariableIsSet("TARN_SCREENSHOT"))
        startup::applyTheme(*qApp);
    startup::Result started = startup::start();
    QVERIFY2(started.app, qPrintable(started.error));
    app = std::move(started.app);
    app->resize(900, 700);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    bloc = app->findChild<HomePage*>()->bloc();
    QVERIFY(bloc);
}

void TestMediaPicker::cleanup()
{
    app.reset();
    store::closeAll();
    library.reset();
    server.reset();
    deployment.reset();
    log.reset();
    home.reset();
}

MediaLibraryBrowser* TestMediaPicker::openPicker(int expectedRequests)
{
    d_media::dialogSelectMedia(app->findChild<HomePage*>(), bloc);
    MediaLibraryBrowser* picker = browser();
    if (!picker || !server->waitForRequests(expectedRequests))
        return nullptr;
    for (int waited = 0; !picker->table() && waited < 5000; waited += 20)
        QTest::qWait(20);
    return picker->table() ? picker : nullptr;
}

QStringList TestMediaPicker::shownNames() const
{
    QStringList names;
    PaginatedDataTableCustom* table = browser() ? browser()->table() : nullptr;
    if (!table)
        return names;
    for (int row = 0; row < table->rowKinds().size(); ++row) {
        const QList<QWidget*> cells = table->rowWidgets(row);
        if (cells.size() > 2)
            names << cells[2]->property("text").toString();
    }
    return names;
}

void TestMediaPicker::openingAsksOnceForTheFirstPage()
{
    d_media::dialogSelectMedia(app->findChild<HomePage*>(), bloc);
    QVERIFY(log->lines().contains(QStringLiteral("CALL API")));
    QVERIFY(gui_find::label(app.get(), QStringLiteral("Thêm media")));
    QVERIFY(gui_find::label(app.get(), QStringLiteral("loading")));
    QVERIFY(gui_find::named<QRadioButton>(app.get(), QStringLiteral("Tất cả"))->isChecked());
    QVERIFY(server->waitForRequests(1));
    const FakeHttpRequest request = server->lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, QByteArray("/admin/medias"));
    QCOMPARE(request.query, QByteArray("limit=10&offset=0&name=&media_id=0&type=-1"));

    QTRY_VERIFY(browser()->table());
    QVERIFY(!gui_find::label(app.get(), QStringLiteral("loading")));
    QCOMPARE(shownNames().size(), 10);
    QCOMPARE(shownNames().first(), QStringLiteral("media 01"));
    QTRY_VERIFY(gui_find::label(app.get(), QStringLiteral("25 kết quả")));
    QVERIFY(pageLabelIs(1));
    for (const char* heading : { "TT", "type", "size", "duration", "Tạo" })
        QVERIFY2(gui_find::label(app.get(), QString::fromUtf8(heading)), heading);
    QVERIFY(gui_find::button(app.get(), QStringLiteral("Tên")));
    QTRY_VERIFY(log->lines().contains(
        QStringLiteral("getMedias: 200 ") + QString::fromUtf8(library->page(0, QString(), -1))));
    // Redraws do not ask again.
    QVERIFY(staysQuiet(1));

    // A new opening starts over: "loading", all types, page 1, one request.
    DialogOverlay::closeDialogOf(browser());
    QTRY_VERIFY(!browser());
    QVERIFY(openPicker(2));
    QCOMPARE(lastQuery().offset, QStringLiteral("0"));
    QVERIFY(staysQuiet(2));
}

void TestMediaPicker::pagerMoves_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<Move>>("moves");
    QTest::newRow("25") << 25
                        << QList<Move> { { "next", 10, 2, 10 }, { "next", 20, 3, 5 }, { "next", -1, 3, 5 },
                               { "previous", 10, 2, 10 }, { "last", 20, 3, 5 }, { "first", 0, 1, 10 },
                               { "previous", -1, 1, 10 } };
    // A total that is a multiple of ten: "last" asks for the last page with items, not past it.
    QTest::newRow("30") << 30
                        << QList<Move> { { "last", 20, 3, 10 }, { "next", -1, 3, 10 },
                               { "previous", 10, 2, 10 } };
    QTest::newRow("10") << 10 << QList<Move> { { "next", -1, 1, 10 }, { "last", 0, 1, 10 } };
    QTest::newRow("7") << 7 << QList<Move> { { "last", 0, 1, 7 } };
}

void TestMediaPicker::pagerMoves()
{
    QFETCH(int, total);
    QFETCH(QList<Move>, moves);
    library->items = FakeMediaLibrary::numbered(total);
    QVERIFY(openPicker());
    QTRY_VERIFY(pageLabelIs(1));
    for (const Move& move : moves) {
        const int before = server->requestCount();
        press(move.control);
        if (move.offset < 0) {
            QVERIFY2(staysQuiet(before), qPrintable(move.control));
        } else {
            QVERIFY(server->waitForRequests(before + 1));
            QCOMPARE(lastQuery().offset, QString::number(move.offset));
            QCOMPARE(lastQuery().limit, QStringLiteral("10"));
            QCOMPARE(lastQuery().mediaId, QStringLiteral("0"));
            QCOMPARE(lastQuery().type, QStringLiteral("-1"));
        }
        QTRY_VERIFY2(pageLabelIs(move.page), qPrintable(move.control));
        QTRY_COMPARE(shownNames().size(), move.rows);
        QCOMPARE(shownNames().first(), FakeMediaLibrary::numbered(total).at((move.page - 1) * 10).name);
        QCOMPARE(browser()->table()->rowWidgets(0).at(1)->property("text").toString(), QStringLiteral("1"));
    }
}

void TestMediaPicker::searchSendsTheBlankAndThePagerKeepsTheSearch()
{
    library->items.append(FakeMediaLibrary::numbered(3));
    for (int i = 25; i < 28; ++i)
        library->items[i].name = QStringLiteral("clip%1").arg(i);
    QVERIFY(openPicker());
    QTRY_VERIFY(gui_find::label(app.get(), QStringLiteral("28 kết quả")));
    QLineEdit* field = gui_find::field(app.get(), QStringLiteral("tên media"));
    QVERIFY(field);
    QTest::keyClicks(field, QStringLiteral("a "));
    // Enter does not search.
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(staysQuiet(1));
    press(QStringLiteral("search"));
    QVERIFY(server->waitForRequests(2));
    QVERIFY(server->lastRequest().query.contains("&offset=0&name=a%20&media_id=0&type=-1"));
    QTRY_VERIFY(gui_find::label(app.get(), QStringLiteral("25 kết quả")));

    // The field changes, nobody searches: the pager still asks with the search that found the page.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("clip"));
    press(QStringLiteral("next"));
    QVERIFY(server->waitForRequests(3));
    QCOMPARE(lastQuery().name, QStringLiteral("a "));
    QCOMPARE(lastQuery().offset, QStringLiteral("10"));
    QTRY_VERIFY(pageLabelIs(2));
}

// The type chosen with the mouse, or through its accessible "Toggle" as an assistive tool chooses
// it, asks once.
void TestMediaPicker::typeStartsOverWithoutTheName_data()
{
    gui_find::mouseOrToolRows();
}

void TestMediaPicker::typeStartsOverWithoutTheName()
{
    QFETCH(bool, byTool);
    for (int i = 0; i < 5; ++i)
        library->items[i].type = 3;
    QVERIFY(openPicker());
    QTRY_VERIFY(pageLabelIs(1));
    QTest::keyClicks(gui_find::field(app.get(), QStringLiteral("tên media")), QStringLiteral("zzz"));
    QVERIFY(gui_find::choose(app.get(), QStringLiteral("Link"), byTool));
    QVERIFY(server->waitForRequests(2));
    QVERIFY(staysQuiet(2));
    QCOMPARE(lastQuery().name, QString());
    QCOMPARE(lastQuery().type, QStringLiteral("3"));
    QCOMPARE(lastQuery().offset, QStringLiteral("0"));
    QTRY_VERIFY(gui_find::label(app.get(), QStringLiteral("5 kết quả")));
    QTRY_COMPARE(browser()->chosenType(), 3);
    QVERIFY(gui_find::named<QRadioButton>(app.get(), QStringLiteral("Link"))->isChecked());
    // The pager drawn with that page asks with the field's text and the chosen type.
    press(QStringLiteral("first"));
    QVERIFY(server->waitForRequests(3));
    QCOMPARE(lastQuery().name, QStringLiteral("zzz"));
    QCOMPARE(lastQuery().type, QStringLiteral("3"));
    // A search asks with the chosen type too.
    press(QStringLiteral("search"));
    QVERIFY(server->waitForRequests(4));
    QCOMPARE(lastQuery().type, QStringLiteral("3"));
}

void TestMediaPicker::sortByNameFlipsAndStaysOnThePage()
{
    library->items = FakeMediaLibrary::numbered(13);
    library->items[0].name = QStringLiteral("b");
    library->items[1].name = QStringLiteral("B");
    library->items[2].name = QStringLiteral("a");
    MediaLibraryBrowser* picker = openPicker();
    QVERIFY(picker);
    QCOMPARE(picker->table()->sortColumnIndex(), 0);
    auto name = [&] { return gui_find::button(app.get(), QStringLiteral("Tên")); };
    name()->click();
    QTRY_COMPARE(picker->table()->sortColumnIndex(), 2);
    QVERIFY(picker->table()->sortAscending());
    QCOMPARE(shownNames().mid(0, 4), (QStringList { "B", "a", "b", "media 04" }));
    name()->click();
    QTRY_VERIFY(!picker->table()->sortAscending());
    QCOMPARE(shownNames().first(), QStringLiteral("media 10"));
    QCOMPARE(shownNames().last(), QStringLiteral("B"));
    // TT counts the rows as shown.
    QCOMPARE(picker->table()->rowWidgets(0).at(1)->property("text").toString(), QStringLiteral("1"));

    // The next page comes in the server's order under the same arrow; a tap goes against it.
    press(QStringLiteral("next"));
    QTRY_VERIFY(pageLabelIs(2));
    QCOMPARE(shownNames(), (QStringList { "media 11", "media 12", "media 13" }));
    QCOMPARE(picker->table()->sortColumnIndex(), 2);
    QVERIFY(!picker->table()->sortAscending());
    name()->click();
    QTRY_VERIFY(picker->table()->sortAscending());
    QCOMPARE(shownNames(), (QStringList { "media 11", "media 12", "media 13" }));
    QVERIFY(staysQuiet(2)); // sorting asks the server nothing
}

void TestMediaPicker::failuresShowAsToastsAndKeepTheList()
{
    QVERIFY(openPicker());
    QTRY_VERIFY(pageLabelIs(1));
    auto toastText
        = [&] { return Toast::current(app.get()) ? Toast::current(app.get())->text() : QString(); };

    library->script = [](const MediaQuery&) { return FakeHttpReply::text(503, "x"); };
    press(QStringLiteral("next"));
    QTRY_COMPARE(toastText(), QStringLiteral("503: x"));
    QTRY_VERIFY(log->lines().contains(QStringLiteral("getMedias: 503 x")));

    library->script = [](const MediaQuery&) { return FakeHttpReply::json(200, R"({"total":25})"); };
    press(QStringLiteral("next"));
    QTRY_COMPARE(toastText(), QStringLiteral("danh sách trống"));

    library->script = [](const MediaQuery&) { return FakeHttpReply::closed(); };
    press(QStringLiteral("next"));
    QTRY_VERIFY(!toastText().isEmpty() && toastText() != QStringLiteral("danh sách trống"));

    // Whatever went wrong, the first page stays on screen.
    QCOMPARE(shownNames().first(), QStringLiteral("media 01"));
    QVERIFY(pageLabelIs(1));
    QVERIFY(gui_find::label(app.get(), QStringLiteral("25 kết quả")));
}

void TestMediaPicker::fmItemsShowMegahertz()
{
    library->items[0].type = 2;
    library->items[0].url = QStringLiteral("99500");
    library->items[1].type = 2;
    library->items[1].url = QStringLiteral("106000");
    library->items[2].type = 3;
    library->items[3].type = 5;
    QVERIFY(openPicker());
    QVERIFY(gui_find::label(app.get(), QStringLiteral("99.5 mhz")));
    QVERIFY(gui_find::label(app.get(), QStringLiteral("106.0 mhz")));
    QVERIFY(gui_find::label(app.get(), library->items[2].url)); // a link shows its URL
    QVERIFY(gui_find::label(app.get(), QStringLiteral("1004"))); // a header its size
    QVERIFY(gui_find::label(app.get(), QStringLiteral("HEADER")));
    QVERIFY(gui_find::label(app.get(), QStringLiteral("00:01:01"))); // 61 s
}

// An item's name picks it as the technician presses it: with the mouse, Space or Enter while it
// has the focus, or the press an assistive tool does; each picks it once.
void TestMediaPicker::pickingFillsTheSettingsAndCloses_data()
{
    gui_find::pressWayRows();
}

void TestMediaPicker::pickingFillsTheSettingsAndCloses()
{
    QFETCH(QString, how);
    library->items[1].type = 3;
    library->items[1].duration = 0;
    // A link whose user part holds a password: the log shows it masked.
    library->items[1].url = QStringLiteral("http://u:pw-media@127.0.0.1:8000/live");
    QVERIFY(openPicker());
    QStringList urls;
    qint64 size = -1, crc = -1, duration = -1;
    bloc->streamUploadUrl().listen(this, [&](const QString& v) { urls << v; });
    bloc->streamFileSize().listen(this, [&](qint64 v) { size = v; });
    bloc->streamCrc().listen(this, [&](qint64 v) { crc = v; });
    bloc->streamFileDuration().listen(this, [&](qint64 v) { duration = v; });

    const QString name = QStringLiteral("media 02");
    QAccessibleInterface* item = gui_find::accessible(app.get(), name);
    QVERIFY(item);
    QCOMPARE(item->role(), QAccessible::Button);
    QVERIFY(gui_find::accessibleActions(item).contains(QAccessibleActionInterface::pressAction()));
    QAbstractButton* shown = gui_find::button(app.get(), name);
    QVERIFY(shown);
    QVERIFY(gui_find::pressAs(how, shown, item));
    QTRY_COMPARE(urls, QStringList { library->items[1].url });
    QTRY_COMPARE(duration, qint64(600)); // a link without a play time plays ten minutes
    QCOMPARE(size, library->items[1].size);
    QCOMPARE(crc, library->items[1].cs);
    QTRY_VERIFY(!browser());
    QTest::qWait(200);
    QCOMPARE(urls.size(), 1);
    const QStringList picked = log->lines();
    QCOMPARE(std::count_if(picked.begin(), picked.end(),
                 [](const QString& line) { return line.startsWith(QStringLiteral("{\"mid\":102,")); }),
        1);
    const QStringList lines = log->lines();
    const qsizetype urlLine = lines.lastIndexOf(QStringLiteral("http://u:********@127.0.0.1:8000/live"));
    QVERIFY(urlLine > 0);
    QVERIFY(lines.at(urlLine - 1).startsWith(QStringLiteral("{\"mid\":102,\"name\":\"media 02\"")));
    QVERIFY(
        lines.at(urlLine - 1).contains(QStringLiteral("\"url\":\"http://u:********@127.0.0.1:8000/live\"")));
    QVERIFY(lines.filter(QStringLiteral("pw-media")).isEmpty());

    // A file keeps its own duration.
    QVERIFY(openPicker(2));
    gui_find::click(gui_find::button(app.get(), QStringLiteral("media 03")));
    QTRY_COMPARE(duration, library->items[2].duration);
}

void TestMediaPicker::requestsCarryTheAdministrationHeaderSet()
{
    // Before any login the set is empty and the request goes without an Authorization.
    QVERIFY(openPicker());
    QVERIFY(server->lastRequest().header("Authorization").isNull());

    server->route("POST", "/admin/login", FakeHttpReply::json(200, R"({"token":"eyJ.tok-123"})"));
    test_support::awaitTask(admin_login::loginVirelAdmin([](const QString&) {}));
    press(QStringLiteral("next"));
    QVERIFY(server->waitForRequests(3));
    // The token alone, no scheme word in front of it.
    QCOMPARE(server->lastRequest().header("Authorization"), QByteArray("eyJ.tok-123"));
    QCOMPARE(server->lastRequest().header("Accept"), QByteArray("application/json"));
}

void TestMediaPicker::aStaleReplyIsDropped()
{
    for (int i = 0; i < 5; ++i) {
        library->items[i].type = 3;
        library->items[i].name = QStringLiteral("clip %1").arg(i);
    }
    // The opening's reply is slow; the type chosen meanwhile answers at once.
    library->script = [this](const MediaQuery& q) -> std::optional<FakeHttpReply> {
        if (q.type != QStringLiteral("-1"))
            return std::nullopt;
        FakeHttpReply slow = FakeHttpReply::json(200, library->page(0, QString(), -1));
        slow.delayMs = 600;
        return slow;
    };
    d_media::dialogSelectMedia(app->findChild<HomePage*>(), bloc);
    QVERIFY(server->waitForRequests(1));
    gui_find::click(gui_find::named<QRadioButton>(app.get(), QStringLiteral("Link")));
    QVERIFY(server->waitForRequests(2));
    QTRY_VERIFY(gui_find::label(app.get(), QStringLiteral("5 kết quả")));
    // The slow reply arrives (and is logged) but does not replace the newer page.
    QTRY_VERIFY_WITH_TIMEOUT(log->lines().filter(QStringLiteral("getMedias: 200")).size() == 2, 3000);
    QTest::qWait(100);
    QCOMPARE(shownNames().size(), 5);
    QVERIFY(gui_find::label(app.get(), QStringLiteral("5 kết quả")));
}

void TestMediaPicker::closingWhileARequestRunsIsHarmless()
{
    library->script = [this](const MediaQuery&) -> std::optional<FakeHttpReply> {
        FakeHttpReply slow = FakeHttpReply::json(200, library->page(0, QString(), -1));
        slow.delayMs = 300;
        return slow;
    };
    d_media::dialogSelectMedia(app->findChild<HomePage*>(), bloc);
    QVERIFY(server->waitForRequests(1));
    DialogOverlay::closeDialogOf(browser());
    QTRY_VERIFY(!browser());
    QTRY_VERIFY_WITH_TIMEOUT(log->lines().filter(QStringLiteral("getMedias: 200")).size() == 1, 3000);
    QTest::qWait(50);
}

// A page over 64 KiB (long names) is shown as any page, read off the window thread, and its log
// line is cut to its first 64 KiB with its size.
// A page over 64 KiB of names longer than any cell shows: each cell holds its name's start,
// bounded as every outside text, the log line is cut, and a tap takes the item as it came.
void TestMediaPicker::aLongPageIsShownAndItsLineCut()
{
    for (int i = 0; i < 10; ++i)
        library->items[i].name += QLatin1Char(' ') + QString(8000, u'x');
    library->items[0].url = QStringLiteral("http://127.0.0.1/") + QStringLiteral("u").repeated(100000);
    const QByteArray page = library->page(0, QString(), -1);
    QVERIFY(page.size() > 64 * 1024);
    QVERIFY(openPicker());
    QTRY_COMPARE(shownNames().size(), 10);
    const QString shown = library->items[0].name.left(shown_text::kShownChars) + QStringLiteral("…");
    QCOMPARE(shownNames().first(), shown);
    QTRY_VERIFY(gui_find::label(app.get(), QStringLiteral("25 kết quả")));
    QVERIFY(log->lines().contains(QStringLiteral("getMedias: 200 ") + QString::fromUtf8(page.first(64 * 1024))
        + QStringLiteral(" [cut to 64 KiB of %1 bytes]").arg(page.size())));
    QString url;
    bloc->streamUploadUrl().listen(this, [&](const QString& v) { url = v; });
    // With TARN_SCREENSHOT naming a file, the window at its default size showing the page is saved
    // there.
    if (const QString path = qEnvironmentVariable("TARN_SCREENSHOT"); !path.isEmpty()) {
        app->resize(1280, 800);
        QTest::qWait(500);
        QVERIFY(app->grab().save(path));
    }
    QAbstractButton* cell = gui_find::button(app.get(), shown);
    QVERIFY(cell);
    gui_find::click(cell);
    QTRY_COMPARE(url, library->items[0].url);
}

// A server that answers the page of ten with 5,000 items: the table shows ten rows at a time with
// its footer, and each of the 5,000 is reached through its arrows; the pager's next page of the
// server starts again at its first rows, and a row of a later page is picked as any.
void TestMediaPicker::aPageOfMoreItemsThanAskedIsPagedByTheTable()
{
    const QList<FakeMedia> many = FakeMediaLibrary::numbered(5000);
    QByteArray body = "{\"total\":5000,\"offset\":0,\"items\":[";
    for (int i = 0; i < many.size(); ++i)
        body += (i > 0 ? "," : "") + FakeMediaLibrary::itemJson(many[i], i);
    body += "]}";
    library->script = [&body](const MediaQuery&) { return FakeHttpReply::json(200, body); };
    QVERIFY(openPicker());
    PaginatedDataTableCustom* table = browser()->table();
    QTRY_COMPARE(shownNames().size(), 10);
    QCOMPARE(shownNames().first(), QStringLiteral("media 01"));
    QCOMPARE(table->footerText(), QStringLiteral("1\u201310 of 5000"));
    QAbstractButton* next = gui_find::button(browser(), QStringLiteral("next page"));
    QVERIFY(next);
    QStringList seen = shownNames();
    while (next->isEnabled()) {
        gui_find::click(next);
        seen += shownNames();
    }
    QCOMPARE(seen.size(), 5000);
    QCOMPARE(seen.last(), QStringLiteral("media 5000"));
    QCOMPARE(table->footerText(), QStringLiteral("4991\u20135000 of 5000"));

    press(QStringLiteral("next"));
    QVERIFY(server->waitForRequests(2));
    QCOMPARE(lastQuery().offset, QStringLiteral("10"));
    QTRY_COMPARE(table->footerText(), QStringLiteral("1\u201310 of 5000"));
    QCOMPARE(shownNames().first(), QStringLiteral("media 01"));
    gui_find::click(next);
    QString url;
    bloc->streamUploadUrl().listen(this, [&](const QString& v) { url = v; });
    gui_find::click(gui_find::button(app.get(), QStringLiteral("media 20")));
    QTRY_COMPARE(url, many[19].url);
}

QTEST_MAIN(TestMediaPicker)
#include "test_media_picker.moc"
