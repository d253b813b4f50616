#pragma once

#include "bloc/bloc_base.h"
#include "bloc/device_mqtt/device_mqtt_connection.h"
#include "bloc/device_mqtt/mqtt_device_command.h"
#include "bloc/large_reply.h"
#include "bloc/stream.h"
#include "entity/json/date_time.h"
#include "entity/playlist.h"
#include "entity/v2/device_info.h"
#include "platform/http_client.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The bloc of the v4 gateway page ("tarnV4"), which tests the device through the maker's cloud.
// The road to a ready page runs once, each step after the one before: the token login with the
// settings' cloud user (in lower case) and password, the account's playlists with the token's
// header set, then the cloud broker (the deployment's host, port 18083, plain TCP, MQTT 3.1,
// the settings' broker user and password, client id "kevtool-" + the run's uuid). Each failure
// stops the road with its text on the message stream; a reply of another shape stops it with a
// log line only. The token lives only in the header set handed to the playlist read.
//
// The show command (opcode 70) goes to "h2/d/" + the device id; an id that is not digits and a
// broker that is not connected send nothing and only log.
class BlocTarnV4 : public BlocBase {
    Q_OBJECT

    BLOC_STREAM(QString, Message)
    BLOC_STREAM(QList<playlist::Playlist>, Playlist)
    BLOC_STREAM(playlist::Playlist, PlSelect)
    BLOC_STREAM(DeviceInfo, DeviceInfo) // nothing feeds it

public:
    static constexpr int kBrokerPort = 18083;

    BlocTarnV4();

    // Ends the road and closes the message stream.
    void dispose() override;

    // Starts the road without waiting for it.
    void login();
    // Creates the cloud client and connects it (once the playlists are in).
    void connectMqtt();
    // Disconnects the cloud client, if any, and ends the road: a login or playlist reply still on
    // its way starts nothing more. The page calls it when it leaves.
    void disconnectMqtt();

    // The show of the media list text `files` to the device: created and approved, or deleted.
    // True when the command was handed to the broker connection.
    bool testPlayShow(const QString& deviceId, const QString& files, const DateTime& now = DateTime::now());
    bool removeShow(const QString& deviceId, const QString& files, const DateTime& now = DateTime::now());

    // Tests only: the broker port in place of 18083 (0 restores it).
    static void setBrokerPortForTests(int port);

private:
    // One REST step of the road: `make` of the JSON of a 200 reply (both off the window thread
    // for a body over 64 KiB), or what refused it. A failed request, another status or a body that
    // is not JSON shows `failureText`; once the road has ended nothing is shown.
    template <class T>
    QCoro::Task<std::optional<large_reply::Attempt<T>>> fetch(QCoro::Task<http::Response> request,
        QString step, QString failureText, T (*make)(const OrderedJson&));
    QCoro::Task<> runLogin();
    QCoro::Task<> getPlaylist(http::Headers headers);
    bool sendShow(const QString& deviceId, const QString& files, mqtt_device_command::ShowAction action,
        const DateTime& now);

    DeviceMqttConnection m_mqtt;
    bool m_stopped = false;
};
