#include "bloc/print/label_printer.h"

#include "bloc/large_reply.h"
#include "bloc/print/label_settings.h"
#include "platform/debug_log.h"
#include "platform/http_client.h"
#include "utils/my_http_overrides.h"

using namespace Qt::Literals::StringLiterals;

namespace label_print {
namespace {

// The print header set. "Connection: close" in place of Qt's keep-alive: each request gets a
// connection of its own, closed once its reply has been read.
const http::Headers& printHeaders()
{
    static const http::Headers headers {
        { u"Accept"_s, u"application/json"_s },
        { u"Content-Type"_s, u"application/json"_s },
        { u"Access-Control-Allow-Origin"_s, u"*"_s },
        { u"Access-Control-Allow-Methods"_s, u"GET, POST, OPTIONS, PUT, PATCH, DELETE"_s },
        { u"Connection"_s, u"close"_s },
    };
    return headers;
}

QCoro::Task<http::Response> postToPrintService(const QString& url, const QByteArray& body)
{
    return MyHttpOverrides::createHttpClient().post(url, printHeaders(), body);
}

bool isHome(const PrintReporter& reporter)
{
    return reporter.texts == PrintTexts::Home;
}

// "Result" as the technician reads it: a text as it is, anything else as its JSON.
QString resultText(const OrderedJson& result)
{
    return result.is_string() ? QString::fromStdString(result.get<std::string>()) : jsonText(result);
}

// Job reply handler: log, then check the status of an accepted job without waiting for it.
void handleJobReply(const PrintReporter& reporter, const http::Response& reply, const QString& printUrl)
{
    debugLogBody(u"printInformation "_s + QString::number(reply.statusCode) + u' ', reply.body);
    if (reply.statusCode == 200) {
        (void)checkPrintStatus(reporter, reply.body, printUrl);
        return;
    }
    reporter.push(
        isHome(reporter) ? u"print error http"_s : u"print error "_s + QString::number(reply.statusCode));
}

} // namespace

void PrintReporter::push(const QString& text) const
{
    if (bloc && sinkMessage)
        sinkMessage(text);
}

QCoro::Task<> printLabel(
    PrintReporter reporter, LabelFamily family, LabelRequest request, QString printUrl, int count)
{
    std::optional<LabelJob> job;
    try {
        job = buildLabelJob(family, readLabelSettings(), request, count);
    } catch (const std::exception& e) {
        debugLog(u"print settings unreadable: "_s + QString::fromUtf8(e.what()));
        co_return;
    }
    auto send = sendLabelJob(std::move(reporter), std::move(*job), std::move(printUrl));
    co_await send;
}

QCoro::Task<> sendLabelJob(PrintReporter reporter, LabelJob job, QString printUrl)
{
    if (job.fontLogLine)
        debugLog(*job.fontLogLine);
    if (job.logsJob)
        debugLog(job.maskedText);

    try {
        for (int post = 0; post < job.posts; ++post) {
            const http::Response reply = co_await postToPrintService(printUrl, job.text);
            handleJobReply(reporter, reply, printUrl);
        }
    } catch (const http::HttpFailure& e) {
        reporter.push((isHome(reporter) ? u"print "_s : u"print error "_s) + e.text());
    } catch (const std::exception& e) {
        debugLog(u"printInformation failed: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> checkPrintStatus(PrintReporter reporter, QByteArray replyBody, QString printUrl)
{
    try {
        const QString statusUrl = printUrl + u"/checkStatus"_s;
        const http::Response reply = co_await postToPrintService(statusUrl, replyBody);
        debugLogBody(u"checkPrintStatus "_s + QString::number(reply.statusCode) + u' ', reply.body);
        // The answer's text, made off the window thread for a body over 64 KiB.
        auto making = large_reply::decoded(reply.body,
            [home = isHome(reporter), status = reply.statusCode](const QByteArray& body) -> QString {
                if (status != 200)
                    return home ? u"print check status error http"_s
                                : u"print status error "_s + QString::fromUtf8(body);
                const OrderedJson answer = decodeJsonObject(body);
                const auto result = answer.find("Result");
                if (result == answer.end())
                    throw JsonTypeError(u"missing key"_s, u"Result"_s);
                return home ? resultText(*result) : u"print "_s + resultText(*result);
            });
        const QString text = co_await making;
        reporter.push(text);
    } catch (const http::HttpFailure& e) {
        reporter.push((isHome(reporter) ? u"print check status "_s : u"print status error "_s) + e.text());
    } catch (const std::exception& e) {
        // A status body that is not a JSON object with "Result" is reported like a failed check.
        reporter.push((isHome(reporter) ? u"print check status "_s : u"print status error "_s)
            + QString::fromUtf8(e.what()));
    }
}

} // namespace label_print
