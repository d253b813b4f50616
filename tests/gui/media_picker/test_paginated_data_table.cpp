// The paged data table over a scripted row source: row kinds, the row cache, headings and sort
// taps, source replacement and the horizontal scroll.

#include "fakes/gui_find.h"
#include "widgets/paginated_data_table_custom.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using RowKind = PaginatedDataTableCustom::RowKind;
Q_DECLARE_METATYPE(QList<RowKind>)

namespace {

// Rows "r0", "r1", ... except the indexes listed as missing; counts every request.
class ScriptedSource : public DataTableSource {
public:
    ScriptedSource(int count, QList<int> missing = {}, QString prefix = QStringLiteral("r"))
        : count(count)
        , missing(std::move(missing))
        , prefix(std::move(prefix))
    {
    }
    int rowCount() const override { return count; }
    std::optional<DataRow> getRow(int index) override
    {
        asked.append(index);
        if (missing.contains(index))
            return std::nullopt;
        DataCell a;
        a.text = prefix + QString::number(index);
        DataCell b;
        b.text = QStringLiteral("second");
        return DataRow { { a, b }, {} };
    }

    int count;
    QList<int> missing;
    QString prefix;
    QList<int> asked;
};

QList<DataColumn> twoColumns(std::function<void(int, bool)> onSort = {})
{
    DataColumn first { QStringLiteral("first"), {} };
    DataColumn second { QStringLiteral("second heading"), std::move(onSort) };
    return { first, second };
}

QString firstCellText(const PaginatedDataTableCustom& table, int row)
{
    const QList<QWidget*> cells = table.rowWidgets(row);
    auto* label = cells.isEmpty() ? nullptr : qobject_cast<QLabel*>(cells.first());
    return label ? label->text() : QString();
}

} // namespace

class TestPaginatedDataTable : public QObject {
    Q_OBJECT
private slots:
    void rowsOfAPage_data();
    void rowsOfAPage();
    void rowsAreAskedOnceUntilTheSourceChanges();
    void aNewSourceReplacesTheOldOne();
    void sortableHeadingsFlipTheDirection();
    void wideTablesScrollNarrowOnesFill();
};

void TestPaginatedDataTable::rowsOfAPage_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("missing");
    QTest::addColumn<int>("rowsPerPage");
    QTest::addColumn<QList<RowKind>>("kinds");
    const auto D = RowKind::Data, P = RowKind::Progress, B = RowKind::Blank;
    QTest::newRow("7 of 7") << 7 << QList<int> {} << 7 << QList<RowKind>(7, D);
    QTest::newRow("7 in 10") << 7 << QList<int> {} << 10 << QList<RowKind> { D, D, D, D, D, D, D, B, B, B };
    QTest::newRow("2 and 3 missing of 5")
        << 5 << QList<int> { 2, 3 } << 5 << QList<RowKind> { D, D, P, B, D };
    QTest::newRow("fewer rows than items") << 5 << QList<int> {} << 3 << QList<RowKind> { D, D, D };
    QTest::newRow("empty, no rows") << 0 << QList<int> {} << 0 << QList<RowKind> {};
}

void TestPaginatedDataTable::rowsOfAPage()
{
    QFETCH(int, count);
    QFETCH(QList<int>, missing);
    QFETCH(int, rowsPerPage);
    QFETCH(QList<RowKind>, kinds);
    ScriptedSource source(count, missing);
    PaginatedDataTableCustom table(twoColumns(), rowsPerPage, true, 0, &source);
    table.resize(400, 600);
    table.show();
    QCOMPARE(table.rowKinds(), kinds);
    for (int i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == RowKind::Data)
            QCOMPARE(firstCellText(table, i), QStringLiteral("r%1").arg(i));
        else if (kinds[i] == RowKind::Progress)
            QCOMPARE(table.rowWidgets(i).size(), 2); // a spinner in every cell
        else
            QVERIFY(table.rowWidgets(i).isEmpty());
    }
    // The headings are always there; past the source's count nothing is asked.
    QVERIFY(gui_find::label(&table, QStringLiteral("first")));
    for (int index : source.asked)
        QVERIFY(index < count);
}

