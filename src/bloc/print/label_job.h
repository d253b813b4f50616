#pragma once

#include "entity/json/json_model.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Label print jobs for the TX403 label service: one sheet, two identical labels side by side.
// Every device family fills one of two layouts; the differences between families are rows of
// the family table in label_job.cpp, not code.
namespace label_print {

// The values of the settings record that the label jobs read.
struct LabelSettings {
    qint64 bodySize = 16; // print_font_1
    qint64 modelSize = 20; // print_font_2
    qint64 titleSize = 30; // print_font_3
    QString fontName = QStringLiteral("Arial"); // print_font_4
    QString manufactor = QStringLiteral("QUILLA");
    QString model = QStringLiteral("VIREL");
    QString webPassword; // the device web password printed on the login rows
};

enum class LabelFamily { TarnV3, HtnObel, HtnSarn, EncV3, TarnV2, TarnENC, HtnBrask, Home };

// What the caller knows of the device. `model` is the page's model text (unused by the legacy
// encoder); `input` and `manufacturer` are the home dialog's fields and unused by device families.
struct LabelRequest {
    QString deviceId;
    QString vCode;
    QString imsi;
    QString address;
    QString model;
    QString input;
    QString manufacturer;
};

// One family's job, and what the sender does with it.
struct LabelJob {
    OrderedJson job;
    QByteArray text; // compact JSON in UTF-8, what is posted
    QString maskedText; // the same with the password rows masked, for the debug log
    std::optional<QString> fontLogLine; // ">>>>> PRINT font:..." for the families that write it
    bool logsJob = true; // the home screen does not log its jobs
    int posts = 1; // 2 when the count asks for four labels
};

LabelJob buildLabelJob(
    LabelFamily family, const LabelSettings& settings, const LabelRequest& request, int count);

// The model printed by the families that let the settings decide: the settings `model` unless
// the technician emptied it, then the page's own model text.
QString labelModelText(const QString& settingsModel, const QString& pageModel);

// The page's model text as device reports arrive. A firmware version holding "cp" or "CP" makes
// it "VIREL CP"; an io control that is on (neither 0 nor -1) makes it "VIREL-CT" unless it is
// already "VIREL CP".
QString modelTextForVersion(const QString& current, const QString& firmwareVersion);
QString modelTextForIoControl(const QString& current, int ioControl);

} // namespace label_print
