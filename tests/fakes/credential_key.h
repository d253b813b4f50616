#pragma once

#include <QMetaType>

// The credential key as another machine or account leaves it, for the suites that read back what
// it sealed: a new key in its place, or the old one owned by another user (the suites run as
// root, which reads any file whatever its mode).
namespace credential_key {

enum class Loss { Replaced, Unreadable };

// False when the key file could not be changed.
bool lose(Loss how);

} // namespace credential_key

Q_DECLARE_METATYPE(credential_key::Loss)
