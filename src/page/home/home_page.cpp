/*
 * Builds the menu screen from a table of tiles and runs what each tile stands for: a route change
 * through the nearest Router, or a dialog opened over the page. The table pairs a label and an
 * optional icon with a callback that receives the page, so the rows stay plain data and one loop
 * turns them into buttons. The page also shows the bloc's messages as toasts and copies the window
 * size into globals whenever it is resized. The address dialog at the end hands the typed text to
 * the router under a route name its caller chose.
 */
#include "page/home/home_page.h"

#include "bloc/bloc_home.h"
#include "page/home/component/app_info.h"
#include "page/home/component/dialog_print.h"
#include "page/home/component/settings.h"
#include "utils/global_variable.h"
#include "widgets/bloc_provider.h"
#include "widgets/buttons.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"
#include "widgets/router.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace palette_colors;

namespace {

// `tap` receives the page as an argument instead of capturing it, so the entries need no `this`. A
// tile without an icon holds nullopt, which the layout loop turns into a null QIcon.
struct Tile {
    const char* label;
    std::optional<icons::Kind> icon;
    std::function<void(HomePage*)> tap;
};

} // namespace

HomePage::HomePage(QWidget* parent)
    : QWidget(parent)
    , m_bloc(BlocProvider<BlocHome>::of(parent))
{
    setObjectName(QStringLiteral("HomePage"));
    // The lookup can come back empty. The page still builds then, without toasts, and its tiles
    // pass the null bloc on to the dialogs that take one.
    if (m_bloc) {
        // Every text of the bloc's message stream shows as a toast while this page lives.
        m_bloc->streamMessage().listen(
            this, [this](const QString& text) { util::toastSlideFromRight(this, text); });
    }

    // A plain QWidget does not fill its background until autofill is on, and the fill takes its
    // colour from the Window role, so both settings are needed for a white page.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, white);
    setPalette(pal);
    setAutoFillBackground(true);

    // The returned lambdas keep the bare `const char*` and run long after this constructor, so
    // this helper and setIp must be given string literals or other text that lives as long.
    auto goTo = [](const char* location) {
        return [location](HomePage* page) { page->go(QString::fromLatin1(location)); };
    };
    // Takes only the last path segment: "xterm" becomes "/home/xterm" in dialogSetIp.
    auto setIp = [](const char* route) {
        return [route](HomePage* page) { home::dialogSetIp(page, QString::fromLatin1(route)); };
    };
    const std::vector<std::vector<Tile>> rows {
        {
            { "enc", std::nullopt, goTo("/home/tarnENC") },
            { "v2", std::nullopt, goTo("/home/tarnV2") },
            { "v3", std::nullopt, goTo("/home/tarnV3") },
            { "v4", std::nullopt, goTo("/home/tarnV4") },
        },
        {
            { "enc-v3", std::nullopt, goTo("/home/encV3") },
            { "htn\nbrask", std::nullopt, goTo("/home/htnBrask") },
            { "htn\nquilla", std::nullopt, goTo("/home/htnObel") },
            { "htn\nsarn", std::nullopt, goTo("/home/htnSarn") },
        },
        {
            { "print", icons::Kind::Printer,
                [](HomePage* page) { dialog_print::dialogPrintFromFile(page, page->bloc()); } },
            { "IOT", icons::Kind::Hub, goTo("/home/mqtt-page") },
            { "mqtt", icons::Kind::Hub, goTo("/home/mqtt-page") },
            { "ssh", icons::Kind::Gear, setIp("xterm") },
        },
        {
            { "test-audio", icons::Kind::Gear, setIp("test-audio") },
            { "settings", icons::Kind::Gear,
                [](HomePage* page) { settings::dialogSettings(page, page->bloc()); } },
            { "1.7.4", icons::Kind::Info, [](HomePage* page) { app_info::dialogAppInfo(page); } },
        },
    };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content widget grows with the viewport, which gives the stretches above and below the
    // rows the space that centres them. When the window is too low for the rows, they scroll
    // vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(0);
    column->addStretch();
    for (const auto& row : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        // Paired with the stretch after the tiles, this centres each row by itself, so the last
        // row of three sits in the middle under the rows of four.
        line->addStretch();
        for (const Tile& tile : row) {
            const QIcon icon = tile.icon ? icons::icon(*tile.icon) : QIcon();
            // Copied because `rows` ends with the constructor while the button calls the function
            // at later taps.
            auto tap = tile.tap;
            auto* button = new ButtonActionCustom(
                QString::fromUtf8(tile.label), white, black, [this, tap] { tap(this); }, 120, 18, icon,
                content);
            line->addWidget(button);
        }
        line->addStretch();
        column->addLayout(line);
    }
    column->addStretch();
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
}

HomePage::~HomePage() = default;

// Looks the router up at each call and does nothing when there is none above the page.
void HomePage::go(const QString& location)
{
    if (Router* router = Router::of(this))
        router->go(location);
}

// Measures the top-level window and not the page, so the stored pair is the window's even where
// the page fills only part of it.
void HomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The window's logical size, for the pages that lay out by it.
    GlobalVariable::screenWidth = window()->width();
    GlobalVariable::screenHeight = window()->height();
}

void home::dialogSetIp(QWidget* context, const QString& routeName)
{
    // Guarded because the dialog may still be open when the router goes; OK then just closes the
    // dialog.
    QPointer<Router> router = Router::of(context);
    auto* card = new DialogCard(16);
    auto* area = new QWidget(card);
    area->setFixedSize(300, 150);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* label = new QLabel(QStringLiteral("ip"), area);
    QFont labelFont = label->font();
    labelFont.setPixelSize(16);
    label->setFont(labelFont);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(grey)));
    auto* field = new QLineEdit(QStringLiteral("192.168.11.102"), area);
    field->setAccessibleName(QStringLiteral("ip"));
    field->setObjectName(QStringLiteral("ip"));
    field->setMinimumHeight(40);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: none; padding: 0 8px; font-size: 16px; }")
            .arg(css(withOpacity(lightGrey, 0.6))));
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addSpacing(20);
    auto* ok = new ButtonAction(QStringLiteral("OK"), lightBlue, 40, 100, {}, area);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    layout->addStretch();
    card->body()->addWidget(area);

    DialogOverlay* overlay = DialogOverlay::open(context, card);
    const QString location = QStringLiteral("/home/") + routeName;
    // Set after open() because the action needs the overlay it closes. The text is read before
    // closeDialog(), since closing may take the field with it.
    ok->setTapAction([overlay, field, router, location] {
        const QString address = field->text();
        overlay->closeDialog();
        if (router)
            router->go(location, address);
    });
    // Enter goes through the button, so keyboard and mouse share one action.
    QObject::connect(field, &QLineEdit::returnPressed, ok, &QAbstractButton::click);
}
