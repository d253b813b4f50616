#include "iot_cases.h"

QList<EnvelopeCase> envelopeCases()
{
    return {
        { "streamback stop",
            { QStringLiteral("TARN0001"), IotCode::Streamback, 0,
                QString::fromUtf8(R"({"stream_url":"","cmd":2,"timeout":600})") },
            R"([{"n":"TARN0001:d:18","t":0,"vs":"{\"stream_url\":\"\",\"cmd\":2,\"timeout\":600}"}])", true },
        { "quotes and backslashes",
            { QStringLiteral("TARN0001"), IotCode::Show, 1765843200,
                QString::fromUtf8(R"({"summary":"say \"hi\" C:\\dir"})") },
            R"([{"n":"TARN0001:d:16","t":1765843200,"vs":"{\"summary\":\"say \\\"hi\\\" C:\\\\dir\"}"}])",
            true },
        { "control characters",
            { QString::fromUtf8("ab\tc\x01"), IotCode::DeleteAll, 9,
                QString::fromUtf8("x\b\f\n\r\t\x1f\x7fy") },
            R"([{"n":"ab\tc\u0001:d:23","t":9,"vs":"x\b\f\n\r\t\u001f)"
            "\x7f"
            R"(y"}])",
            false },
        { "Vietnamese letters and a URL",
            { QString::fromUtf8("Thiết bị 1"), IotCode::Show, 5,
                QString::fromUtf8(R"({"summary":"Bản tin sáng","url":"http://h/a?b=1&c=2"})") },
            R"([{"n":"Thiết bị 1:d:16","t":5,"vs":"{\"summary\":\"Bản tin sáng\",\"url\":\"http://h/a?b=1&c=2\"}"}])",
            true },
        { "no device id", { QString(), IotCode::DeleteSchedule, 7, QStringLiteral("{}") },
            R"([{"n":":d:22","t":7,"vs":"{}"}])", true },
        { "array payload",
            { QStringLiteral("D"), IotCode::Show, 1, QString::fromUtf8(R"([{"show_id":33333}])") },
            R"([{"n":"D:d:16","t":1,"vs":"[{\"show_id\":33333}]"}])", true },
    };
}

QByteArray audioBulletin()
{
    return R"({"mid":33333,"summary":"ShowTest","prio":4,"mode":2,"repeat":0,"days":127,"ts":[30000],)"
           R"("ds":[29],"start":1765843200,"expired":1765845029,"files":[{"id":276273,"index":0,"type":1,)"
           R"("size":456,"cs":123,"duration":29,"url":"http://files.test/a b.mp3"}],"version":1,)"
           R"("created":1765843200})";
}

QByteArray fmBulletin(const QByteArray& kilohertz)
{
    return R"({"mid":11111,"summary":"ShowTest","prio":4,"mode":2,"repeat":0,"days":127,"ts":[30000],)"
           R"("ds":[600],"start":1765843200,"expired":1765845600,"files":[{"id":1765843200,"index":0,)"
           R"("type":2,"size":0,"cs":0,"duration":600,"url":")"
        + kilohertz + R"("}],"version":1,"created":1765843200})";
}

QByteArray streambackStartText()
{
    return R"([{"n":"TARN0001:d:18","t":0,"vs":"{\"stream_url\":\"icecast://source:pa%24s@127.0.0.1:1724/)"
           R"(dorvik_test\",\"cmd\":0,\"timeout\":300}"}])";
}

QByteArray streambackStopText()
{
    return R"([{"n":"TARN0001:d:18","t":0,"vs":"{\"stream_url\":\"\",\"cmd\":2,\"timeout\":600}"}])";
}
