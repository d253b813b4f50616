/*
 * Makes the route table and, on request, the home page ahead of its route. The table comes from
 * two kinds of builder: one puts a page over its own bloc, the other hands a page the device
 * address found in the route's extra value. Making the table only stores these builders and
 * constructs no page or bloc. buildHomeAhead() needs the finished router and has to come before
 * the home route runs.
 */
#include "page/router_manager.h"

#include "bloc/bloc_enc_v3.h"
#include "bloc/bloc_home.h"
#include "bloc/bloc_mqtt.h"
#include "bloc/bloc_tarn_enc.h"
#include "bloc/bloc_tarn_v2.h"
#include "bloc/bloc_tarn_v3.h"
#include "bloc/bloc_tarn_v4.h"
#include "bloc/bloc_v2_to_v3.h"
#include "bloc/htn/bloc_htn.h"
#include "page/enc/tarn_enc.h"
#include "page/enc_v3/enc_v3_page.h"
#include "page/home/home_page.h"
#include "page/htn/htn_pages.h"
#include "page/mqtt/mqtt.h"
#include "page/test_audio/test_audio.h"
#include "page/v2/tarn_v2_page.h"
#include "page/v2_to_v3/page_v2_to_v3.h"
#include "page/v3/tarn_v3_page.h"
#include "page/v4/tarn_v4_page.h"
#include "page/xterm/xterm_page.h"
#include "platform/debug_log.h"
#include "widgets/bloc_provider.h"

namespace router_manager {

namespace {

// A page over its own bloc: the provider builds the bloc, then the page.
template <typename Bloc, typename Page, typename... BlocArgs> BlocProvider<Bloc>* provided(BlocArgs... args)
{
    // Captured by value, because the provider may call this after provided() has returned and its
    // arguments are gone.
    return new BlocProvider<Bloc>([args...] { return std::make_unique<Bloc>(args...); },
        [](QWidget* parent) { return new Page(parent); });
}

template <typename Bloc, typename Page> Route withBloc(const QString& path, std::vector<Route> children = {})
{
    // Each call of the builder makes a new provider, so its bloc is not shared with an earlier
    // one.
    return Route { path, [](const RouteState&) -> QWidget* { return provided<Bloc, Page>(); }, {},
        std::move(children) };
}

template <typename Page> Route withDeviceAddress(const QString& path)
{
    return Route { path,
        [](const RouteState& state) -> QWidget* { return new Page(deviceAddressOf(state.extra)); }, {}, {} };
}

// Shared by the redirect from "/", the home route and buildHomeAhead(), so the page held ahead is
// filed under the path the redirect leads to.
const QString homePath = QStringLiteral("/home");

} // namespace

std::optional<QString> _checkValidateToken(const RouteState& state)
{
    if (state.path != QLatin1String("/login"))
        debugLog(QStringLiteral("Router path ") + state.path + QStringLiteral(" check validate token"));
    return std::nullopt;
}

QString deviceAddressOf(const QVariant& extra)
{
    // A QString is taken as it stands, even an empty one; an unset extra or another type gives the
    // default.
    if (extra.typeId() == QMetaType::QString)
        return extra.toString();
    return defaultDeviceAddress;
}

void buildHomeAhead(Router& router)
{
    BlocProvider<BlocHome>* home = provided<BlocHome, HomePage>(BlocHome::Later {});
    // The lambda holds a bare pointer, so the provider has to be alive when the router runs it.
    router.holdBuiltAhead(homePath, home, [home] { home->typedBloc()->start(); });
}

std::unique_ptr<Router> routerManager(QObject* parent)
{
    std::vector<Route> children {
        withBloc<BlocTarnENC, TarnENC>(QStringLiteral("tarnENC")),
        withBloc<BlocTarnV2, TarnV2Page>(QStringLiteral("tarnV2")),
        withBloc<BlocTarnV3, TarnV3Page>(QStringLiteral("tarnV3")),
        withBloc<BlocTarnV2ToV3, PageV2ToV3>(QStringLiteral("tarnV2ToV3")),
        withBloc<BlocTarnV4, TarnV4Page>(QStringLiteral("tarnV4")),
        withBloc<BlocHtnBrask, HtnBraskPage>(QStringLiteral("htnBrask")),
        withBloc<BlocEncV3, EncV3Page>(QStringLiteral("encV3")),
        withBloc<BlocHtnObel, HtnObelPage>(QStringLiteral("htnObel")),
        withBloc<BlocHtnSarn, HtnSarnPage>(QStringLiteral("htnSarn")),
        withBloc<BlocMqtt, MQTTPage>(QStringLiteral("mqtt-page")),
        withDeviceAddress<XtermPage>(QStringLiteral("xterm")),
        withDeviceAddress<TestAudio>(QStringLiteral("test-audio")),
    };
    std::vector<Route> routes {
        Route {
            QStringLiteral("/"), {}, [](const RouteState&) { return std::optional<QString>(homePath); }, {} },
        withBloc<BlocHome, HomePage>(homePath, std::move(children)),
    };
    auto router = std::make_unique<Router>(std::move(routes), parent);
    // Set before the router is handed out, so the first go() already meets the hook.
    router->setRedirectHook(_checkValidateToken);
    return router;
}

} // namespace router_manager
