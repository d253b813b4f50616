#include "page/placeholder_page.h"

#include "widgets/buttons.h"
#include "widgets/icons.h"
#include "widgets/plain_label.h"
#include "widgets/router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& routeName, QWidget* parent)
    : QWidget(parent)
    , m_routeName(routeName)
{
    build();
}

PlaceholderPage::PlaceholderPage(const QString& routeName, const QString& deviceAddress, QWidget* parent)
    : QWidget(parent)
    , m_routeName(routeName)
    , m_deviceAddress(deviceAddress)
    , m_hasAddress(true)
{
    build();
}

void PlaceholderPage::build()
{
    // Route "xterm" gives the object name "placeholder:xterm".
    setObjectName(QStringLiteral("placeholder:") + m_routeName);
    setStyleSheet(QStringLiteral("PlaceholderPage { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* title = new QHBoxLayout;
    title->addWidget(homeButton(this, 24));
    auto* name = new QLabel(m_routeName, this);
    QFont font = name->font();
    font.setPixelSize(18);
    name->setFont(font);
    title->addWidget(name);
    title->addStretch();
    layout->addLayout(title);
    // The flag decides, not the text: a page given an empty address still shows the line, as
    // "device: " with nothing after it.
    if (m_hasAddress)
        layout->addWidget(plainLabel(QStringLiteral("device: ") + m_deviceAddress, this));
    layout->addStretch();
}
