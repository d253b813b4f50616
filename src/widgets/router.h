#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// What a route's builder and the redirect hooks see of a navigation.
struct RouteState {
    QString location; // as passed to go(), query included
    QString path; // the location without its query
    QString matchedLocation; // the part of the path this route matched, e.g. "/home"
    QString pageKey; // equal keys keep their page across navigations
    QVariant extra; // the value handed to go(); invalid when none
};

// One entry of the route tree. Top-level paths are absolute ("/", "/home"); a child's path is
// relative to its parent ("tarnV3" under "/home" is reached as "/home/tarnV3").
struct Route {
    using Builder = std::function<QWidget*(const RouteState&)>;
    using Redirect = std::function<std::optional<QString>(const RouteState&)>;

    QString path;
    Builder builder; // may be empty for a route that only redirects
    Redirect redirect;
    std::vector<Route> routes;
};

class RouterView;

// A small declarative router: a route table, go(location, extra), route-level redirects and a
// top-level redirect hook, and the page stack that a RouterView shows. go() replaces the stack
// with the pages of the location's route chain, so "/home/tarnV3" stacks the v3 page over home.
class Router : public QObject {
    Q_OBJECT
public:
    using Hook = Route::Redirect;

    explicit Router(std::vector<Route> routes, QObject* parent = nullptr);
    ~Router() override;

    void setRedirectHook(Hook hook) { m_hook = std::move(hook); }
    void setErrorBuilder(Route::Builder builder) { m_errorBuilder = std::move(builder); }

    void go(const QString& location, const QVariant& extra = QVariant());

    QString location() const { return m_location; }

    // A page built before its route runs, for work that costs time but touches nothing outside
    // the process (start-up builds the home page so while the media library loads). The first
    // go() whose stack holds a page of `key` takes this one instead of building it and runs
    // `arrive` as it places it, where a freshly built page would have been built: what the page
    // leaves out of its building (store reads, log lines) goes there. A page never taken goes
    // with the router.
    void holdBuiltAhead(const QString& key, QWidget* page, std::function<void()> arrive);
    // The page held for `key`, now owned by the caller, its arrival run; null when none is held.
    QWidget* takeBuiltAhead(const QString& key);

    // The router of the window that holds `widget` (a page, or a dialog over the window).
    static Router* of(const QWidget* widget);

    // One entry per page of the current chain, bottom first.
    struct Page {
        QString key;
        RouteState state;
        Route::Builder builder;
    };
    const std::vector<Page>& stack() const { return m_stack; }

signals:
    void stackChanged();

private:
    bool match(const std::vector<Route>& routes, const QStringList& segments, int from, const QString& base,
        std::vector<const Route*>& chain, std::vector<QString>& matched) const;

    std::vector<Route> m_routes;
    Hook m_hook;
    Route::Builder m_errorBuilder;
    QString m_location;
    std::vector<Page> m_stack;
    struct Ahead {
        std::unique_ptr<QWidget> page;
        std::function<void()> arrive;
    };
    std::map<QString, Ahead> m_ahead;
};

// Shows a router's page stack. Pages above the bottom one fade in over 300 ms when they arrive
// and fade out over 300 ms when they leave, after which they are deleted (which disposes their
// bloc). A page kept by its key is never rebuilt. Pages fully covered by the top page are hidden.
class RouterView : public QWidget {
    Q_OBJECT
public:
    static constexpr int transitionMs = 300;

    explicit RouterView(Router* router, QWidget* parent = nullptr);

    // The pages on the stack, bottom first (pages that are fading out are not included).
    QList<QWidget*> pages() const;
    QWidget* topPage() const;
    Router* router() const { return m_router; }

    // Runs `left` once, the moment the router's stack stops holding the page that `widget` is
    // part of (the page may fade out for a while after that). The page must be in a view
    // already, so pages call it when first shown; false when `widget` is in no view.
    static bool watchLeaving(QWidget* widget, std::function<void()> left);

signals:
    // A leaving page has finished fading and was deleted.
    void pageRemoved();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void fade(QWidget* page, bool in);
    void hideCovered();

    struct Slot {
        QString key;
        QPointer<QWidget> page;
    };
    Router* m_router;
    std::vector<Slot> m_slots;
};
