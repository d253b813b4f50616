// The message list on its own, over a box of records: its scroll bar through cards taller than the
// list, the accessible items a tool is handed, and the laid-out texts it keeps.

#include "entity/mqtt_message_record.h"
#include "fakes/test_env.h"
#include "page/mqtt/message_list.h"
#include "page/startup.h"
#include "platform/store.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr qint64 kFirstKey = 1700000000000;

QString record(int n, const QString& payload)
{
    return mqtt_message_record::write(QStringLiteral("t/%1").arg(n), payload, kFirstKey + n);
}

// A payload that wraps to about `lines` lines at the list's width.
QString lines(int count)
{
    return QStringLiteral("line of the record with words in it ").repeated(3 * count);
}

} // namespace

class TestMessageList : public QObject {
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QWidget> m_window;
    Box* m_box = nullptr;
    MqttMessageList* m_list = nullptr;

    void fill(const QList<QString>& payloads)
    {
        QList<QPair<QString, QString>> entries;
        for (int n = 0; n < payloads.size(); ++n)
            entries.append({ QString::number(kFirstKey + n), record(n, payloads[n]) });
        m_box->putAll(entries);
        QTRY_COMPARE(m_list->model()->rowCount(), int(payloads.size()));
    }
    // One card some screens tall, then short cards enough to fill the list below it.
    void fillTallCardThenShortOnes()
    {
        QList<QString> payloads { lines(160) };
        for (int n = 0; n < 8; ++n)
            payloads.append(lines(2));
        fill(payloads);
    }
    int view() const { return m_list->viewport()->height(); }
    QModelIndex index(int row) const { return m_list->model()->index(row, 0); }

