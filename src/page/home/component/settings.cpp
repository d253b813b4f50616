#include "page/home/component/settings.h"

#include "bloc/bloc_home.h"
#include "page/home/component/d_media.h"
#include "platform/credential_protection.h"
#include "utils/setting_record.h"
#include "widgets/buttons.h"
#include "widgets/choice_buttons.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/field_value.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <variant>

using namespace palette_colors;

namespace settings {

enum class FieldPart {
    Person, // above the file line
    Values, // between the file line and the server choice
    OwnServer, // shown with the server choice 1 only
    Credentials, // masked, stored protected
};

namespace {

const QString formatError = QStringLiteral("Định dạng không đúng");
// A password whose raw "/", "?", "#" or "@" leaves no host to read after it. No line breaks inside
// a character and its escape.
const QString unreadableStreambackUrl
    = QStringLiteral("Không đọc được URL streamback: trong mật khẩu, viết /\u00a0là\u00a0%2F, "
                     "?\u00a0là\u00a0%3F, #\u00a0là\u00a0%23, @\u00a0là\u00a0%40");

// Where a field's text comes from and goes to; the kind also decides how the text is read and
// written: a text as it is, an integer or a decimal number checked on OK, a credential masked.
using Target = std::variant<QString AppSetting::*, qint64 AppSetting::*, double AppSetting::*, Credential>;

// When OK takes a field's text into the record.
enum class Taken {
    Always,
    OnceShown, // the own-server texts: kept as stored unless shown during this opening
    WhileOwnServer, // the port: read (and checked) only while choice 1 is on
};

// One field of the form. A field with a caption opens a line of its own under that caption;
// one without continues the line of the field before it, `gap` further on, with its own label
// in front when `labelled`.
struct FieldRow {
    const char* label; // its accessible name
    int width;
    Target target;
    FieldPart part;
    const char* caption = nullptr;
    int gap = 0;
    bool labelled = false;
    Taken taken = Taken::Always;
};

FieldRow line(const char* label, int width, Target target, FieldPart part = FieldPart::Values)
{
    return { label, width, target, part, label };
}

FieldRow beside(const char* label, int width, Target target, int gap = 10)
{
    return { label, width, target, FieldPart::Values, nullptr, gap };
}

FieldRow credential(const char* label, Credential which)
{
    return line(label, 250, which, FieldPart::Credentials);
}

// The form's fields in their order on screen.
const std::vector<FieldRow>& fieldRows()
{
    using P = FieldPart;
    static const std::vector<FieldRow> rows {
        line("tester", 100, &AppSetting::tester, P::Person),
        line("device IP", 200, &AppSetting::device_ip, P::Person),
        line("fm", 120, &AppSetting::fm_freq),
        beside("fm duration", 120, &AppSetting::fm_duration),
        line("streamback", 350, &AppSetting::streamback_url),
        beside("streamback duration", 120, &AppSetting::streamback_duration),
        line("print url", 350, &AppSetting::print_url),
        { "print font 1", 50, &AppSetting::print_font_1, P::Values, "print font" },
        beside("print font 2", 50, &AppSetting::print_font_2),
        beside("print font 3", 50, &AppSetting::print_font_3),
        beside("print font 4", 120, &AppSetting::print_font_4),
        line("model", 100, &AppSetting::model),
        { "Manu", 100, &AppSetting::manufactor, P::Values, nullptr, 30, true },
        { "Address", 200, &AppSetting::serverAddress, P::OwnServer, "Address", 0, false, Taken::OnceShown },
        { "Port", 200, &AppSetting::serverPort, P::OwnServer, "Port", 0, false, Taken::WhileOwnServer },
        { "Token", 300, &AppSetting::iotToken, P::OwnServer, "Token", 0, false, Taken::OnceShown },
        credential("device user", Credential::DeviceWebUser),
        credential("device password", Credential::DeviceWebPassword),
        credential("ssh password", Credential::SshPassword),
        credential("sarn ssh password", Credential::SarnSshPassword),
        credential("admin user", Credential::AdminUser),
        credential("admin password", Credential::AdminPassword),
        credential("v4 user", Credential::CloudUser),
        credential("v4 password", Credential::CloudPassword),
        credential("v4 broker user", Credential::CloudBrokerUser),
        credential("v4 broker password", Credential::CloudBrokerPassword),
        credential("icecast password", Credential::IcecastSourcePassword),
        credential("morvan api user", Credential::MorvanApiUser),
        credential("morvan api password", Credential::MorvanApiPassword),
        credential("kestal api user", Credential::KestalApiUser),
        credential("kestal api password", Credential::KestalApiPassword),
    };
    return rows;
}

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

// The field's text for the record's value.
QString format(const AppSetting& record, const Target& target)
{
    struct Format {
        const AppSetting& r;
        QString operator()(QString AppSetting::*member) const { return r.*member; }
        QString operator()(qint64 AppSetting::*member) const { return QString::number(r.*member); }
        QString operator()(double AppSetting::*member) const { return jsonText(OrderedJson(r.*member)); }
        // One that could not be decrypted shows empty, not as its missing value.
        QString operator()(Credential which) const
        {
            return r.credentialUnopened(which) ? QString() : r.credential(which);
        }
    };
    return std::visit(Format { record }, target);
}

// Puts the field's text into the record; false when a number is malformed.
bool take(AppSetting& record, const Target& target, const QString& text)
{
    struct Take {
        AppSetting& r;
        const QString& text;
        bool operator()(QString AppSetting::*member) const
        {
            r.*member = text;
            return true;
        }
        bool operator()(qint64 AppSetting::*member) const
        {
            const std::optional<qint64> value = parseInteger(text);
            if (value)
                r.*member = *value;
            return value.has_value();
        }
        bool operator()(double AppSetting::*member) const
        {
            const std::optional<double> value = parseReal(text);
            if (value)
                r.*member = *value;
            return value.has_value();
        }
        bool operator()(Credential which) const
        {
            r.setCredential(which, text);
            return true;
        }
    };
    return std::visit(Take { record, text }, target);
}

// A credential whose stored text could not be decrypted waits for a new value: its empty field
// says so, and OK keeps the stored text while the field stays empty.
bool unopened(const AppSetting& record, const Target& target)
{
    const Credential* which = std::get_if<Credential>(&target);
    return which && record.credentialUnopened(*which);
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

    addFields(FieldPart::Person, column, m_form);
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

    addFields(FieldPart::Values, column, m_form);

    QHBoxLayout* server = row(column, QStringLiteral("Server"), m_form);
    auto radio = [this](const QString& label, int value) {
        auto* button = new ChoiceRadioButton(label, m_form);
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
    addFields(FieldPart::OwnServer, own, m_ownServer);
    column->addWidget(m_ownServer);

    // The credentials the tool logs in with; masked, and stored protected.
    column->addSpacing(10);
    auto* heading = new QLabel(QStringLiteral("credentials"), m_form);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(14);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);
    addFields(FieldPart::Credentials, column, m_form);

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
    connect(&SettingRecord::instance(), &SettingRecord::changed, this, [this] { reload(); });
    reload();
}

SettingsContent::~SettingsContent() = default;

void SettingsContent::addFields(FieldPart part, QVBoxLayout* column, QWidget* parent)
{
    const std::vector<FieldRow>& rows = fieldRows();
    m_fields.resize(rows.size());
    QHBoxLayout* current = nullptr;
    for (size_t index = 0; index < rows.size(); ++index) {
        const FieldRow& field = rows[index];
        if (field.part != part)
            continue;
        const QString label = QString::fromLatin1(field.label);
        if (field.caption) {
            current = row(column, QString::fromLatin1(field.caption), parent);
        } else {
            Q_ASSERT(current); // the first field of a part opens a line
            current->addSpacing(field.gap);
            if (field.labelled) {
                auto* own = new QLabel(label, parent);
                own->setFixedWidth(50);
                current->addWidget(own);
            }
        }
        QLineEdit* edit = textFieldItem(label, QString(), field.width, parent);
        if (std::holds_alternative<Credential>(field.target))
            edit->setEchoMode(QLineEdit::Password);
        connect(edit, &QLineEdit::textEdited, this, [this, index] { m_fields[index].edited = true; });
        m_fields[index].edit = edit;
        m_fields[index].value = new FieldValue(edit);
        current->addWidget(edit);
    }
}

void SettingsContent::fill(size_t index, const AppSetting& record)
{
    Field& field = m_fields[index];
    const Target& target = fieldRows()[index].target;
    if (std::holds_alternative<Credential>(target))
        field.edit->setPlaceholderText(
            unopened(record, target) ? credential_protection::enterAgainNotice() : QString());
    if (!field.edited)
        field.value->fill(format(record, target)); // long URLs show their start
}

void SettingsContent::reload()
{
    const AppSetting* current = SettingRecord::instance().readable();
    m_record = current ? std::make_unique<AppSetting>(*current) : nullptr;
    m_form->setVisible(m_record != nullptr);
    m_unreadable->setVisible(m_record == nullptr);
    if (!m_record)
        return;
    const AppSetting& r = *m_record;
    for (size_t index = 0; index < m_fields.size(); ++index)
        if (fieldRows()[index].part != FieldPart::OwnServer)
            fill(index, r);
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
    if (own && m_record)
        for (size_t index = 0; index < m_fields.size(); ++index)
            if (fieldRows()[index].part == FieldPart::OwnServer)
                fill(index, *m_record);
    m_ownServerShown = m_ownServerShown || own;
    m_ownServer->setVisible(own);
}

bool SettingsContent::sourcePasswordTyped() const
{
    const std::vector<FieldRow>& rows = fieldRows();
    for (size_t index = 0; index < rows.size(); ++index) {
        const Credential* which = std::get_if<Credential>(&rows[index].target);
        if (which && *which == Credential::IcecastSourcePassword)
            return m_fields[index].edited && !m_fields[index].edit->text().isEmpty();
    }
    return false;
}

bool SettingsContent::confirm()
{
    if (!m_record)
        return false;
    AppSetting record = *m_record;
    record.file_local_path = QString();
    record.file_server_path = m_url;
    record.file_size = m_size;
    record.file_crc = m_crc;
    record.file_duration = m_duration;
    record.server = m_server;
    // Every field into this copy first: a malformed number changes nothing at all.
    bool wellFormed = true;
    QString tooLong; // the first field that holds part of a value too long for it
    for (size_t index = 0; index < m_fields.size(); ++index) {
        const FieldRow& field = fieldRows()[index];
        const bool empty = m_fields[index].edit->text().isEmpty();
        const bool taken = (field.taken == Taken::Always && !(empty && unopened(record, field.target)))
            || (field.taken == Taken::OnceShown && m_ownServerShown)
            || (field.taken == Taken::WhileOwnServer && m_server == 1);
        if (!taken)
            continue;
        const std::optional<QString> text = m_fields[index].value->value();
        if (!text) {
            if (tooLong.isNull())
                tooLong = QString::fromLatin1(field.label);
        } else if (!take(record, field.target, *text)) {
            wellFormed = false;
        }
    }
    if (!tooLong.isNull()) {
        m_bloc->sinkMessage(QStringLiteral("fail ") + tooLong + QStringLiteral(" too long"));
        return false;
    }
    if (!wellFormed) {
        m_bloc->sinkMessage(formatError);
        return false;
    }
    // Only a streamback URL typed in this opening is refused when it cannot be taken. One left as
    // the dialog showed it (the blanks around it aside, which no reader takes for part of it) is
    // kept exactly as stored where it cannot, so a record from an older version saves whatever its
    // form; where it can, its password still leaves the URL for the sealed credential, even when
    // no device could be given the rest.
    const bool streambackTyped = record.streamback_url.trimmed() != m_record->streamback_url.trimmed();
    if (!streambackTyped)
        record.streamback_url = m_record->streamback_url;
    // A password typed into "icecast password" wins over one still in the URL as stored; one typed
    // into the URL itself is the credential, as the usability check assumes.
    app_setting::SourceUrl source = app_setting::SourceUrl::Stored;
    if (streambackTyped)
        source = app_setting::SourceUrl::Typed;
    else if (sourcePasswordTyped())
        source = app_setting::SourceUrl::StoredBesideTypedPassword;
    // A URL it cannot take is left unchanged in the record.
    if (!app_setting::takeSourcePassword(record, source) && streambackTyped) {
        m_bloc->sinkMessage(unreadableStreambackUrl);
        return false;
    }

    try {
        SettingRecord::instance().save(record);
    } catch (const std::exception& error) {
        m_bloc->sinkMessage(QStringLiteral("fail ") + QString::fromUtf8(error.what()));
        return false;
    }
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
