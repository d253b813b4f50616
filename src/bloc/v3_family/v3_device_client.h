#pragma once

#include "bloc/bloc_base.h"
#include "bloc/large_reply.h"
#include "bloc/stream.h"
#include "bloc/v3_family/v3_links.h"
#include "entity/json/json_model.h"
#include "entity/v3/device_ioct.h"
#include "platform/debug_log.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The web interface every v3-family device serves on its LAN address, as the family blocs use
// it: JSON resources read with GET, forms written with POST, the device registration on the
// administration server. It writes the log lines and message texts the family blocs share and
// hands the decoded results back; the bloc pushes them into its streams.
//
// The client lives inside its bloc. Every operation checks after each wait that the bloc is
// still there and its page has not left (OwnerGuard), and gives nothing back when it is not, so a
// reply that arrives after the page has left touches nothing. The device's replies are handled in
// the order they arrive, whatever their status or failure, a body longer than 64 KiB decoded off
// the window thread (see large_reply::Line), also where it only goes into a message.
class V3DeviceClient {
public:
    V3DeviceClient(QObject* owner, Stream<QString>& message, V3Links links);

    const V3Links& links() const { return m_links; }
    // deviceAddress + path, read now.
    QString deviceUrl(const QString& path) const;
    // Pushes onto the bloc's message stream (dropped once the stream is closed).
    void message(const QString& text) { m_message.sink(text); }
    // A connection preset whose deployment addresses are unset or placeholders writes nothing,
    // since the device would reboot to no platform: logs operation + ": preset " + preset + " is
    // not configured" and shows "fail preset not configured".
    void refuseUnconfiguredPreset(const QString& operation, const QString& preset);
    bool messageOpen() const { return !m_message.isClosed(); }
    // The bloc and its message stream, for pieces that report like the client (null owner once
    // the bloc has gone).
    QObject* owner() const { return m_owner.get(); }
    Stream<QString>& messageStream() { return m_message; }
    // The device the page shows: the id of the last identity read that named one. A reply about
    // another device (a check that answers after the page moved on) changes nothing.
    void showDevice(const QString& deviceId) { *m_shown = deviceId; }
    std::shared_ptr<const QString> shownDevice() const { return m_shown; }

    // One JSON resource. The reply's status goes to the log as logName + " " + status (no line
    // when logName is empty); a body in the log is cut past 64 KiB (debugLogBody). Only a 200 whose
    // body is a JSON object of the record's shape gives a record; a failed request or a body that is not JSON
    // is logged (or shows the family's failure text) and gives nothing; JSON of another kind, or not of the
    // record's shape, is logged and dropped without a text.
    struct Read {
        QString path;
        QString logName;
        bool quietWhenClosed = false; // log failures only while the message stream is open
        // The reply's log line after logName: the status, the body (written before the status
        // is looked at) or the status, " - " and the body.
        enum class LogForm { Status, Body, StatusAndBody };
        LogForm logForm = LogForm::Status;
        // A family's failure texts. With `failureText` set, a failed request shows it + " " +
        // the reason (in place of the log line), and a status other than 200 shows it alone,
        // with " " + the status or with " " + the body, as `otherStatus` says.
        enum class OtherStatus { Silent, Text, TextStatus, TextBody };
        QString failureText = QString();
        OtherStatus otherStatus = OtherStatus::Silent;

        // A read with a family's failure texts.
        static Read of(const char* path, const char* logName, QString failureText, OtherStatus otherStatus,
            LogForm logForm = LogForm::Status);
    };
    template <class Record> QCoro::Task<std::optional<Record>> read(Read what);
    // The record of a read handed to `sink`, unless the bloc went meanwhile.
    template <class Record> QCoro::Task<> readInto(Read what, std::function<void(const Record&)> sink);

    // "/api/health": whether it answered 200; a failure is logged and counts as false.
    // Nothing when the bloc went meanwhile.
    QCoro::Task<std::optional<bool>> checkInternet();

