/*
 * Checks a page that draws nothing but an outlined rectangle with its two diagonals, and the bloc
 * behind it. The first test starts the whole application, reaches the page through the router,
 * reads pixels from a grab of it, then goes home and waits for the bloc to be deleted. The second
 * needs no window: it disposes a bloc directly and looks at its streams.
 */
#include "bloc/bloc_v2_to_v3.h"
#include "fakes/gui_find.h"
#include "fakes/test_env.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "page/v2_to_v3/page_v2_to_v3.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "widgets/bloc_provider.h"
#include "widgets/palette_colors.h"
#include "widgets/router.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

class TestPageV2ToV3 : public QObject {
    Q_OBJECT

private slots:
    // The location alone leads there: the bloc's log line, the figure filling the page and no
    // control; going home deletes the bloc with the page.
    void showsTheFigureOnly()
    {
        TestHome home;
        DebugLogCapture log;
        startup::Result started = startup::start();
        QVERIFY2(started.app, qPrintable(started.error));
        std::unique_ptr<MyApp> app = std::move(started.app);
        app->resize(800, 600);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));

        app->router()->go(QStringLiteral("/home/tarnV2ToV3"));
        auto* page = app->findChild<PageV2ToV3*>();
        QVERIFY(page);
        QVERIFY(log.contains(QStringLiteral("Run BlocTarnV2ToV3")));
        auto* provider = qobject_cast<BlocProviderBase*>(page->parentWidget());
        QVERIFY(provider);
        // Becomes null by itself when the bloc is deleted, which is what the wait after going home
        // watches.
        QPointer<BlocBase> bloc(provider->bloc());
        QVERIFY(qobject_cast<BlocTarnV2ToV3*>(bloc.data()));
        // The grab below needs the final size, so the layout is given time to settle.
        QTRY_COMPARE(page->size(), provider->size());
        QVERIFY(page->findChildren<QWidget*>().isEmpty()); // no title, text, button or icon

        const QImage shot = page->grab().toImage();
        const QColor slate = palette_colors::slate;
        const int w = shot.width();
        const int h = shot.height();
        QCOMPARE(shot.pixelColor(0, h / 2), slate); // the outline
        QCOMPARE(shot.pixelColor(w - 1, h / 2), slate);
        QCOMPARE(shot.pixelColor(w / 2, 0), slate);
        QCOMPARE(shot.pixelColor(w / 2, h - 1), slate);
        // Looks at the 5 x 5 pixels around the point, since rounding can put a drawn diagonal a
        // pixel or two beside the computed spot.
        const auto lineNear = [&](int x, int y) {
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy)
                    if (shot.pixelColor(x + dx, y + dy) == slate)
                        return true;
            return false;
        };
        QVERIFY(lineNear(w / 4, h / 4)); // both diagonals
        QVERIFY(lineNear(w * 3 / 4, h / 4));
        QVERIFY(lineNear(w / 2, h / 2));
        // At height h/4 the diagonals pass x = w/4 and x = 3w/4, so the middle between them must
        // be background.
        QCOMPARE(shot.pixelColor(w / 2, h / 4), palette_colors::white);

        PageV2ToV3 unbounded;
        QCOMPARE(unbounded.sizeHint(), QSize(400, 400));

        app->router()->go(QStringLiteral("/home"));
        QTRY_VERIFY(!bloc);
        // The window is destroyed before the stores are closed.
        app.reset();
        store::closeAll();
    }

    void disposeClosesTheThreeStreams()
    {
        BlocTarnV2ToV3 bloc;
        bloc.dispose();
        QVERIFY(bloc.streamText1().isClosed());
        QVERIFY(bloc.streamText2().isClosed());
        QVERIFY(bloc.streamText3().isClosed());
    }
};

QTEST_MAIN(TestPageV2ToV3)
#include "test_page_v2_to_v3.moc"
