#pragma once

#include "fakes/fake_http_server.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>

// A v3-family device's web interface on loopback: the JSON resources, the health check, the
// io ports and the forms, over the fake HTTP server, which records every request. Each
// resource answers its current body with 200; a test changes the body (setResource), scripts
// a reply of its own for a path (script: a status, malformed JSON, a wrong kind, a stall), or
// reads what the forms received (server().requests()).
class FakeV3Device : public QObject {
    Q_OBJECT
public:
    explicit FakeV3Device(QObject* parent = nullptr);

    // 127.0.0.1 by default; 127.0.0.2 where the device's SSH must sit beside it.
    bool listen(const QHostAddress& address = QHostAddress(QStringLiteral("127.0.0.1")));
    QString baseUrl() const { return m_server.baseUrl(); }
    FakeHttpServer& server() { return m_server; }

    // The body "/index.json", "/status.json", ... answer with 200.
    void setResource(const QByteArray& path, const QByteArray& json);
    QByteArray resource(const QByteArray& path) const { return m_resources.value(path); }
    // A reply of the test's own for GET or POST of a path, in place of the device's.
    void script(const QByteArray& method, const QByteArray& path, FakeHttpReply reply);
    // Back to the device's own answer.
    void unscript(const QByteArray& method, const QByteArray& path);

    // The requests that went to one path (any method), in arrival order.
    QList<FakeHttpRequest> requestsTo(const QByteArray& path) const;
    // Spins until `count` requests went to `path`.
    bool waitForPath(const QByteArray& path, int count = 1, int timeoutMs = 5000);

    // Plain records of a device with a card, two io ports, an IoT thing and a playlist.
    static QByteArray sampleInfo();
    static QByteArray sampleStatus();
    static QByteArray sampleAbout();
    static QByteArray sampleGsm();
    static QByteArray sampleSettings();
    static QByteArray sampleClassD();
    static QByteArray samplePlayer();
    // The player record of the editions whose playlist names its media by a text.
    static QByteArray samplePlayerString();
    static QByteArray sampleIo();
    // An encoder v3's identity: the sample identity's keys and its streaming settings.
    static QByteArray sampleEncV3Info();

    // A v2 gateway instead: its own identity, about, class-D and player records (status, modem
    // and io as above), and the settings form taken at "/" itself. The identity names the
    // broker `mqttServer`:`mqttPort`.
    void useV2Samples(const QString& mqttServer = QString(), qint64 mqttPort = 0);
    static QByteArray sampleV2Info(const QString& mqttServer, qint64 mqttPort);
    static QByteArray sampleV2About();
    static QByteArray sampleV2ClassD();
    static QByteArray sampleV2Player();

    // A legacy encoder instead: its identity (naming the broker `mqttServer`:`mqttPort`), status,
    // about, modem and player records; its forms answer 302, as the encoder's do.
    void useEncSamples(const QString& mqttServer = QString(), qint64 mqttPort = 0);
    static QByteArray sampleEncInfo(const QString& mqttServer, qint64 mqttPort);
    static QByteArray sampleEncStatus();
    static QByteArray sampleEncAbout();
    static QByteArray sampleEncGsm();
    static QByteArray sampleEncPlayer();

    // The status every form POST is answered with (200 unless set); the body stays empty.
    void setFormStatus(int status) { m_formStatus = status; }

private:
    void answer(const QByteArray& method, const QByteArray& path);
    FakeHttpReply ioSwitch(const FakeHttpRequest& request);

    FakeHttpServer m_server;
    QMap<QByteArray, QByteArray> m_resources;
    QMap<std::pair<QByteArray, QByteArray>, FakeHttpReply> m_scripts;
    QList<QByteArray> m_forms;
    int m_formStatus = 200;
};
