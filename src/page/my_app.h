#pragma once

#include <QSize>
#include <QWidget>

#include <memory>

class Router;
class RouterView;

// The application window: a router-driven page stack that starts at "/" (which leads home).
// Building it shows no page and runs no route, so it stores nothing; start() runs the router.
class MyApp : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* applicationTitleText = "TARN Tool";
    static constexpr const char* windowTitleText = "TARN Tool 1.7.4";
    // The window's size when it first opens.
    static constexpr QSize defaultSize { 1280, 800 };

    explicit MyApp(QWidget* parent = nullptr);
    ~MyApp() override;

    // Goes to "/": the home page and its bloc are built here (the bloc stores the default
    // settings record on a first start).
    void start();

    Router* router() const { return m_router.get(); }
    RouterView* view() const { return m_view; }

private:
    std::unique_ptr<Router> m_router;
    RouterView* m_view;
};
