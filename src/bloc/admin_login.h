#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace admin_login {

// Receives the texts a login shows the technician; the calling bloc pushes them onto its
// message stream. It is called after the reply arrived, so a bloc that may be gone by then, or
// whose page may have left, passes a sink that checks for that (an OwnerGuard on itself).
using MessageSink = std::function<void(const QString&)>;

// The administration-server login the home, v3 gateway, encoder and edition blocs run:
// POST {"username","password"} (the settings' administration credentials) to
// adminBaseUrl + "/admin/login". A 200 with a text "token" replaces
// GlobalVariable::httpHeadersVirelAdmin by the JSON headers and "Authorization" = the bare
// token; another status shows "fail " + body + " " + status; a failed request or a body that
// is not JSON shows "fail " + its text. Nothing escapes it.
QCoro::Task<> loginVirelAdmin(MessageSink sinkMessage);

} // namespace admin_login
