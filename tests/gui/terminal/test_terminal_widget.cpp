/*
 * Drives a terminal widget the way its owner and Qt do, with output bytes through feed() and with
 * key, wheel and input method events, then compares the cells, scrollback, emitted bytes, grid
 * size and painted pixels. Slots with a _data partner run once for each row that partner adds.
 * Small inputs are checked straight after the call, while large ones are first drained with
 * processPendingOutput() or by letting the event loop run. Bytes meant for the peer are read from
 * the sendData signal, so a spy has to be attached before the action it observes.
 */
#include "widgets/terminal_widget.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

using Chunks = QList<QByteArray>;
// The "input" column holds this type, and QtTest carries column values through Qt's metatype
// system.
Q_DECLARE_METATYPE(Chunks)

namespace {

// The default colours expected of the widget. Both the cell comparisons and the pixel samples use
// them, so a change of the widget's defaults has to be made here too.
const QColor kForeground(0xCC, 0xCC, 0xCC);
const QColor kBackground(0x1E, 0x1E, 0x1E);

// Joins the first argument of each recorded emission, so a test fixes the bytes and their order
// but not how many signals carried them. With no emission the result is empty, which is how the
// tests check that nothing was sent.
QByteArray sentBytes(const QSignalSpy& spy)
{
    QByteArray all;
    for (const QList<QVariant>& call : spy)
        all += call.first().toByteArray();
    return all;
}

} // namespace

// Each test makes its own widget, so modes, colours and scrollback set by one row cannot leak into
// the next. The clipboard is the exception, as the whole process shares it.
class TestTerminalWidget : public QObject {
    Q_OBJECT
private slots:
    // The widget is neither resized nor shown here, so the 80 x 24 grid has to come from
    // construction alone.
    void startsAtEightyByTwentyFourWithTheCursorHome()
    {
        TerminalWidget t;
        QCOMPARE(t.columns(), 80);
        QCOMPARE(t.rows(), 24);
        QCOMPARE(t.cursorRow(), 0);
        QCOMPARE(t.cursorColumn(), 0);
        QVERIFY(t.isCursorVisible());
    }

