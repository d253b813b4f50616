#include "bloc/print/label_settings.h"

#include "platform/store.h"

namespace label_print {
namespace {

// The label keys of the stored settings record, with the record's fallbacks.
const auto kLabelFields = jsonmodel::fields(jsonmodel::orElse("print_font_1", &LabelSettings::bodySize, 16),
    jsonmodel::orElse("print_font_2", &LabelSettings::modelSize, 20),
    jsonmodel::orElse("print_font_3", &LabelSettings::titleSize, 30),
    jsonmodel::orElse("print_font_4", &LabelSettings::fontName, QStringLiteral("Arial")),
    jsonmodel::orElse("manufactor", &LabelSettings::manufactor, QStringLiteral("QUILLA")),
    jsonmodel::orElse("model", &LabelSettings::model, QStringLiteral("VIREL")));

} // namespace

LabelSettings readLabelSettings()
{
    const std::optional<QString> stored
        = store::box(QStringLiteral("hive-setting"))->get(QStringLiteral("hive-setting"));
    if (!stored)
        return LabelSettings();
    return jsonmodel::decodeRecord<LabelSettings>(decodeJsonObject(stored->toUtf8()), kLabelFields);
}

} // namespace label_print
