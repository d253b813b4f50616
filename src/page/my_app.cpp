#include "page/my_app.h"

#include "page/router_manager.h"
#include "platform/credential_protection.h"
#include "widgets/toast.h"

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
    resize(defaultSize);
    // A credential that no longer decrypts (key file lost, another user) reads as missing; the
    // technician is told so once, whichever page read it.
    connect(credential_protection::Notices::instance(), &credential_protection::Notices::undecryptable, this,
        [this](const QString& text) { util::toastSlideFromRight(this, text); });
}

void MyApp::start()
{
    m_router->go(QStringLiteral("/"));
}

// The pages go before the router they were built from.
MyApp::~MyApp()
{
    delete m_view;
}
