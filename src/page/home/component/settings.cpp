#include "page/home/component/settings.h"

#include "bloc/bloc_home.h"
#include "entity/app_setting.h"
#include "page/home/component/d_media.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "utils/global_variable.h"
#include "utils/streamback_url.h"
#include "widgets/buttons.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace palette_colors;

namespace settings {

namespace {

const QString formatError = QStringLiteral("Định dạng không đúng");

// The credentials section: each credential of the record under the label of its field.
struct CredentialRow {
    Credential id;
    const char* label;
};
constexpr CredentialRow credentialRows[] = {
    { Credential::DeviceWebUser, "device user" },
    { Credential::DeviceWebPassword, "device password" },
    { Credential::SshPassword, "ssh password" },
    { Credential::SarnSshPassword, "sarn ssh password" },
    { Credential::AdminUser, "admin user" },
    { Credential::AdminPassword, "admin password" },
    { Credential::CloudUser, "v4 user" },
    { Credential::CloudPassword, "v4 password" },
    { Credential::CloudBrokerUser, "v4 broker user" },
    { Credential::CloudBrokerPassword, "v4 broker password" },
    { Credential::IcecastSourcePassword, "icecast password" },
    { Credential::MorvanApiUser, "morvan api user" },
    { Credential::MorvanApiPassword, "morvan api password" },
    { Credential::KestalApiUser, "kestal api user" },
    { Credential::KestalApiPassword, "kestal api password" },
};

std::optional<qint64> parseInteger(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!integer.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A decimal number with or without a fraction; "106" reads as 106.0. Infinity and NaN have no
// JSON form and are refused.
std::optional<double> parseReal(const QString& text)
{
    static const QRegularExpression real(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    if (!real.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Light);
    label->setFont(font);
    label->setFixedWidth(100);
    return label;
}

QLabel* smallText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    return label;
}

QHBoxLayout* row(
    QVBoxLayout* column, const QString& label, QWidget* parent, Qt::Alignment align = Qt::AlignVCenter)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(0); // gaps between fields are explicit
    line->addWidget(rowLabel(label, parent), 0, align | Qt::AlignLeft);
    column->addLayout(line);
    return line;
}

std::unique_ptr<AppSetting> readStored()
{
    try {
        std::optional<AppSetting> stored = app_setting::load();
        return stored ? std::make_unique<AppSetting>(std::move(*stored)) : nullptr;
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("settings: stored record unreadable: ") + QString::fromUtf8(error.what()));
        return nullptr;
    }
}

} // namespace

QLineEdit* textFieldItem(const QString& accessibleName, const QString& value, int width, QWidget* parent)
{
    auto* edit = new QLineEdit(value, parent);
    edit->setAccessibleName(accessibleName);
    edit->setObjectName(accessibleName);
    edit->setFixedSize(width, 40);
    edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 5px; padding: 0 6px;"
                       " font-size: 12px; }")
            .arg(css(withOpacity(grey, 0.1)), css(grey)));
    return edit;
}