void TestPaginatedDataTable::rowsAreAskedOnceUntilTheSourceChanges()
{
    ScriptedSource source(3);
    PaginatedDataTableCustom table(twoColumns(), 3, true, 0, &source);
    QCOMPARE(source.asked, (QList<int> { 0, 1, 2 }));
    // A redraw (here a new sort mark) takes the rows from the cache.
    table.setSort(1, false);
    table.setArguments(twoColumns(), 3, true, 1, &source);
    QCOMPARE(source.asked.size(), 3);
    // A change notice empties the cache and rereads the count.
    source.count = 2;
    source.prefix = QStringLiteral("n");
    source.notifyListeners();
    QCOMPARE(source.asked, (QList<int> { 0, 1, 2, 0, 1 }));
    QCOMPARE(firstCellText(table, 0), QStringLiteral("n0"));
    QCOMPARE(table.rowKinds().last(), RowKind::Blank);
}

void TestPaginatedDataTable::aNewSourceReplacesTheOldOne()
{
    auto old = std::make_unique<ScriptedSource>(2);
    ScriptedSource fresh(2, {}, QStringLiteral("f"));
    PaginatedDataTableCustom table(twoColumns(), 2, true, 0, old.get());
    table.setArguments(twoColumns(), 2, true, 0, &fresh);
    QCOMPARE(firstCellText(table, 0), QStringLiteral("f0"));
    // The old source is no longer listened to: its notices ask nothing of anyone.
    old->notifyListeners();
    QCOMPARE(old->asked.size(), 2);
    QCOMPARE(fresh.asked.size(), 2);
    old.reset();
    // A source that goes while the table shows it leaves a table without rows to ask for.
    {
        auto shortLived = std::make_unique<ScriptedSource>(1);
        PaginatedDataTableCustom other(twoColumns(), 1, true, 0, shortLived.get());
        shortLived.reset();
        other.setSort(1, true);
        QCOMPARE(other.rowKinds(), (QList<RowKind> { RowKind::Data }));
    }
}

void TestPaginatedDataTable::sortableHeadingsFlipTheDirection()
{
    QList<std::pair<int, bool>> taps;
    ScriptedSource source(1);
    auto onSort = [&](int column, bool ascending) { taps.append({ column, ascending }); };
    PaginatedDataTableCustom table(twoColumns(onSort), 1, true, 0, &source);
    table.show();
    // Only the column with a sort action has a pressable heading.
    QVERIFY(!gui_find::button(&table, QStringLiteral("first")));
    auto heading = [&] { return gui_find::button(&table, QStringLiteral("second heading")); };
    QVERIFY(heading());
    QVERIFY(heading()->icon().isNull()); // the arrow stands on the sort column only
    heading()->click(); // another column is sorted: this one starts ascending
    table.setSort(1, true);
    QVERIFY(!heading()->icon().isNull());
    heading()->click(); // sorted ascending: the next tap goes descending
    table.setSort(1, false);
    heading()->click(); // and back
    QCOMPARE(taps, (QList<std::pair<int, bool>> { { 1, true }, { 1, false }, { 1, true } }));
}

void TestPaginatedDataTable::wideTablesScrollNarrowOnesFill()
{
    ScriptedSource source(1);
    PaginatedDataTableCustom table(twoColumns(), 1, true, 0, &source);
    table.resize(600, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    auto* scroll = table.findChild<QScrollArea*>();
    QVERIFY(scroll);
    QTRY_COMPARE(scroll->widget()->width(), scroll->viewport()->width());

    QList<DataColumn> many;
    for (int i = 0; i < 12; ++i)
        many.append(DataColumn { QStringLiteral("a rather long heading %1").arg(i), {} });
    table.setArguments(many, 1, true, 0, &source);
    QTRY_VERIFY(scroll->widget()->width() > scroll->viewport()->width());
    QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
}

QTEST_MAIN(TestPaginatedDataTable)
#include "test_paginated_data_table.moc"
