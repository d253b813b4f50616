// The MQTT test client's page and its two dialogs, driven through their controls against a real
// broker: the new-connection dialog, the broker card, the subscription column and its dialog, the
// message list, and what leaving the page ends.

#include "entity/mqtt_message_record.h"
#include "fakes/await_task.h"
#include "fakes/credential_key.h"
#include "fakes/gui_find.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "mqtt_test_support.h"
#include "page/mqtt/message_list.h"
#include "page/mqtt/mqtt.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/debug_log.h"
#include "widgets/dialog_overlay.h"
#include "widgets/router.h"
#include "widgets/toast.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace mqtt_test;

namespace {

// Hands every toast shown over `window` to `seen`, with its text, as it comes on screen.
class ToastWatch : public QObject {
public:
    ToastWatch(QWidget* window, std::function<void(const QString&)> seen)
        : m_seen(std::move(seen))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished)
            if (auto* toast = qobject_cast<Toast*>(static_cast<QChildEvent*>(event)->child()))
                m_seen(toast->text());
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(const QString&)> m_seen;
};

} // namespace

class TestMqttPage : public QObject {
    Q_OBJECT
    std::unique_ptr<MosquittoFixture> m_broker;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TestDeployment> m_deployment;
    std::unique_ptr<DebugLogCapture> m_log;
    std::unique_ptr<MyApp> m_app;
    QPointer<MQTTPage> m_page;

    // Through the home tile, as the technician opens it.
    bool open()
    {
        QAbstractButton* tile = gui_find::button(m_app.get(), QStringLiteral("mqtt"));
        if (!tile)
            return false;
        gui_find::click(tile);
        // The new visit's page: one that was left may still be fading out below it.
        m_page = m_app->view()->topPage()->findChild<MQTTPage*>();
        return m_page && m_app->router()->location() == QStringLiteral("/home/mqtt-page");
    }

    void leave()
    {
        QAbstractButton* home = gui_find::button(m_page, QStringLiteral("home"));
        QVERIFY(home);
        gui_find::click(home);
        QCOMPARE(m_app->router()->location(), QStringLiteral("/home"));
        QTRY_VERIFY(!m_page); // gone after its fade
    }

    DialogOverlay* dialog() const { return m_app->findChild<DialogOverlay*>(); }

    void fill(const QString& field, const QString& text)
    {
        QLineEdit* edit = gui_find::field(dialog(), field);
        QVERIFY2(edit, qPrintable(field));
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // A profile stored as the dialog would, connected through its row and the card's "connect".
    void connectThroughCard(const MqttClientInfo& p)
    {
        m_page->blocMqtt()->storeProfile(p);
        QAbstractButton* row = nullptr;
        QTRY_VERIFY((row = gui_find::button(m_page, p.Name)));
        gui_find::click(row);
        QAbstractButton* connect = nullptr;
        QTRY_VERIFY((connect = gui_find::button(m_page, QStringLiteral("connect"))));
        gui_find::click(connect);
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("disconnect")));
    }

    // Opens "new connection" and fills it for the broker's anonymous listener; its Client ID.
    QString openNewConnection(const QString& name)
    {
        gui_find::click(gui_find::button(m_page, QStringLiteral("new connection")));
        if (!dialog())
            return QString();
        fill(QStringLiteral("Name"), name);
        fill(QStringLiteral("ServerAddress"), QStringLiteral("127.0.0.1"));
        fill(QStringLiteral("ServerPort"), QString::number(m_broker->anonymousPort()));
        return gui_find::field(dialog(), QStringLiteral("Client ID"))->text();
    }

    // Waits out the second of every connect the dialog asked for before now, and any attempt it
    // started: a timer started after the dialog's fires after it, however loaded the machine.
    // Then the broker has taken in every connection opened before once it accepts a probe.
    void waitPastTheDelay(const QString& probe)
    {
        bool past = false;
        QTimer::singleShot(1000, this, [&past] { past = true; });
        QTRY_VERIFY_WITH_TIMEOUT(past, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_page->blocMqtt()->mqttClient()->state() != MqttConnectionState::Connecting, 30000);
        QVERIFY(connectProbe(m_broker->anonymousPort(), probe.toUtf8()));
        QTRY_VERIFY(!connectLines(*m_broker, probe).isEmpty());
    }

    // Whether the profile's row is listed, green when `connected`. A row drawn again shows on the
    // next turn.
    bool rowShows(const QString& name, bool connected) const
    {
        BrokerRow* row = gui_find::named<BrokerRow>(m_page, name);
        return row && row->isConnectedShown() == connected;
    }

    // Taps the profile's row and waits for its card.
    void select(const QString& name, const QString& clientId)
    {
        QAbstractButton* row = nullptr;
        QTRY_VERIFY((row = gui_find::named<BrokerRow>(m_page, name)));
        gui_find::click(row);
        QTRY_VERIFY(gui_find::label(m_page, QStringLiteral("clientID: ") + clientId));
    }

    QString toastText() const
    {
        Toast* toast = Toast::current(m_app.get());
        return toast ? toast->text() : QString();
    }