    // Bytes in (as the listed chunks), then one cell and the cursor.
    void screenCells_data()
    {
        // Rows and columns are counted from 0 here, while the escape sequences in the input count
        // from 1.
        QTest::addColumn<Chunks>("input");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("cursorRow");
        QTest::addColumn<int>("cursorColumn");

        QTest::newRow("plain text") << Chunks { "hello" } << 0 << 4 << "o" << 1 << 0 << 5;
        QTest::newRow("CR LF") << Chunks { "ab\r\ncd" } << 1 << 1 << "d" << 1 << 1 << 2;
        // LF alone moves down without returning to column 0: after "ab" the cursor is in column 2,
        // so "c" lands at row 1, column 2 and "d" leaves the cursor in column 4.
        QTest::newRow("bare LF keeps the column") << Chunks { "ab\ncd" } << 1 << 2 << "c" << 1 << 1 << 4;
        // 3;5 counted from 1 is row 2, column 4 counted from 0, and printing "x" moves the cursor
        // on to column 5.
        QTest::newRow("cursor position") << Chunks { "\x1b[3;5Hx" } << 2 << 4 << "x" << 1 << 2 << 5;
        QTest::newRow("cursor back then overwrite")
            << Chunks { "abc\x1b[2DZ" } << 0 << 1 << "Z" << 1 << 0 << 2;
        // 5;1 is row 4, column 0; two up gives row 2, three forward gives column 3, and "q" leaves
        // the cursor in column 4.
        QTest::newRow("cursor up and forward")
            << Chunks { "\x1b[5;1H\x1b[2A\x1b[3Cq" } << 2 << 3 << "q" << 1 << 2 << 4;
        // Column 2 held the "n" of "junk". After the clear "ok" fills only columns 0 and 1, so
        // this cell must read as empty text, not as a space, and still be one column wide.
        QTest::newRow("clear screen") << Chunks { "junk\x1b[2J\x1b[Hok" } << 0 << 2 << "" << 1 << 0 << 2;
        // The cursor goes to column 2 and the erase takes everything from there on, so the "d" in
        // column 3 is gone while the cursor stays where it was.
        QTest::newRow("erase to end of line")
            << Chunks { "abcdef\x1b[1;3H\x1b[K" } << 0 << 3 << "" << 1 << 0 << 2;
        // Backspace only moves the cursor left and erases nothing; the "b" disappears because "c"
        // is written over it.
        QTest::newRow("backspace") << Chunks { "ab\bc" } << 0 << 1 << "c" << 1 << 0 << 2;
        QTest::newRow("tab stop") << Chunks { "a\tb" } << 0 << 8 << "b" << 1 << 0 << 9;
        // The three bytes make one character that fills columns 0 and 1, so the "x" after it
        // stands in column 2 and the cursor ends in column 3.
        QTest::newRow("wide character") << Chunks { "\xe7\x95\x8cx" } << 0 << 0 << "界" << 2 << 0 << 3;
        QTest::newRow("after a wide character") << Chunks { "\xe7\x95\x8cx" } << 0 << 2 << "x" << 1 << 0 << 3;
        // In the split rows a character's bytes arrive in separate feed() calls. The decoder has
        // to keep the unfinished part between calls; decoding each chunk alone would give
        // replacement characters instead.
        QTest::newRow("two-byte UTF-8 split") << Chunks { "\xc3", "\xa9!" } << 0 << 0 << "é" << 1 << 0 << 2;
        QTest::newRow("three-byte split twice")
            << Chunks { "\xe7", "\x95", "\x8c" } << 0 << 0 << "界" << 2 << 0 << 2;
        QTest::newRow("four-byte split") << Chunks { "\xf0\x9f", "\x98\x80" } << 0 << 0 << "😀" << 2 << 0 << 2;
        // The literal is written in two pieces because a hex escape takes every hex digit that
        // follows, so "\xffb" would be read as one escape. The bad byte becomes a single
        // replacement character in a cell of its own, and the text goes on after it.
        QTest::newRow("invalid byte") << Chunks { "a\xff"
                                                  "b" }
                                      << 0 << 1 << "\uFFFD" << 1 << 0 << 3;
        QTest::newRow("text after an invalid byte") << Chunks { "a\xff"
                                                                "b" }
                                                    << 0 << 2 << "b" << 1 << 0 << 3;
        // 0xC3 opens a two-byte character, but "(" cannot continue it. The broken start takes
        // column 0 and the "(" is kept in column 1, so "x" lands in column 2 and the cursor in
        // column 3.
        QTest::newRow("truncated sequence") << Chunks { "\xc3(x" } << 0 << 0 << "\uFFFD" << 1 << 0 << 3;
        QTest::newRow("stray continuation byte") << Chunks { "\x80z" } << 0 << 1 << "z" << 1 << 0 << 2;
        // The parser state also has to outlast a chunk: the three pieces together are one move to
        // row 1, column 2, where "y" is printed.
        QTest::newRow("escape split across chunks")
            << Chunks { "\x1b[", "2;", "3Hy" } << 1 << 2 << "y" << 1 << 1 << 3;
        // Eighty letters fill row 0 exactly, and the next one starts row 1.
        QTest::newRow("line wrap") << Chunks { QByteArray(80, 'a') + "b" } << 1 << 0 << "b" << 1 << 1 << 1;
    }

