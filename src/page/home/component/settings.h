#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class BlocHome;
class FieldValue;
class PlainLabel;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;
struct AppSetting;

namespace settings {

enum class FieldPart; // where a field of the table sits in the form

// Opens the settings dialog over the home screen and starts the administration login without
// waiting for it.
void dialogSettings(QWidget* context, BlocHome* bloc);

// One input field of the dialog: single line, 40 high, `width` wide, text size 12, filled with
// `value`. Its accessible name is the label it belongs to.
QLineEdit* textFieldItem(const QString& accessibleName, const QString& value, int width, QWidget* parent);

// The body of the settings dialog. It fills its fields from the current settings record when it
// opens and again at every change of the stored record, leaving alone what the technician has
// edited since opening. OK checks every field first and changes nothing unless all of them are good.
class SettingsContent : public QWidget {
    Q_OBJECT
public:
    explicit SettingsContent(BlocHome* bloc, QWidget* parent = nullptr);
    ~SettingsContent() override;

    // Validates and stores the record. False when a number is malformed, a field holds part of a
    // value too long for it, or the store refuses the write (a message goes to the home bloc
    // either way).
    bool confirm();

    bool hasRecord() const { return m_record != nullptr; }

private:
    // One per row of the field table, in its order.
    struct Field {
        QLineEdit* edit = nullptr;
        FieldValue* value = nullptr; // what OK takes of it: a stored value it holds cut goes back whole
        bool edited = false;
    };

    void addFields(FieldPart part, QVBoxLayout* column, QWidget* parent);
    void reload();
    void fill(size_t index, const AppSetting& record);
    void showUrl(const QString& url);
    void showNumbers();
    void showServer(int server);
    // A password was typed into "icecast password" in this opening (emptying it types none).
    bool sourcePasswordTyped() const;

    BlocHome* m_bloc;
    std::unique_ptr<AppSetting> m_record; // as read at the last rebuild
    std::vector<Field> m_fields;
    QWidget* m_form = nullptr;
    QLabel* m_unreadable = nullptr;

    // The file line: what it shows is what OK stores.
    QString m_url;
    qint64 m_size = 0;
    qint64 m_crc = 0;
    qint64 m_duration = 0;
    bool m_picked = false; // a media was chosen in this opening: the record no longer refills it
    PlainLabel* m_urlLine = nullptr; // the file server's URL, bounded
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
