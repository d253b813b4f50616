// Closing the tool while a large MQTT record is being made, in a process of its own
// (fakes/tool_process.h): the process ends without waiting for the record, which is dropped, and
// the next start opens every box with what was stored before.

#include "entity/app_setting.h"
#include "fakes/json_payloads.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "fakes/tool_process.h"
#include "mqtt_test_support.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace mqtt_test;

class TestToolClose : public QObject {
    Q_OBJECT
private slots:
    void closingWhileARecordIsMadeEndsAndKeepsTheStore()
    {
        MosquittoFixture broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        TestHome home;
        TestDeployment deployment;
        // The technician's settings, stored by an earlier run.
        AppSetting setting = AppSetting::defaultRecord();
        setting.print_url = QStringLiteral("http://127.0.0.1:1/own-printer");
        const QString settingText = jsonText(setting.toJson());
        store::init(home.documents());
        store::openBox(QStringLiteral("hive-setting"))->put(QStringLiteral("hive-setting"), settingText);
        store::closeAll();

        const QString clientId = QStringLiteral("tool-close");
        tool_process::ToolProcess tool(broker.anonymousPort(), clientId, QStringLiteral("big/#"));
        QVERIFY2(tool.waitForLine("ready", 60000), tool.standardOutput().constData());
        QTRY_VERIFY_WITH_TIMEOUT(broker.log().contains(clientId + QStringLiteral(" 1 big/#")), 10000);

        // 64 MB: more than a second of decoding, checking and logging on the tool's worker.
        QTemporaryDir work;
        const QString payloadFile = work.filePath(QStringLiteral("large.json"));
        {
            QFile file(payloadFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray payload = json_payloads::arrayOf(
                QByteArrayLiteral(R"({"level": -42.5, "state": "playing", "note": "xin chào"})"), 64 << 20);
            QCOMPARE(file.write(payload), payload.size());
        }
        QProcess publisher;
        publisher.start(QStringLiteral("mosquitto_pub"),
            { QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                QString::number(broker.anonymousPort()), QStringLiteral("-q"), QStringLiteral("1"),
                QStringLiteral("-t"), QStringLiteral("big/one"), QStringLiteral("-f"), payloadFile });
        QVERIFY2(tool.waitForLine("closing", 60000), tool.standardOutput().constData());

        QVERIFY2(tool.waitForEnd(10000), "the tool is still running 10 s after its window closed");
        QVERIFY(tool.endedNormally());
        // The record under way was dropped, not finished on the way out.
        QVERIFY(!tool.standardError().contains("MQTT MESSAGE {\"topic\": \"big/one\""));
        publisher.waitForFinished(10000);

        // The next start opens every box, holding what was stored before.
        store::init(home.documents());
        try {
            openBoxes();
        } catch (const StoreError& error) {
            QFAIL(error.what());
        }
        QCOMPARE(*GlobalVariable::boxSetting()->get(QStringLiteral("hive-setting")), settingText);
        const OrderedJson profile = storedJson(clientId);
        QCOMPARE(QString::fromStdString(profile["Name"].get<std::string>()), QStringLiteral("closing"));
        QCOMPARE(profile["State"].get<bool>(), false); // disconnected as the page went
        store::closeAll();
    }
};

int main(int argc, char** argv)
{
    if (tool_process::isChild(argc, argv))
        return tool_process::runChild(argc, argv);
    QApplication app(argc, argv);
    TestToolClose test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_tool_close.moc"
