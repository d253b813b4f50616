#include "bloc/v3_family/v3_family_bloc.h"
#include "entity/v3/v3_info.h"
#include "entity/v3/v3_player.h"
#include "platform/debug_log.h"
#include "utils/global_variable.h"
#include "v3_bloc_fixture.h"

#include <QtTest>

#include <memory>

// A family put together from the shared pieces only, the way the encoder and the editions
// are: its own player record, a pre-check before the registration, another settings text.
namespace {

struct Probe {
    V3DeviceClient::KnownCheck check;
    int checks = 0;
    int created = 0;
};

class ProbeStrategy : public V3FamilyStrategy {
public:
    explicit ProbeStrategy(std::shared_ptr<Probe> probe)
        : m_probe(std::move(probe))
    {
    }
    V3DeviceClient::FormWrite settingsForm(int txType, int sim) const override
    {
        V3DeviceClient::FormWrite write;
        write.path = QStringLiteral("/settings.htm");
        write.fields = { { QStringLiteral("slTxType"), QString::number(txType) },
            { QStringLiteral("slSim"), QString::number(sim) } };
        write.logReply = QStringLiteral("changeSettings");
        write.successText = QStringLiteral("probe ok");
        write.reportStatus = true;
        write.onFailure = V3DeviceClient::FormWrite::OnFailure::Message;
        write.failureSuffix = QStringLiteral("}");
        return write;
    }
    V3DeviceClient::Registration registration(V3DeviceClient&, const QString&, const QString&) override
    {
        auto probe = m_probe;
        return { [probe]() -> QCoro::Task<V3DeviceClient::KnownCheck> {
                    ++probe->checks;
                    co_return probe->check;
                },
            [probe] { ++probe->created; } };
    }
    QCoro::Task<> sendShowAudio(V3DeviceClient&, AudioShow) override { co_return; }
    QCoro::Task<> sendShowFM(V3DeviceClient&, FmShow) override { co_return; }
    QCoro::Task<> streamBack(V3DeviceClient&, Streamback) override { co_return; }

private:
    std::shared_ptr<Probe> m_probe;
};

class ProbeBloc : public V3FamilyBloc<V3Info, V3PlayerString> {
public:
    explicit ProbeBloc(std::shared_ptr<Probe> probe)
        : V3FamilyBloc(std::make_unique<ProbeStrategy>(std::move(probe)), V3Links::process(),
            label_print::LabelFamily::HtnObel)
    {
    }
};

struct Fixture : V3BlocFixture {
    Fixture() { admin.route("POST", "/admin/devices", FakeHttpReply::json(201, "{}")); }
};

} // namespace

class TestV3FamilyBloc : public QObject {
    Q_OBJECT
private slots:
    void preCheckDecidesTheRegistration()
    {
        Fixture f;
        auto probe = std::make_shared<Probe>();
        ProbeBloc bloc(probe);
        QStringList messages;
        QObject context;
        bloc.streamMessage().listen(&context, [&](const QString& text) { messages << text; });
        DebugLogCapture log;

        probe->check = V3DeviceClient::KnownCheck::known();
        bloc.getDeviceInfo();
        QTRY_COMPARE(messages, QStringList { "thiết bị đã được thêm lên hệ thống" });
        QVERIFY(log.contains(QStringLiteral("isIot true")));
        QCOMPARE(f.admin.requestCount(), 0);

        probe->check = V3DeviceClient::KnownCheck::notKnown();
        bloc.getDeviceInfo();
        QVERIFY(f.admin.waitForRequests(1));
        QTRY_COMPARE(probe->created, 1);
        QVERIFY(log.contains(QStringLiteral("isIot false")));
        QCOMPARE(probe->checks, 2);
        QCOMPARE(messages.size(), 1);
        // The plain identity log form: the host, then the URL alone.
        QVERIFY(log.contains(f.device.baseUrl() + QStringLiteral("/index.json")));
    }

    void familyRecordAndTextsComeFromTheFamily()
    {
        Fixture f;
        ProbeBloc bloc(std::make_shared<Probe>());
        QList<V3PlayerString> players;
        QStringList messages;
        QObject context;
        bloc.streamPlayer().listen(&context, [&](const V3PlayerString& p) { players << p; });
        bloc.streamMessage().listen(&context, [&](const QString& text) { messages << text; });
        f.device.setResource(
            "/player.json", R"({"playlist":[{"mid":"A1","cycle":1,"file":"f","t_now":0,"t_end":9}]})");
        bloc.getPlayer();
        QTRY_COMPARE(players.size(), 1);
        QCOMPARE(players.first().playlist.first().mid, QStringLiteral("A1"));

        bloc.changeSettings(0, 1);
        QTRY_COMPARE(messages, QStringList { "probe ok" });
        QCOMPARE(f.device.requestsTo("/settings.htm").first().body, QByteArray("slTxType=0&slSim=1"));
        f.device.script("POST", "/settings.htm", FakeHttpReply::closed());
        bloc.changeSettings(0, 1);
        QTRY_COMPARE(messages.size(), 2);
        QVERIFY(messages.last().startsWith(QStringLiteral("fail "))
            && messages.last().endsWith(QLatin1Char('}')));
    }
};

QTEST_GUILESS_MAIN(TestV3FamilyBloc)
#include "test_v3_family_bloc.moc"
