/*
 * Copies the stored settings record into the struct the label jobs are built from, and fails
 * rather than print with that struct's defaults when there is no readable record.
 */
#include "bloc/print/label_settings.h"

#include "utils/setting_record.h"

#include <stdexcept>

namespace label_print {

LabelSettings readLabelSettings()
{
    const AppSetting* stored = SettingRecord::instance().readable();
    // printLabel catches this, logs it and sends nothing.
    if (!stored)
        throw std::runtime_error("the settings record cannot be read");
    LabelSettings settings;
    settings.bodySize = stored->print_font_1;
    settings.modelSize = stored->print_font_2;
    settings.titleSize = stored->print_font_3;
    settings.fontName = stored->print_font_4;
    settings.manufactor = stored->manufactor;
    settings.model = stored->model;
    settings.webPassword = stored->credential(Credential::DeviceWebPassword);
    return settings;
}

} // namespace label_print