    // Every row's height, measured by showing each at the top.
    QList<int> heights() const
    {
        QList<int> out;
        for (int row = 0; row < m_list->model()->rowCount(); ++row) {
            m_list->scrollTo(index(row), QAbstractItemView::PositionAtTop);
            out.append(m_list->visualRect(index(row)).height());
        }
        return out;
    }
    // How far down the whole list its view starts, in pixels.
    int contentTop(const QList<int>& heights) const
    {
        const int first = m_list->rowsOnScreen().value(0, 0);
        int above = 0;
        for (int row = 0; row < first; ++row)
            above += heights[row];
        return above - m_list->visualRect(index(first)).top();
    }
    // As a drag of its handle does.
    void dragBarTo(int value)
    {
        QScrollBar* bar = m_list->verticalScrollBar();
        bar->setSliderDown(true);
        bar->setSliderPosition(value);
        bar->setSliderDown(false);
    }
    QList<QAccessible::Id> walk() const
    {
        QAccessibleInterface* cards = QAccessible::queryAccessibleInterface(m_list);
        QList<QAccessible::Id> ids;
        for (int i = 0; cards && i < cards->childCount(); ++i)
            if (QAccessibleInterface* item = cards->child(i); item && item->role() == QAccessible::ListItem)
                ids.append(QAccessible::uniqueId(item));
        return ids;
    }

private slots:
    void initTestCase() { startup::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
    void init()
    {
        m_home = std::make_unique<TestHome>();
        store::init(m_home->documents());
        m_box = store::openBox(QStringLiteral("hive-subscription"));
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_list = new MqttMessageList(m_box, m_window.get());
        layout->addWidget(m_list);
        m_window->resize(600, 400);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        store::closeAll();
        m_home.reset();
    }

    // The bar takes the list to every part of it and back: dragged along its whole length the
    // view moves down in steps no longer than itself, from the first card's top to the last
    // card's end; after End its top shows the first card's top again; the page steps go a screen
    // at a time through a card taller than the list.
    void scrollBarReachesEveryPart_data()
    {
        QTest::addColumn<QList<QString>>("payloads");
        const QString tall = lines(160); // some thousands of pixels
        QTest::newRow("one tall card") << QList<QString> { tall };
        QTest::newRow("two tall cards") << QList<QString> { tall, lines(120) };
        QTest::newRow("a few cards just over") << QList<QString> { lines(3), lines(3), lines(3) };
        QList<QString> many;
        for (int n = 0; n < 400; ++n)
            many.append(lines(n % 4));
        QTest::newRow("many cards") << many;
    }
    void scrollBarReachesEveryPart()
    {
        QFETCH(QList<QString>, payloads);
        fill(payloads);
        const QList<int> rowHeights = heights();
        int total = 0;
        for (const int height : rowHeights)
            total += height;
        QVERIFY2(total > view(),
            qPrintable(QStringLiteral("the list overflows: %1 in %2").arg(total).arg(view())));
        const int last = int(payloads.size()) - 1;
        QScrollBar* bar = m_list->verticalScrollBar();

        QTest::keyClick(m_list, Qt::Key_End);
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->pageStep() > 0);
        QCOMPARE(m_list->visualRect(index(last)).bottom(), view() - 1);
        QCOMPARE(contentTop(rowHeights), total - view());
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(m_list->visualRect(index(0)).top(), 0);

        int previous = contentTop(rowHeights);
        QCOMPARE(previous, 0);
        const int steps = std::min(bar->maximum(), 500);
        for (int step = 1; step <= steps; ++step) {
            dragBarTo(int(qint64(bar->maximum()) * step / steps));
            const int top = contentTop(rowHeights);
            QVERIFY2(top >= previous && top - previous <= view(),
                qPrintable(QStringLiteral("step %1: %2 after %3").arg(step).arg(top).arg(previous)));
            previous = top;
        }
        QCOMPARE(previous, total - view());

        // Half way along the first card's part of the bar shows the card's middle.
        if (rowHeights[0] > 2 * view()) {
            int value = 0;
            dragBarTo(value);
            while (value < bar->maximum() && m_list->rowsOnScreen().value(0) == 0) {
                dragBarTo(++value);
            }
            const int firstCardsPart = m_list->rowsOnScreen().value(0) == 0 ? bar->maximum() : value;
            dragBarTo(firstCardsPart / 2);
            const QRect first = m_list->visualRect(index(0));
            const int middle = first.top() + first.height() / 2;
            QVERIFY2(middle >= 0 && middle < view(), qPrintable(QString::number(middle)));
        }

        // Page down, by key and by the bar, a screen at a time.
        QTest::keyClick(m_list, Qt::Key_Home);
        const int page = view() - QFontMetrics(m_list->font()).lineSpacing();
        for (const bool byKey : { true, false }) {
            QTest::keyClick(m_list, Qt::Key_Home);
            int top = 0;
            while (top < total - view()) {
                if (byKey)
                    QTest::keyClick(m_list, Qt::Key_PageDown);
                else
                    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                const int next = contentTop(rowHeights);
                QVERIFY(next > top);
                QVERIFY(next - top <= view());
                QVERIFY(next - top >= std::min(page / 2, total - view() - top));
                top = next;
            }
            QCOMPARE(bar->value(), bar->maximum());
        }
    }

    // Beside a card taller than the list, the handle is the view's share of that card (the bar
    // gives each card the same part), however far into the card the view is.
    void barHandleIsTheViewsShareOfATallCard()
    {
        fillTallCardThenShortOnes();
        const QList<int> rowHeights = heights();
        QVERIFY(rowHeights[0] > 4 * view());
        QScrollBar* bar = m_list->verticalScrollBar();
        m_list->scrollTo(index(1), QAbstractItemView::PositionAtTop);
        const int perCard = bar->value(); // the first card's part of the bar
        QVERIFY(perCard > 0);
        const double share = double(view()) / rowHeights[0];
        QTest::keyClick(m_list, Qt::Key_Home);
        for (int page = 0; page < 3; ++page) {
            QCOMPARE(m_list->rowsOnScreen(), QList<int> { 0 });
            const double handle = double(bar->pageStep()) / perCard;
            QVERIFY2(qAbs(handle - share) < 0.01,
                qPrintable(QStringLiteral("page %1: handle %2 of the card's part, view %3 of the card")
                               .arg(page)
                               .arg(handle)
                               .arg(share)));
            QTest::keyClick(m_list, Qt::Key_PageDown);
        }
    }