SettingsContent::SettingsContent(BlocHome* bloc, QWidget* parent)
    : QWidget(parent)
    , m_bloc(bloc)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_unreadable = new QLabel(QStringLiteral("The stored settings cannot be read."), this);
    m_unreadable->hide();
    outer->addWidget(m_unreadable);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedSize(600, 450);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_form = new QWidget(scroll);
    m_form->setObjectName(QStringLiteral("settingsForm"));
    m_form->setStyleSheet(QStringLiteral("QWidget#settingsForm { background: white; }"));
    auto* column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    row(column, QStringLiteral("tester"), m_form)->addWidget(addField(QStringLiteral("tester"), 100, m_form));
    row(column, QStringLiteral("device IP"), m_form)
        ->addWidget(addField(QStringLiteral("device IP"), 200, m_form));
    column->addSpacing(15);

    // The test file comes from the media library: "chọn" opens the picker.
    QHBoxLayout* file = row(column, QStringLiteral("file/link"), m_form, Qt::AlignTop);
    auto* fileColumn = new QVBoxLayout;
    auto* choose = new QPushButton(QStringLiteral("chọn"), m_form);
    choose->setFixedSize(60, 30);
    choose->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 5px; font-size: 12px;"
                       " background: white; }")
            .arg(css(grey)));
    connect(choose, &QPushButton::clicked, this, [this] { d_media::dialogSelectMedia(this, m_bloc); });
    fileColumn->addWidget(choose);
    m_urlLine = plainLabel(QString(), m_form);
    m_urlLine->setFixedWidth(500);
    m_urlLine->setWordWrap(true);
    fileColumn->addWidget(m_urlLine);
    auto* numbers = new QHBoxLayout;
    m_sizeLine = smallText(QString(), m_form);
    m_crcLine = smallText(QString(), m_form);
    m_durationLine = smallText(QString(), m_form);
    numbers->addWidget(m_sizeLine);
    numbers->addWidget(m_crcLine);
    numbers->addWidget(m_durationLine);
    numbers->addStretch();
    fileColumn->addLayout(numbers);
    file->addLayout(fileColumn);
    column->addSpacing(15);

    QHBoxLayout* fm = row(column, QStringLiteral("fm"), m_form);
    fm->addWidget(addField(QStringLiteral("fm"), 120, m_form));
    fm->addSpacing(10);
    fm->addWidget(addField(QStringLiteral("fm duration"), 120, m_form));
    QHBoxLayout* streamback = row(column, QStringLiteral("streamback"), m_form);
    streamback->addWidget(addField(QStringLiteral("streamback"), 350, m_form));
    streamback->addSpacing(10);
    streamback->addWidget(addField(QStringLiteral("streamback duration"), 120, m_form));
    row(column, QStringLiteral("print url"), m_form)
        ->addWidget(addField(QStringLiteral("print url"), 350, m_form));
    QHBoxLayout* fonts = row(column, QStringLiteral("print font"), m_form);
    for (int i = 1; i <= 4; ++i) {
        if (i > 1)
            fonts->addSpacing(10);
        fonts->addWidget(addField(QStringLiteral("print font %1").arg(i), i < 4 ? 50 : 120, m_form));
    }
    QHBoxLayout* model = row(column, QStringLiteral("model"), m_form);
    model->addWidget(addField(QStringLiteral("model"), 100, m_form));
    model->addSpacing(30);
    auto* manu = new QLabel(QStringLiteral("Manu"), m_form);
    manu->setFixedWidth(50);
    model->addWidget(manu);
    model->addWidget(addField(QStringLiteral("Manu"), 100, m_form));

    QHBoxLayout* server = row(column, QStringLiteral("Server"), m_form);
    auto radio = [this](const QString& label, int value) {
        auto* button = new QRadioButton(label, m_form);
        button->setLayoutDirection(Qt::RightToLeft); // its label before the radio
        button->setFixedWidth(60);
        QFont font = button->font();
        font.setPixelSize(12);
        button->setFont(font);
        connect(button, &QRadioButton::clicked, this, [this, value] {
            m_serverChosen = true;
            m_bloc->sinkServerSelect(value);
        });
        return button;
    };
    m_qlf = radio(QStringLiteral("QLF"), 0);
    m_dvk = radio(QStringLiteral("DVK"), 1);
    server->addWidget(m_qlf);
    server->addWidget(m_dvk);

    m_ownServer = new QWidget(m_form);
    auto* own = new QVBoxLayout(m_ownServer);
    own->setContentsMargins(0, 0, 0, 0);
    row(own, QStringLiteral("Address"), m_ownServer)
        ->addWidget(addField(QStringLiteral("Address"), 200, m_ownServer));
    row(own, QStringLiteral("Port"), m_ownServer)
        ->addWidget(addField(QStringLiteral("Port"), 200, m_ownServer));
    row(own, QStringLiteral("Token"), m_ownServer)
        ->addWidget(addField(QStringLiteral("Token"), 300, m_ownServer));
    column->addWidget(m_ownServer);

    // The credentials the tool logs in with; masked, and stored protected.
    column->addSpacing(10);
    auto* heading = new QLabel(QStringLiteral("credentials"), m_form);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(14);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);
    for (const CredentialRow& credential : credentialRows) {
        const QString label = QString::fromLatin1(credential.label);
        row(column, label, m_form)->addWidget(addField(label, 250, m_form, true));
    }

    column->addSpacing(20);
    auto* ok = new ButtonAction(QStringLiteral("OK"), green, 40, 120, [this] {
        if (confirm())
            DialogOverlay::closeDialogOf(this);
    });
    column->addWidget(ok, 0, Qt::AlignHCenter);
    column->addStretch();
    for (QHBoxLayout* line : m_form->findChildren<QHBoxLayout*>())
        line->addStretch();
    scroll->setWidget(m_form);
    outer->addWidget(scroll);

    // The picker's choice and the radios reach the dialog through the home bloc's streams.
    m_bloc->streamUploadUrl().listen(this, [this](const QString& url) {
        m_picked = true;
        showUrl(url);
    });
    m_bloc->streamFileSize().listen(this, [this](const qint64& v) {
        m_picked = true;
        m_size = v;
        showNumbers();
    });
    m_bloc->streamCrc().listen(this, [this](const qint64& v) {
        m_picked = true;
        m_crc = v;
        showNumbers();
    });
    m_bloc->streamFileDuration().listen(this, [this](const qint64& v) {
        m_picked = true;
        m_duration = v;
        showNumbers();
    });
    m_bloc->streamServerSelect().listen(this, [this](const int& v) { showServer(v); });
    connect(GlobalVariable::boxSetting(), &Box::changed, this, [this] { reload(); });
    reload();
}

