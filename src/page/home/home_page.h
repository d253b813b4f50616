#pragma once

#include <QWidget>

class BlocHome;

// The tool's menu: fifteen tiles in four centred rows that open the device pages, the
// diagnostic tools and the home dialogs. It stays under every other page for the whole run.
class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget* parent = nullptr);
    ~HomePage() override;

    BlocHome* bloc() const { return m_bloc; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void go(const QString& location);

    BlocHome* m_bloc;
};

namespace home {

// The device-address dialog of the terminal and audio-test tiles: its OK goes to
// "/home/" + routeName with the field's text, as typed, as the route's extra value.
void dialogSetIp(QWidget* context, const QString& routeName);

} // namespace home
