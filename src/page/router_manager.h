#pragma once

#include "widgets/router.h"

#include <QVariant>

#include <memory>

namespace router_manager {

// The device address the terminal and audio-test pages use when they are given none.
inline const QString defaultDeviceAddress = QStringLiteral("192.168.11.102");

// The tool's route table: "/" redirects to "/home"; the home page sits under every child page.
std::unique_ptr<Router> routerManager(QObject* parent = nullptr);

// Builds the home page and its bloc's streams for the route "/home" to take when it runs; the
// bloc logs, reads and stores nothing until then (Router::holdBuiltAhead).
void buildHomeAhead(Router& router);

// The top-level redirect hook: logs every path but "/login" and never redirects.
std::optional<QString> _checkValidateToken(const RouteState& state);

// The device address the "xterm" and "test-audio" routes take from their extra value.
QString deviceAddressOf(const QVariant& extra);

} // namespace router_manager
