#pragma once

#include <QWidget>

// Stands in for a page that is not built yet: a title row with the home icon and the route's
// name, and the device address for the pages that are given one.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& routeName, QWidget* parent = nullptr);
    PlaceholderPage(const QString& routeName, const QString& deviceAddress, QWidget* parent = nullptr);

    QString routeName() const { return m_routeName; }
    QString deviceAddress() const { return m_deviceAddress; }
    bool hasDeviceAddress() const { return m_hasAddress; }

private:
    void build();

    QString m_routeName;
    QString m_deviceAddress;
    bool m_hasAddress = false;
};
