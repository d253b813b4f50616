#pragma once

#include <QMap>
#include <QWidget>

#include <memory>

class BlocHome;
class QLabel;
class QLineEdit;
class QRadioButton;
struct AppSetting;

namespace settings {

// Opens the settings dialog over the home screen and starts the administration login without
// waiting for it.
void dialogSettings(QWidget* context, BlocHome* bloc);

// One input field of the dialog: single line, 40 high, `width` wide, text size 12, filled with
// `value`. Its accessible name is the label it belongs to.
QLineEdit* textFieldItem(const QString& accessibleName, const QString& value, int width, QWidget* parent);

// The body of the settings dialog. It fills its fields from the stored record when it opens and
// again on every change of the settings box, leaving alone what the technician has edited since
// opening. OK checks every field first and changes nothing unless all of them are good.
class SettingsContent : public QWidget {
    Q_OBJECT
public:
    explicit SettingsContent(BlocHome* bloc, QWidget* parent = nullptr);
    ~SettingsContent() override;

    // Validates, stores the record and copies the device address. False when a number is
    // malformed or the store refuses the write (a message goes to the home bloc either way).
    bool confirm();

    QLineEdit* field(const QString& name) const;
    bool hasRecord() const { return m_record != nullptr; }

private:
    struct Field {
        QLineEdit* edit = nullptr;
        bool edited = false;
        bool secret = false;
    };

    QLineEdit* addField(const QString& name, int width, QWidget* parent, bool secret = false);
    void reload();
    void fill(const QString& name, const QString& value);
    void showUrl(const QString& url);
    void showNumbers();
    void showServer(int server);
    QString text(const QString& name) const;

    BlocHome* m_bloc;
    std::unique_ptr<AppSetting> m_record; // as read at the last rebuild
    QMap<QString, Field> m_fields;
    QWidget* m_form = nullptr;
    QLabel* m_unreadable = nullptr;

    // The file line: what it shows is what OK stores.
    QString m_url;
    qint64 m_size = 0;
    qint64 m_crc = 0;
    qint64 m_duration = 0;
    bool m_picked = false; // a media was chosen in this opening: the record no longer refills it
    QLabel* m_urlLine = nullptr;
    QLabel* m_sizeLine = nullptr;
    QLabel* m_crcLine = nullptr;
    QLabel* m_durationLine = nullptr;

    int m_server = 0;
    bool m_serverChosen = false;
    bool m_ownServerShown = false; // the own-server rows were on screen during this opening
    QRadioButton* m_qlf = nullptr;
    QRadioButton* m_dvk = nullptr;
    QWidget* m_ownServer = nullptr;
};

} // namespace settings