private slots:
    void initTestCase()
    {
        // The tool's look, for the screenshot too.
        startup::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        m_broker = std::make_unique<MosquittoFixture>();
        QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    }
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_deployment = std::make_unique<TestDeployment>();
        m_log = std::make_unique<DebugLogCapture>();
        startup::Result started = startup::start();
        QVERIFY2(started.app, qPrintable(started.error));
        m_app = std::move(started.app);
        m_app->resize(1280, 800);
        m_app->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        QVERIFY(open());
    }
    void cleanup()
    {
        m_app.reset();
        m_log.reset();
        store::closeAll();
        m_deployment.reset();
        m_home.reset();
    }

    void newConnectionIsStoredAndConnectsAboutOneSecondLater()
    {
        gui_find::click(gui_find::button(m_page, QStringLiteral("new connection")));
        QVERIFY(dialog());
        QVERIFY(gui_find::label(dialog(), QStringLiteral("new connection")));
        const QString clientId = gui_find::field(dialog(), QStringLiteral("Client ID"))->text();
        QVERIFY2(QRegularExpression(QStringLiteral("^mqtt-tool-[0-9a-f]{12}$")).match(clientId).hasMatch(),
            qPrintable(clientId));
        QCOMPARE(gui_find::field(dialog(), QStringLiteral("Password"))->echoMode(), QLineEdit::Password);
        fill(QStringLiteral("Name"), QStringLiteral("bench broker"));
        fill(QStringLiteral("ServerAddress"), QStringLiteral("127.0.0.1"));
        fill(QStringLiteral("ServerPort"), QString::number(m_broker->passwordPort()));
        fill(QStringLiteral("Username"), m_broker->userName());
        fill(QStringLiteral("Password"), m_broker->password());

        QElapsedTimer clock;
        clock.start();
        gui_find::click(gui_find::button(dialog(), QStringLiteral("Connect")));
        // Stored at once, not yet connected; the row is listed grey.
        const OrderedJson stored = storedJson(clientId);
        QCOMPARE(QString::fromStdString(stored["Name"]), QStringLiteral("bench broker"));
        QCOMPARE(stored["Port"].get<int>(), int(m_broker->passwordPort()));
        QCOMPARE(stored["State"].get<bool>(), false);
        QTRY_VERIFY(!dialog());
        BrokerRow* row = nullptr;
        QTRY_VERIFY((row = gui_find::named<BrokerRow>(m_page, QStringLiteral("bench broker"))));
        QVERIFY(!row->isConnectedShown());
        QTest::qWait(600);
        QVERIFY(connectLines(*m_broker, clientId).isEmpty());

        QTRY_COMPARE(connectLines(*m_broker, clientId).size(), 1);
        QVERIFY2(clock.elapsed() >= 950, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE(toastText(), QStringLiteral("Connected"));
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("disconnect")));
        QTRY_VERIFY(gui_find::named<BrokerRow>(m_page, QStringLiteral("bench broker"))->isConnectedShown());
        // The card shows the profile with its password as dots only.
        QVERIFY(gui_find::label(m_page, QStringLiteral("clientID: ") + clientId));
        QVERIFY(gui_find::label(m_page, QStringLiteral("host: 127.0.0.1:%1").arg(m_broker->passwordPort())));
        QVERIFY(gui_find::label(
            m_page, QStringLiteral("password: ") + QString(m_broker->password().size(), QChar(0x2022))));
        for (QLabel* label : m_app->findChildren<QLabel*>())
            QVERIFY(!label->text().contains(m_broker->password()));
        QVERIFY(!boxFile(QStringLiteral("hive-mqtt")).contains(m_broker->password().toUtf8()));
        QVERIFY(!m_log->anyContains(m_broker->password()));
    }

    void badPortKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("letters") << QStringLiteral("abc");
        QTest::newRow("empty") << QString();
        QTest::newRow("beyond 65535") << QStringLiteral("70000");
    }
    void badPortKeepsTheDialogOpen()
    {
        QFETCH(QString, port);
        const auto up = profile(QStringLiteral("up"), QStringLiteral("page-up"), m_broker->anonymousPort());
        connectThroughCard(up);
        gui_find::click(gui_find::button(m_page, QStringLiteral("new connection")));
        fill(QStringLiteral("Name"), QStringLiteral("typo"));
        fill(QStringLiteral("ServerAddress"), QStringLiteral("127.0.0.1"));
        fill(QStringLiteral("ServerPort"), port);
        const QString clientId = gui_find::field(dialog(), QStringLiteral("Client ID"))->text();
        gui_find::click(gui_find::button(dialog(), QStringLiteral("Connect")));
        QTest::qWait(1300);
        QVERIFY(dialog());
        QCOMPARE(gui_find::field(dialog(), QStringLiteral("Name"))->text(), QStringLiteral("typo"));
        QCOMPARE(gui_find::field(dialog(), QStringLiteral("ServerPort"))->text(), port);
        QVERIFY(m_log->anyStartsWith(QStringLiteral("ServerPort is not a port number: ")));
        // Nothing stored, and the profile that was up stays up.
        QVERIFY(!GlobalVariable::boxMqttBroker()->get(clientId));
        QVERIFY(m_page->blocMqtt()->mqttClient()->isConnected());
        QCOMPARE(storedJson(up.ClientId)["State"].get<bool>(), true);
    }

    // A profile the box cannot write (the disk full): "Connect" shows "fail " and the store's
    // error and leaves the dialog open as typed, connecting and disconnecting nothing; "delete"
    // says so and keeps the profile listed, on its card and connected. The box holds what it held.
    void savesThatCannotBeStoredSaySo_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("new profile") << QStringLiteral("new connection");
        QTest::newRow("edited profile") << QStringLiteral("edit");
        QTest::newRow("delete") << QStringLiteral("delete");
    }
    void savesThatCannotBeStoredSaySo()
    {
        QFETCH(QString, action);
        // A client id of the row's own: the broker's log is the whole run's.
        const auto up = profile(QStringLiteral("kept"),
            QStringLiteral("page-kept-") + action.section(QLatin1Char(' '), 0, 0), m_broker->anonymousPort());
        connectThroughCard(up);
        QTRY_VERIFY(gui_find::named<BrokerRow>(m_page, up.Name)->isConnectedShown());
        Box* brokers = GlobalVariable::boxMqttBroker();
        const QString typedName = QStringLiteral("kept, renamed");
        QString clientId = up.ClientId;
        if (action != QStringLiteral("delete")) {
            gui_find::click(gui_find::button(m_page, action));
            QTRY_VERIFY(dialog());
            clientId = gui_find::field(dialog(), QStringLiteral("Client ID"))->text();
            fill(QStringLiteral("Name"), typedName);
            fill(QStringLiteral("ServerAddress"), QStringLiteral("127.0.0.1"));
            fill(QStringLiteral("ServerPort"), QString::number(m_broker->passwordPort()));
            fill(QStringLiteral("Username"), m_broker->userName());
            fill(QStringLiteral("Password"), m_broker->password());
        }
        const QStringList keys = brokers->keys();
        const QString before = brokers->get(up.ClientId).value_or(QString());
        const bool wasConnected = m_page->blocMqtt()->mqttClient()->isConnected();
        QCOMPARE(wasConnected, action != QStringLiteral("edit"));

        store::testing::failWrite(1);
        const bool removing = action == QStringLiteral("delete");
        gui_find::click(gui_find::button(removing ? static_cast<QWidget*>(m_page) : dialog(),
            removing ? action : QStringLiteral("Connect")));
        QTRY_VERIFY2(toastText().startsWith(QStringLiteral("fail box hive-mqtt: write failed: ")),
            qPrintable(toastText()));
        store::testing::clearWriteFailure();
        if (action == QStringLiteral("delete")) {
            QVERIFY(gui_find::label(m_page, QStringLiteral("clientID: ") + up.ClientId));
        } else {
            QVERIFY(dialog());
            QCOMPARE(gui_find::field(dialog(), QStringLiteral("Name"))->text(), typedName);
            QCOMPARE(gui_find::field(dialog(), QStringLiteral("Client ID"))->text(), clientId);
            QCOMPARE(gui_find::field(dialog(), QStringLiteral("ServerPort"))->text(),
                QString::number(m_broker->passwordPort()));
            QCOMPARE(gui_find::field(dialog(), QStringLiteral("Password"))->text(), m_broker->password());
        }
        QTest::qWait(1300); // past the delayed connect, which was never asked for
        QCOMPARE(brokers->keys(), keys);
        QCOMPARE(brokers->get(up.ClientId).value_or(QString()), before);
        QVERIFY(gui_find::named<BrokerRow>(m_page, up.Name));
        QVERIFY(!gui_find::named<BrokerRow>(m_page, typedName));
        QCOMPARE(m_page->blocMqtt()->mqttClient()->isConnected(), wasConnected);
        QCOMPARE(connectLines(*m_broker, up.ClientId).size(), 1);
        if (clientId != up.ClientId)
            QVERIFY(connectLines(*m_broker, clientId).isEmpty());
        QVERIFY(m_log->anyStartsWith(action == QStringLiteral("delete")
                ? QStringLiteral("cannot remove broker profile: ")
                : QStringLiteral("cannot store broker profile ") + typedName));

        // The disk has room again: the same press stores (or removes) it.
        if (action == QStringLiteral("delete")) {
            gui_find::click(gui_find::button(m_page, action));
            QTRY_VERIFY(!gui_find::named<BrokerRow>(m_page, up.Name));
        } else {
            gui_find::click(gui_find::button(dialog(), QStringLiteral("Connect")));
            QTRY_VERIFY(!dialog());
            QTRY_VERIFY(gui_find::named<BrokerRow>(m_page, typedName));
            QTRY_COMPARE(connectLines(*m_broker, clientId).size(), action == QStringLiteral("edit") ? 2 : 1);
        }
    }

    void subscriptionNeedsAConnectionThenSubscribesAtTheChosenLevel()
    {
        QAbstractButton* add = gui_find::button(m_page, QStringLiteral("+ New Subscription"));
        gui_find::click(add);
        QTRY_COMPARE(toastText(), QStringLiteral("MQTT not connect"));
        QVERIFY(!dialog());

        // Tapping the row only selects it.
        const auto p
            = profile(QStringLiteral("chips"), QStringLiteral("page-chips"), m_broker->anonymousPort());
        m_page->blocMqtt()->storeProfile(p);
        QAbstractButton* row = nullptr;
        QTRY_VERIFY((row = gui_find::button(m_page, QStringLiteral("chips"))));
        gui_find::click(row);
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("connect")));
        QTest::qWait(200);
        QVERIFY(connectLines(*m_broker, p.ClientId).isEmpty());
        gui_find::click(gui_find::button(m_page, QStringLiteral("connect")));
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("disconnect")));
        QTRY_VERIFY(gui_find::named<BrokerRow>(m_page, QStringLiteral("chips"))->isConnectedShown());

        auto chosen = [this](const char* chip) {
            QAbstractButton* button = gui_find::button(dialog(), QString::fromUtf8(chip));
            return button && button->property("chosen").toBool();
        };
        gui_find::click(add);
        QTRY_VERIFY(dialog());
        QVERIFY(gui_find::label(dialog(), QStringLiteral("new subscription")));
        QVERIFY(chosen("0: At most once"));
        gui_find::click(gui_find::button(dialog(), QStringLiteral("2: Exactly once")));
        QTRY_VERIFY(chosen("2: Exactly once"));
        QVERIFY(!chosen("0: At most once"));
        QTest::keyClicks(gui_find::field(dialog(), QStringLiteral("topic")), QStringLiteral("gui/lvl"));
        gui_find::click(gui_find::button(dialog(), QStringLiteral("Confirm")));
        QTRY_VERIFY(!dialog());
        QTRY_VERIFY(gui_find::named<TopicRow>(m_page, QStringLiteral("gui/lvl")));
        QCOMPARE(m_page->topics(), QStringList { QStringLiteral("gui/lvl") });
        QTRY_COMPARE(subscriptions(*m_broker, p.ClientId), QStringList { QStringLiteral("gui/lvl (QoS 2)") });

        // Every opening starts at level 0 again.
        gui_find::click(add);
        QTRY_VERIFY(dialog());
        QVERIFY(chosen("0: At most once"));
        QVERIFY(!chosen("2: Exactly once"));
        // The connection goes while the dialog is open: "Confirm" logs the refusal and stays.
        m_page->blocMqtt()->disConnectMqtt();
        QTest::keyClicks(gui_find::field(dialog(), QStringLiteral("topic")), QStringLiteral("gui/late"));
        gui_find::click(gui_find::button(dialog(), QStringLiteral("Confirm")));
        QTest::qWait(300);
        QVERIFY(dialog());
        QVERIFY(m_log->contains(QStringLiteral("not connected to the broker")));
        QCOMPARE(m_page->topics(), QStringList { QStringLiteral("gui/lvl") });
        dialog()->closeDialog();
        QTRY_VERIFY(!dialog());

        // "connect" on the card subscribes the listed topics again, at QoS 1.
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("connect")));
        QTRY_COMPARE(toastText(), QStringLiteral("Disconnected"));
        gui_find::click(gui_find::button(m_page, QStringLiteral("connect")));
        QTRY_COMPARE(subscriptions(*m_broker, p.ClientId),
            (QStringList { QStringLiteral("gui/lvl (QoS 2)"), QStringLiteral("gui/lvl (QoS 1)") }));
    }

    void topicRowsRemoveAndCopy()
    {
        const auto p
            = profile(QStringLiteral("rows"), QStringLiteral("page-rows"), m_broker->anonymousPort());
        m_page->blocMqtt()->storeProfile(p);
        test_support::awaitTask(
            m_page->blocMqtt()->connectMqtt(p, { QStringLiteral("keep/a"), QStringLiteral("drop/b") }));
        m_page->blocMqtt()->sinkSubscriptions({ QStringLiteral("keep/a"), QStringLiteral("drop/b") });
        TopicRow* drop = nullptr;
        QTRY_VERIFY((drop = gui_find::named<TopicRow>(m_page, QStringLiteral("drop/b"))));
        QTRY_VERIFY(m_log->contains(QStringLiteral("Subscription confirmed for topic drop/b")));

        // The actions show while the pointer is over the row, and take half of it.
        QVERIFY(!drop->actionsShown());
        QEnterEvent enter(
            QPointF(10, 10), drop->mapTo(m_app.get(), QPointF(10, 10)), drop->mapToGlobal(QPointF(10, 10)));
        QCoreApplication::sendEvent(drop, &enter);
        QVERIFY(drop->actionsShown());
        QAbstractButton* copy = gui_find::button(drop, QStringLiteral("copy topic"));
        QAbstractButton* remove = gui_find::button(drop, QStringLiteral("remove topic"));
        QVERIFY(copy && remove);
        QCOMPARE(copy->width() + remove->width(), drop->width() / 2);
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("drop/b"));
        QVERIFY(!drop->actionsShown());

        QEvent left(QEvent::Leave);
        QCoreApplication::sendEvent(drop, &left);
        QVERIFY(!drop->actionsShown());

        // From the keyboard: the row's focus uncovers the actions, and they stay while Tab walks
        // into them.
        QVERIFY(QTest::qWaitForWindowActive(m_app.get()));
        drop->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(drop->hasFocus());
        QVERIFY(drop->actionsShown());
        QTest::keyClick(drop, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(remove));
        QVERIFY(drop->actionsShown());
        QTest::keyClick(remove, Qt::Key_Space);
        QTRY_VERIFY(!gui_find::named<TopicRow>(m_page, QStringLiteral("drop/b")));
        QCOMPARE(m_page->topics(), QStringList { QStringLiteral("keep/a") });
        QTRY_VERIFY(gui_find::named<TopicRow>(m_page, QStringLiteral("keep/a")));
        // No unsubscribe: the broker keeps sending the removed topic and the page lists it.
        QVERIFY(publishRaw(m_broker->anonymousPort(), "drop/b", "still here"));
        QTRY_COMPARE(m_page->messageList()->model()->rowCount(), 1);
        QVERIFY(!m_broker->log().contains(QStringLiteral("Received UNSUBSCRIBE from page-rows")));
    }

    void messagesAreListedCountedAndCopied()
    {
        const auto p
            = profile(QStringLiteral("msgs"), QStringLiteral("page-msgs"), m_broker->anonymousPort());
        connectThroughCard(p);
        m_page->blocMqtt()->doSubscribe({}, QStringLiteral("m/#"), 1);
        QTRY_VERIFY(m_log->contains(QStringLiteral("Subscription confirmed for topic m/#")));
        QLabel* badge = gui_find::label(m_page, QStringLiteral("received count"));
        QVERIFY(badge);
        QCOMPARE(badge->text(), QStringLiteral("0"));
        const QByteArray longText = QByteArray("a long line of telemetry ").repeated(20);
        for (const QByteArray& payload : { QByteArray("{}"), QByteArray("hello"), longText })
            QVERIFY(publishRaw(m_broker->anonymousPort(), "m/x", payload));
        QTRY_COMPARE(badge->text(), QStringLiteral("3"));

        MqttMessageList* list = m_page->messageList();
        QTRY_COMPARE(list->model()->rowCount(), 3);
        const QStringList records = GlobalVariable::boxMqttSubs()->values();
        QCOMPARE(list->model()->index(0, 0).data().toString(), records.first());
        QVERIFY(records.first().contains(QStringLiteral("\"msg\": {}")));
        const qint64 time = decodeJson(records.first().toUtf8())["time"].get<qint64>();
        QCOMPARE(list->model()->index(0, 0).data(MqttMessageModel::TimeRole).toString(),
            QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));

        // The copy icon of the first card copies its whole record.
        const QRect first = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, MqttMessageList::copyIconRect(first).center());
        QCOMPARE(QGuiApplication::clipboard()->text(), records.first());
        QCOMPARE(list->visualRect(list->model()->index(1, 0)).height(), first.height());
        QVERIFY(list->visualRect(list->model()->index(2, 0)).height() > first.height()); // wrapped whole

        // After a reconnect the badge keeps its number until the next message, which shows 1.
        gui_find::click(gui_find::button(m_page, QStringLiteral("disconnect")));
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("connect")));
        gui_find::click(gui_find::button(m_page, QStringLiteral("connect")));
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("disconnect")));
        QTest::qWait(100);
        QCOMPARE(badge->text(), QStringLiteral("3"));
        m_page->blocMqtt()->doSubscribe({}, QStringLiteral("m/#"), 1);
        QTRY_COMPARE(m_log->lines().count(QStringLiteral("Subscription confirmed for topic m/#")), 2);
        QVERIFY(publishRaw(m_broker->anonymousPort(), "m/x", "again"));
        QTRY_COMPARE(badge->text(), QStringLiteral("1"));
        QTRY_COMPARE(list->model()->rowCount(), 4);

        // The publisher sends its two fields and keeps them.
        QLineEdit* topic = gui_find::field(m_page, QStringLiteral("topic"));
        auto* message = gui_find::named<QPlainTextEdit>(m_page, QStringLiteral("message"));
        QVERIFY(topic && message);
        QTest::keyClicks(topic, QStringLiteral("m/own"));
        message->setPlainText(QStringLiteral("xin chào"));
        gui_find::click(gui_find::button(m_page, QStringLiteral("send")));
        QTRY_COMPARE(list->model()->rowCount(), 5);
        QCOMPARE(QString::fromStdString(
                     decodeJson(GlobalVariable::boxMqttSubs()->values().last().toUtf8())["msg"]),
            QStringLiteral("xin chào"));
        QCOMPARE(topic->text(), QStringLiteral("m/own"));
        QCOMPARE(message->toPlainText(), QStringLiteral("xin chào"));
    }

    // Each card is as high as its record wrapped to the list's width, and its text is selected in
    // place by dragging over it; a card taller than the list is paged through, not jumped over.
    void cardsShowTheWholeRecordSelectableInPlace()
    {
        using mqtt_message_record::write;
        const QStringList records { write(QStringLiteral("t/s"), QStringLiteral("hi"), 1700000000000),
            write(QStringLiteral("t/l"), QStringLiteral("a long line of telemetry ").repeated(40),
                1700000000001),
            write(
                QStringLiteral("t/u"), QStringLiteral("x").repeated(600), 1700000000002), // nowhere to break
            write(QStringLiteral("t/n"), QStringLiteral("{\n \"a\": 1,\n \"b\": 2,\n \"c\": 3\n}"),
                1700000000003),
            write(QStringLiteral("t/t"), QStringLiteral("word ").repeated(4000), 1700000000004) };
        QList<QPair<QString, QString>> entries;
        for (int i = 0; i < records.size(); ++i)
            entries.append({ QString::number(1700000000000 + i), records[i] });
        GlobalVariable::boxMqttSubs()->putAll(entries);
        MqttMessageList* list = m_page->messageList();
        QTRY_COMPARE(list->model()->rowCount(), 5);
        QVERIFY(records[3].contains(QLatin1Char('\n')));
        auto index = [list](int row) { return list->model()->index(row, 0); };
        auto height = [&](int row) {
            list->scrollTo(index(row), QAbstractItemView::PositionAtTop);
            return list->visualRect(index(row)).height();
        };
        const int line = QFontMetrics(list->font()).height() / 2; // well under one line of text
        const int one = height(0);
        QVERIFY2(height(1) > one + 5 * line, qPrintable(QString::number(height(1))));
        QVERIFY(height(2) > one + 2 * line);
        QVERIFY(height(3) > one + 6 * line); // its line feeds break the lines
        const int view = list->viewport()->height();
        QVERIFY(height(4) > 3 * view);

        // Dragging from the start of a record past its card's end selects all of it.
        list->scrollTo(index(1), QAbstractItemView::PositionAtTop);
        QRect card = list->visualRect(index(1));
        const QPoint start = MqttMessageList::textRect(card).topLeft() + QPoint(0, 2);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(list->viewport(), start + QPoint(60, 3));
        QCOMPARE(list->selectionRow(), 1);
        QVERIFY(records[1].startsWith(list->selectedText()) && !list->selectedText().isEmpty());
        QTest::mouseMove(list->viewport(), QPoint(card.center().x(), card.bottom() + 2));
        QTest::mouseRelease(
            list->viewport(), Qt::LeftButton, {}, QPoint(card.center().x(), card.bottom() + 2));
        QCOMPARE(list->selectedText(), records[1]);
        QTest::keySequence(list, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), records[1]);
        // The line feeds of a record come back as they were stored.
        list->selectText(3, 0, int(records[3].size()));
        QTest::keySequence(list, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), records[3]);

        // Page steps move through the tall last card down to its end, shown at the bottom.
        list->scrollTo(index(4), QAbstractItemView::PositionAtTop);
        QScrollBar* bar = list->verticalScrollBar();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        card = list->visualRect(index(4));
        QVERIFY(card.top() < -view / 2 && card.bottom() > view);
        int steps = 1;
        while (list->visualRect(index(4)).bottom() >= view && steps++ < 1000)
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(list->visualRect(index(4)).bottom(), view - 1);
        QVERIFY(steps > 3);
        QCOMPARE(bar->value(), bar->maximum());
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(list->visualRect(index(0)).top(), 0);

        // A narrower list wraps the records again.
        const int wide = height(1);
        m_app->resize(1000, 800);
        QTRY_VERIFY(height(1) > wide);
    }

    // A record past the bound shows its start and one line saying how much more it holds, and is
    // copied whole; a record just under the bound shows whole. What a card shows is its
    // accessible text. With TARN_SCREENSHOT naming a file, the page showing the cut card's end is
    // saved there.
    void longRecordsShowTheirStartAndCopyWhole()
    {
        using mqtt_message_record::write;
        const qsizetype bound = MqttMessageModel::kShownChars;
        QString under = write(QStringLiteral("t/under"), QString(), 1700000000000);
        under = write(
            QStringLiteral("t/under"), QStringLiteral("x").repeated(bound - under.size()), 1700000000000);
        const QString over = write(QStringLiteral("t/over"),
            QStringLiteral("chào thiết bị ").repeated(3 * bound / 14), 1700000000001);
        QCOMPARE(under.size(), bound);
        GlobalVariable::boxMqttSubs()->putAll(
            { { QStringLiteral("1700000000000"), under }, { QStringLiteral("1700000000001"), over } });
        MqttMessageList* list = m_page->messageList();
        QTRY_COMPARE(list->model()->rowCount(), 2);

        const QString more = QStringLiteral("… %1 more characters not shown; copying takes the whole record")
                                 .arg(QLocale(QLocale::English).toString(qlonglong(over.size() - bound)));
        // Each is taller than the list: one card on screen at a time, an item named as it shows.
        auto onScreen = [list](int row) {
            list->scrollTo(list->model()->index(row, 0), QAbstractItemView::PositionAtTop);
            QAccessibleInterface* cards = QAccessible::queryAccessibleInterface(list);
            QStringList names;
            for (int i = 0; cards && i < cards->childCount(); ++i)
                if (QAccessibleInterface* item = cards->child(i);
                    item && item->role() == QAccessible::ListItem)
                    names << item->text(QAccessible::Name);
            return names;
        };
        auto time = [list](int row) {
            return list->model()->index(row, 0).data(MqttMessageModel::TimeRole).toString();
        };
        QCOMPARE(onScreen(0), QStringList { time(0) + QLatin1Char('\n') + under });
        QCOMPARE(onScreen(1),
            QStringList { time(1) + QLatin1Char('\n') + over.left(bound) + QLatin1Char('\n') + more });

        // The copy icon, and a select-all, take the whole record.
        const QModelIndex last = list->model()->index(1, 0);
        list->scrollTo(last, QAbstractItemView::PositionAtTop);
        QRect card = list->visualRect(last);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, MqttMessageList::copyIconRect(card).center());
        QCOMPARE(QGuiApplication::clipboard()->text(), over);
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, MqttMessageList::textRect(card).topLeft() + QPoint(5, 5));
        QTest::keySequence(list, QKeySequence::SelectAll);
        QTest::keySequence(list, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), over);

        // A drag onto the last line takes the record to its end, the part not shown too.
        list->scrollToBottom();
        if (const QString path = qEnvironmentVariable("TARN_SCREENSHOT"); !path.isEmpty()) {
            list->selectText(-1, 0, 0); // the select-all above
            QTest::qWait(400); // past the page's fade-in
            QVERIFY(m_app->grab().save(path));
        }
        card = list->visualRect(last);
        const int view = list->viewport()->height();
        QVERIFY(card.bottom() < view && card.top() < 0);
        const QPoint from(card.center().x(), view / 3);
        const QPoint onMore(MqttMessageList::textRect(card).left() + 20, card.bottom() - 12);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(list->viewport(), onMore);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, onMore);
        const QString selected = list->selectedText();
        QVERIFY(selected.size() > over.size() - bound);
        QCOMPARE(selected, over.right(selected.size()));
    }

    void editKeepsTheOldIdAndDeleteDisconnectsAndRemoves()
    {
        const auto p = profile(QStringLiteral("gone"), QStringLiteral("page-gone"), m_broker->anonymousPort(),
            QStringLiteral("u"), QStringLiteral("pw-1"));
        connectThroughCard(p);
        m_page->blocMqtt()->sinkSubscriptions({ QStringLiteral("kept/t") });
        QTRY_VERIFY(gui_find::named<TopicRow>(m_page, QStringLiteral("kept/t")));

        // "edit" disconnects and opens the dialog filled from the profile.
        gui_find::click(gui_find::button(m_page, QStringLiteral("edit")));
        QTRY_VERIFY(dialog());
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("connect")));
        QCOMPARE(gui_find::field(dialog(), QStringLiteral("Name"))->text(), QStringLiteral("gone"));
        QCOMPARE(gui_find::field(dialog(), QStringLiteral("ServerPort"))->text(),
            QString::number(m_broker->anonymousPort()));
        QCOMPARE(gui_find::field(dialog(), QStringLiteral("Password"))->text(), QStringLiteral("pw-1"));
        fill(QStringLiteral("Client ID"), QStringLiteral("page-gone-2"));
        fill(QStringLiteral("Name"), QStringLiteral("gone 2"));
        gui_find::click(gui_find::button(dialog(), QStringLiteral("Connect")));
        QTRY_VERIFY(!dialog());
        QCOMPARE(GlobalVariable::boxMqttBroker()->keys(),
            (QStringList { QStringLiteral("page-gone"), QStringLiteral("page-gone-2") }));
        QTRY_VERIFY(gui_find::named<BrokerRow>(m_page, QStringLiteral("gone 2")));
        QTRY_COMPARE(connectLines(*m_broker, QStringLiteral("page-gone-2")).size(), 1);
        QTRY_VERIFY(gui_find::label(m_page, QStringLiteral("clientID: page-gone-2")));
        // A connection made in the dialog starts without subscriptions; the column keeps its topics.
        QTest::qWait(200);
        QVERIFY(subscriptions(*m_broker, QStringLiteral("page-gone-2")).isEmpty());
        QVERIFY(gui_find::named<TopicRow>(m_page, QStringLiteral("kept/t")));

        // "delete" on the connected profile disconnects it, removes it and empties the card.
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("disconnect")));
        gui_find::click(gui_find::button(m_page, QStringLiteral("delete")));
        QVERIFY(!GlobalVariable::boxMqttBroker()->get(QStringLiteral("page-gone-2")));
        QTRY_VERIFY(!gui_find::button(m_page, QStringLiteral("delete")));
        QVERIFY(!gui_find::label(m_page, QStringLiteral("clientID: page-gone-2")));
        QTRY_VERIFY(!gui_find::named<BrokerRow>(m_page, QStringLiteral("gone 2")));
        QTRY_VERIFY(gui_find::named<BrokerRow>(m_page, QStringLiteral("gone")));
        QVERIFY(!m_page->blocMqtt()->mqttClient()->isConnected());
        QTRY_VERIFY(m_broker->log().contains(QStringLiteral("Client page-gone-2 disconnected")));
        QTRY_COMPARE(toastText(), QStringLiteral("Disconnected"));
    }

    // A stored password whose key is gone: the card and the dialog ask for it again, and the
    // page's open, connect, disconnect and a dialog left empty keep its sealed text as stored.
    void passwordThatCannotBeOpenedWaitsForANewOne()
    {
        auto p = profile(QStringLiteral("lost"), QStringLiteral("page-lost"), m_broker->anonymousPort(),
            QStringLiteral("u"), QStringLiteral("lost-pw"));
        p.State = true;
        m_page->blocMqtt()->storeProfile(p);
        const QString sealed = storedPassword(p.ClientId);
        leave();
        QVERIFY(credential_key::lose(credential_key::Loss::Replaced));
        QVERIFY(open());
        QCOMPARE(storedJson(p.ClientId)["State"].get<bool>(), false);
        QCOMPARE(storedPassword(p.ClientId), sealed);

        QAbstractButton* row = nullptr;
        QTRY_VERIFY((row = gui_find::button(m_page, p.Name)));
        gui_find::click(row);
        const QString notice = QStringLiteral("password: could not be decrypted; enter it again");
        QTRY_VERIFY(gui_find::label(m_page, notice));
        gui_find::click(gui_find::button(m_page, QStringLiteral("connect")));
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("disconnect")));
        QCOMPARE(storedPassword(p.ClientId), sealed);
        gui_find::click(gui_find::button(m_page, QStringLiteral("disconnect")));
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("connect")));
        QCOMPARE(storedPassword(p.ClientId), sealed);
        QVERIFY(gui_find::label(m_page, notice));

        // The dialog's field is empty and says why; left so, "Connect" keeps the stored text.
        gui_find::click(gui_find::button(m_page, QStringLiteral("edit")));
        QTRY_VERIFY(dialog());
        QLineEdit* password = gui_find::field(dialog(), QStringLiteral("Password"));
        QCOMPARE(password->text(), QString());
        QCOMPARE(password->placeholderText(), QStringLiteral("could not be decrypted; enter it again"));
        gui_find::click(gui_find::button(dialog(), QStringLiteral("Connect")));
        QTRY_VERIFY(!dialog());
        QCOMPARE(storedPassword(p.ClientId), sealed);
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("disconnect"))); // its delayed connect
        QCOMPARE(storedPassword(p.ClientId), sealed);

        // Typed again, it replaces the sealed text and shows as dots.
        gui_find::click(gui_find::button(m_page, QStringLiteral("edit")));
        QTRY_VERIFY(dialog());
        fill(QStringLiteral("Password"), QStringLiteral("pw-2"));
        gui_find::click(gui_find::button(dialog(), QStringLiteral("Connect")));
        QTRY_VERIFY(!dialog());
        QVERIFY(storedPassword(p.ClientId) != sealed);
        QCOMPARE(m_page->blocMqtt()->storedProfile(p.ClientId)->Password, QStringLiteral("pw-2"));
        QTRY_VERIFY(gui_find::label(m_page, QStringLiteral("password: ") + QString(4, QChar(0x2022))));
        QVERIFY(!m_log->anyContains(QStringLiteral("lost-pw")));
        QVERIFY(!m_log->anyContains(QStringLiteral("pw-2")));
    }

    // Pressing "home" stops the records still to be made as the route leaves the page, not after
    // its fade-out: of a burst of large payloads, none still queued then is made (the one under
    // way at most). Coming back during the fade is a new visit, whose records are made in order,
    // once each.
    void leavingStopsTheRecordsStillToBeMade()
    {
        const quint16 port = m_broker->anonymousPort();
        connectThroughCard(profile(QStringLiteral("left"), QStringLiteral("page-left-records"), port));
        m_page->blocMqtt()->doSubscribe({}, QStringLiteral("big/#"), 1);
        QTRY_VERIFY(m_log->contains(QStringLiteral("Subscription confirmed for topic big/#")));
        constexpr int burst = 60;
        const QByteArray large = QByteArray("left ").repeated(256 * 1024 / 5 + 1);
        QVERIFY(publishRaw(port, "big/left", QList<QByteArray>(burst, large)));
        QTRY_COMPARE(
            gui_find::label(m_page, QStringLiteral("received count"))->text(), QString::number(burst));

        const auto made = [this](const char* topic) {
            const QString start = QStringLiteral("MQTT MESSAGE {\"topic\": \"") + QLatin1String(topic);
            const QStringList lines = m_log->lines();
            return std::count_if(lines.cbegin(), lines.cend(),
                [&start](const QString& line) { return line.startsWith(start); });
        };
        QPointer<MQTTPage> left = m_page;
        gui_find::click(gui_find::button(m_page, QStringLiteral("home")));
        const qsizetype madeAtPress = made("big/left");
        QVERIFY2(madeAtPress <= burst - 3, "the burst was made before the press: nothing was left to stop");
        qsizetype storedAfterPress = 0;
        QObject watching;
        connect(
            GlobalVariable::boxMqttSubs(), &Box::changed, &watching, [&storedAfterPress](const BoxEvent& e) {
                if (e.value && e.value->startsWith(QStringLiteral("{\"topic\": \"big/left\"")))
                    ++storedAfterPress;
            });

        QVERIFY(open());
        QVERIFY(left && m_page != left); // the left page is still fading out
        connectThroughCard(profile(QStringLiteral("next"), QStringLiteral("page-next-records"), port));
        m_page->blocMqtt()->doSubscribe({}, QStringLiteral("big/#"), 1);
        QTRY_COMPARE(m_log->lines().count(QStringLiteral("Subscription confirmed for topic big/#")), 2);
        QList<QByteArray> payloads;
        for (int n = 0; n < 6; ++n)
            payloads << QByteArrayLiteral("{\"n\": ") + QByteArray::number(n)
                    + (n % 2 ? QByteArray()
                             : QByteArrayLiteral(", \"pad\": \"") + QByteArray(70000, 'p') + '"')
                    + '}';
        QVERIFY(publishRaw(port, "big/next", payloads));
        QTRY_COMPARE_WITH_TIMEOUT(GlobalVariable::boxMqttSubs()->length(), payloads.size(), 20000);
        const QStringList stored = GlobalVariable::boxMqttSubs()->values();
        for (int n = 0; n < payloads.size(); ++n)
            QCOMPARE(decodeJson(stored[n].toUtf8())["msg"]["n"].get<int>(), n);
        QCOMPARE(made("big/next"), payloads.size()); // each logged as it was made, before it was stored

        // The one worker has been through every build of the left visit before these.
        QVERIFY2(made("big/left") <= madeAtPress + 1,
            qPrintable(
                QStringLiteral("%1 made at the press, %2 in all").arg(madeAtPress).arg(made("big/left"))));
        QVERIFY(storedAfterPress <= 1);
        QTRY_VERIFY(!left);
    }

    // "Connect" in the dialog connects a second later. What the technician chooses within that
    // second wins: the broker sees only the profile chosen last, once, and one deleted or
    // disconnected (the first step of "edit", and of the dialog's own "Connect") never connects.
    // The store, the rows, the card and the toasts say the same.
    void theConnectChosenLastWins_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("winner"); // "first" (the dialog's), "other", "again" or none
        QTest::newRow("delete its card") << QStringLiteral("delete") << QString();
        QTest::newRow("another profile's connect") << QStringLiteral("other") << QStringLiteral("other");
        QTest::newRow("its card's connect") << QStringLiteral("connect") << QStringLiteral("first");
        QTest::newRow("edit, dialog closed") << QStringLiteral("edit") << QString();
        QTest::newRow("Connect again") << QStringLiteral("again") << QStringLiteral("again");
    }
    void theConnectChosenLastWins()
    {
        QFETCH(QString, choice);
        QFETCH(QString, winner);
        BlocMqtt* bloc = m_page->blocMqtt();
        const auto other = profile(
            QStringLiteral("other"), QStringLiteral("page-chosen-") + choice, m_broker->anonymousPort());
        bloc->storeProfile(other);
        QTRY_VERIFY(gui_find::named<BrokerRow>(m_page, other.Name));
        const QString first = openNewConnection(QStringLiteral("first"));
        QStringList toasts;
        ToastWatch shown(m_app->window(), [&toasts](const QString& text) { toasts << text; });

        gui_find::click(gui_find::button(dialog(), QStringLiteral("Connect")));
        QTRY_VERIFY(!dialog());
        QString again;
        if (choice == QStringLiteral("again")) {
            again = openNewConnection(QStringLiteral("again"));
            QVERIFY(!again.isEmpty());
        } else if (choice == QStringLiteral("other")) {
            select(other.Name, other.ClientId);
        } else {
            select(QStringLiteral("first"), first);
        }
        // Still within the second: the connect asked for has not started.
        QVERIFY(bloc->mqttClient()->clientId() != first);
        if (choice == QStringLiteral("again")) {
            gui_find::click(gui_find::button(dialog(), QStringLiteral("Connect")));
            QTRY_VERIFY(!dialog());
        } else {
            gui_find::click(gui_find::button(
                m_page, choice == QStringLiteral("other") ? QStringLiteral("connect") : choice));
        }
        if (choice == QStringLiteral("edit")) {
            QTRY_VERIFY(dialog());
            QTest::mouseClick(dialog(), Qt::LeftButton, {}, QPoint(2, 2)); // a tap outside
            QTRY_VERIFY(!dialog());
        }
        waitPastTheDelay(first + QStringLiteral("-probe"));

        const QString winnerId = winner == QStringLiteral("first") ? first
            : winner == QStringLiteral("other")                    ? other.ClientId
                                                                   : again;
        QStringList ids { first, other.ClientId };
        if (!again.isEmpty())
            ids << again;
        for (const QString& id : std::as_const(ids)) {
            QCOMPARE(connectLines(*m_broker, id).size(), id == winnerId ? 1 : 0);
            QVERIFY(!m_broker->log().contains(QStringLiteral("Client %1 disconnected").arg(id)));
            const std::optional<MqttClientInfo> stored = bloc->storedProfile(id);
            QCOMPARE(bool(stored), id != first || choice != QStringLiteral("delete"));
            if (stored)
                QCOMPARE(stored->State, id == winnerId);
        }
        QCOMPARE(bloc->mqttClient()->isConnected(), !winnerId.isEmpty());
        if (!winnerId.isEmpty())
            QCOMPARE(bloc->mqttClient()->clientId(), winnerId);

        // The page: the winner's row green, the others grey, a deleted one gone; the card of the
        // winner offers "disconnect", an emptied one nothing.
        QTRY_VERIFY(rowShows(other.Name, winnerId == other.ClientId));
        if (choice == QStringLiteral("delete"))
            QVERIFY(!gui_find::named<BrokerRow>(m_page, QStringLiteral("first")));
        else
            QTRY_VERIFY(rowShows(QStringLiteral("first"), winnerId == first));
        if (!winnerId.isEmpty()) {
            QTRY_VERIFY(gui_find::label(m_page, QStringLiteral("clientID: ") + winnerId));
            QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("disconnect")));
        } else if (choice == QStringLiteral("delete")) {
            QVERIFY(!gui_find::button(m_page, QStringLiteral("delete")));
        } else {
            QVERIFY(gui_find::button(m_page, QStringLiteral("connect")));
        }
        QTRY_COMPARE(
            toasts, winnerId.isEmpty() ? QStringList() : QStringList { QStringLiteral("Connected") });
    }

    // The documents folder full: "disconnect" ends the connection and says so, with the store's
    // failure once; the flag it could not store is not what the page shows, so the profile can
    // be connected and disconnected again, each saying its failure once, until space is freed.
    void aFlagTheDiskRefusesLeavesThePageShowingTheConnection()
    {
        const auto p
            = profile(QStringLiteral("full"), QStringLiteral("page-full-disk"), m_broker->anonymousPort());
        connectThroughCard(p);
        QTRY_VERIFY(gui_find::named<BrokerRow>(m_page, p.Name)->isConnectedShown());
        QStringList toasts;
        ToastWatch watch(m_app->window(), [&toasts](const QString& text) { toasts << text; });
        const QString failed = QStringLiteral("fail box hive-mqtt: write failed: ");
        const auto ended = [this, &p] {
            return m_broker->log().count(QStringLiteral("Client %1 disconnected").arg(p.ClientId));
        };
        const auto toastsAre = [&](const QString& first) {
            QTRY_COMPARE(toasts.size(), 2);
            QCOMPARE(toasts.first(), first);
            QVERIFY2(toasts.last().startsWith(failed), qPrintable(toasts.last()));
            QCoreApplication::processEvents();
            QCOMPARE(toasts.size(), 2);
            toasts.clear();
        };

        store::testing::failWrite(1, 0, 1 << 20); // every write, until space is freed
        gui_find::click(gui_find::button(m_page, QStringLiteral("disconnect")));
        QTRY_COMPARE(ended(), 1);
        QTRY_VERIFY(rowShows(p.Name, false));
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("connect")));
        QVERIFY(!gui_find::button(m_page, QStringLiteral("disconnect")));
        toastsAre(QStringLiteral("Disconnected"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(storedJson(p.ClientId)["State"].get<bool>(), true); // the flag the disk kept

        // Its row selects it as it is.
        QPointer<QAbstractButton> before = gui_find::button(m_page, QStringLiteral("connect"));
        QVERIFY(before);
        gui_find::click(gui_find::named<BrokerRow>(m_page, p.Name));
        QTRY_VERIFY(!before); // the card drawn again
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("connect")));
        QVERIFY(!gui_find::button(m_page, QStringLiteral("disconnect")));

        gui_find::click(gui_find::button(m_page, QStringLiteral("connect")));
        QTRY_COMPARE(connectLines(*m_broker, p.ClientId).size(), 2);
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("disconnect")));
        QTRY_VERIFY(rowShows(p.Name, true));
        toastsAre(QStringLiteral("Connected"));
        if (QTest::currentTestFailed())
            return;
        gui_find::click(gui_find::button(m_page, QStringLiteral("disconnect")));
        QTRY_COMPARE(ended(), 2);
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("connect")));
        QTRY_VERIFY(rowShows(p.Name, false));
        toastsAre(QStringLiteral("Disconnected"));
        if (QTest::currentTestFailed())
            return;

        // Space freed: the flags are stored again.
        store::testing::clearWriteFailure();
        gui_find::click(gui_find::button(m_page, QStringLiteral("connect")));
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("disconnect")));
        QCOMPARE(storedJson(p.ClientId)["State"].get<bool>(), true);
        gui_find::click(gui_find::button(m_page, QStringLiteral("disconnect")));
        QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("connect")));
        QCOMPARE(storedJson(p.ClientId)["State"].get<bool>(), false);
        QTRY_COMPARE(toasts, (QStringList { QStringLiteral("Connected"), QStringLiteral("Disconnected") }));
    }

    void leavingEndsTheConnectionAndCancelsTheDelayedConnect()
    {
        const auto up
            = profile(QStringLiteral("up"), QStringLiteral("page-leave-up"), m_broker->anonymousPort());
        connectThroughCard(up);
        leave();
        QCOMPARE(storedJson(up.ClientId)["State"].get<bool>(), false);
        QTRY_VERIFY(m_broker->log().contains(QStringLiteral("Client page-leave-up disconnected")));

        // A connect still waiting out its second dies with the page.
        QVERIFY(open());
        gui_find::click(gui_find::button(m_page, QStringLiteral("new connection")));
        const QString clientId = gui_find::field(dialog(), QStringLiteral("Client ID"))->text();
        fill(QStringLiteral("Name"), QStringLiteral("late"));
        fill(QStringLiteral("ServerAddress"), QStringLiteral("127.0.0.1"));
        fill(QStringLiteral("ServerPort"), QString::number(m_broker->tlsPort()));
        auto* tls = gui_find::named<QCheckBox>(dialog(), QStringLiteral("SSL/TLS"));
        QVERIFY(tls && !tls->isChecked());
        gui_find::click(tls);
        QVERIFY(tls->isChecked());
        QTest::qWait(10); // the choice comes back through the bloc's stream, as between two taps
        gui_find::click(gui_find::button(dialog(), QStringLiteral("Connect")));
        QTRY_VERIFY(!dialog());
        leave();
        QTest::qWait(2000);
        QVERIFY(connectLines(*m_broker, clientId).isEmpty());
        QCOMPARE(storedJson(clientId)["State"].get<bool>(), false);
        QCOMPARE(storedJson(clientId)["SSLTLS"].get<bool>(), true);
    }

    // "Connect" in the dialog connects 1 s later. Leaving by the home icon before that, the
    // connect then due while the page fades out, or after it: once the page has left, the broker
    // sees no new client of it, no toast is shown and no stored "State" turns true; leaving ends
    // the connection made, its flag false at once. The leave is a timer started after the
    // dialog's, so it comes before or after the connect whatever the machine's load.
    void leavingAroundTheDelayedConnect_data()
    {
        // After "Connect"; 0 as the broker takes the client in, -1 once "Connected" is shown.
        QTest::addColumn<int>("leaveAfterMs");
        QTest::newRow("750 ms, before") << 750;
        QTest::newRow("950 ms, before") << 950;
        QTest::newRow("as the broker takes it") << 0;
        QTest::newRow("connected") << -1;
    }
    void leavingAroundTheDelayedConnect()
    {
        QFETCH(int, leaveAfterMs);
        const bool before = leaveAfterMs > 0 && leaveAfterMs < 1000;
        gui_find::click(gui_find::button(m_page, QStringLiteral("new connection")));
        QTRY_VERIFY(dialog());
        const QString clientId = gui_find::field(dialog(), QStringLiteral("Client ID"))->text();
        fill(QStringLiteral("Name"), QStringLiteral("leaving"));
        fill(QStringLiteral("ServerAddress"), QStringLiteral("127.0.0.1"));
        fill(QStringLiteral("ServerPort"), QString::number(m_broker->anonymousPort()));

        // What follows the leave: the flags stored for the profile and the toasts shown.
        bool left = false;
        QList<bool> flags;
        QStringList toasts;
        QObject watching;
        connect(GlobalVariable::boxMqttBroker(), &Box::changed, &watching, [&](const BoxEvent& e) {
            if (left && e.key == clientId && e.value)
                flags << decodeJson(e.value->toUtf8())["State"].get<bool>();
        });
        ToastWatch shown(m_app->window(), [&](const QString& text) {
            if (left)
                toasts << text;
        });
        QPointer<MQTTPage> page = m_page;
        qsizetype connectsAtLeave = 0;
        auto goHome = [&] {
            connectsAtLeave = connectLines(*m_broker, clientId).size();
            left = true;
            gui_find::click(gui_find::button(page, QStringLiteral("home")));
        };

        gui_find::click(gui_find::button(dialog(), QStringLiteral("Connect")));
        if (leaveAfterMs > 0) {
            QTimer::singleShot(leaveAfterMs, this, goHome);
            QTRY_VERIFY_WITH_TIMEOUT(left, 10000);
        } else if (leaveAfterMs == 0) {
            QTRY_VERIFY(!connectLines(*m_broker, clientId).isEmpty());
            goHome();
        } else {
            QTRY_COMPARE(toastText(), QStringLiteral("Connected"));
            QTRY_VERIFY(gui_find::button(m_page, QStringLiteral("disconnect")));
            goHome();
        }
        QCOMPARE(m_app->router()->location(), QStringLiteral("/home"));
        QCOMPARE(storedJson(clientId)["State"].get<bool>(), false);
        QTRY_VERIFY(!page);
        // The broker has taken in any connection the page opened once it accepts one opened after
        // the page went.
        const QString probe = clientId + QStringLiteral("-probe");
        QVERIFY(connectProbe(m_broker->anonymousPort(), probe.toUtf8()));
        QTRY_VERIFY(!connectLines(*m_broker, probe).isEmpty());
        // Either way a client let go: disconnected, or its socket closed while it waited for its
        // acknowledgement.
        if (before)
            QVERIFY(connectLines(*m_broker, clientId).isEmpty());
        else
            QTRY_VERIFY(m_broker->log().contains(QStringLiteral("Client %1 ").arg(clientId)));
        QCOMPARE(connectLines(*m_broker, clientId).size(), connectsAtLeave);
        QVERIFY2(!flags.contains(true), qPrintable(QString::number(flags.size())));
        QCOMPARE(storedJson(clientId)["State"].get<bool>(), false);
        QVERIFY2(toasts.isEmpty(), qPrintable(toasts.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(TestMqttPage)
#include "test_mqtt_page.moc"
