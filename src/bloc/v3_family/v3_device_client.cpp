/*
 * Runs the HTTP exchanges as coroutines and turns each outcome into a value for the caller, a
 * message on the bloc's stream or a log line. The operations share one pattern: copy what the
 * request needs into locals, await, test the owner guard, and then go back to the members. Reads,
 * io requests and form writes pass through m_replies, with turn() when there is nothing to make
 * from a body and decoded() when there is. The health check and the registration stay outside that
 * line. The form operations fill a FormWrite and leave the sending and reporting to writeForm.
 */
#include "bloc/v3_family/v3_device_client.h"

#include "platform/log_mask.h"

#include <QDateTime>
#include <QUrl>

namespace {

const QString kIoctFailure = QStringLiteral("lỗi lấy thông tin ioct");

// Like switchedPort below, a free function with the signature ioctRequest expects of its `take`
// pointer.
QList<Port> ioPorts(const OrderedJson& json)
{
    return DeviceIoct::fromJson(json).devices;
}

// A switch reply's {"addr", "value"}.
std::pair<qint64, qint64> switchedPort(const OrderedJson& json)
{
    return std::pair(
        jsonmodel::readRequired<qint64>(json, "addr"), jsonmodel::readRequired<qint64>(json, "value"));
}

} // namespace

// `message` is kept by reference and must outlive the client. The coroutines carry a pointer to
// the same stream and use it after the owner guard has confirmed that the bloc is still there.
V3DeviceClient::V3DeviceClient(QObject* owner, Stream<QString>& message, V3Links links)
    : m_owner(owner)
    , m_message(message)
    , m_links(std::move(links))
{
}

// quietWhenClosed is not among the parameters and stays false; a caller that wants it sets it on
// the result. Both C strings are read as Latin-1.
V3DeviceClient::Read V3DeviceClient::Read::of(
    const char* path, const char* logName, QString failureText, OtherStatus otherStatus, LogForm logForm)
{
    Read read;
    read.path = QString::fromLatin1(path);
    read.logName = QString::fromLatin1(logName);
    read.failureText = std::move(failureText);
    read.otherStatus = otherStatus;
    read.logForm = logForm;
    return read;
}

// No separator is added between the two parts, so a path brings its own leading slash, as
// "/io.json" does.
QString V3DeviceClient::deviceUrl(const QString& path) const
{
    return m_links.deviceAddress() + path;
}

// This reports and does nothing else: the caller has to return by itself before it builds the
// write.
void V3DeviceClient::refuseUnconfiguredPreset(const QString& operation, const QString& preset)
{
    debugLog(operation + QStringLiteral(": preset ") + preset + QStringLiteral(" is not configured"));
    message(QStringLiteral("fail preset not configured"));
}

// `failure` must hold an exception, since rethrowing a null pointer is undefined. A type without a
// handler here leaves as an exception, and from a coroutine it goes on to whoever awaits that
// coroutine.
QString V3DeviceClient::failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const http::HttpFailure& e) {
        return e.text();
    } catch (const JsonFormatError& e) {
        return e.message();
    } catch (const JsonTypeError& e) {
        return e.message();
    }
}

QString V3DeviceClient::fieldMapText(const http::Fields& fields)
{
    return log_mask::pairsText(fields);
}