SettingsContent::~SettingsContent() = default;

QLineEdit* SettingsContent::addField(const QString& name, int width, QWidget* parent, bool secret)
{
    QLineEdit* edit = textFieldItem(name, QString(), width, parent);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    m_fields.insert(name, Field { edit, false, secret });
    connect(edit, &QLineEdit::textEdited, this, [this, name] { m_fields[name].edited = true; });
    return edit;
}

QLineEdit* SettingsContent::field(const QString& name) const
{
    const auto it = m_fields.find(name);
    return it == m_fields.end() ? nullptr : it->edit;
}

QString SettingsContent::text(const QString& name) const
{
    return m_fields.value(name).edit->text();
}

void SettingsContent::fill(const QString& name, const QString& value)
{
    Field& field = m_fields[name];
    if (!field.edited) {
        field.edit->setText(value);
        field.edit->setCursorPosition(0); // long URLs show their start
    }
}

void SettingsContent::reload()
{
    m_record = readStored();
    m_form->setVisible(m_record != nullptr);
    m_unreadable->setVisible(m_record == nullptr);
    if (!m_record)
        return;
    const AppSetting& r = *m_record;
    fill(QStringLiteral("tester"), r.tester);
    fill(QStringLiteral("device IP"), r.device_ip);
    fill(QStringLiteral("fm"), jsonText(OrderedJson(r.fm_freq)));
    fill(QStringLiteral("fm duration"), QString::number(r.fm_duration));
    fill(QStringLiteral("streamback"), r.streamback_url);
    fill(QStringLiteral("streamback duration"), QString::number(r.streamback_duration));
    fill(QStringLiteral("print url"), r.print_url);
    fill(QStringLiteral("print font 1"), QString::number(r.print_font_1));
    fill(QStringLiteral("print font 2"), QString::number(r.print_font_2));
    fill(QStringLiteral("print font 3"), QString::number(r.print_font_3));
    fill(QStringLiteral("print font 4"), r.print_font_4);
    fill(QStringLiteral("model"), r.model);
    fill(QStringLiteral("Manu"), r.manufactor);
    for (const CredentialRow& credential : credentialRows)
        fill(QString::fromLatin1(credential.label), r.credential(credential.id));
    if (!m_picked) {
        m_size = r.file_size;
        m_crc = r.file_crc;
        m_duration = r.file_duration;
        m_url.clear();
        showUrl(r.file_server_path);
        showNumbers();
    }
    if (!m_serverChosen)
        m_server = int(r.server);
    showServer(m_server);
}

