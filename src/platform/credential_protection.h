#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>

// Credentials at rest. On Windows the per-user data protection (DPAPI) seals them; elsewhere
// AES-256-GCM under a random 32-byte key in "credential.key" in the tool's configuration
// directory, a file only its owner may read (0600). The credential's name is bound into the
// sealed text, so a value copied under another name does not open.
namespace credential_protection {

// No key could be read or made (a key file of another user, an unwritable directory).
class CredentialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sealed text (ASCII) for `plain`; makes the key file at first use. Throws CredentialError.
QString protect(const QString& plain, const QString& name);
// The plain text, or nothing when the text was sealed under another key or user, or is damaged.
std::optional<QString> unprotect(const QString& sealed, const QString& name);

QString keyFilePath();

// Where the window learns that a stored credential could not be opened (it shows a toast).
class Notices : public QObject {
    Q_OBJECT
public:
    static Notices* instance();
signals:
    void undecryptable(const QString& text);
};

// Logs (the credential's name only, never a value) and raises the notice, once per credential
// and sealed text in a run: the settings are re-read at every store change.
void reportUndecryptable(const QString& name, const QString& sealed);

// The text of that toast.
QString undecryptableNotice();
// What an empty field over such a credential says in place of its value.
QString enterAgainNotice();

} // namespace credential_protection
