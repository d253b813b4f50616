/*
 * Turns a location into a stack of pages and shows them as overlaid child widgets with fades.
 * Router::go follows redirects, matches the path against the route tree, stores the resulting
 * stack and only then emits stackChanged. RouterView::sync answers by keeping the slots whose keys
 * agree from the bottom up, fading out the others and placing new pages. A leaving page drops out
 * of the slots at once but stays a child of the view until its fade ends, so pages() and the child
 * widgets differ during a transition.
 */
#include "widgets/router.h"

#include "widgets/plain_label.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// GoRouter-like limit; the tool's own table redirects once at most.
constexpr int redirectLimit = 5;

QString joinPath(const QString& base, const QString& segment)
{
    // Both an empty base and "/" with "home" give "/home", never "//home".
    if (base.isEmpty() || base == QLatin1String("/"))
        return QLatin1Char('/') + segment;
    return base + QLatin1Char('/') + segment;
}

QWidget* defaultErrorPage(const RouteState& state)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(plainLabel(QStringLiteral("Page not found: ") + state.location), 0, Qt::AlignCenter);
    return page;
}

} // namespace

Router::Router(std::vector<Route> routes, QObject* parent)
    : QObject(parent)
    , m_routes(std::move(routes))
    , m_errorBuilder(defaultErrorPage)
{
}

Router::~Router() = default;

void Router::holdBuiltAhead(const QString& key, QWidget* page, std::function<void()> arrive)
{
    // The router owns the page from here. Holding another page under the same key deletes the one
    // held before.
    m_ahead[key] = Ahead { std::unique_ptr<QWidget>(page), std::move(arrive) };
}

QWidget* Router::takeBuiltAhead(const QString& key)
{
    auto it = m_ahead.find(key);
    if (it == m_ahead.end())
        return nullptr;
    // The entry is removed before the arrival runs, so a call back into this method from there
    // cannot take the same page twice.
    Ahead ahead = std::move(it->second);
    m_ahead.erase(it);
    if (ahead.arrive)
        ahead.arrive();
    return ahead.page.release();
}

// Depth-first search in table order: the first route chain that uses up all segments wins, so the
// order of siblings matters. For "/home/tarnV3", "/home" takes the first segment and its child the
// second, leaving "/home" and "/home/tarnV3" in matched. A failed branch pops its own entries, so
// chain and matched stay in step, root first.
bool Router::match(const std::vector<Route>& routes, const QStringList& segments, int from,
    const QString& base, std::vector<const Route*>& chain, std::vector<QString>& matched) const
{
    for (const Route& route : routes) {
        QStringList own = route.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (from + own.size() > segments.size())
            continue;
        if (segments.mid(from, own.size()) != own)
            continue;
        // "/" matches only the empty path; its children would need a non-empty remainder.
        if (own.isEmpty() && !route.path.startsWith(QLatin1Char('/')))
            continue;
        QString here = base;
        for (const QString& s : own)
            here = joinPath(here, s);
        if (here.isEmpty())
            here = QStringLiteral("/");
        const int next = from + int(own.size());
        chain.push_back(&route);
        matched.push_back(here);
        if (next == segments.size())
            return true;
        if (match(route.routes, segments, next, here, chain, matched))
            return true;
        chain.pop_back();
        matched.pop_back();
    }
    return false;
}

Router* Router::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* view = qobject_cast<const RouterView*>(w))
            return view->router();
    // Reached when no ancestor is a view, as for the window itself or a widget beside the view in
    // it.
    if (widget)
        if (auto* view = widget->window()->findChild<RouterView*>())
            return view->router();
    return nullptr;
}

void Router::go(const QString& requested, const QVariant& extra)
{
    QString location = requested;
    std::vector<const Route*> chain;
    std::vector<QString> matched;
    bool found = false;
    // Rounds 0 to 5 allow five redirects. If the sixth round redirects as well, found is still
    // false and the error page is shown for the last target.
    for (int redirects = 0; redirects <= redirectLimit; ++redirects) {
        RouteState state;
        state.location = location;
        state.path = location.section(QLatin1Char('?'), 0, 0);
        state.matchedLocation = state.path;
        state.extra = extra;
        if (m_hook) {
            // The hook also sees each location it redirected to, so it has to return nothing for
            // its own target or the rounds run out.
            if (auto to = m_hook(state)) {
                location = *to;
                continue;
            }
        }
        chain.clear();
        matched.clear();
        const QStringList segments = state.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        found = match(m_routes, segments, 0, QString(), chain, matched);
        if (!found)
            break;
        std::optional<QString> to;
        // Redirects are asked from the root down and the first answer wins, so a parent's redirect
        // takes precedence over its child's.
        for (size_t i = 0; i < chain.size() && !to; ++i) {
            if (chain[i]->redirect) {
                RouteState routeState = state;
                routeState.matchedLocation = matched[i];
                to = chain[i]->redirect(routeState);
            }
        }
        if (!to)
            break;
        location = *to;
        // The chain belongs to the location just left; without this reset, running out of rounds
        // would stack its pages.
        found = false;
    }

    m_location = location;
    std::vector<Page> stack;
    const QString path = location.section(QLatin1Char('?'), 0, 0);
    if (found) {
        for (size_t i = 0; i < chain.size(); ++i) {
            // A route without a builder adds no page, but the routes below it still do.
            if (!chain[i]->builder)
                continue;
            // The key is the matched path without the query, so going from "/home?a=1" to
            // "/home?a=2" keeps the page, and its builder does not see the new state or extra.
            RouteState state { location, path, matched[i], matched[i], extra };
            stack.push_back(Page { matched[i], state, chain[i]->builder });
        }
    }
    if (stack.empty()) {
        // Also reached when the matched chain has no builder at all. The prefix keeps the key
        // apart from route keys, which start with "/".
        RouteState state { location, path, path, QStringLiteral("error:") + location, extra };
        stack.push_back(Page { state.pageKey, state, m_errorBuilder });
    }
    m_stack = std::move(stack);
    emit stackChanged();
}

