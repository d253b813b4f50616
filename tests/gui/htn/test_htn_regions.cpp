// The regions of the edition pages: Brask and Obel show the MQTT state in colour in the address
// line, Sarn the plain address in its own size and weight; the io strip keeps its area.

#include "fakes/gui_find.h"
#include "page/device_page/io_port_list.h"
#include "page/device_page/regions.h"
#include "widgets/palette_colors.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// An io strip alone in a window, fed `count` ports IO1..IO<count> at addresses 1 on (each odd one
// at 1, each even one at 0), recording the switches it sends.
struct Strip {
    explicit Strip(int count)
    {
        auto* column = new QVBoxLayout(&page);
        column->addWidget(device_page::ioStrip(ports, [this](int addr, int command) {
            sent.append({ addr, command });
        }));
        for (int i = 1; i <= count; ++i)
            many.append(Port { i, QStringLiteral("IO%1").arg(i), 1, i % 2 });
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        list = page.findChild<device_page::IoPortList*>(QStringLiteral("ioStrip"));
        ports.sink(many);
        QTRY_VERIFY(list && list->isVisible());
    }

    Stream<QList<Port>> ports;
    QList<Port> many;
    QWidget page;
    device_page::IoPortList* list = nullptr;
    QList<QPair<int, int>> sent; // addr, command
};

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
        ports.sink({});
        QTRY_VERIFY(!strip->isVisible());
    }

    // Assistive tools see the ports on screen: each name as text, each switch as a button named
    // as it reads, labelled by its port's name, whose press sends that port's command once; a
    // reply renames the switch the tool holds, and a new list of ports ends the items of the old.
    void ioSwitchesAreButtonsToAssistiveTools()
    {
        Strip s(40); // IO1 at 1, IO2 at 0, ...
        QVERIFY(s.list);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(s.list);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QTRY_VERIFY(list->childCount() > 4);
        QStringList seen;
        for (int i = 0; i < list->childCount() - 1; ++i) {
            QAccessibleInterface* child = list->child(i);
            QVERIFY(child && child->isValid());
            QCOMPARE(list->indexOfChild(child), i);
            QCOMPARE(child->parent(), list);
            QVERIFY(!child->state().offscreen && !child->state().invisible);
            QVERIFY(s.list->viewport()
                        ->rect()
                        .translated(s.list->viewport()->mapToGlobal(QPoint()))
                        .intersects(child->rect()));
            seen << QStringLiteral("%1 %2 (%3) %4")
                        .arg(child->role() == QAccessible::Button          ? "button"
                                : child->role() == QAccessible::StaticText ? "text"
                                                                           : "?")
                        .arg(child->text(QAccessible::Name), child->text(QAccessible::Description),
                            gui_find::accessibleActions(child).join(QLatin1Char(',')));
        }
        // Only what the strip shows (40 ports do not fit), then the scroll bar.
        QVERIFY(seen.size() < 80);
        QCOMPARE(list->child(list->childCount() - 1)->role(), QAccessible::ScrollBar);
        const QString actions = QAccessibleActionInterface::pressAction() + QLatin1Char(',')
            + QAccessibleActionInterface::setFocusAction();
        QCOMPARE(seen.mid(0, 4),
            QStringList({ "text IO1 () ", "button ON (IO1) " + actions, "text IO2 () ",
                "button OFF (IO2) " + actions }));

        QAccessibleInterface* name
            = gui_find::accessible(s.list, QStringLiteral("IO2"), QAccessible::StaticText);
        QAccessibleInterface* off = list->child(3);
        QCOMPARE(list->child(2), name);
        QCOMPARE(off->relations(QAccessible::Label),
            (QList<QPair<QAccessibleInterface*, QAccessible::Relation>> { { name, QAccessible::Label } }));
        QCOMPARE(name->relations(QAccessible::Labelled),
            (QList<QPair<QAccessibleInterface*, QAccessible::Relation>> { { off, QAccessible::Labelled } }));
        QVERIFY(!gui_find::pressAccessible(name));
        QVERIFY(s.sent.isEmpty());
        QVERIFY(gui_find::pressAccessible(off));
        QCOMPARE(s.sent, (QList<QPair<int, int>> { { 2, 1 } }));
        QVERIFY(gui_find::pressAccessible(list->child(1)));
        QCOMPARE(s.sent, (QList<QPair<int, int>> { { 2, 1 }, { 1, 0 } }));

        // The device's reply: the same list, port 2 at 1.
        s.many[1].value = 1;
        s.ports.sink(s.many);
        QTRY_COMPARE(off->text(QAccessible::Name), QStringLiteral("ON"));
        QCOMPARE(off->text(QAccessible::Description), QStringLiteral("IO2"));
        QVERIFY(off->isValid());

        // Another list: the items handed out before stand for nothing, and press nothing.
        s.many[1].name = QStringLiteral("pump");
        s.ports.sink(s.many);
        QTRY_VERIFY(!off->isValid());
        QVERIFY(!name->isValid());
        QVERIFY(!gui_find::pressAccessible(off));
        QTRY_VERIFY(gui_find::accessible(s.list, QStringLiteral("pump"), QAccessible::StaticText));
        QCOMPARE(s.sent.size(), 2);
    }

    // What assistive tools are told of the strip's items: the one the focus moves to, and a switch
    // a reply renames. Qt tells only a platform's accessibility bridge (the offscreen platform has
    // none): run under X with QT_QPA_PLATFORM=xcb, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 and an
    // accessibility bus.
    void ioStripTellsAssistiveTools()
    {
        Strip s(40);
        QVERIFY(s.list);
        if (!QAccessible::isActive())
            QSKIP("no accessibility bridge on this platform");
        static QStringList told;
        told.clear();
        const auto handler = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() != QAccessible::Focus && event->type() != QAccessible::NameChanged)
                return;
            QAccessibleInterface* at = event->accessibleInterface();
            if (!at || !at->parent() || at->parent()->role() != QAccessible::List)
                return;
            told << QStringLiteral("%1 %2 (%3)")
                        .arg(event->type() == QAccessible::Focus ? "focus" : "name",
                            at->text(QAccessible::Name), at->text(QAccessible::Description));
        });
        QTRY_VERIFY(s.list->visualRect(s.list->ports()->index(79)).isValid());
        s.list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s.list, Qt::Key_Right);
        QTest::keyClick(s.list, Qt::Key_End);
        s.many.last().value = 1;
        s.ports.sink(s.many);
        QTRY_COMPARE(told.size(), 4);
        QAccessible::installUpdateHandler(handler);
        QCOMPARE(
            told, QStringList({ "focus IO1 ()", "focus ON (IO1)", "focus OFF (IO40)", "name ON (IO40)" }));
    }

    // However many ports, an assistive tool reaches each: by the scroll bar, which brings every
    // item on screen in turn, and by the current item, which the strip keeps on screen.
    void everyIoPortWithinReachOfAssistiveTools()
    {
        const int count = 2000;
        Strip s(count);
        QVERIFY(s.list);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(s.list);
        QTRY_VERIFY_WITH_TIMEOUT(s.list->visualRect(s.list->ports()->index(2 * count - 1)).isValid(), 15000);

        // The current item, moved by the keyboard to the last port's switch, brings it on screen.
        QAccessibleInterface* first = list->child(1);
        QVERIFY(gui_find::doAccessible(first, QAccessibleActionInterface::setFocusAction()));
        QTRY_VERIFY(first->state().focused);
        QCOMPARE(list->focusChild(), first);
        QTest::keyClick(s.list, Qt::Key_End);
        QAccessibleInterface* last = list->focusChild();
        QVERIFY(last);
        QCOMPARE(last->text(QAccessible::Description), QStringLiteral("IO%1").arg(count));
        QVERIFY(last->state().focused && !last->state().offscreen);
        QCOMPARE(list->indexOfChild(last), list->childCount() - 2);
        QVERIFY(!first->state().focused);
        QVERIFY(first->state().offscreen);
        QVERIFY(first->isValid());
        QCOMPARE(list->indexOfChild(first), -1);
        QVERIFY(gui_find::pressAccessible(last));
        QCOMPARE(s.sent, (QList<QPair<int, int>> { { count, 1 } }));
        // The reply: the switch reads anew where it is, the strip staying at its end.
        const int at = s.list->horizontalScrollBar()->value();
        s.many.last().value = 1;
        s.ports.sink(s.many);
        QTRY_COMPARE(last->text(QAccessible::Name), QStringLiteral("ON"));
        QVERIFY(!last->state().offscreen);
        QCOMPARE(list->indexOfChild(last), list->childCount() - 2);
        QCOMPARE(s.list->horizontalScrollBar()->value(), at);

        // The scroll bar, from its start to its end: every item comes on screen.
        QAccessibleInterface* bar = list->child(list->childCount() - 1);
        QAccessibleValueInterface* value = bar ? bar->valueInterface() : nullptr;
        QVERIFY(value);
        const int end = value->maximumValue().toInt();
        QVERIFY(end > 0);
        QSet<QString> reached;
        for (int at = 0;; at = std::min(end, at + s.list->viewport()->width() / 2)) {
            value->setCurrentValue(at);
            QCOMPARE(s.list->horizontalScrollBar()->value(), at);
            const int children = list->childCount();
            QVERIFY(children < 40);
            for (int i = 0; i < children - 1; ++i) {
                QAccessibleInterface* child = list->child(i);
                reached << child->text(QAccessible::Name) + QLatin1Char(' ')
                        + child->text(QAccessible::Description);
            }
            if (at == end)
                break;
        }
        for (int port = 1; port <= count; ++port) {
            const QString name = QStringLiteral("IO%1").arg(port);
            QVERIFY2(reached.contains(name + QLatin1Char(' ')), qPrintable(name));
            const bool on = port % 2 == 1 || port == count; // the last switched on above
            QVERIFY2(reached.contains((on ? "ON " : "OFF ") + name), qPrintable(name));
        }
        QCOMPARE(s.sent.size(), 1);
    }
};

QTEST_MAIN(TestHtnRegions)
#include "test_htn_regions.moc"