void SettingsContent::showUrl(const QString& url)
{
    if (url.isEmpty()) {
        m_urlLine->setText(QStringLiteral("Tải file lỗi !!!"));
        m_urlLine->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(css(red)));
        m_urlLine->setMaximumHeight(m_urlLine->fontMetrics().lineSpacing() * 2 + 4);
        m_urlLine->setTextInteractionFlags(Qt::NoTextInteraction);
        return;
    }
    m_url = url;
    m_urlLine->setText(url);
    m_urlLine->setStyleSheet(QStringLiteral("font-size: 12px;"));
    m_urlLine->setMaximumHeight(QWIDGETSIZE_MAX);
    m_urlLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void SettingsContent::showNumbers()
{
    m_sizeLine->setText(QStringLiteral("size: ") + QString::number(m_size));
    m_crcLine->setText(QStringLiteral("-crc: ") + QString::number(m_crc));
    m_durationLine->setText(QStringLiteral("-durattion: ") + QString::number(m_duration));
}

void SettingsContent::showServer(int server)
{
    m_server = server;
    m_qlf->setChecked(server == 0);
    m_dvk->setChecked(server == 1);
    const bool own = server == 1;
    if (own && m_record) {
        fill(QStringLiteral("Address"), m_record->serverAddress);
        fill(QStringLiteral("Port"), QString::number(m_record->serverPort));
        fill(QStringLiteral("Token"), m_record->iotToken);
    }
    m_ownServerShown = m_ownServerShown || own;
    m_ownServer->setVisible(own);
}

bool SettingsContent::confirm()
{
    if (!m_record)
        return false;
    AppSetting record = *m_record;
    record.tester = text(QStringLiteral("tester"));
    record.device_ip = text(QStringLiteral("device IP"));
    record.file_local_path = QString();
    record.file_server_path = m_url;
    record.file_size = m_size;
    record.file_crc = m_crc;
    record.file_duration = m_duration;

    // Every number first: a malformed one changes nothing at all.
    const auto fmFreq = parseReal(text(QStringLiteral("fm")));
    const auto fmDuration = parseInteger(text(QStringLiteral("fm duration")));
    const auto streambackDuration = parseInteger(text(QStringLiteral("streamback duration")));
    const auto font1 = parseInteger(text(QStringLiteral("print font 1")));
    const auto font2 = parseInteger(text(QStringLiteral("print font 2")));
    const auto font3 = parseInteger(text(QStringLiteral("print font 3")));
    const auto port = m_server == 1 ? parseInteger(text(QStringLiteral("Port")))
                                    : std::optional<qint64>(record.serverPort);
    if (!fmFreq || !fmDuration || !streambackDuration || !font1 || !font2 || !font3 || !port) {
        m_bloc->sinkMessage(formatError);
        return false;
    }
    record.fm_freq = *fmFreq;
    record.fm_duration = *fmDuration;
    record.streamback_url = text(QStringLiteral("streamback"));
    record.streamback_duration = *streambackDuration;
    record.print_url = text(QStringLiteral("print url"));
    record.print_font_1 = *font1;
    record.print_font_2 = *font2;
    record.print_font_3 = *font3;
    record.print_font_4 = text(QStringLiteral("print font 4"));
    record.model = text(QStringLiteral("model"));
    record.manufactor = text(QStringLiteral("Manu"));
    record.server = m_server;
    // Own-server fields never shown in this opening keep their stored values.
    if (m_ownServerShown) {
        record.serverAddress = text(QStringLiteral("Address"));
        record.iotToken = text(QStringLiteral("Token"));
    }
    record.serverPort = *port;
    for (const CredentialRow& credential : credentialRows)
        record.setCredential(credential.id, text(QString::fromLatin1(credential.label)));
    // A source password typed into the streamback URL belongs in its credential.
    const streamback::TypedUrl typed = streamback::takePassword(record.streamback_url);
    record.streamback_url = typed.url;
    if (!typed.password.isEmpty())
        record.setCredential(Credential::IcecastSourcePassword, typed.password);

    try {
        app_setting::save(record);
    } catch (const std::exception& error) {
        m_bloc->sinkMessage(QStringLiteral("fail ") + QString::fromUtf8(error.what()));
        return false;
    }
    GlobalVariable::deviceAddress = record.device_ip;
    return true;
}

void dialogSettings(QWidget* context, BlocHome* bloc)
{
    bloc->loginVirelAdmin();
    auto* card = new DialogCard(5, QStringLiteral("SETTINGS"), 18);
    card->body()->addWidget(new SettingsContent(bloc, card));
    DialogOverlay::open(context, card);
}

} // namespace settings
