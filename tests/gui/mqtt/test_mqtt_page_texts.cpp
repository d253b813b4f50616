// What the MQTT page writes from its counts: the badge holds any count whole. No broker is needed.

#include "bloc/bloc_mqtt.h"
#include "fakes/gui_find.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "page/mqtt/mqtt.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/store.h"
#include "widgets/router.h"

#include <QPointer>
#include <QTest>

class TestMqttPageTexts : public QObject {
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TestDeployment> m_deployment;
    std::unique_ptr<MyApp> m_app;
    QPointer<MQTTPage> m_page;

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_deployment = std::make_unique<TestDeployment>();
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
        QTRY_VERIFY(badge->width() >= badge->sizeHint().width());
        QVERIFY(badge->fontMetrics().horizontalAdvance(text) < badge->width());
        QCOMPARE(badge->height(), 26);
        QVERIFY(badge->width() >= 26);
        // Whole inside its column, clear of the button beside (or above) it.
        QWidget* column = badge->parentWidget();
        QVERIFY(column->rect().contains(badge->geometry()));
        QAbstractButton* add = gui_find::button(m_page, QStringLiteral("+ New Subscription"));
        QVERIFY(!add->geometry().intersects(badge->geometry()));
        QVERIFY(add->width() >= add->sizeHint().width());
    }
};

QTEST_MAIN(TestMqttPageTexts)
#include "test_mqtt_page_texts.moc"
