#include "bloc/print/label_settings.h"

#include "entity/app_setting.h"

namespace label_print {

LabelSettings readLabelSettings()
{
    std::optional<AppSetting> stored = app_setting::load();
    if (!stored) {
        app_setting::saveDefault();
        stored = AppSetting::defaultRecord();
    }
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
