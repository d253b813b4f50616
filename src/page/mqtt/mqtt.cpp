/*
 * Builds the MQTT page, with the stored broker profiles on the left and, on the right, the
 * selected profile's card, the topics beside the received messages, and the publish form. The w...
 * builders create the frames once; the redraw methods then empty and refill the parts that change.
 * State comes from the bloc: stream listeners copy its latest values into m_status, m_shown and
 * m_topics and redraw from them, while clicks call back into the bloc. The builders must run
 * before the listeners are attached, because the listeners write into the widgets that were built.
 */
#include "page/mqtt/mqtt.h"

#include "bloc/bloc_mqtt.h"
#include "page/mqtt/component/new_broker.h"
#include "page/mqtt/component/new_subscription.h"
#include "page/mqtt/message_list.h"
#include "platform/credential_protection.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "utils/global_variable.h"
#include "widgets/bloc_provider.h"
#include "widgets/buttons.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace palette_colors;

namespace {

constexpr int kLeftWidth = 250;
constexpr int kCardHeight = 125;
constexpr int kTopicWidth = 200;

// Green text in a green frame: the page's own headings and text buttons.
QString framedGreen(const char* type)
{
    // The second marker sets both the text and the border color, so the two cannot drift apart.
    // The first is a type selector, which must match the class of the widget that gets the style.
    return QStringLiteral("%1 { color: %2; border: 1px solid %2; border-radius: 4px; padding: 4px 10px; "
                          "background: transparent; font-size: 14px; }")
        .arg(QLatin1String(type), css(green));
}

QLabel* greyLine(const QString& text, QWidget* parent, const QColor& color = grey)
{
    auto* label = plainLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(color)));
    return label;
}

void clearLayout(QLayout* layout)
{
    // A layout item does not own its widget, so both are deleted; a stretch has no widget and only
    // its item goes. Widgets inside a nested layout would be left behind, so the layouts passed
    // here should hold their widgets directly. Deletion is immediate: no pointer to an old row may
    // be used afterwards.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        delete item;
    }
}

} // namespace

BrokerRow::BrokerRow(const MqttClientInfo& profile, QWidget* parent)
    : QAbstractButton(parent)
    , m_profile(profile)
{
    setText(profile.Name);
    setAccessibleName(profile.Name);
    // A tool tip takes markup as markup: the technician's name for the profile goes in as plain text.
    setToolTip(Qt::convertFromPlainText(profile.Name, Qt::WhiteSpaceNoWrap));
    setFixedHeight(40);
    setCursor(Qt::PointingHandCursor);
}

QSize BrokerRow::sizeHint() const
{
    // The column's width less its margins of 10 on each side: 250 - 20 = 230.
    return QSize(kLeftWidth - 20, 40);
}

void BrokerRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_profile.State ? green : grey;
    // A radius of half the side turns the square into a circle. In a row 40 high it starts at y =
    // (40 - 12) / 2 = 14, and the name starts at x = 22, which leaves a gap of 10.
    QPainterPath square;
    square.addRoundedRect(QRectF(0, (height() - 12) / 2.0, 12, 12), 6, 6);
    p.fillPath(square, color);
    p.setPen(color);
    const QRect text(22, 0, width() - 22, height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
        fontMetrics().elidedText(m_profile.Name, Qt::ElideRight, text.width()));
    // Drawn last, so the pressed shade lies over the dot and the name as well.
    if (isDown())
        p.fillRect(rect(), withOpacity(black, 0.05));
}

