#pragma once

#include "bloc/stream.h"
#include "entity/mqtt_client_info.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <optional>

class BlocMqtt;
class MqttMessageList;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

// One stored profile in the broker list: a small rounded square and the name, green while the
// profile's connection is up, grey otherwise. Its accessible name is the profile's name.
class BrokerRow : public QAbstractButton {
    Q_OBJECT
public:
    BrokerRow(const MqttClientInfo& profile, QWidget* parent = nullptr);
    const MqttClientInfo& profile() const { return m_profile; }
    bool isConnectedShown() const { return m_profile.State; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MqttClientInfo m_profile;
};

// One subscribed topic. Its two actions, a red bin that drops the topic from the page's set and a
// green copy icon that puts the topic on the clipboard, show while the pointer is over the row
// (or the keyboard focus is on the row or its actions) and together take half its width.
class TopicRow : public QWidget {
    Q_OBJECT
public:
    TopicRow(const QString& topic, QWidget* parent = nullptr);
    QString topic() const { return m_topic; }
    bool actionsShown() const;

signals:
    void removeRequested(const QString& topic);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showActions(bool on);
    bool focusInside() const;
    void onFocusChanged();

    QString m_topic;
    QLabel* m_label;
    QWidget* m_actions;
};

// The MQTT test client: broker profiles on the left; on the right the chosen profile's card,
// the subscriptions with the received messages, and the publisher.
class MQTTPage : public QWidget {
    Q_OBJECT
public:
    explicit MQTTPage(QWidget* parent = nullptr);
    ~MQTTPage() override;

    BlocMqtt* blocMqtt() const { return m_blocMqtt; }
    QStringList topics() const { return m_topics; }
    MqttMessageList* messageList() const { return m_messages; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* wTitle();
    QWidget* wBrokerList();
    QWidget* wMainContent();
    QWidget* wMqttClientInfo();
    QWidget* wSubscribe();
    QWidget* sPubliser();
    void subscriptionMsg();
    void redrawBrokers();
    void redrawCard();
    void redrawTopics();
    void showReceivedCount(int count);
    void applySizes();

    BlocMqtt* m_blocMqtt;
    Stream<QString>::Subscription m_subMessage;
    QStringList m_topics;
    bool m_status = false;
    std::optional<MqttClientInfo> m_shown;

    QVBoxLayout* m_brokerRows = nullptr;
    QTimer* m_brokerRedraw = nullptr;
    QWidget* m_card = nullptr;
    QWidget* m_subscribeRow = nullptr;
    QVBoxLayout* m_topicRows = nullptr;
    QGridLayout* m_topLine = nullptr;
    QPushButton* m_newSubscription = nullptr;
    QLabel* m_badge = nullptr;
    MqttMessageList* m_messages = nullptr;
    QLineEdit* m_topicController = nullptr;
    QPlainTextEdit* m_messageController = nullptr;
};
