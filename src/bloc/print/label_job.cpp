/*
 * Turns a device family, the label settings and the caller's request into one print job made of
 * numbered drawing calls. buildLabelJob looks up the family's row, resolves fonts, title, model
 * and input from it, then runs labelTexts and jobOf twice, once with the real password and once
 * with a mask for the log. The Row enumerators index the positions, the texts and the key tables
 * alike, so all of these must keep the same order. The last three functions deal with model text
 * alone, and of them only labelModelText feeds into the job.
 */
#include "bloc/print/label_job.h"

#include <QUrl>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace label_print {
namespace {

// ---- layouts ---------------------------------------------------------------------------------

enum Row { Title, Model, Input, Address, User, Password, VCode, Imsi, Origin, QrCode, Serial, RowCount };

// Both positions are stored because the shift between the labels is not constant: the Roboto text
// rows move right by 555, the QR code by 550 and the serial by 560.
struct Place {
    int leftX, leftY, rightX, rightY;
};

// Places are indexed by Row. std::array fills absent entries with zeros, so a Row added without
// extending the tables still compiles, but it would draw at 0, 0 and its key would overwrite
// func0.
struct Layout {
    std::array<Place, RowCount> places;
    std::array<OrderedJson, 4> titleFlags; // italic, bold, underline, compression
    std::array<OrderedJson, 4> modelFlags;
};

// Must stay above the two layouts: both copy it during initialisation, which runs in order of
// definition within a file.
const std::array<OrderedJson, 4> plainFlags { 0, 0, 0, 0 };

const Layout robotoLayout {
    { { { 5, 15, 560, 15 }, { 5, 65, 560, 65 }, { 5, 100, 560, 100 }, { 5, 130, 560, 130 },
        { 5, 160, 560, 160 }, { 5, 190, 560, 190 }, { 5, 220, 560, 220 }, { 5, 250, 560, 250 },
        { 5, 280, 560, 280 }, { 300, 50, 850, 50 }, { 245, 280, 805, 280 } } },
    { 0, 1, 0, 0 },
    plainFlags,
};

// The service reads the Arial model row's flags as JSON booleans.
const Layout arialLayout {
    { { { 5, 15, 560, 15 }, { 5, 75, 560, 75 }, { 5, 105, 560, 105 }, { 5, 130, 560, 130 },
        { 5, 155, 560, 155 }, { 5, 180, 560, 180 }, { 5, 205, 560, 205 }, { 5, 230, 560, 230 },
        { 5, 255, 560, 255 }, { 280, 50, 830, 50 }, { 245, 260, 805, 260 } } },
    plainFlags,
    { false, true, false, true },
};

// Left label on func2..func12, right label on func13..func21, func23, func24: the service's
// numbering has no func22.
constexpr std::array<int, RowCount> leftKeys { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
// Indexed by Row like the left table, so the gap falls between Origin (func21) and QrCode
// (func23).
constexpr std::array<int, RowCount> rightKeys { 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24 };

// ---- families --------------------------------------------------------------------------------

enum class Fonts { Roboto, ArialFromSettings, ArialFixed, NamedBySettings };
enum class TitleText { SettingsOrQuilla, Quilla, Manufacturer };
enum class ModelText { SettingsOverPage, Page, LegacyEncoder };
// How the address row is written; a family can use one form on the left label and another on the
// right, as EncV3 does.
enum class AddressText { AsGiven, Ip, IpPort81, IpHostPort81 };
// Sets the wording of both login rows together: "Username: " with "Password: ", or the shorter
// "User: " with "Pass: ".
enum class Login { Long, Short };

// The table below fills these fields by position, so a new or moved field needs the same change in
// each row.
struct Family {
    LabelFamily family;
    const Layout* layout;
    Fonts fonts;
    TitleText title;
    ModelText model;
    QStringView input; // empty: the caller's (home dialog)
    AddressText leftAddress, rightAddress;
    Login leftLogin, rightLogin;
    bool logsFont;
    bool logsJob;
    // When false the caller's count is ignored and the job is posted once.
    bool repeatsForFour;
};

// clang-format off
const std::array<Family, 8> families { {
    { LabelFamily::TarnV3,   &robotoLayout, Fonts::Roboto,            TitleText::SettingsOrQuilla, ModelText::SettingsOverPage, u"220VAC/50Hz", AddressText::AsGiven,      AddressText::AsGiven,      Login::Long, Login::Short, true,  true,  true  },
    { LabelFamily::HtnObel,  &robotoLayout, Fonts::Roboto,            TitleText::SettingsOrQuilla, ModelText::SettingsOverPage, u"220VAC/50Hz", AddressText::AsGiven,      AddressText::AsGiven,      Login::Long, Login::Short, true,  true,  true  },
    { LabelFamily::HtnSarn,  &robotoLayout, Fonts::Roboto,            TitleText::SettingsOrQuilla, ModelText::SettingsOverPage, u"12VDC/1A",    AddressText::AsGiven,      AddressText::AsGiven,      Login::Long, Login::Short, true,  true,  true  },
    { LabelFamily::EncV3,    &robotoLayout, Fonts::Roboto,            TitleText::SettingsOrQuilla, ModelText::SettingsOverPage, u"12VDC/1A",    AddressText::AsGiven,      AddressText::Ip,           Login::Long, Login::Long,  true,  true,  true  },
    { LabelFamily::TarnV2,   &arialLayout,  Fonts::ArialFromSettings, TitleText::Quilla,           ModelText::Page,             u"220VAC/50Hz", AddressText::IpHostPort81, AddressText::IpPort81,     Login::Long, Login::Long,  false, true,  false },
    { LabelFamily::TarnENC,  &arialLayout,  Fonts::ArialFixed,        TitleText::Quilla,           ModelText::LegacyEncoder,    u"12VDC/1A",    AddressText::IpPort81,     AddressText::IpPort81,     Login::Long, Login::Long,  false, true,  true  },
    { LabelFamily::HtnBrask, &arialLayout,  Fonts::NamedBySettings,   TitleText::Quilla,           ModelText::Page,             u"220VAC/50Hz", AddressText::Ip,           AddressText::Ip,           Login::Long, Login::Long,  true,  true,  true  },
    { LabelFamily::Home,     &robotoLayout, Fonts::Roboto,            TitleText::Manufacturer,     ModelText::Page,             u"",            AddressText::AsGiven,      AddressText::AsGiven,      Login::Long, Login::Short, false, false, false },
} };
// clang-format on

const Family& familyOf(LabelFamily family)
{
    for (const Family& f : families) {
        if (f.family == family)
            return f;
    }
    // An enumerator without a table row falls back to the first row, TarnV3, so the returned
    // reference is valid in any case.
    return families.front();
}

struct FontSet {
    QString title;
    QString body;
    qint64 titleSize, modelSize, bodySize;
};

// The title has a face of its own, while the model row shares the body face and differs from it
// only in size.
FontSet fontsOf(Fonts fonts, const LabelSettings& s)
{
    switch (fonts) {
    case Fonts::Roboto:
        return { u"Roboto"_s, u"Roboto"_s, s.titleSize, s.modelSize, s.bodySize };
    case Fonts::ArialFromSettings:
        return { u"Arial Black"_s, u"Arial"_s, s.titleSize, s.modelSize, s.bodySize };
    case Fonts::ArialFixed:
        // This family ignores the sizes and the font name in the settings.
        return { u"Arial Black"_s, u"Arial"_s, 30, 20, 16 };
    case Fonts::NamedBySettings:
        // The title face is derived from the stored name: "Arial" gives "Arial Black" for the
        // title and "Arial" for the rest.
        return { s.fontName + u" Black"_s, s.fontName, s.titleSize, s.modelSize, s.bodySize };
    }
    return {};
}

QString addressText(AddressText form, const QString& address)
{
    switch (form) {
    case AddressText::AsGiven:
        return address;
    case AddressText::Ip:
        return u"IP: "_s + address;
    case AddressText::IpPort81:
        return u"IP: "_s + address + u":81"_s;
    case AddressText::IpHostPort81: {
        // The label names the device's own web port, so it carries the bare host; an address
        // typed without a scheme has no host part and prints whole.
        const QString host = QUrl(address).host();
        // A URL with host h and port 8080 prints as "IP: h:81": scheme, port and path are all
        // dropped.
        return u"IP: "_s + (host.isEmpty() ? address : host) + u":81"_s;
    }
    }
    return address;
}

// Builds an object with the call's name as its single key and the positional arguments as an
// array, so the order of the values matters. The flags are passed through as JSON values, which
// keeps 0 and false distinct in the output.
OrderedJson trueTypeRow(
    const QString& text, int x, int y, const QString& font, int size, const std::array<OrderedJson, 4>& flags)
{
    return { { "drawTrueTypeFont",
        OrderedJson::array({ text, x, y, font, size, 0, flags[0], flags[1], flags[2], flags[3] }) } };
}

OrderedJson qrRow(const QString& data, int x, int y)
{
    return { { "drawQRCode", OrderedJson::array({ data, x, y, 1, "L", 9, 0 }) } };
}

// Returns the texts in Row order for one side. The two sides differ only in the address form and
// the login wording; the QR code carries the bare device id, while the serial row puts "S/N:"
// before it.
std::array<QString, RowCount> labelTexts(const Family& f, const QString& title, const QString& model,
    const QString& input, const LabelRequest& r, const QString& password, bool left)
{
    const Login login = left ? f.leftLogin : f.rightLogin;
    return {
        title,
        u"Model: "_s + model,
        u"Input: "_s + input,
        addressText(left ? f.leftAddress : f.rightAddress, r.address),
        login == Login::Long ? u"Username: admin"_s : u"User: admin"_s,
        (login == Login::Long ? u"Password: "_s : u"Pass: "_s) + password,
        u"Vcode: "_s + r.vCode,
        u"IMSI: "_s + r.imsi,
        u"Made in VietNam"_s,
        r.deviceId,
        u"S/N:"_s + r.deviceId,
    };
}

// Assembles the calls in the order clear, width, left label, right label, print. For example, side
// 1 with row QrCode takes key 23 and, in the Roboto layout, x 850 and y 50, giving func23 a
// drawQRCode call.
OrderedJson jobOf(const Family& f, const FontSet& fonts, const std::array<QString, RowCount>& leftTexts,
    const std::array<QString, RowCount>& rightTexts)
{
    OrderedJson functions = OrderedJson::object();
    functions["func0"] = { { "clearBuffer", OrderedJson::array() } };
    functions["func1"] = { { "setWidth", OrderedJson::array({ 1050 }) } };
    for (int side = 0; side < 2; ++side) {
        const auto& texts = side == 0 ? leftTexts : rightTexts;
        const auto& keys = side == 0 ? leftKeys : rightKeys;
        for (int row = 0; row < RowCount; ++row) {
            const Place& p = f.layout->places[row];
            const int x = side == 0 ? p.leftX : p.rightX;
            const int y = side == 0 ? p.leftY : p.rightY;
            const std::string key = "func" + std::to_string(keys[row]);
            if (row == QrCode)
                functions[key] = qrRow(texts[row], x, y);
            else if (row == Title)
                functions[key]
                    = trueTypeRow(texts[row], x, y, fonts.title, fonts.titleSize, f.layout->titleFlags);
            else if (row == Model)
                functions[key]
                    = trueTypeRow(texts[row], x, y, fonts.body, fonts.modelSize, f.layout->modelFlags);
            else
                functions[key] = trueTypeRow(texts[row], x, y, fonts.body, fonts.bodySize, plainFlags);
        }
    }
    // Has to come after the drawing calls, since it is the one that prints what they put in the
    // buffer.
    functions["func25"] = { { "printBuffer", OrderedJson::array() } };
    return { { "id", 1 }, { "functions", std::move(functions) } };
}

} // namespace

LabelJob buildLabelJob(
    LabelFamily family, const LabelSettings& settings, const LabelRequest& request, int count)
{
    const Family& f = familyOf(family);
    const FontSet fonts = fontsOf(f.fonts, settings);

    QString title;
    switch (f.title) {
    case TitleText::SettingsOrQuilla:
        // A manufacturer emptied in the settings still prints a title. The home title further down
        // has no such fallback and prints what the request holds, even if that is empty.
        title = settings.manufactor.isEmpty() ? u"QUILLA"_s : settings.manufactor;
        break;
    case TitleText::Quilla:
        title = u"QUILLA"_s;
        break;
    case TitleText::Manufacturer:
        title = request.manufacturer;
        break;
    }
    const QString model = f.model == ModelText::SettingsOverPage
        ? labelModelText(settings.model, request.model)
        : f.model == ModelText::LegacyEncoder ? u"VIREL-ENC"_s
                                              : request.model;
    // Only the Home row has an empty input, so the request's input is used there and ignored for
    // the device families.
    const QString input = f.input.isEmpty() ? request.input : f.input.toString();

    // The password is the sole parameter, so the posted job and its masked twin cannot differ
    // anywhere but in the password rows.
    auto build = [&](const QString& password) {
        return jobOf(f, fonts, labelTexts(f, title, model, input, request, password, true),
            labelTexts(f, title, model, input, request, password, false));
    };

    LabelJob result;
    result.job = build(settings.webPassword);
    result.text = encodeJson(result.job);
    // Built from a separate job instead of replacing text in the finished JSON, where a short
    // password could also match other rows.
    result.maskedText = jsonText(build(u"********"_s));
    // The sizes are logged as body, model, title, so the default settings give "16-20-30".
    if (f.logsFont) {
        result.fontLogLine = u">>>>> PRINT font:"_s + QString::number(fonts.bodySize) + u'-'
            + QString::number(fonts.modelSize) + u'-' + QString::number(fonts.titleSize) + u" model:"_s
            + model;
    }
    result.logsJob = f.logsJob;
    // Each post prints a sheet of two labels, so a count of 4 takes two posts; any other count, 3
    // or 8 included, takes one.
    result.posts = f.repeatsForFour && count == 4 ? 2 : 1;
    return result;
}

QString labelModelText(const QString& settingsModel, const QString& pageModel)
{
    return settingsModel.isEmpty() ? pageModel : settingsModel;
}

QString modelTextForVersion(const QString& current, const QString& firmwareVersion)
{
    // The match is case-sensitive, so "Cp" or "cP" leaves the text as it is.
    if (firmwareVersion.contains(u"cp") || firmwareVersion.contains(u"CP"))
        return u"VIREL CP"_s;
    return current;
}

QString modelTextForIoControl(const QString& current, int ioControl)
{
    // "VIREL CP" wins whichever report arrives first: it is kept here, and modelTextForVersion
    // replaces "VIREL-CT" with it.
    if (ioControl != 0 && ioControl != -1 && current != u"VIREL CP")
        return u"VIREL-CT"_s;
    return current;
}

} // namespace label_print