    // A wheel notch over the bar moves a fraction of a card: within a tall card at most a screen,
    // and among short cards less than the one at the top, never a card per line.
    void wheelOverTheBarMovesAFractionOfACard_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("in the tall card") << 0;
        QTest::newRow("among short cards") << 1;
    }
    void wheelOverTheBarMovesAFractionOfACard()
    {
        QFETCH(int, row);
        fillTallCardThenShortOnes();
        const QList<int> rowHeights = heights();
        m_list->scrollTo(index(row), QAbstractItemView::PositionAtTop);
        QCOMPARE(m_list->visualRect(index(row)).top(), 0);
        QScrollBar* bar = m_list->verticalScrollBar();
        const QPointF over = QRectF(bar->rect()).center();
        QWheelEvent notch(over, bar->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &notch);
        QCOMPARE(m_list->rowsOnScreen().value(0), row);
        const int moved = -m_list->visualRect(index(row)).top();
        QVERIFY2(moved > 0 && moved <= std::min(view(), rowHeights[row] - 1),
            qPrintable(QStringLiteral("moved %1 px of a card of %2").arg(moved).arg(rowHeights[row])));
    }

    // A tool may hold what it was handed: every item of a walk over the cards on screen is still
    // there and valid at the walk's end, however many walks came before. The items kept stay
    // bounded, the far ones going; and once the rows are cleared a held item says it is invalid.
    void accessibleItemsLiveWhileHeld()
    {
        QList<QString> payloads;
        for (int n = 0; n < 600; ++n)
            payloads.append(lines(5));
        fill(payloads);
        m_window->resize(600, 3 * 150);
        QTRY_VERIFY(m_list->rowsOnScreen().size() <= 4);

        const QList<QAccessible::Id> first = walk();
        QVERIFY(!first.isEmpty());
        QList<QAccessible::Id> latest;
        for (int row = 0; row < 600; row += 3) {
            m_list->scrollTo(index(row), QAbstractItemView::PositionAtTop);
            latest = walk();
            QVERIFY(!latest.isEmpty());
            for (const QAccessible::Id id : std::as_const(latest)) {
                QAccessibleInterface* item = QAccessible::accessibleInterface(id);
                QVERIFY2(
                    item, qPrintable(QStringLiteral("a card handed out at row %1 was deleted").arg(row)));
                QVERIFY(item->isValid());
                QVERIFY(!item->text(QAccessible::Name).isEmpty());
            }
        }
        for (const QAccessible::Id id : first)
            QVERIFY2(!QAccessible::accessibleInterface(id), "the first cards are long past and dropped");

        m_box->clear();
        QTRY_COMPARE(m_list->model()->rowCount(), 0);
        for (const QAccessible::Id id : std::as_const(latest)) {
            QAccessibleInterface* item = QAccessible::accessibleInterface(id);
            QVERIFY(item);
            QVERIFY(!item->isValid());
            QVERIFY(item->state().invalid);
            QCOMPARE(item->text(QAccessible::Name), QString());
        }
    }

    // Laid-out texts are kept by their size: many cards of tens of thousands of characters seen
    // one after another keep no more characters laid out than the bound.
    void keptLayoutsStayUnderTheirBound()
    {
        QList<QString> payloads;
        for (int n = 0; n < 60; ++n)
            payloads.append(QStringLiteral("word ").repeated(42 * 1024 / 5));
        fill(payloads);
        qsizetype most = 0;
        for (int row = 0; row < 60; ++row) {
            m_list->scrollTo(index(row), QAbstractItemView::PositionAtTop);
            m_list->viewport()->repaint();
            most = std::max(most, m_list->laidOutChars());
        }
        QVERIFY(most > 0);
        QVERIFY2(most <= MqttMessageList::kLaidOutCharsKept, qPrintable(QString::number(most)));
    }
};

QTEST_MAIN(TestMessageList)
#include "test_message_list.moc"