    // "/io.json": the ports of a 200 reply (an empty list included). Another status or a failure
    // shows "lỗi lấy thông tin ioct" (+ " " + the failure) and gives nothing; a reply of the
    // wrong shape is logged and gives nothing.
    QCoro::Task<std::optional<QList<Port>>> getIoct();
    // "/io-ct.json?addr=..&cmd=..": the reply's {"addr", "value"}, with the same failure texts. It
    // changes the device, so it goes out once, as a write does.
    QCoro::Task<std::optional<std::pair<qint64, qint64>>> ioctControl(int address, int command);
    // The page's kept io ports: a "/io.json" reply replaces them and `push` gets them; a switch
    // reply sets the value of the first port with its address and pushes the list again, also
    // when none matched. A failure keeps the list.
    using PushPorts = std::function<void(const QList<Port>&)>;
    QCoro::Task<> refreshPorts(QList<Port>& ports, PushPorts push);
    QCoro::Task<> switchPort(QList<Port>& ports, int address, int command, PushPorts push);

    // One form write: the fields posted form-encoded (UTF-8, "charset=utf-8" on the form header
    // set's content type) to deviceAddress + path.
    struct FormWrite {
        enum class OnFailure {
            Message, // "fail " + failure + failureSuffix on the message stream
            Log, // the failure's text in the log
            LogFail, // "fail " + failure in the log
            None, // only the family's failure message, if any
        };
        QString path;
        http::Fields fields;
        QString logBefore; // logged as logBefore + " " + the field map; none when empty
        QString logReply; // logged as logReply + " " + status; none when empty
        bool logReplyBody = false; // the reply's line also carries " " + the body
        int successStatus = 200; // the family's status of a form taken (302 on the legacy encoder)
        QString successText; // pushed on the success status; none when empty
        std::function<void()> onSuccess; // runs after the success text
        bool reportStatus = false; // another status pushes "fail " + body + " " + status
        OnFailure onFailure = OnFailure::Log;
        QString failureSuffix;
        // A family's texts: the message for a status other than the success one (in place of
        // reportStatus), and the message for a failed request (besides onFailure). The first is
        // made off the window thread for a body over 64 KiB, so it reads only the reply.
        std::function<QString(const http::Response&)> otherStatusText;
        std::function<QString(const QString& failure)> failureMessage;
        // Both family texts as prefix + the status or the reason, and nothing logged; nothing
        // changes for an empty prefix.
        void reportWith(const QString& failurePrefix);
    };
    QCoro::Task<> writeForm(FormWrite write);

    // The class-D configuration with the monitored channel pair (0 "1-3", 1 "2-4") and the fixed
    // values ("classd " + status in the log).
    // The device clock set to the workstation's Unix time ("getDeviceAdminSetTime " + status).
    // Without `failurePrefix` the reply is only logged; with it, a status other than
    // `successStatus` shows the prefix + the status and a failed request the prefix + the reason.
    QCoro::Task<> classDCfgMonitorChannel(int channel, QString failurePrefix = {});
    QCoro::Task<> setDeviceAdminSetTime(QString failurePrefix = {}, int successStatus = 200);
    static http::Fields classDForm(int channel);
    static http::Fields clockForm(qint64 unixSeconds);

    // What a pre-check found out about a device: known, not known, nothing (the check failed,
    // with the failure's text), or a reply of the wrong shape (with the decoder's text).
    struct KnownCheck {
        enum class Result { Known, NotKnown, Failed, Malformed };
        Result result = Result::NotKnown;
        QString failure;

        static KnownCheck known() { return { Result::Known, {} }; }
        static KnownCheck notKnown() { return { Result::NotKnown, {} }; }
        static KnownCheck failed(const QString& text) { return { Result::Failed, text }; }
        static KnownCheck malformed(const QString& text) { return { Result::Malformed, text }; }
    };

