// The v3 gateway page against the fake device over HTTPS, when the device presents another
// certificate than the one recorded for its address: the trust dialog of the window asks once.

#include "fakes/await_task.h"
#include "fakes/test_certificates.h"
#include "platform/certificate_pinning.h"
#include "platform/trust_prompt.h"
#include "tarn_v3_page_fixture.h"
#include "utils/global_variable.h"
#include "utils/my_http_overrides.h"
#include "widgets/dialog_overlay.h"

#include <QFile>
#include <QPushButton>

using namespace v3_page_test;

namespace {

const QString kDeviceHost = QStringLiteral("127.0.0.2");

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fingerprint(const TestCertificate& certificate)
{
    return trust_prompt::sha256Fingerprint(certificate.certificate.toDer());
}

} // namespace

class TestV3TrustDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { f.stop(); }

    void refusedCertificateLeavesThePinAndThePageOffline();
    void replacedDeviceIsRecordedAndReadsGoOn();

private:
    QWidget* dialog() const
    {
        // The card, around the dialog's content.
        QWidget* content = f.app->findChild<QWidget*>(QStringLiteral("trustDialog"));
        return content && content->isVisible() ? content->parentWidget() : nullptr;
    }
    int openDialogs() const
    {
        int open = 0;
        for (const DialogOverlay* overlay : f.app->findChildren<DialogOverlay*>())
            open += overlay->isVisible() ? 1 : 0;
        return open;
    }
    // Opens the page, whose first reads meet the new certificate, and waits for the question.
    void openUntilAsked();

    Fixture f;
    TestCertificate m_recorded;
    TestCertificate m_presented;
};

// The fixture's tool, with the device now served over TLS on its address: its certificate is
// recorded by a first request, then the device presents another one.
void TestV3TrustDialog::init()
{
    QVERIFY(f.start());
    m_recorded = makeSelfSignedCertificate(kDeviceHost);
    m_presented = makeSelfSignedCertificate(kDeviceHost);
    f.device = std::make_unique<FakeV3Device>();
    QVERIFY(f.device->server().listenTls(m_recorded, QHostAddress(kDeviceHost)));
    f.storeSetting();
    GlobalVariable::deviceAddress = f.device->baseUrl();
    const http::Response first = test_support::awaitTask(
        MyHttpOverrides::createHttpClient().get(f.device->baseUrl() + QStringLiteral("/api/health"), {}));
    QCOMPARE(first.statusCode, 200);
    QCOMPARE(CertificatePinning::recordedFingerprint(kDeviceHost, f.device->server().port()),
        fingerprint(m_recorded));
    f.device->server().setCertificate(m_presented);
    f.device->server().dropConnections();
    f.device->server().clearRequests();
}

void TestV3TrustDialog::openUntilAsked()
{
    TarnV3Page* page = f.open<TarnV3Page>(QStringLiteral("v3"));
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(dialog(), 10'000);
    QWidget* card = dialog();
    QVERIFY(gui_find::label(card, QStringLiteral("HTTPS certificate changed")));
    QVERIFY(gui_find::label(card,
        QStringLiteral("The device at 127.0.0.2, port %1, presents another HTTPS certificate than the one "
                       "recorded for this host and port.")
            .arg(f.device->server().port())));
    QVERIFY(gui_find::label(card, fingerprint(m_recorded)));
    QVERIFY(gui_find::label(card, fingerprint(m_presented)));
    // The first reads go out together; they are one question, so one dialog.
    QTest::qWait(200);
    QCOMPARE(openDialogs(), 1);
    QVERIFY(qobject_cast<QPushButton*>(gui_find::button(card, QStringLiteral("no")))->isDefault());
}

void TestV3TrustDialog::refusedCertificateLeavesThePinAndThePageOffline()
{
    const QByteArray before = fileBytes(CertificatePinning::pinFilePath());
    openUntilAsked();
    TarnV3Page* page = f.app->findChild<TarnV3Page*>();
    gui_find::click(gui_find::button(dialog(), QStringLiteral("no")));
    QTRY_VERIFY(!dialog());
    QCOMPARE(fileBytes(CertificatePinning::pinFilePath()), before);
    // The page shows what it shows for a device it cannot reach, and nothing got through.
    QTRY_VERIFY(gui_find::label(page, QStringLiteral("thiết bị đang mất mạng")));
    QVERIFY(page->state().tarnId.isEmpty());
    QCOMPARE(f.device->server().requestCount(), 0);
}

void TestV3TrustDialog::replacedDeviceIsRecordedAndReadsGoOn()
{
    openUntilAsked();
    TarnV3Page* page = f.app->findChild<TarnV3Page*>();
    gui_find::click(gui_find::button(dialog(), QStringLiteral("yes")));
    QTRY_VERIFY(!dialog());
    QTRY_COMPARE(CertificatePinning::recordedFingerprint(kDeviceHost, f.device->server().port()),
        fingerprint(m_presented));
    // The polls that follow reach the device.
    QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(page, QStringLiteral("thiết bị có kết nối mạng")), 8'000);
    QVERIFY(f.device->requestsTo("/api/health").size() >= 1);
    QCOMPARE(openDialogs(), 0);
}

QTEST_MAIN(TestV3TrustDialog)
#include "test_v3_trust_dialog.moc"
