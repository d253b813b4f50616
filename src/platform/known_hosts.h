#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The SSH host keys the tool has seen, one per host and port, in a file of our own beside the
// boxes. The first connection to a host records its key; later connections compare with it.
namespace known_hosts {

struct HostKey {
    QString type; // "ssh-ed25519", "ecdsa-sha2-nistp256", ...
    QByteArray blob; // the public key in SSH wire form

    bool operator==(const HostKey&) const = default;
    QString fingerprint() const; // SHA-256, colon-separated upper-case hex
};

// Where the keys live: "ssh_known_hosts" in the documents directory.
QString filePath();

std::optional<HostKey> recorded(const QString& host, int port);

// Records (or replaces) the key of host and port. False when the file cannot be written.
bool record(const QString& host, int port, const HostKey& key);

} // namespace known_hosts