RouterView::RouterView(Router* router, QWidget* parent)
    : QWidget(parent)
    , m_router(router)
{
    connect(router, &Router::stackChanged, this, &RouterView::sync);
    // Picks up a stack set by a go() that ran before this view existed.
    sync();
}

QList<QWidget*> RouterView::pages() const
{
    QList<QWidget*> list;
    for (const Slot& slot : m_slots)
        if (slot.page)
            list.append(slot.page);
    return list;
}

QWidget* RouterView::topPage() const
{
    const QList<QWidget*> list = pages();
    return list.isEmpty() ? nullptr : list.last();
}

bool RouterView::watchLeaving(QWidget* widget, std::function<void()> left)
{
    // The view holds the page's outermost widget (its provider) as one of its pages.
    QWidget* slot = nullptr;
    RouterView* view = nullptr;
    // Climbs until the parent is a view; slot is then the view's direct child, the widget that
    // pages() lists.
    for (QWidget* w = widget; w && !view; w = w->parentWidget()) {
        view = qobject_cast<RouterView*>(w->parentWidget());
        slot = w;
    }
    if (!view)
        return false;
    QPointer<QWidget> watched(slot);
    // Shared so that the lambda can disconnect itself; the handle is filled in only after
    // connect() returns. The widget is the connection's context, so if it is destroyed first, left
    // never runs.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        view->router(), &Router::stackChanged, widget, [view, watched, connection, left = std::move(left)] {
            // The view connected first, so its page list already reflects this change.
            if (watched && view->pages().contains(watched.data()))
                return;
            // Disconnecting first keeps a navigation started inside left() from running it a
            // second time.
            QObject::disconnect(*connection);
            left();
        });
    return true;
}

void RouterView::sync()
{
    const auto& stack = m_router->stack();
    size_t keep = 0;
    // From "/home", "/home/tarnV3" to "/home" alone, keep is 1 and only the upper page leaves. A
    // slot whose page was deleted elsewhere ends the run, so that page is built anew.
    while (keep < m_slots.size() && keep < stack.size() && m_slots[keep].page
        && m_slots[keep].key == stack[keep].key)
        ++keep;
    if (keep == m_slots.size() && keep == stack.size())
        return;

    // Pages that leave fade out on top of what stays, then go.
    for (size_t i = keep; i < m_slots.size(); ++i) {
        if (QWidget* page = m_slots[i].page) {
            page->setAttribute(Qt::WA_TransparentForMouseEvents);
            page->clearFocus();
            fade(page, false);
        }
    }
    m_slots.resize(keep);
    if (!m_slots.empty() && m_slots.back().page) {
        QWidget* top = m_slots.back().page;
        // hideCovered may have hidden this page while it was covered; it has to be visible again
        // under the fading one.
        top->show();
        top->setFocus();
    }

    for (size_t i = keep; i < stack.size(); ++i) {
        QWidget* page = m_router->takeBuiltAhead(stack[i].key);
        if (!page)
            page = stack[i].builder(stack[i].state);
        page->setParent(this);
        page->setAutoFillBackground(true);
        page->setGeometry(rect());
        // setParent() hides a widget, so show() must come after it.
        page->show();
        page->raise();
        m_slots.push_back(Slot { stack[i].key, page });
        // The bottom page of a fresh stack just appears; pages over it fade in.
        if (i > 0 || keep > 0)
            fade(page, true);
    }
    if (QWidget* top = topPage())
        top->setFocus();
    hideCovered();
}

void RouterView::fade(QWidget* page, bool in)
{
    // The page owns the effect and the effect owns the animation. Setting a new effect deletes the
    // old pair, so a page that leaves during its fade-in does not run the fade-in's finish later.
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(in ? 0.0 : 1.0);
    page->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(transitionMs);
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    QPointer<QWidget> guard(page);
    connect(animation, &QPropertyAnimation::finished, this, [this, guard, in] {
        if (!guard)
            return;
        if (in) {
            // Drop the effect once opaque: it would cost a repaint through an offscreen buffer.
            guard->setGraphicsEffect(nullptr);
            hideCovered();
        } else {
            guard->hide();
            delete guard.data();
            emit pageRemoved();
        }
    });
    animation->start();
}

void RouterView::hideCovered()
{
    // Only the top page is seen once it is opaque; while it fades in, the one below shows through.
    const QList<QWidget*> list = pages();
    if (list.isEmpty())
        return;
    // An effect on the top page means it is still fading in, since fade removes it at the end.
    // With three pages, the middle one stays visible until then and the bottom one is hidden
    // throughout.
    const bool topOpaque = list.last()->graphicsEffect() == nullptr;
    for (int i = 0; i < list.size() - 1; ++i) {
        const bool covered = topOpaque || i < list.size() - 2;
        list[i]->setVisible(!covered);
    }
}

void RouterView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Goes through the children rather than pages() so that pages still fading out are resized
    // too.
    for (QObject* child : children())
        if (auto* page = qobject_cast<QWidget*>(child))
            page->setGeometry(rect());
}
