#include "platform/known_hosts.h"

#include "platform/app_paths.h"
#include "platform/debug_log.h"
#include "platform/trust_prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// One line per host and port: "<host> <port> <key type> <base64 of the key blob>".
namespace known_hosts {

namespace {

struct Entry {
    QString host;
    int port = 0;
    HostKey key;
};

QList<Entry> readAll()
{
    QList<Entry> entries;
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        if (fields.size() != 4)
            continue; // a damaged line is skipped, never guessed at
        bool portOk = false;
        const int port = fields[1].toInt(&portOk);
        const auto blob = QByteArray::fromBase64Encoding(fields[3], QByteArray::AbortOnBase64DecodingErrors);
        if (!portOk || !blob || blob.decoded.isEmpty())
            continue;
        entries.append({ QString::fromUtf8(fields[0]), port, { QString::fromUtf8(fields[2]), *blob } });
    }
    return entries;
}

} // namespace

QString HostKey::fingerprint() const
{
    return trust_prompt::sha256Fingerprint(blob);
}

QString filePath()
{
    return app_paths::documentsDirectory() + QStringLiteral("/ssh_known_hosts");
}

std::optional<HostKey> recorded(const QString& host, int port)
{
    for (const Entry& entry : readAll()) {
        if (entry.host == host && entry.port == port)
            return entry.key;
    }
    return std::nullopt;
}

bool record(const QString& host, int port, const HostKey& key)
{
    if (host.isEmpty() || host.contains(QLatin1Char(' ')) || key.type.contains(QLatin1Char(' ')))
        return false;
    QList<Entry> entries = readAll();
    entries.removeIf([&](const Entry& e) { return e.host == host && e.port == port; });
    entries.append({ host, port, key });

    QDir().mkpath(QFileInfo(filePath()).absolutePath());
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly)) {
        debugLog(QStringLiteral("known hosts: cannot write ") + filePath());
        return false;
    }
    for (const Entry& e : entries) {
        file.write(e.host.toUtf8() + ' ' + QByteArray::number(e.port) + ' ' + e.key.type.toUtf8() + ' '
            + e.key.blob.toBase64() + '\n');
    }
    return file.commit();
}

} // namespace known_hosts