QCoro::Task<std::optional<QByteArray>> V3DeviceClient::replyBody(Read read)
{
    // Locals live in the coroutine frame and outlast the client. After the co_await the bloc may
    // have taken the client with it, so no member may be read before the owner test.
    OwnerGuard<QObject> owner = m_owner;
    Stream<QString>* messageStream = &m_message;
    const http::HttpClient client = m_links.httpClient();
    const QString url = deviceUrl(read.path);
    const http::Headers headers = m_links.deviceReadHeaders();
    std::optional<http::Response> reply;
    QString failure;
    try {
        auto request = client.get(url, headers);
        reply = co_await request;
    } catch (...) {
        // The language forbids co_await inside a handler, so the reason is kept as text and the
        // failure is reported after the block, where it can wait for its turn.
        failure = failureText(std::current_exception());
    }
    if (!owner)
        co_return std::nullopt;
    if (!reply) {
        // A failed request takes its turn like any reply of the line.
        auto waiting = m_replies.turn();
        co_await waiting;
        // Waiting for the turn was a second suspension, so the owner is tested again before a
        // member function runs.
        if (owner)
            reportFailure(read, failure);
        co_return std::nullopt;
    }
    const QString status = QString::number(reply->statusCode);
    // The log line is written on arrival, before the reply takes its turn and whatever its status,
    // so the log can run ahead of the messages.
    if (!read.logName.isEmpty()) {
        switch (read.logForm) {
        case Read::LogForm::Status:
            debugLog(read.logName + QLatin1Char(' ') + status);
            break;
        case Read::LogForm::Body:
            debugLogBody(read.logName + QLatin1Char(' '), reply->body);
            break;
        case Read::LogForm::StatusAndBody:
            debugLogBody(read.logName + QLatin1Char(' ') + status + QStringLiteral(" - "), reply->body);
            break;
        }
    }
    if (reply->statusCode == 200)
        co_return reply->body; // the caller reads it through the line
    // Another status takes its turn too; its text is made where a body of its size is read.
    const Read::OtherStatus other = read.failureText.isEmpty() ? Read::OtherStatus::Silent : read.otherStatus;
    // The lambda holds copies because a long body is handled on another thread. A silent read goes
    // through here as well, to keep its place in the order, and gives a null string. With the text
    // "error", TextStatus and a 404 the result is "error 404".
    auto making = m_replies.decoded(
        reply->body, [other, text = read.failureText, status](const QByteArray& body) -> QString {
            switch (other) {
            case Read::OtherStatus::Silent:
                return QString();
            case Read::OtherStatus::Text:
                return text;
            case Read::OtherStatus::TextStatus:
                return text + QLatin1Char(' ') + status;
            case Read::OtherStatus::TextBody:
                return text + QLatin1Char(' ') + QString::fromUtf8(body);
            }
            return QString();
        });
    const QString message = co_await making;
    // Null stands for "show nothing"; the other choices start from a failure text that is not
    // empty, so they cannot be mistaken for it.
    if (owner && !message.isNull())
        messageStream->sink(message);
    co_return std::nullopt;
}

// quietWhenClosed governs the log line alone. A read with a failure text goes to the stream even
// when the flag is set.
void V3DeviceClient::reportFailure(const Read& read, const QString& text)
{
    if (!read.failureText.isEmpty())
        m_message.sink(read.failureText + QLatin1Char(' ') + text);
    else if (!read.quietWhenClosed || !m_message.isClosed())
        debugLog(text);
}

// Called with the exception that read() stored while decoding. The handler for JsonTypeError keeps
// wrong shapes away from reportFailure, which would show the failure text for them.
void V3DeviceClient::bodyRefused(const Read& read, const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const JsonTypeError& e) {
        // JSON of another kind than an object: a reply of the wrong shape, dropped with a log line.
        if (!read.quietWhenClosed || !m_message.isClosed())
            debugLog(e.message());
    } catch (...) {
        reportFailure(read, failureText(std::current_exception()));
    }
}

// Takes no turn in m_replies, so its answer can overtake replies still being decoded. An
// HttpFailure gives false; other exceptions go on to the awaiting caller.
QCoro::Task<std::optional<bool>> V3DeviceClient::checkInternet()
{
    OwnerGuard<QObject> owner = m_owner;
    const http::HttpClient client = m_links.httpClient();
    const QString url = deviceUrl(QStringLiteral("/api/health"));
    const http::Headers headers = m_links.deviceReadHeaders();
    bool online = false;
    try {
        auto request = client.get(url, headers);
        const http::Response reply = co_await request;
        // The comparison is exact: a 204 counts as not online.
        online = reply.statusCode == 200;
    } catch (const http::HttpFailure& e) {
        if (owner)
            debugLog(e.text());
    }
    if (!owner)
        co_return std::nullopt;
    co_return online;
}