    // The registration of a device on the administration server: the POST, whose status is
    // logged. A family that checks first whether the IoT platform already knows the device gives
    // `alreadyKnown`: a known device shows "thiết bị đã được thêm lên hệ thống" and is not
    // registered; a check that got no answer counts as not known, so the device is registered;
    // a reply of the wrong shape is logged and ends the registration without a text.
    // `beforePost` is waited for between the check and the POST (the bloc's login, whose token
    // the POST carries). `afterCreated` runs after a 201; with `showsOtherStatus` another status
    // shows "thêm thiết bị lỗi " + status + ":" + body, else it is only logged. A failed POST
    // shows "thêm thiết bị lỗi " + its text. An empty device id starts nothing.
    struct Registration {
        std::function<QCoro::Task<KnownCheck>()> alreadyKnown;
        std::function<QCoro::Task<>()> beforePost;
        std::function<void()> afterCreated;
        bool showsOtherStatus = false;
    };
    QCoro::Task<> addThing(QString deviceId, Registration registration);
    static QByteArray registrationBody(const QString& deviceId);

    // "{name: value, name: value}", the form's text in the log.
    static QString fieldMapText(const http::Fields& fields);
    // The text of a failure of a request or of a reply that did not decode; rethrows others.
    static QString failureText(const std::exception_ptr& failure);

private:
    // The GET of a read, its log line and its texts for a failed request or another status: the
    // body of a 200, else nothing (also when the bloc went meanwhile).
    QCoro::Task<std::optional<QByteArray>> replyBody(Read read);
    // A read's failure: the family's text + " " + `text`, else (as `read` says) the log line.
    void reportFailure(const Read& read, const QString& text);
    // A 200 body a read could not decode: JSON of another kind is logged, the decoder's failure
    // reported as the read's failure.
    void bodyRefused(const Read& read, const std::exception_ptr& failure);
    // GET of an io resource, `take` of its object: a non-200 status, a failed request or a body
    // that is not JSON shows the io failure text; JSON of the wrong shape is logged.
    template <class T>
    QCoro::Task<std::optional<T>> ioctRequest(
        QString path, T (*take)(const OrderedJson&), http::Effect effect);

    OwnerGuard<QObject> m_owner;
    Stream<QString>& m_message;
    V3Links m_links;
    large_reply::Line m_replies;
    std::shared_ptr<QString> m_shown = std::make_shared<QString>();
};

template <class Record> QCoro::Task<std::optional<Record>> V3DeviceClient::read(Read what)
{
    OwnerGuard<QObject> owner = m_owner;
    Stream<QString>* messageStream = &m_message;
    auto request = replyBody(what);
    const std::optional<QByteArray> body = co_await request;
    if (!body || !owner)
        co_return std::nullopt;
    // The record's own refusal (a member of the wrong kind, a date-time that does not parse) is
    // only logged; the body's (not JSON, not an object) is the read's failure.
    std::optional<large_reply::Attempt<Record>> made;
    std::exception_ptr failure;
    try {
        auto reading = m_replies.decoded(*body, [](const QByteArray& utf8) {
            const OrderedJson json = decodeJsonObject(utf8);
            return large_reply::attempt([&json] { return Record::fromJson(json); });
        });
        made = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!owner)
        co_return std::nullopt;
    if (failure) {
        bodyRefused(what, failure);
        co_return std::nullopt;
    }
    try {
        co_return std::move(*made).take();
    } catch (const std::exception& e) {
        if (!what.quietWhenClosed || !messageStream->isClosed())
            debugLog(QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

template <class Record>
QCoro::Task<> V3DeviceClient::readInto(Read what, std::function<void(const Record&)> sink)
{
    OwnerGuard<QObject> owner = m_owner;
    auto request = read<Record>(std::move(what));
    const std::optional<Record> record = co_await request;
    if (owner && record)
        sink(*record);
}