    void screenCells()
    {
        QFETCH(Chunks, input);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, cursorRow);
        QFETCH(int, cursorColumn);
        TerminalWidget t;
        for (const QByteArray& chunk : input)
            t.feed(chunk);
        // feed() may leave part of its input for later turns of the event loop. This takes in the
        // rest, so that the cells are read in their final state.
        t.processPendingOutput();
        const TerminalWidget::Cell cell = t.cellAt(row, column);
        QCOMPARE(cell.text, text);
        QCOMPARE(cell.width, width);
        QCOMPARE(t.cursorRow(), cursorRow);
        QCOMPARE(t.cursorColumn(), cursorColumn);
    }

    void clearScreenLeavesNothingOfTheOldText()
    {
        TerminalWidget t;
        t.feed("first line\r\nsecond\x1b[2J\x1b[H");
        for (int r = 0; r < t.rows(); ++r)
            QCOMPARE(t.lineText(r), QString());
        // The cleared row 1 held "second". If anything of it had survived, writing "next" over it
        // would read "nextnd".
        t.feed("\x1b[2;1Hnext");
        QCOMPARE(t.lineText(1), QStringLiteral("next"));
    }

    void colours_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("reverse");

        QTest::newRow("default") << QByteArray("x") << kForeground << kBackground << false << false;
        QTest::newRow("red") << QByteArray("\x1b[31mx") << QColor(0xCD, 0, 0) << kBackground << false
                             << false;
        QTest::newRow("bright green")
            << QByteArray("\x1b[92mx") << QColor(0, 0xFF, 0) << kBackground << false << false;
        QTest::newRow("blue background")
            << QByteArray("\x1b[44mx") << kForeground << QColor(0, 0, 0xEE) << false << false;
        // Colours from 16 up to 231 form a 6 x 6 x 6 cube numbered 16 + 36 x red + 6 x green +
        // blue. 196 is 16 + 36 x 5, full red; 21 in the next row is 16 + 5, full blue.
        QTest::newRow("256 colours") << QByteArray("\x1b[38;5;196mx") << QColor(0xFF, 0, 0) << kBackground
                                     << false << false;
        QTest::newRow("256 colour cube background")
            << QByteArray("\x1b[48;5;21mx") << kForeground << QColor(0, 0, 0xFF) << false << false;
        QTest::newRow("true colour") << QByteArray("\x1b[38;2;1;2;3mx") << QColor(1, 2, 3) << kBackground
                                     << false << false;
        QTest::newRow("bold") << QByteArray("\x1b[1mx") << kForeground << kBackground << true << false;
        // The cell keeps its own two colours unswapped and only carries the flag; exchanging them
        // is left to whoever draws the cell.
        QTest::newRow("reverse") << QByteArray("\x1b[7mx") << kForeground << kBackground << false << true;
        QTest::newRow("reset after colour")
            << QByteArray("\x1b[1;31;44m\x1b[0mx") << kForeground << kBackground << false << false;
        // 39 puts back the foreground alone, unlike the 0 in the row above, which also clears bold
        // and the background.
        QTest::newRow("default foreground again")
            << QByteArray("\x1b[31m\x1b[39mx") << kForeground << kBackground << false << false;
    }

    void colours()
    {
        QFETCH(QByteArray, input);
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(bool, bold);
        QFETCH(bool, reverse);
        TerminalWidget t;
        t.feed(input);
        const TerminalWidget::Cell cell = t.cellAt(0, 0);
        QCOMPARE(cell.text, QStringLiteral("x"));
        QCOMPARE(cell.foreground, foreground);
        QCOMPARE(cell.background, background);
        QCOMPARE(cell.bold, bold);
        QCOMPARE(cell.reverse, reverse);
    }

    // The emulator's own answers go to the owner, to be sent to the peer.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("primary device attributes") << QByteArray("\x1b[c") << QByteArray("\x1b[?1;2c");
        QTest::newRow("device attributes with 0") << QByteArray("\x1b[0c") << QByteArray("\x1b[?1;2c");
        QTest::newRow("device status") << QByteArray("\x1b[5n") << QByteArray("\x1b[0n");
        QTest::newRow("cursor position report") << QByteArray("\x1b[3;7H\x1b[6n") << QByteArray("\x1b[3;7R");
        // After "abc", a line end and "de" the cursor is at row 1, column 2 counted from 0, which
        // the report gives as 2;3.
        QTest::newRow("report after text") << QByteArray("abc\r\nde\x1b[6n") << QByteArray("\x1b[2;3R");
        QTest::newRow("plain output answers nothing") << QByteArray("hello\r\n") << QByteArray();
    }

    // The spy is attached before the input, and no event loop runs before the comparison, so the
    // answer has to be emitted during feed() itself.
    void replies()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, reply);
        TerminalWidget t;
        QSignalSpy sent(&t, &TerminalWidget::sendData);
        t.feed(input);
        QCOMPARE(sentBytes(sent), reply);
    }

    void keys_data()
    {
        QTest::addColumn<QByteArray>("setup"); // output that sets a mode first
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        // The column is declared as int, and QtTest insists that the value streamed in has exactly
        // the declared type, hence the conversions of the Qt enums throughout this table.
        const int none = Qt::NoModifier;
        QTest::newRow("letter") << QByteArray() << int(Qt::Key_A) << none << "a" << QByteArray("a");
        // Key code 0 stands for a key Qt has no name for, so the bytes can only come from the
        // event's text.
        QTest::newRow("non-ASCII") << QByteArray() << 0 << none << "é" << QByteArray("\xc3\xa9");
        QTest::newRow("Enter") << QByteArray() << int(Qt::Key_Return) << none << "\r" << QByteArray("\r");
        // The event's text is a backspace (0x08), but DEL (0x7F) must go out, so the key has to be
        // looked at before the text.
        QTest::newRow("Backspace") << QByteArray() << int(Qt::Key_Backspace) << none << "\b"
                                   << QByteArray("\x7f");
        QTest::newRow("Tab") << QByteArray() << int(Qt::Key_Tab) << none << "\t" << QByteArray("\t");
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, without text here, so the
        // sequence must come from the key code.
        QTest::newRow("Shift+Tab") << QByteArray() << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << ""
                                   << QByteArray("\x1b[Z");
        QTest::newRow("Escape") << QByteArray() << int(Qt::Key_Escape) << none << "\x1b"
                                << QByteArray("\x1b");
        QTest::newRow("Ctrl+C") << QByteArray() << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03"
                                << QByteArray("\x03");
        QTest::newRow("Ctrl+D") << QByteArray() << int(Qt::Key_D) << int(Qt::ControlModifier) << "\x04"
                                << QByteArray("\x04");
        QTest::newRow("Alt+x") << QByteArray() << int(Qt::Key_X) << int(Qt::AltModifier) << "x"
                               << QByteArray("\x1bx");
        QTest::newRow("Up") << QByteArray() << int(Qt::Key_Up) << none << "" << QByteArray("\x1b[A");
        QTest::newRow("Left") << QByteArray() << int(Qt::Key_Left) << none << "" << QByteArray("\x1b[D");
        // The modifier parameter is 1 plus 4 for Ctrl, which gives the 5.
        QTest::newRow("Ctrl+Right") << QByteArray() << int(Qt::Key_Right) << int(Qt::ControlModifier) << ""
                                    << QByteArray("\x1b[1;5C");
        // The setup switches the cursor keys to application mode, which turns the "[" of the plain
        // Up sequence into "O".
        QTest::newRow("Up in application cursor mode")
            << QByteArray("\x1b[?1h") << int(Qt::Key_Up) << none << "" << QByteArray("\x1bOA");
        QTest::newRow("Home") << QByteArray() << int(Qt::Key_Home) << none << "" << QByteArray("\x1b[H");
        QTest::newRow("Delete") << QByteArray() << int(Qt::Key_Delete) << none << "" << QByteArray("\x1b[3~");
        QTest::newRow("Page Down") << QByteArray() << int(Qt::Key_PageDown) << none << ""
                                   << QByteArray("\x1b[6~");
        QTest::newRow("F1") << QByteArray() << int(Qt::Key_F1) << none << "" << QByteArray("\x1bOP");
        QTest::newRow("F5") << QByteArray() << int(Qt::Key_F5) << none << "" << QByteArray("\x1b[15~");
    }

    void keys()
    {
        QFETCH(QByteArray, setup);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        TerminalWidget t;
        t.feed(setup);
        // Attached after the setup, so only what the key itself sends is counted.
        QSignalSpy sent(&t, &TerminalWidget::sendData);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QCoreApplication::sendEvent(&t, &press);
        QCOMPARE(sentBytes(sent), bytes);
    }

    void paste_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // LF and CR LF each become one CR, the byte the Enter key sends; the CR LF at the end must
        // not turn into two.
        QTest::newRow("line ends become CR") << QByteArray() << "ls -l\nexit\r\n"
                                             << QByteArray("ls -l\rexit\r");
        QTest::newRow("UTF-8") << QByteArray() << "Lưu" << QByteArray("L\xc6\xb0u");
        // Once the peer has switched on mode 2004 the text goes out between the start and end
        // marks, and line ends inside it are still converted.
        QTest::newRow("bracketed when asked")
            << QByteArray("\x1b[?2004h") << "a\nb" << QByteArray("\x1b[200~a\rb\x1b[201~");
    }

    void paste()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        TerminalWidget t;
        t.feed(setup);
        QSignalSpy sent(&t, &TerminalWidget::sendData);
        t.paste(text);
        QCOMPARE(sentBytes(sent), bytes);
    }

    void committedInputMethodTextIsSentAsUtf8()
    {
        TerminalWidget t;
        QSignalSpy sent(&t, &TerminalWidget::sendData);
        // The constructor's text is the preedit, which the user may still change, so nothing may
        // be sent until an event brings a commit string.
        QInputMethodEvent composing(QStringLiteral("ư"), {});
        QCoreApplication::sendEvent(&t, &composing);
        QCOMPARE(sentBytes(sent), QByteArray()); // still being composed
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("lưu"));
        QCoreApplication::sendEvent(&t, &commit);
        QCOMPARE(sentBytes(sent), QByteArray("l\xc6\xb0u"));
    }

    void pasteShortcutTakesTheClipboard()
    {
        TerminalWidget t;
        QGuiApplication::clipboard()->setText(QStringLiteral("echo hi\n"));
        // Reads the text back first, because on a platform without a working clipboard the paste
        // would fail for reasons that have nothing to do with the widget.
        if (QGuiApplication::clipboard()->text() != QStringLiteral("echo hi\n"))
            QSKIP("this platform keeps no clipboard");
        QSignalSpy sent(&t, &TerminalWidget::sendData);
        // The shortcut must send the clipboard alone: a control character for the V key would show
        // up in the joined bytes too.
        QTest::keyClick(&t, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(sentBytes(sent), QByteArray("echo hi\r"));
    }

    void scrollbackKeepsTheLastThousandLines()
    {
        TerminalWidget t;
        QByteArray text;
        for (int i = 0; i < 1100; ++i)
            text += "line " + QByteArray::number(i) + "\r\n";
        t.feed(text);
        t.processPendingOutput();
        // 1100 lines and the empty line the cursor stands on: 1077 went above the 24 rows.
        QCOMPARE(t.scrollbackCount(), TerminalWidget::kScrollbackLines);
        QCOMPARE(t.scrollbackLineText(0), QStringLiteral("line 77"));
        QCOMPARE(t.scrollbackLineText(999), QStringLiteral("line 1076"));
        QCOMPARE(t.lineText(0), QStringLiteral("line 1077"));
        QCOMPARE(t.lineText(22), QStringLiteral("line 1099"));
    }

    void wheelLooksBackAndTypingReturnsToTheBottom()
    {
        TerminalWidget t;
        t.resize(t.sizeHint());
        QByteArray text;
        for (int i = 0; i < 30; ++i)
            text += "row " + QByteArray::number(i) + "\r\n";
        t.feed(text);
        // 30 lines and the empty one under the cursor make 31, of which 24 fit on the screen.
        QCOMPARE(t.scrollbackCount(), 7);
        // One notch of an ordinary wheel is an angle of 120, and a positive angle looks back.
        const auto wheel = [&](int notches) {
            QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120 * notches),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&t, &event);
        };
        wheel(1);
        QCOMPARE(t.scrolledBackLines(), 3);
        // Three lines a notch would make 30 more, so the position has to stop at the 7 lines there
        // are.
        wheel(10);
        QCOMPARE(t.scrolledBackLines(), 7); // no further than the scrollback holds
        const QImage scrolled = t.grab().toImage(); // paints scrollback rows above the screen
        QVERIFY(!scrolled.isNull());
        QTest::keyClick(&t, Qt::Key_A);
        QCOMPARE(t.scrolledBackLines(), 0);
        // Already at the bottom, turning further down must not make the position negative.
        wheel(-5);
        QCOMPARE(t.scrolledBackLines(), 0);
    }

    void clearBufferAndCursorHome()
    {
        TerminalWidget t;
        t.feedText(QStringLiteral("Connecting...\r\n"));
        t.feedText(QStringLiteral("Connected\r\n"));
        QByteArray many;
        for (int i = 0; i < 40; ++i)
            many += "x\r\n";
        t.feed(many);
        // Guards the test itself: 42 lines and the cursor's line put 19 above the screen, so there
        // really is a scrollback to clear.
        QVERIFY(t.scrollbackCount() > 0);
        t.clearBuffer();
        t.setCursorPosition(0, 0);
        QCOMPARE(t.scrollbackCount(), 0);
        for (int r = 0; r < t.rows(); ++r)
            QCOMPARE(t.lineText(r), QString());
        QCOMPARE(t.cursorRow(), 0);
        QCOMPARE(t.cursorColumn(), 0);
        t.feed("$ ");
        // lineText() leaves out the blank at the end, so the cursor column is what shows that the
        // space arrived.
        QCOMPARE(t.lineText(0), QStringLiteral("$"));
        QCOMPARE(t.cursorColumn(), 2);
    }

    void sizeChangesAreReportedAndApplied()
    {
        TerminalWidget t;
        QSignalSpy changed(&t, &TerminalWidget::sizeChanged);
        t.resize(t.sizeHint());
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        QCOMPARE(t.columns(), 80); // the hint is exactly 80 x 24 cells
        QCOMPARE(t.rows(), 24);
        QCOMPARE(changed.count(), 0);

        const QSize hint = t.sizeHint();
        // One and a half times the width of 80 columns is 120, and half the height of 24 rows is
        // 12, both without a remainder.
        t.resize(hint.width() * 3 / 2, hint.height() / 2);
        QTRY_COMPARE(changed.count(), 1);
        const QList<QVariant> args = changed.takeFirst();
        QCOMPARE(args.at(0).toInt(), t.columns());
        QCOMPARE(args.at(1).toInt(), t.rows());
        QCOMPARE(args.at(2).toInt(), t.width());
        QCOMPARE(args.at(3).toInt(), t.height());
        QCOMPARE(t.columns(), 120);
        QCOMPARE(t.rows(), 12);
        // The emulator works at the new size: a cursor report sees column 120.
        QSignalSpy sent(&t, &TerminalWidget::sendData);
        // Column 500 is beyond the grid, so the cursor stops at the last column and the report
        // tells how wide the emulator believes the screen is.
        t.feed("\x1b[1;500H\x1b[6n");
        QCOMPARE(sentBytes(sent), QByteArray("\x1b[1;120R"));
    }

    void paintsColoursAndTheBlockCursor()
    {
        TerminalWidget t;
        t.resize(t.sizeHint());
        // Two spaces on red have no glyph, so the middle of each cell shows pure background. The
        // reset keeps the red out of the cells that follow, and the cursor ends in column 2.
        t.feed("\x1b[41m  \x1b[0m");
        const QImage image = t.grab().toImage();
        const int cellWidth = t.sizeHint().width() / 80;
        const int cellHeight = t.sizeHint().height() / 24;
        const auto centre = [&](int row, int column) {
            return image.pixelColor(column * cellWidth + cellWidth / 2, row * cellHeight + cellHeight / 2);
        };
        QCOMPARE(centre(0, 0), QColor(0xCD, 0, 0)); // red background
        QCOMPARE(centre(0, 2), kForeground); // the block cursor after the two cells
        QCOMPARE(centre(0, 3), kBackground);
        QCOMPARE(centre(5, 10), kBackground);
        t.feed("\x1b[?25l"); // hidden cursor
        // centre() reads the picture taken earlier, so the cursor's cell has to be sampled from a
        // new grab after the cursor is hidden.
        QCOMPARE(t.grab().toImage().pixelColor(2 * cellWidth + cellWidth / 2, cellHeight / 2), kBackground);
    }

    void heavyOutputIsTakenInSlicesAndPaintedAtMostOncePerFrame()
    {
        TerminalWidget t;
        t.resize(t.sizeHint());
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        QByteArray big;
        // Each line is 65 characters and so fits the 80 columns without wrapping, which keeps one
        // line to a row for the check at the end.
        while (big.size() < 8 * 1024 * 1024)
            big += "0123456789 the quick brown fox jumps over the lazy dog 0123456789\r\n";
        t.feed(big);
        QVERIFY(t.hasPendingOutput()); // not all at once: the loop gets its turn

        int ticks = 0;
        QTimer ticker;
        // The timer can fire only when the event loop gets a turn, so the ticks show whether the
        // intake gave way between its slices.
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(1);
        QElapsedTimer clock;
        clock.start();
        const int paintsBefore = t.paintCount();
        QTRY_VERIFY_WITH_TIMEOUT(!t.hasPendingOutput(), 60'000);
        const qint64 elapsed = clock.elapsed();
        // Lets a last frame that is still due be painted. It comes after the elapsed time was
        // taken, and the 3 extra paints allowed below cover these 50 ms at 16 ms a frame; 1000 ms
        // of intake, for example, allows 62 + 3 paints.
        QTest::qWait(50);
        QVERIFY2(ticks > 1, "the event loop never ran while the output was taken in");
        const int paints = t.paintCount() - paintsBefore;
        QVERIFY2(paints <= elapsed / 16 + 3,
            qPrintable(QStringLiteral("%1 paints in %2 ms").arg(paints).arg(elapsed)));
        QVERIFY(paints >= 1);
        // The text ends with a line end, so the cursor is on the empty row 23 and the last full
        // line is on row 22.
        QCOMPARE(t.lineText(22),
            QStringLiteral("0123456789 the quick brown fox jumps over the lazy dog 0123456789"));
    }
};

QTEST_MAIN(TestTerminalWidget)
#include "test_terminal_widget.moc"
