#include "bloc/admin_login.h"
#include "entity/app_setting.h"
#include "fakes/await_task.h"
#include "fakes/fake_http_server.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "platform/debug_log.h"
#include "utils/global_variable.h"

#include <QtTest>

namespace {

const http::Headers kLoginHeaders {
    { "Accept", "application/json" },
    { "Content-Type", "application/json; charset=utf-8" },
    { "Access-Control-Allow-Credentials", "false" },
    { "Access-Control-Allow-Headers",
        "Origin,Content-Type,X-Amz-Date,Authorization,X-Api-Key,X-Amz-Security-Token,locale" },
    { "Access-Control-Allow-Origin", "*" },
    { "Access-Control-Allow-Methods", "GET, POST, OPTIONS, PUT, PATCH, DELETE" },
};

http::Headers tokenHeaders(const QString& token)
{
    return { { "Accept", "application/json" }, { "Content-Type", "application/json" },
        { "Access-Control-Allow-Origin", "*" },
        { "Access-Control-Allow-Methods", "GET, POST, OPTIONS, PUT, PATCH, DELETE" },
        { "Authorization", token } };
}

// One login; the texts it showed.
QStringList login()
{
    QStringList messages;
    test_support::awaitTask(
        admin_login::loginVirelAdmin([&](const QString& text) { messages.append(text); }));
    return messages;
}

// A fake administration server that the deployment points at.
struct AdminFixture {
    TestHome home;
    TestStore store;
    FakeHttpServer server;
    TestDeployment deployment;

    AdminFixture()
    {
        GlobalVariable::setHttpHeadersVirelAdmin({});
        if (!server.listen())
            qFatal("no port for the fake administration server");
        deployment.set(QStringLiteral("servers/admin_base_url"), server.baseUrl());
    }
};

} // namespace

class TestAdminLogin : public QObject {
    Q_OBJECT
private slots:
    void successSetsTheAdminHeaderSetExactly()
    {
        AdminFixture f;
        AppSetting setting = AppSetting::defaultRecord();
        setting.setCredential(Credential::AdminUser, QStringLiteral("kỹ thuật"));
        setting.setCredential(Credential::AdminPassword, QStringLiteral("pa\"ss"));
        app_setting::save(setting);
        f.server.route(
            "POST", "/admin/login", FakeHttpReply::json(200, "{\"token\":\"eyJ.tok.en\",\"user\":1}"));

        DebugLogCapture log;
        QCOMPARE(login(), QStringList());
        QCOMPARE(GlobalVariable::httpHeadersVirelAdmin(), tokenHeaders(QStringLiteral("eyJ.tok.en")));

        const FakeHttpRequest request = f.server.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/admin/login"));
        QCOMPARE(request.body,
            QString::fromUtf8("{\"username\":\"kỹ thuật\",\"password\":\"pa\\\"ss\"}").toUtf8());
        for (const auto& [name, value] : kLoginHeaders)
            QCOMPARE(QString::fromUtf8(request.header(name.toUtf8())), value);
        QVERIFY(request.header("Authorization").isNull());
        // The status alone is logged: no password, no token.
        QVERIFY(log.contains(QStringLiteral("200")));
        QVERIFY(!log.anyContains(QStringLiteral("pa\"ss")));
        QVERIFY(!log.anyContains(QStringLiteral("eyJ.tok.en")));
    }

    void nothingStoredLogsInAsSuperadmin()
    {
        AdminFixture f;
        f.server.route("POST", "/admin/login", FakeHttpReply::json(200, "{\"token\":\"t\"}"));
        QCOMPARE(login(), QStringList());
        QCOMPARE(f.server.lastRequest().body, QByteArray("{\"username\":\"superadmin\",\"password\":\"\"}"));
    }

    void failuresKeepTheFirstToken()
    {
        AdminFixture f;
        f.server.routeSequence("POST", "/admin/login",
            { FakeHttpReply::json(200, "{\"token\":\"first\"}"),
                FakeHttpReply::json(401, "{\"error\":\"bad\"}"), FakeHttpReply::text(200, "not json"),
                FakeHttpReply::json(200, "{\"token\":7}"), FakeHttpReply::json(200, "[\"token\"]") });
        QCOMPARE(login(), QStringList());
        QCOMPARE(login(), QStringList { QString::fromUtf8("fail {\"error\":\"bad\"} 401") });
        const QStringList notJson = login();
        QCOMPARE(notJson.size(), 1);
        QVERIFY2(notJson.first().startsWith(QLatin1String("fail ")) && notJson.first().size() > 5,
            qPrintable(notJson.first()));
        // A 200 whose JSON holds no text token: the debug log only.
        DebugLogCapture log;
        QCOMPARE(login(), QStringList());
        QCOMPARE(login(), QStringList());
        QVERIFY(log.anyStartsWith(QStringLiteral("loginVirelAdmin: ")));
        QCOMPARE(GlobalVariable::httpHeadersVirelAdmin(), tokenHeaders(QStringLiteral("first")));
    }

    void unreachableServerShowsTheError()
    {
        AdminFixture f;
        const quint16 port = f.server.port();
        f.server.close();
        f.deployment.set(
            QStringLiteral("servers/admin_base_url"), QStringLiteral("http://127.0.0.1:%1").arg(port));
        const QStringList messages = login();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first(), QStringLiteral("fail Connection refused"));
        QCOMPARE(GlobalVariable::httpHeadersVirelAdmin(), http::Headers());
    }
};

QTEST_GUILESS_MAIN(TestAdminLogin)
#include "test_admin_login.moc"
