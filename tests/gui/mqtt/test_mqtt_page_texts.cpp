// What the MQTT page writes from its profiles, topics and counts: the badge holds any count whole,
// and texts the technician typed show as typed, markup and all. No broker is needed.

#include "bloc/bloc_mqtt.h"
#include "fakes/gui_find.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "page/mqtt/mqtt.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/store.h"
#include "widgets/router.h"

#include <QAccessible>
#include <QPointer>
#include <QTest>

// Each test drives the real MQTT page in a started application: it pushes data into the page's
// bloc, then polls the widgets until the change has come through. The init and cleanup slots run
// around each data row too, so no count or profile is carried over in the page.
class TestMqttPageTexts : public QObject {
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TestDeployment> m_deployment;
    std::unique_ptr<MyApp> m_app;
    // Turns null when the page is destroyed with m_app, so it cannot dangle between tests.
    QPointer<MQTTPage> m_page;

    // The name a screen reader is given. It is compared with the typed line, since a label could
    // draw the markup properly and still announce something else.
    static QString spoken(QWidget* widget)
    {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_deployment = std::make_unique<TestDeployment>();
        // The test home and deployment already stand here and cleanup removes them last, so the
        // application lives wholly inside them.
        startup::Result started = startup::start();
        QVERIFY2(started.app, qPrintable(started.error));
        m_app = std::move(started.app);
        m_app->resize(1280, 800);
        m_app->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        gui_find::click(gui_find::button(m_app.get(), QStringLiteral("mqtt")));
        m_page = m_app->findChild<MQTTPage*>();
        QVERIFY(m_page);
    }

    void cleanup()
    {
        m_app.reset();
        store::closeAll();
        m_deployment.reset();
        m_home.reset();
    }

    void badgeGrowsWithTheCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one digit") << 7;
        QTest::newRow("five digits") << 40002;
        QTest::newRow("seven digits") << 1234567;
    }

    void badgeGrowsWithTheCount()
    {
        QFETCH(int, count);
        QLabel* badge = gui_find::label(m_page, QStringLiteral("received count"));
        QVERIFY(badge);
        m_page->blocMqtt()->sinkReceivedCount(count);
        const QString text = QString::number(count);
        QTRY_COMPARE(badge->text(), text);
        // The new width comes from a later layout pass, after the text itself, so it is polled as
        // well.
        QTRY_VERIFY(badge->width() >= badge->sizeHint().width());
        QVERIFY(badge->fontMetrics().horizontalAdvance(text) < badge->width());
        // The height stays at 26 and the width never falls below it: 7 gets at least a square,
        // while 1234567 may widen the badge but not heighten it.
        QCOMPARE(badge->height(), 26);
        QVERIFY(badge->width() >= 26);
        // Whole inside its column, clear of the button beside (or above) it.
        QWidget* column = badge->parentWidget();
        QVERIFY(column->rect().contains(badge->geometry()));
        QAbstractButton* add = gui_find::button(m_page, QStringLiteral("+ New Subscription"));
        QVERIFY(!add->geometry().intersects(badge->geometry()));
        QVERIFY(add->width() >= add->sizeHint().width());
    }

    void typedTextsShowAsTyped()
    {
        MqttClientInfo profile;
        profile.Name = QStringLiteral("<i>bench</i>");
        profile.ClientId = QStringLiteral("<b>id</b>");
        profile.Host = QStringLiteral("<img src=\"h.png\">");
        profile.Port = 1883;
        profile.Username = QStringLiteral("<u>tech</u>");
        m_page->blocMqtt()->storeProfile(profile);
        QAbstractButton* row = nullptr;
        QTRY_VERIFY((row = gui_find::button(m_page, profile.Name)));
        // Qt tooltips render text that looks like rich text, so the name must not reach the tip
        // with its raw tag.
        QVERIFY(!row->toolTip().contains(QLatin1String("<i>")));
        gui_find::click(row);
        for (const QString& line :
            { QStringLiteral("clientID: <b>id</b>"), QStringLiteral("host: <img src=\"h.png\">:1883"),
                QStringLiteral("username: <u>tech</u>") }) {
            QLabel* label = nullptr;
            // The host line joins host and port, so port 1883 ends it as ":1883".
            QTRY_VERIFY2((label = gui_find::label(m_page, line)), qPrintable(line));
            QCOMPARE(spoken(label), line);
        }

        m_page->blocMqtt()->sinkSubscriptions({ QStringLiteral("<b>x</b>") });
        QLabel* topic = nullptr;
        QTRY_VERIFY((topic = gui_find::label(m_page, QStringLiteral("<b>x</b>"))));
        QCOMPARE(spoken(topic), QStringLiteral("<b>x</b>"));
    }
};

QTEST_MAIN(TestMqttPageTexts)
#include "test_mqtt_page_texts.moc"
