#pragma once

#include <QString>

#include <functional>

// The one answer every SSH login of the tool ("root") gives when the device asks for a password:
// the device SSH password of the settings record, read at the moment it is asked, so a changed
// setting counts at once. No password is built in; a missing one is sent as the empty text.
QString sshPasswordCallback();

namespace ssh_password {

// Replaces the settings record as the source of the answer (tests); an empty function restores it.
void setSourceForTests(std::function<QString()> source);

} // namespace ssh_password