// Shows a topic with remove and copy buttons that cover its left half while the pointer or the
// keyboard focus is on the row. The buttons sit on a panel that is a child of the row but not in
// its layout, so showing them does not move the text, and resizeEvent() has to place them.
TopicRow::TopicRow(const QString& topic, QWidget* parent)
    : QWidget(parent)
    , m_topic(topic)
{
    setFixedWidth(kTopicWidth);
    // The width is fixed and the label wraps, so a long topic makes the row higher than this.
    setMinimumHeight(50);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(topic);
    m_label = plainLabel(topic, this);
    m_label->setWordWrap(true);
    m_label->setContentsMargins(5, 0, 5, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);

    // The actions lie over the row's leading half.
    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(0);
    auto action = [this, actions](icons::Kind kind, const QColor& color, const QString& name) {
        auto* button = new QToolButton(m_actions);
        button->setIcon(icons::icon(kind, white));
        button->setIconSize(QSize(20, 20));
        button->setAccessibleName(name);
        button->setToolTip(name);
        // Expanding both ways makes the two buttons share the panel evenly: a row of 200 gives a
        // panel of 100 and 50 for each button.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; border: none; }").arg(css(color)));
        actions->addWidget(button);
        return button;
    };
    QToolButton* remove = action(icons::Kind::Bin, red, QStringLiteral("remove topic"));
    QToolButton* copy = action(icons::Kind::Copy, green, QStringLiteral("copy topic"));
    connect(remove, &QToolButton::clicked, this, [this] {
        // Hidden before the signal goes out: the page answers by changing the topics, which can
        // rebuild the rows and delete this one, so nothing here may touch the row after the emit.
        showActions(false);
        emit removeRequested(m_topic);
    });
    connect(copy, &QToolButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(m_topic);
        showActions(false);
    });
    m_actions->hide();
    // This signal covers the whole application, so each row hears every focus change and works out
    // for itself whether it is concerned.
    connect(qApp, &QApplication::focusChanged, this, &TopicRow::onFocusChanged);
}

bool TopicRow::actionsShown() const
{
    // Also false while a parent is hidden, whatever showActions() was last told.
    return m_actions->isVisible();
}

void TopicRow::showActions(bool on)
{
    m_actions->setVisible(on);
    // The label is a sibling of the panel, which has to lie above it to cover the text and take
    // the clicks.
    if (on)
        m_actions->raise();
}

void TopicRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    showActions(true);
}

void TopicRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // When the pointer goes, the focus can still hold the actions open; onFocusChanged() makes the
    // same check the other way round.
    if (!focusInside())
        showActions(false);
}

bool TopicRow::focusInside() const
{
    const QWidget* focus = QApplication::focusWidget();
    // The focus widget is null when no widget of the application has the focus. isAncestorOf()
    // does not count the row itself, hence the separate comparison.
    return focus && (focus == this || isAncestorOf(focus));
}

void TopicRow::onFocusChanged()
{
    // Focus moving from the row onto one of its actions keeps them uncovered, so the keyboard can
    // reach them.
    if (focusInside())
        showActions(true);
    else if (!underMouse())
        showActions(false);
}

void TopicRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_actions->setGeometry(0, 0, width() / 2, height());
}

