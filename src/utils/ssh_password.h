#pragma once

#include <QString>

// The one answer every SSH login of the tool ("root") gives when the device asks for a password:
// the device SSH password of the settings record, read at the moment it is asked, so a changed
// setting counts at once. No password is built in; a missing or unreadable one is sent as the
// empty text. It never throws.
QString sshPasswordCallback();

// The same for the Sarn edition's devices, which have a password of their own.
QString sarnSshPasswordCallback();
