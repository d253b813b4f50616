// The home print dialog at the tool's default window size: every control whole inside the box,
// field names kept once filled, and imported texts shown as the characters they are.

#include "fakes/gui_find.h"
#include "fakes/test_env.h"
#include "fakes/xlsx_parts.h"
#include "page/home/component/dialog_print.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/store.h"
#include "widgets/dialog_overlay.h"

#include <QAccessible>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

class TestDialogPrintLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<MyApp> m_app;

    // Opened from the home tile, once it has slid into place.
    QWidget* open()
    {
        gui_find::click(gui_find::button(m_app.get(), QStringLiteral("print")));
        auto* overlay = m_app->findChild<DialogOverlay*>();
        if (!overlay)
            return nullptr;
        if (!QTest::qWaitFor([overlay] { return !overlay->content()->graphicsEffect(); }))
            return nullptr;
        return overlay->content();
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        startup::Result started = startup::start();
        QVERIFY2(started.app, qPrintable(started.error));
        m_app = std::move(started.app);
        m_app->show(); // at its default size
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        QCOMPARE(m_app->size(), QSize(1280, 800));
    }

    void cleanup()
    {
        dialog_print::setFilePicker({});
        m_app.reset();
        store::closeAll();
        m_home.reset();
    }

    void everyControlIsWholeInsideTheBox()
    {
        QWidget* dialog = open();
        QVERIFY(dialog);
        QVERIFY(m_app->rect().contains(dialog->geometry()));
        auto* scroll = dialog->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        const QWidget* viewport = scroll->viewport();
        int controls = 0;
        for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
            if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)))
                continue;
            ++controls;
            const QString name = w->accessibleName();
            const QRect place(w->mapTo(viewport, QPoint()), w->size());
            QVERIFY2(place.left() >= 0 && place.right() < viewport->width(), qPrintable(name));
            QVERIFY2(place.top() >= 0 && place.bottom() < viewport->height(), qPrintable(name));
            // As wide as its text needs: nothing of "print" or "KESP" cut off.
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(name));
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                QVERIFY2(w->fontMetrics().horizontalAdvance(button->text()) < w->width(), qPrintable(name));
        }
        QCOMPARE(controls, 5 + 5 + 3); // the chips, the fields, the three buttons
    }

    void filledFieldsKeepTheirNames()
    {
        QWidget* dialog = open();
        QVERIFY(dialog);
        for (const char* name : { "ip", "manufacture", "tarn-id", "vcode", "imsi" }) {
            QLineEdit* field = gui_find::field(dialog, QString::fromLatin1(name));
            QVERIFY2(field, name);
            QTest::keyClicks(field, QStringLiteral("12345"));
            QVERIFY(!field->text().isEmpty());
            QLabel* label = gui_find::label(field, QString::fromLatin1(name));
            QVERIFY2(label && label->isVisible(), name);
            QVERIFY2(field->rect().contains(label->geometry()), name);
            // Above the text, not over it.
            const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            QVERIFY2(label->geometry().bottom() < cursor.top(), name);
        }
    }

    // A spreadsheet cell that looks like markup lists as the characters it holds.
    void importedTextIsPlain()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/devices.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(makeZip(workbookParts({ { QStringLiteral("data"),
            "<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>&lt;b&gt;x&lt;/b&gt;</t></is></c>"
            "<c r=\"D2\" t=\"inlineStr\"><is><t>111111</t></is></c>"
            "<c r=\"E2\" t=\"inlineStr\"><is><t>&lt;img src=\"q.png\"&gt;</t></is></c></row>" } })));
        file.close();
        QWidget* dialog = open();
        QVERIFY(dialog);
        dialog_print::setFilePicker([&](QWidget*) { return path; });
        gui_find::click(gui_find::button(dialog, QStringLiteral("chọn file")));
        for (const QString& text : { QStringLiteral("<b>x</b>"), QStringLiteral("<img src=\"q.png\">") }) {
            QLabel* label = nullptr;
            QTRY_VERIFY2((label = gui_find::label(dialog, text)), qPrintable(text));
            // What is drawn is what a screen reader reads: the text itself, not its rendering.
            QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), text);
            QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(text));
        }
    }
};

QTEST_MAIN(TestDialogPrintLayout)
#include "test_dialog_print_layout.moc"
