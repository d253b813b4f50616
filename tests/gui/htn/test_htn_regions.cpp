// The regions of the edition pages: Brask and Obel show the MQTT state in colour in the address
// line, Sarn the plain address in its own size and weight; the io strip keeps its area.

#include "page/device_page/regions.h"
#include "widgets/palette_colors.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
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
        QCOMPARE(line->font().pixelSize(), 30);
        QCOMPARE(line->font().weight(), QFont::ExtraLight);
        mqttStatus.sink(1);
        QTRY_COMPARE(line->styleSheet(), green);

        std::unique_ptr<QWidget> plainWidget(device_page::plainAddressLine(address));
        auto* plain = qobject_cast<QLabel*>(plainWidget.get());
        QVERIFY(plain);
        QCOMPARE(plain->text(), address);
        QCOMPARE(plain->textFormat(), Qt::PlainText);
        QCOMPARE(plain->font().pixelSize(), 25);
        QCOMPARE(plain->font().weight(), QFont::Thin);
        QCOMPARE(plain->styleSheet(), black);
    }

    // However many ports a device reports, the strip keeps its 800 x 40 area and scrolls them
    // sideways, so the page never widens; a device without ports shows no strip.
    void ioStripKeepsItsArea()
    {
        Stream<QList<Port>> ports;
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        QWidget* strip = device_page::ioStrip(ports, [](int, int) {});
        column->addWidget(strip);
        page.show();
        QVERIFY(!strip->isVisible());
        QList<Port> many;
        for (int i = 1; i <= 40; ++i)
            many.append(Port { i, QStringLiteral("IO%1").arg(i), 1, i % 2 });
        ports.sink(many);
        QTRY_VERIFY(strip->isVisible());
        auto* area = strip->findChild<QAbstractScrollArea*>(QStringLiteral("ioStrip"));
        QVERIFY(area);
        QCOMPARE(area->size(), device_page::ioStripSize);
        QVERIFY(strip->sizeHint().width() <= device_page::ioStripSize.width());
        QVERIFY(page.minimumSizeHint().width()
            <= device_page::ioStripSize.width() + 2 * column->contentsMargins().left());
        QTRY_VERIFY(area->horizontalScrollBar()->maximum() > 0); // once laid out
        // Assistive tools see each port's name and switch as an item named by its text.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(area);
        QVERIFY(list);
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i)
            if (QAccessibleInterface* child = list->child(i); child && child->role() == QAccessible::ListItem)
                names << child->text(QAccessible::Name);
        QCOMPARE(names.size(), 80);
        QCOMPARE(names.mid(0, 4), QStringList({ "IO1", "ON", "IO2", "OFF" }));
        ports.sink({});
        QTRY_VERIFY(!strip->isVisible());
    }
};

QTEST_MAIN(TestHtnRegions)
#include "test_htn_regions.moc"