// Common path of getIoct and ioctControl, which differ in path, `take` and effect. `take` is a
// plain function pointer, so the lambda that carries it into the decoder refers to nothing in the
// client.
template <class T>
QCoro::Task<std::optional<T>> V3DeviceClient::ioctRequest(
    QString path, T (*take)(const OrderedJson&), http::Effect effect)
{
    OwnerGuard<QObject> owner = m_owner;
    Stream<QString>* messageStream = &m_message;
    const http::HttpClient client = m_links.httpClient();
    const QString url = deviceUrl(path);
    const http::Headers headers = m_links.deviceReadHeaders();
    std::optional<http::Response> reply;
    QString failure;
    try {
        auto request = client.get(url, headers, effect);
        reply = co_await request;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!owner)
        co_return std::nullopt;
    if (!reply || reply->statusCode != 200) {
        // Its turn first, as every reply of the line.
        auto waiting = m_replies.turn();
        co_await waiting;
        // A reply with status 500 shows the bare text, a request that failed shows the text, a
        // space and the reason. The explicit QString gives both arms of the conditional one type
        // even where + yields a string-builder expression.
        if (owner)
            messageStream->sink(reply ? kIoctFailure : QString(kIoctFailure + QLatin1Char(' ') + failure));
        co_return std::nullopt;
    }
    try {
        auto reading = m_replies.decoded(
            reply->body, [take](const QByteArray& body) { return take(decodeJsonObject(body)); });
        std::optional<T> value = co_await reading;
        if (!owner)
            co_return std::nullopt;
        co_return value;
    } catch (const JsonTypeError& e) {
        // A reply of the wrong shape (not an object, or not the record) is dropped with a log line.
        if (owner)
            debugLog(e.message());
    } catch (...) {
        // A body that is not JSON ends here. Without the handler above, a wrong shape would come
        // here too and appear as a message instead of a log line.
        const QString text = failureText(std::current_exception());
        if (owner)
            messageStream->sink(kIoctFailure + QLatin1Char(' ') + text);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<Port>>> V3DeviceClient::getIoct()
{
    auto request = ioctRequest<QList<Port>>(QStringLiteral("/io.json"), &ioPorts, http::Effect::Reads);
    std::optional<QList<Port>> ports = co_await request;
    co_return ports;
}

QCoro::Task<std::optional<std::pair<qint64, qint64>>> V3DeviceClient::ioctControl(int address, int command)
{
    // The device offers the switch as a GET; it goes once, as every request that changes something.
    auto request = ioctRequest<std::pair<qint64, qint64>>(
        QStringLiteral("/io-ct.json?addr=%1&cmd=%2").arg(address).arg(command), &switchedPort,
        http::Effect::Changes);
    std::optional<std::pair<qint64, qint64>> state = co_await request;
    co_return state;
}

// `ports` refers to a list the bloc owns. An empty result also stands for a bloc that has gone, so
// the reference is not touched until a value has come back.
QCoro::Task<> V3DeviceClient::refreshPorts(QList<Port>& ports, PushPorts push)
{
    auto request = getIoct();
    const std::optional<QList<Port>> read = co_await request;
    if (!read)
        co_return; // a failure, or the bloc (and `ports` with it) went
    ports = *read;
    push(ports);
}

QCoro::Task<> V3DeviceClient::switchPort(QList<Port>& ports, int address, int command, PushPorts push)
{
    auto request = ioctControl(address, command);
    const auto reply = co_await request;
    if (!reply)
        co_return;
    // Address and value are taken from the reply, not from the arguments, so the list shows what
    // the device reported. A reply of address 3 and value 1 sets the first port with addr 3 to 1.
    for (Port& port : ports) {
        if (port.addr == reply->first) {
            port.value = reply->second;
            break;
        }
    }
    push(ports);
}

// The order is fixed: log the reply, wait for its turn, test the owner, then report. Callbacks and
// messages come after that last test, because they reach into the bloc.
QCoro::Task<> V3DeviceClient::writeForm(FormWrite write)
{
    OwnerGuard<QObject> owner = m_owner;
    Stream<QString>* messageStream = &m_message;
    const http::HttpClient client = m_links.httpClient();
    const QString url = deviceUrl(write.path);
    const http::Headers headers = m_links.deviceFormHeaders();
    if (!write.logBefore.isEmpty())
        debugLog(write.logBefore + QLatin1Char(' ') + fieldMapText(write.fields));
    std::optional<http::Response> reply;
    QString failure;
    try {
        auto request = client.post(url, headers, http::encodeForm(write.fields));
        reply = co_await request;
    } catch (const http::HttpFailure& e) {
        failure = e.text();
    }
    if (!owner)
        co_return;
    if (reply && !write.logReply.isEmpty()) {
        const QString head = write.logReply + QLatin1Char(' ') + QString::number(reply->statusCode);
        if (write.logReplyBody)
            debugLogBody(head + QLatin1Char(' '), reply->body);
        else
            debugLog(head);
    }
    // The reply takes its turn among the device's replies; a text holding its body is made where a
    // body of its size is read.
    const bool taken = reply && reply->statusCode == write.successStatus;
    // Stays null when another status came and neither otherStatusText nor reportStatus asks for a
    // text; the null test further down then drops it.
    QString text;
    if (reply && !taken && (write.otherStatusText || write.reportStatus)) {
        // The whole response is copied into the lambda, since `compose` takes a Response and may
        // run on another thread. It wins over reportStatus. Without it, a body "busy" with status
        // 500 gives "fail busy 500".
        auto making = m_replies.decoded(reply->body,
            [compose = write.otherStatusText, status = reply->statusCode, whole = *reply](
                const QByteArray& body) -> QString {
                if (compose)
                    return compose(whole);
                return QStringLiteral("fail ") + QString::fromUtf8(body) + QLatin1Char(' ')
                    + QString::number(status);
            });
        text = co_await making;
    } else {
        // A form taken, a failed request and a status nobody reports have no text to make, but
        // they still wait so that their effects keep the order of the replies.
        auto waiting = m_replies.turn();
        co_await waiting;
    }
    if (!owner)
        co_return;
    if (taken) {
        if (!write.successText.isEmpty())
            messageStream->sink(write.successText);
        if (write.onSuccess)
            write.onSuccess();
        co_return;
    }
    if (reply) {
        if (!text.isNull())
            messageStream->sink(text);
        co_return;
    }
    // Independent of the switch below: a write with failureMessage and an onFailure other than
    // None reports the failure twice.
    if (write.failureMessage)
        messageStream->sink(write.failureMessage(failure));
    switch (write.onFailure) {
    case FormWrite::OnFailure::Message:
        messageStream->sink(QStringLiteral("fail ") + failure + write.failureSuffix);
        break;
    case FormWrite::OnFailure::Log:
        debugLog(failure);
        break;
    case FormWrite::OnFailure::LogFail:
        debugLog(QStringLiteral("fail ") + failure);
        break;
    case FormWrite::OnFailure::None:
        break;
    }
}

// Every write carries all ten fields. The channel is the one that varies, so choosing a channel
// also sends the nine fixed values again.
http::Fields V3DeviceClient::classDForm(int channel)
{
    return {
        { QStringLiteral("cfgMonitorCh"), QString::number(channel) },
        { QStringLiteral("cfgSzdLeft"), QStringLiteral("0") },
        { QStringLiteral("cfgSzdRight"), QStringLiteral("0") },
        { QStringLiteral("cfgMuteLeft"), QStringLiteral("0") },
        { QStringLiteral("cfgMuteRight"), QStringLiteral("0") },
        { QStringLiteral("cfgThreshold"), QStringLiteral("5") },
        { QStringLiteral("cfgSpk1Offset"), QStringLiteral("20") },
        { QStringLiteral("cfgSpk2Offset"), QStringLiteral("20") },
        { QStringLiteral("cfgSpk3Offset"), QStringLiteral("20") },
        { QStringLiteral("cfgSpk4Offset"), QStringLiteral("20") },
    };
}

// The three password fields go along empty. The time is an argument, so the form itself does not
// depend on the clock.
http::Fields V3DeviceClient::clockForm(qint64 unixSeconds)
{
    return {
        { QStringLiteral("txtPassOld"), QString() },
        { QStringLiteral("txtPassNew"), QString() },
        { QStringLiteral("txtPassNewCfn"), QString() },
        { QStringLiteral("txtCmd"), QStringLiteral("3") },
        { QStringLiteral("txtRtc"), QString::number(unixSeconds) },
    };
}

// The prefix is captured by copy because both functions run after the caller's string may be gone.
// It is joined without a space: "clock " and 404 give "clock 404". An empty prefix leaves the
// default, which logs a failed request.
void V3DeviceClient::FormWrite::reportWith(const QString& failurePrefix)
{
    if (failurePrefix.isEmpty())
        return;
    otherStatusText = [failurePrefix](const http::Response& reply) {
        return failurePrefix + QString::number(reply.statusCode);
    };
    failureMessage = [failurePrefix](const QString& failure) { return failurePrefix + failure; };
    onFailure = OnFailure::None;
}

QCoro::Task<> V3DeviceClient::classDCfgMonitorChannel(int channel, QString failurePrefix)
{
    FormWrite write;
    write.path = QStringLiteral("/classd.htm");
    write.fields = classDForm(channel);
    write.logReply = QStringLiteral("classd");
    write.reportWith(failurePrefix);
    auto request = writeForm(std::move(write));
    co_await request;
}

QCoro::Task<> V3DeviceClient::setDeviceAdminSetTime(QString failurePrefix, int successStatus)
{
    FormWrite write;
    write.successStatus = successStatus;
    write.path = QStringLiteral("/admin.htm");
    // The clock is read while the form is built, so the time the request takes to arrive is not
    // added.
    write.fields = clockForm(QDateTime::currentSecsSinceEpoch());
    write.logReply = QStringLiteral("getDeviceAdminSetTime");
    write.reportWith(failurePrefix);
    auto request = writeForm(std::move(write));
    co_await request;
}

// The id serves as both ext_id and name. The function uses nothing but its argument, which lets
// addThing run it on another thread.
QByteArray V3DeviceClient::registrationBody(const QString& deviceId)
{
    OrderedJson body = OrderedJson::object();
    body["ext_id"] = deviceId;
    body["name"] = deviceId;
    body["areas"] = ",1703321984,";
    return encodeJson(body);
}

// Both arguments are taken by value: the coroutine suspends several times, and its callbacks and
// id must last until the end.
QCoro::Task<> V3DeviceClient::addThing(QString deviceId, Registration registration)
{
    // An identity without an id names no device to register.
    if (deviceId.isEmpty())
        co_return;
    OwnerGuard<QObject> owner = m_owner;
    Stream<QString>* messageStream = &m_message;
    const V3Links links = m_links;
    if (registration.alreadyKnown) {
        auto check = registration.alreadyKnown();
        const KnownCheck known = co_await check;
        if (!owner)
            co_return;
        // A check without an answer says only that the platform did not confirm the device; a
        // reply of the wrong shape ends the registration.
        if (known.result == KnownCheck::Result::Failed || known.result == KnownCheck::Result::Malformed)
            debugLog(QStringLiteral("getBootstrap ") + known.failure);
        if (known.result == KnownCheck::Result::Malformed)
            co_return;
        // A failed check passes through here as not known: it has logged its reason, logs "isIot
        // false" as well and goes on to the POST.
        const bool isKnown = known.result == KnownCheck::Result::Known;
        debugLog(QStringLiteral("isIot ") + (isKnown ? QStringLiteral("true") : QStringLiteral("false")));
        if (isKnown) {
            messageStream->sink(QStringLiteral("thiết bị đã được thêm lên hệ thống"));
            co_return;
        }
    }
    // The outcome of this wait is not examined; the POST follows as long as the bloc is there. It
    // has to come before adminHeaders(), or the headers would lack a token obtained here.
    if (registration.beforePost) {
        auto wait = registration.beforePost();
        co_await wait;
        if (!owner)
            co_return;
    }
    const http::HttpClient client = links.httpClient();
    const QString url = links.adminBaseUrl() + QStringLiteral("/admin/devices");
    // The header set of this moment: the token once a login succeeded, empty before.
    const http::Headers headers = links.adminHeaders();
    // An id of megabytes (a device's own text) is encoded where a body of its size is read.
    auto encoding = large_reply::decoded(
        deviceId.toUtf8(), [](const QByteArray& id) { return registrationBody(QString::fromUtf8(id)); });
    // large_reply::decoded is used directly, not through m_replies, so the registration does not
    // queue behind the device's replies.
    const QByteArray body = co_await encoding;
    if (!owner)
        co_return;
    // The block begins at the POST, so an exception from the check or the login is not shown as a
    // failed registration.
    try {
        auto request = client.post(url, headers, body);
        const http::Response reply = co_await request;
        if (!owner)
            co_return;
        debugLog(QStringLiteral("createDevice - ") + QString::number(reply.statusCode));
        // Creation is recognised by 201 alone; a 200 is treated as another status and does not run
        // afterCreated.
        if (reply.statusCode == 201) {
            if (registration.afterCreated)
                registration.afterCreated();
            co_return;
        }
        if (!registration.showsOtherStatus)
            co_return;
        auto making = large_reply::decoded(
            reply.body, [status = reply.statusCode](const QByteArray& body) -> QString {
                return QStringLiteral("thêm thiết bị lỗi ") + QString::number(status) + QLatin1Char(':')
                    + QString::fromUtf8(body);
            });
        const QString text = co_await making;
        if (owner)
            messageStream->sink(text);
    } catch (const http::HttpFailure& e) {
        if (owner)
            messageStream->sink(QStringLiteral("thêm thiết bị lỗi ") + e.text());
    }
}
