#include "widgets/bloc_provider.h"

#include "widgets/router.h"

#include <QEvent>

BlocProviderBase::BlocProviderBase(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void BlocProviderBase::build(
    std::unique_ptr<BlocBase> bloc, const std::function<QWidget*(QWidget*)>& pageBuilder)
{
    m_bloc = std::move(bloc);
    m_page = pageBuilder(this);
    if (m_page) {
        m_page->setParent(this);
        layout()->addWidget(m_page);
        setFocusProxy(m_page);
    }
}

bool BlocProviderBase::event(QEvent* event)
{
    // A route's page is built, then placed in the view: from then on its leaving is watched.
    if (event->type() == QEvent::ParentChange && !m_watchingRoute)
        m_watchingRoute = RouterView::watchLeaving(this, [this] {
            if (m_bloc)
                m_bloc->leave();
        });
    return QWidget::event(event);
}

BlocProviderBase::~BlocProviderBase()
{
    // The page's own teardown first: it stops timers and listeners that still point at the bloc.
    delete m_page.data();
    if (m_bloc) {
        m_bloc->dispose();
        m_bloc.reset();
    }
}
