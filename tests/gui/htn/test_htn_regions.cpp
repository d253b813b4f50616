// The address lines of the edition pages: Brask and Obel show the MQTT state in colour, Sarn
// shows the plain address in its own size and weight.

#include "page/v3_family/regions.h"
#include "widgets/palette_colors.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

#include <memory>

class TestHtnRegions : public QObject {
    Q_OBJECT
private slots:
    void addressLines()
    {
        const QString address = QStringLiteral("http://127.0.0.2:8080");
        const QString green = QStringLiteral("color: ") + palette_colors::css(palette_colors::green);
        const QString black = QStringLiteral("color: ") + palette_colors::css(palette_colors::black);

        Stream<int> mqttStatus;
        std::unique_ptr<QWidget> coloured(device_page::addressLine(mqttStatus, address));
        auto* line = qobject_cast<QLabel*>(coloured.get());
        QVERIFY(line);
        QCOMPARE(line->text(), address);
        QCOMPARE(line->font().pointSize(), 30);
        QCOMPARE(line->font().weight(), QFont::ExtraLight);
        mqttStatus.sink(1);
        QTRY_COMPARE(line->styleSheet(), green);

        std::unique_ptr<QWidget> plainWidget(device_page::plainAddressLine(address));
        auto* plain = qobject_cast<QLabel*>(plainWidget.get());
        QVERIFY(plain);
        QCOMPARE(plain->text(), address);
        QCOMPARE(plain->textFormat(), Qt::PlainText);
        QCOMPARE(plain->font().pointSize(), 25);
        QCOMPARE(plain->font().weight(), QFont::Thin);
        QCOMPARE(plain->styleSheet(), black);
    }
};

QTEST_MAIN(TestHtnRegions)
#include "test_htn_regions.moc"
