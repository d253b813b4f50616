#pragma once

#include "entity/json/json_model.h"
#include "fakes/fake_http_server.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The operator's IoT platform on loopback: the bootstrap check answers per device id (404 for
// an id it was not told about), and the message endpoint of each accepted channel records every
// command (headers and body) and answers 202 unless told otherwise.
class FakeIotPlatform {
public:
    FakeIotPlatform();

    // "http://127.0.0.1:<port>"; it stays valid after stop().
    QString baseUrl() const { return m_baseUrl; }
    FakeHttpServer& server() { return *m_server; }
    // The platform goes away: later requests are refused.
    void stop() { m_server.reset(); }

    // "/things/bootstrap/" + the id as one percent-encoded segment, as the check sends it.
    static QByteArray bootstrapPath(const QString& deviceId);
    void setBootstrap(const QString& deviceId, const FakeHttpReply& reply);
    // A bootstrap reply body with the given thing, key and channel ids.
    static QByteArray bootstrapBody(
        const QString& thingId, const QString& thingKey, const QStringList& channels);
    QList<FakeHttpRequest> bootstrapRequests() const;

    // "/http/channels/" + channel + "/messages/virelv3/d".
    static QByteArray messagePath(const QString& channel);
    // Commands to this channel are taken (with the current message reply).
    void acceptMessages(const QString& channel);
    // The reply of every accepted channel from now on (status, body, delay); 202 by default.
    void setMessageReply(const FakeHttpReply& reply);
    QList<FakeHttpRequest> messages() const;
    bool waitForMessages(int count, int timeoutMs = 5000);

    // The one object of a command's envelope, and its "vs" decoded.
    static OrderedJson command(const FakeHttpRequest& message);
    static OrderedJson payload(const FakeHttpRequest& message);

private:
    QList<FakeHttpRequest> requestsUnder(const QByteArray& prefix) const;

    std::unique_ptr<FakeHttpServer> m_server;
    QString m_baseUrl;
    QStringList m_channels;
    FakeHttpReply m_messageReply;
};
