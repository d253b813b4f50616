// What the settings holder's first read costs the window thread at start-up, each write synced to
// disk, beside the floor of the same first read of a box holding one record with nothing to take:
// - an older record: the source password an older version left in the streamback URL is sealed
//   into its credential, the record written back and the box compacted;
// - left by a crash: an older frame still holds that password, the record no longer does (a crash
//   between a write and its compaction), and the box is compacted;
// - nothing to do: 60 older frames (one short of the stale threshold), none holding a password the
//   record does not, are looked through and nothing is written;
// - token left by a crash: an older frame holds the own-server token the record no longer holds,
//   and the box is compacted;
// - nothing to do, secrets held: 60 older frames each holding the token and a device login that
//   the record still holds, so each is decoded, and nothing is written.
// Each round starts from a fresh box holding those frames; the figures are medians of interleaved
// rounds. A line after them says whether the password or the token is still in a file afterwards.
// Then the box's rule alone, per call, as a save runs it.
#include "bench_rounds.h"
#include "entity/app_setting.h"
#include "platform/store.h"
#include "utils/setting_log_secrets.h"
#include "utils/setting_record.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRounds = 25;
constexpr int kOlderFrames = 60;
const QString kBox = QString::fromLatin1(app_setting::kBoxName);
const QString kKey = QString::fromLatin1(app_setting::kKey);

bool fileHolds(const char* secret)
{
    QFile file(store::box(kBox)->dataPath());
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(secret);
}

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
    // Older records as saves leave them: another tester each time, the URL without a password.
    QStringList unchanged;
    for (int i = 0; i < kOlderFrames; ++i) {
        AppSetting earlier = taken;
        earlier.tester = QStringLiteral("tester %1").arg(i);
        unchanged.append(jsonText(earlier.toJson()));
    }

    // The frames are written through the box before the holder reads it, as the file lies at
    // start-up.
    const auto freshBoxHolding = [](const QStringList& texts) {
        return [texts] {
            store::closeAll();
            Box* box = store::openBox(kBox);
            box->clear();
            for (const QString& text : texts)
                box->put(kKey, text);
        };
    };
    // The token and a device login the record holds, in every older frame too; and the token
    // cleared after a crash.
    AppSetting holding = taken;
    holding.iotToken = QStringLiteral("tok-Held7f3a");
    holding.device_ip = QStringLiteral("admin:DevPw42x@10.0.0.7");
    QStringList holdingFrames;
    for (int i = 0; i < kOlderFrames; ++i) {
        AppSetting earlier = holding;
        earlier.tester = QStringLiteral("tester %1").arg(i);
        holdingFrames.append(jsonText(earlier.toJson()));
    }
    const QString holdingText = jsonText(holding.toJson());
    AppSetting tokenOlder = taken;
    tokenOlder.iotToken = QStringLiteral("tok-Left9c1b");
    const QString tokenOlderText = jsonText(tokenOlder.toJson());

    bool passwordLeft = false;
    const auto firstRead = [&passwordLeft] {
        if (!SettingRecord::instance().current())
            std::abort();
        passwordLeft = passwordLeft || fileHolds("Cl34rPw") || fileHolds("tok-Left9c1b");
    };
    bool nothingWritten = true;
    const auto firstReadWritingNothing = [&nothingWritten] {
        const QByteArray before = [] {
            QFile file(store::box(kBox)->dataPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        if (!SettingRecord::instance().current())
            std::abort();
        QFile file(store::box(kBox)->dataPath());
        nothingWritten = nothingWritten && file.open(QIODevice::ReadOnly) && file.readAll() == before;
    };
    bench::Side takeOut { firstRead, freshBoxHolding({ olderText }) };
    bench::Side crashLeft { firstRead, freshBoxHolding({ olderText, takenText }) };
    bench::Side nothingToDo { firstReadWritingNothing,
        freshBoxHolding(unchanged + QStringList { takenText }) };
    bench::Side tokenLeft { firstRead, freshBoxHolding({ tokenOlderText, takenText }) };
    bench::Side secretsHeld { firstReadWritingNothing,
        freshBoxHolding(holdingFrames + QStringList { holdingText }) };
    bench::Side floor { firstRead, freshBoxHolding({ takenText }) };
    bench::interleave(kRounds, { &takeOut, &crashLeft, &nothingToDo, &tokenLeft, &secretsHeld, &floor });
    if (SettingRecord::instance().current()->streamback_url != taken.streamback_url)
        std::abort();

    std::printf("settings holder's first read, median of %d interleaved rounds\n", kRounds);
    bench::report("older record", takeOut, floor, 0);
    bench::report("left by a crash", crashLeft, floor, 0);
    bench::report("nothing to do, 60 old", nothingToDo, floor, 0);
    bench::report("token left by a crash", tokenLeft, floor, 0);
    bench::report("60 old, secrets held", secretsHeld, floor, 0);
    std::printf("added by the take-out  %8.2f ms\n", takeOut.medianMs() - floor.medianMs());
    std::printf("added by the mending   %8.2f ms\n", crashLeft.medianMs() - floor.medianMs());
    std::printf("added by the look      %8.2f ms\n", nothingToDo.medianMs() - floor.medianMs());
    std::printf("added by the token's   %8.2f ms\n", tokenLeft.medianMs() - floor.medianMs());
    std::printf("added by the held look %8.2f ms\n", secretsHeld.medianMs() - floor.medianMs());
    std::printf("password or token left in a file afterwards: %s; nothing written with nothing to do: %s\n",
        passwordLeft ? "yes" : "no", nothingWritten ? "yes" : "no");

    // The box's rule alone, as every save runs it once on the text it replaces: a save of another
    // tester, the record holding nothing in the clear or holding the token and a login; beside it
    // the streamback URL's part of it, the rule before it took the other secrets.
    constexpr int kCalls = 1000;
    const auto calls = [](const QString& older, const QString& now, auto rule) {
        return bench::Side { [older, now, rule] {
            for (int i = 0; i < kCalls; ++i)
                if (rule(older, std::optional<QString>(now)))
                    std::abort();
        } };
    };
    bench::Side ordinary = calls(unchanged.first(), takenText, dropsClearSecret);
    bench::Side ordinaryUrlPart = calls(unchanged.first(), takenText, app_setting::dropsSourcePassword);
    bench::Side held = calls(holdingFrames.first(), holdingText, dropsClearSecret);
    bench::Side heldUrlPart = calls(holdingFrames.first(), holdingText, app_setting::dropsSourcePassword);
    bench::interleave(kRounds, { &ordinary, &ordinaryUrlPart, &held, &heldUrlPart });
    std::printf("the box's rule on a save, per call, median of %d rounds of %d calls\n", kRounds, kCalls);
    std::printf("nothing in the clear   %8.2f us (the streamback part %.2f us)\n", ordinary.medianMs(),
        ordinaryUrlPart.medianMs());
    std::printf("token and login held   %8.2f us (the streamback part %.2f us)\n", held.medianMs(),
        heldUrlPart.medianMs());
    store::closeAll();
    return 0;
}