MQTTPage::MQTTPage(QWidget* parent)
    : QWidget(parent)
    , m_blocMqtt(BlocProvider<BlocMqtt>::of(parent))
{
    setObjectName(QStringLiteral("MQTTPage"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(wBrokerList());
    layout->addWidget(wMainContent(), 1);

    // Without a bloc the page stays as built: no timer, no listeners and no broker rows.
    if (!m_blocMqtt)
        return;
    // Profile writes come in bursts (a callback rewrites and selects); one redraw per turn.
    m_brokerRedraw = new QTimer(this);
    m_brokerRedraw->setSingleShot(true);
    m_brokerRedraw->setInterval(0);
    connect(m_brokerRedraw, &QTimer::timeout, this, &MQTTPage::redrawBrokers);
    // Called only after the check above, since it uses the bloc without testing it.
    subscriptionMsg();
    m_blocMqtt->streamMqttStatus().listen(this, [this](const bool& up) {
        m_status = up;
        // The rows show the connection, which a flag the store refused does not tell the box.
        m_brokerRedraw->start();
    });
    m_blocMqtt->streamMqttClientInfo().listen(this, [this](const std::optional<MqttClientInfo>& profile) {
        // The card draws from this copy, and an empty value means that no profile is selected,
        // which blanks the card.
        m_shown = profile;
        redrawCard();
    });
    m_blocMqtt->streamSubscriptions().listen(this, [this](const QStringList& topics) {
        // Kept for more than the drawing: the connect button passes these topics on, and the
        // subscription dialog receives them.
        m_topics = topics;
        redrawTopics();
    });
    m_blocMqtt->streamReceivedCount().listen(this, [this](const int& count) { showReceivedCount(count); });
    // start() has two overloads, and qOverload picks the one without an interval. The event's
    // content is dropped, as any change in the broker box redraws the whole list.
    connect(GlobalVariable::boxMqttBroker(), &Box::changed, m_brokerRedraw, qOverload<>(&QTimer::start));
    // The box signals only changes, so the profiles already stored need this first draw.
    redrawBrokers();
}

MQTTPage::~MQTTPage()
{
    // The connection belongs to the visit: the bloc ended it as the route left the page; a page
    // that goes without leaving (the tool closing) ends it here, its profile marked disconnected.
    if (m_blocMqtt && !m_blocMqtt->hasLeft())
        m_blocMqtt->disConnectMqtt();
    m_subMessage.cancel();
}

void MQTTPage::subscriptionMsg()
{
    // A text still on its way when the route left the page is not shown over the next one.
    m_subMessage = m_blocMqtt->streamMessage().listen(this, [this](const QString& text) {
        if (!m_blocMqtt->hasLeft())
            util::toastSlideFromRight(this, text);
    });
}

QWidget* MQTTPage::wTitle()
{
    auto* title = new QWidget(this);
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(homeButton(title, 24));
    auto* name = new QLabel(QStringLiteral("DIZE Zezid"), title);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    name->setFont(bold);
    row->addWidget(name);
    row->addStretch();
    return title;
}

QWidget* MQTTPage::wBrokerList()
{
    auto* column = new QWidget(this);
    column->setFixedWidth(kLeftWidth);
    column->setObjectName(QStringLiteral("brokerColumn"));
    // The selector by object name keeps the border on the column; a rule without a selector would
    // also apply to the widgets inside it.
    column->setStyleSheet(
        QStringLiteral("#brokerColumn { border-right: 1px solid %1; }").arg(css(lightGrey)));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addWidget(wTitle());

    auto* heading = new QHBoxLayout;
    auto* host = new QLabel(QStringLiteral("Host"), column);
    QFont size = host->font();
    size.setPixelSize(16);
    host->setFont(size);
    heading->addWidget(host);
    heading->addStretch();
    auto* add = new QToolButton(column);
    add->setIcon(icons::icon(icons::Kind::AddBox));
    add->setIconSize(QSize(25, 25));
    add->setAutoRaise(true);
    add->setAccessibleName(QStringLiteral("new connection"));
    add->setToolTip(QStringLiteral("new connection"));
    // No profile is passed here, while the card's edit button opens the same dialog with the one
    // it shows.
    connect(add, &QToolButton::clicked, this,
        [this] { new_broker::dialogNewBroker(this, m_blocMqtt, std::nullopt); });
    heading->addWidget(add);
    layout->addLayout(heading);
    layout->addSpacing(15);

    auto* scroll = new QScrollArea(column);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, so with the horizontal bar off a long name is elided
    // by its row instead of running out of reach.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    m_brokerRows = new QVBoxLayout(list);
    m_brokerRows->setContentsMargins(0, 0, 0, 0);
    m_brokerRows->setSpacing(0);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    return column;
}

// The count stays whole: when it no longer fits beside the button, it moves under it, still at
// the line's right end.
void MQTTPage::showReceivedCount(int count)
{
    // Set first, because the size hint read below depends on the digits.
    m_badge->setNum(count);
    // With a button 140 wide the room is 200 - 140 - 6 = 54. A badge up to 54 wide stays in row 0,
    // column 2; one of 55 goes to row 1 across all three columns.
    const int room = kTopicWidth - m_newSubscription->sizeHint().width() - m_topLine->horizontalSpacing();
    const int row = m_badge->sizeHint().width() <= room ? 0 : 1;
    m_topLine->removeWidget(m_badge);
    m_topLine->addWidget(m_badge, row, row == 0 ? 2 : 0, 1, row == 0 ? 1 : 3, Qt::AlignRight);
}

void MQTTPage::redrawBrokers()
{
    clearLayout(m_brokerRows);
    for (MqttClientInfo profile : m_blocMqtt->storedProfiles()) {
        // Green for the connection that is up, whatever flag the store kept: one it could not
        // rewrite (the disk full) would leave a row green with nothing behind it, or grey while
        // connected. Tapping the row selects the profile as it is, so its card offers what works.
        profile.State = m_blocMqtt->isConnectedTo(profile.ClientId);
        auto* row = new BrokerRow(profile, m_brokerRows->parentWidget());
        connect(row, &BrokerRow::clicked, this, [this, profile] { m_blocMqtt->sinkMqttClientInfo(profile); });
        m_brokerRows->addWidget(row);
    }
    // clearLayout() removed the old stretch with the rows. Without a new one, a few rows of fixed
    // height would be spread over the whole column.
    m_brokerRows->addStretch();
}

QWidget* MQTTPage::wMainContent()
{
    auto* side = new QWidget(this);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(wMqttClientInfo());
    layout->addSpacing(10);
    layout->addWidget(wSubscribe());
    layout->addSpacing(10);
    layout->addWidget(sPubliser(), 1);
    return side;
}

QWidget* MQTTPage::wMqttClientInfo()
{
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("brokerCard"));
    // The height is held even with no profile selected, so the parts below do not jump when the
    // card is filled or emptied.
    m_card->setFixedHeight(kCardHeight);
    auto* layout = new QHBoxLayout(m_card);
    layout->setContentsMargins(10, 5, 10, 5);
    return m_card;
}

void MQTTPage::redrawCard()
{
    QLayout* layout = m_card->layout();
    clearLayout(layout);
    // The border goes with the content, so a page without a selected profile shows a blank card.
    m_card->setStyleSheet(QString());
    if (!m_shown)
        return;
    // The buttons capture this copy, so each acts on the profile the card was drawn for, whatever
    // m_shown holds by then.
    const MqttClientInfo profile = *m_shown;
    m_card->setStyleSheet(QStringLiteral("#brokerCard { border-bottom: 1px solid %1; }").arg(css(grey)));
    auto* lines = new QWidget(m_card);
    auto* text = new QVBoxLayout(lines);
    text->setContentsMargins(0, 0, 0, 0);
    text->addWidget(greyLine(QStringLiteral("clientID: ") + profile.ClientId, lines));
    text->addWidget(greyLine(
        QStringLiteral("host: ") + profile.Host + QLatin1Char(':') + QString::number(profile.Port), lines));
    text->addWidget(greyLine(QStringLiteral("username: ") + profile.Username, lines));
    // One dot per character: the password itself is never on screen. One that cannot be opened
    // says it must be typed again.
    const QString password = m_blocMqtt->passwordUnopened(profile.ClientId)
        ? credential_protection::enterAgainNotice()
        : QString(profile.Password.size(), QChar(0x2022));
    text->addWidget(greyLine(QStringLiteral("password: ") + password, lines));
    text->addWidget(greyLine(
        QStringLiteral("SST/TLS: ") + (profile.SSLTLS ? QStringLiteral("true") : QStringLiteral("false")),
        lines, orange));
    layout->addWidget(lines);
    // layout() returns the base class, which has no addStretch(). The cast relies on
    // wMqttClientInfo() having given the card a QHBoxLayout and must change along with it.
    static_cast<QHBoxLayout*>(layout)->addStretch();

    // Becomes null when the bloc is destroyed, so a click after that does nothing.
    QPointer<BlocMqtt> bloc(m_blocMqtt);
    auto* buttons = new QWidget(m_card);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The flag comes with the profile that was selected, and redrawBrokers() sets it from the live
    // connection before a row can be tapped. One place in the row thus holds either disconnect or
    // connect.
    if (profile.State) {
        row->addWidget(new ButtonAction(
            QStringLiteral("disconnect"), orange, 40, 100,
            [bloc] {
                if (bloc)
                    bloc->disConnectMqtt();
            },
            buttons));
    } else {
        // The profile is fixed when the card is drawn, but m_topics is read through the page at
        // the click, so topics changed in the meantime are taken as they are then.
        row->addWidget(new ButtonAction(
            QStringLiteral("connect"), green, 40, 100,
            [this, bloc, profile] {
                // The listed topics are subscribed again, at QoS 1.
                if (bloc)
                    bloc->connectMqtt(profile, m_topics);
            },
            buttons));
    }
    row->addWidget(new ButtonAction(
        QStringLiteral("edit"), grey, 40, 100,
        [this, bloc, profile] {
            if (!bloc)
                return;
            bloc->disConnectMqtt();
            new_broker::dialogNewBroker(this, bloc, profile);
        },
        buttons));
    row->addWidget(new ButtonAction(
        QStringLiteral("delete"), red, 40, 100,
        [bloc, profile] {
            if (!bloc)
                return;
            // Removed first: a profile that cannot be removed says so and stays, listed, shown
            // and connected as it was.
            try {
                bloc->removeProfile(profile.ClientId);
            } catch (const std::exception& error) {
                bloc->sinkMessage(BlocMqtt::failedWrite(error));
                return;
            }
            // Reached only when the removal did not throw. Sending an empty profile clears the
            // card, which may delete the very button that runs this, so it comes last.
            bloc->disConnectMqtt();
            bloc->sinkMqttClientInfo(std::nullopt);
        },
        buttons));
    layout->addWidget(buttons);
}

QWidget* MQTTPage::wSubscribe()
{
    m_subscribeRow = new QWidget(this);
    auto* layout = new QHBoxLayout(m_subscribeRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* column = new QWidget(m_subscribeRow);
    column->setFixedWidth(kTopicWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_topLine = new QGridLayout;
    m_topLine->setContentsMargins(0, 0, 0, 0);
    m_topLine->setHorizontalSpacing(6);
    m_topLine->setVerticalSpacing(4);
    // Column 1 stays empty and takes the spare width, which pushes the badge in column 2 to the
    // right end. Row 1 is used only when showReceivedCount() finds the first row too narrow.
    m_topLine->setColumnStretch(1, 1);
    auto* add = new QPushButton(QStringLiteral("+ New Subscription"), column);
    // Kept because showReceivedCount() measures the button to find the room left for the badge.
    m_newSubscription = add;
    add->setStyleSheet(framedGreen("QPushButton"));
    connect(add, &QPushButton::clicked, this, [this] {
        // Tested at the click instead of disabling the button, so that someone without a
        // connection is told why no dialog opens.
        if (m_status)
            new_subscription::dialogNewSubscription(m_topics, this, m_blocMqtt);
        else
            m_blocMqtt->sinkMessage(QStringLiteral("MQTT not connect"));
    });
    m_topLine->addWidget(add, 0, 0, Qt::AlignLeft);
    m_badge = new QLabel(QStringLiteral("0"), column);
    m_badge->setObjectName(QStringLiteral("receivedCount"));
    m_badge->setAccessibleName(QStringLiteral("received count"));
    // A circle 26 across that grows into a pill as long as the count needs.
    m_badge->setFixedHeight(26);
    m_badge->setMinimumWidth(26);
    // With the Minimum policy the size hint is also the least width, so the layout cannot squeeze
    // the digits.
    m_badge->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_badge->setAlignment(Qt::AlignCenter);
    // The radius is half the fixed height, 26 / 2 = 13; a new height needs a new radius to keep
    // the ends round.
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 13px; "
                                          "font-size: 11px; padding: 0 6px; }")
                               .arg(css(red)));
    m_topLine->addWidget(m_badge, 0, 2, Qt::AlignRight);
    stack->addLayout(m_topLine);
    stack->addSpacing(10);

    auto* scroll = new QScrollArea(column);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    m_topicRows = new QVBoxLayout(list);
    m_topicRows->setContentsMargins(0, 0, 0, 0);
    m_topicRows->setSpacing(0);
    m_topicRows->addStretch();
    scroll->setWidget(list);
    stack->addWidget(scroll, 1);
    layout->addWidget(column);

    // The list is given the store box itself, so message texts do not pass through this page's
    // listeners; the page handles only their count.
    m_messages = new MqttMessageList(GlobalVariable::boxMqttSubs(), m_subscribeRow);
    layout->addWidget(m_messages, 1);
    return m_subscribeRow;
}

void MQTTPage::redrawTopics()
{
    clearLayout(m_topicRows);
    // as_const keeps the loop from detaching the shared list, which would copy it for nothing.
    for (const QString& topic : std::as_const(m_topics)) {
        auto* row = new TopicRow(topic, m_topicRows->parentWidget());
        connect(row, &TopicRow::removeRequested, this, [this](const QString& removed) {
            // Only the page's set changes: no unsubscribe goes to the broker.
            QStringList topics = m_topics;
            // A copy is cut, with every entry equal to the topic, and handed to the bloc. m_topics
            // is left to the listener of streamSubscriptions(), which also redraws the rows.
            topics.removeAll(removed);
            m_blocMqtt->sinkSubscriptions(topics);
        });
        m_topicRows->addWidget(row);
    }
    m_topicRows->addStretch();
}

QWidget* MQTTPage::sPubliser()
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The fields below have fixed heights, so in a low window the form scrolls instead of being
    // squashed.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 10, 10);
    layout->setSpacing(10);
    auto* heading = new QLabel(QStringLiteral("Publish"), content);
    heading->setStyleSheet(framedGreen("QLabel"));
    layout->addWidget(heading, 0, Qt::AlignLeft);

    m_topicController = new QLineEdit(content);
    m_topicController->setAccessibleName(QStringLiteral("topic"));
    m_topicController->setPlaceholderText(QStringLiteral("topic"));
    m_topicController->setFixedHeight(50);
    layout->addWidget(m_topicController);
    m_messageController = new QPlainTextEdit(content);
    m_messageController->setAccessibleName(QStringLiteral("message"));
    m_messageController->setPlaceholderText(QStringLiteral("message"));
    m_messageController->setFixedHeight(110);
    layout->addWidget(m_messageController);

    auto* send = new QPushButton(QStringLiteral("send"), content);
    send->setStyleSheet(framedGreen("QPushButton"));
    connect(send, &QPushButton::clicked, this, [this] {
        // An exception must not leave a slot and run through Qt's event loop. A refused publish is
        // only logged, and both fields keep their text either way, so it can be sent again.
        try {
            m_blocMqtt->doPublish(m_topicController->text(), m_messageController->toPlainText());
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("publish refused: ") + QString::fromUtf8(error.what()));
        }
    });
    layout->addWidget(send, 0, Qt::AlignRight);
    layout->addStretch();
    scroll->setWidget(content);
    return scroll;
}

void MQTTPage::applySizes()
{
    // These globals receive the size of this page, not of the screen, and are written again on
    // each resize.
    GlobalVariable::screenWidth = width();
    GlobalVariable::screenHeight = height();
    // At a height of 870 this row gets (870 - 70) / 2 = 400, which leaves 870 - 125 - 10 - 400 -
    // 10 = 325 for the publish form. Below 70 the result would be negative, and qMax holds it at
    // 0.
    m_subscribeRow->setFixedHeight(qMax(0, (height() - 70) / 2));
}

void MQTTPage::resizeEvent(QResizeEvent* event)
{
    // Qt delivers a resize event before a widget is first shown, so the constructor does not have
    // to call applySizes().
    QWidget::resizeEvent(event);
    applySizes();
}
