#include "page/my_app.h"

#include "page/router_manager.h"

#include <QVBoxLayout>

MyApp::MyApp(QWidget* parent)
    : QWidget(parent)
    , m_router(router_manager::routerManager())
{
    setObjectName(QStringLiteral("MyApp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new RouterView(m_router.get(), this);
    layout->addWidget(m_view);
    resize(1280, 800);
    m_router->go(QStringLiteral("/"));
}

// The pages go before the router they were built from.
MyApp::~MyApp()
{
    delete m_view;
}
