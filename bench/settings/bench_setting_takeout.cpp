// What the settings holder's first read costs the window thread at start-up when a record stored
// by an older version still holds the source password in its streamback URL: the password sealed
// into its credential, the record written back and the box compacted, each synced to disk. The
// floor is the same first read of the same record with nothing to take. Each round starts from a
// fresh box holding that record alone; the figures are medians of interleaved rounds.
#include "bench_rounds.h"
#include "entity/app_setting.h"
#include "platform/store.h"
#include "utils/setting_record.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRounds = 25;
const QString kBox = QString::fromLatin1(app_setting::kBoxName);

} // namespace

int main(int argc, char** argv)
{
    bench::touchHeap(size_t(16) << 20);
    // The credential key lives under the configuration directory: a private one.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    QCoreApplication app(argc, argv);
    store::init(home.path() + QStringLiteral("/Documents"));

    AppSetting older = AppSetting::defaultRecord();
    older.setCredential(Credential::SshPassword, QStringLiteral("root-pw"));
    older.setCredential(Credential::AdminPassword, QStringLiteral("admin-pw"));
    older.streamback_url = QStringLiteral("icecast://source:Cl34rPw@10.0.0.5:8000/live");
    const QString olderText = jsonText(older.toJson());
    AppSetting taken = older;
    app_setting::takeSourcePassword(taken, app_setting::SourceUrl::Stored);
    const QString takenText = jsonText(taken.toJson());

    const auto freshBoxHolding = [](const QString& text) {
        return [text] {
            store::closeAll();
            Box* box = store::openBox(kBox);
            box->clear();
            box->put(QString::fromLatin1(app_setting::kKey), text);
        };
    };
    const auto firstRead = [] {
        if (!SettingRecord::instance().current())
            std::abort();
    };
    bench::Side takeOut { firstRead, freshBoxHolding(olderText) };
    bench::Side floor { firstRead, freshBoxHolding(takenText) };
    bench::interleave(kRounds, { &takeOut, &floor });
    if (SettingRecord::instance().current()->streamback_url != taken.streamback_url)
        std::abort();

    std::printf("settings holder's first read, median of %d interleaved rounds\n", kRounds);
    bench::report("older record", takeOut, floor, 0);
    std::printf("added by the take-out  %8.2f ms\n", takeOut.medianMs() - floor.medianMs());
    store::closeAll();
    return 0;
}
