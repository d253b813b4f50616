#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>

// A terminal view over libvterm (xterm-256color): it paints the emulator's screen and hands
// every byte the terminal produces (typed keys, pastes, the emulator's own replies such as
// device attributes and cursor reports) to its owner through sendData(). Output from the peer
// goes in through feed(); heavy output is taken in slices from the event loop and painted at
// most once per frame, so it never starves the window.
class TerminalWidget : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        QString text; // "" for an empty cell and for the right half of a wide character
        int width = 1;
        QColor foreground;
        QColor background;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool reverse = false;
    };

    static constexpr int kScrollbackLines = 1000;

    explicit TerminalWidget(QWidget* parent = nullptr);
    ~TerminalWidget() override;

    // Output from the peer, raw bytes: UTF-8 split across calls is joined, invalid bytes show U+FFFD.
    void feed(const QByteArray& bytes);
    void feedText(const QString& text) { feed(text.toUtf8()); }
    // Takes in at once whatever feed() still holds (tests; a final flush).
    void processPendingOutput();
    bool hasPendingOutput() const;

    // Empties the screen and the scrollback.
    void clearBuffer();
    void setCursorPosition(int row, int column);
    // Types text as a paste (bracketed when the program asked for it; line ends as CR).
    void paste(const QString& text);

    int columns() const;
    int rows() const;

    // What the screen shows, for tests and accessibility.
    Cell cellAt(int row, int column) const;
    QString lineText(int row) const; // trailing blanks dropped
    int cursorRow() const;
    int cursorColumn() const;
    bool isCursorVisible() const;
    int scrollbackCount() const;
    QString scrollbackLineText(int index) const; // 0 is the oldest line kept
    int paintCount() const;
    int scrolledBackLines() const; // how far the view looks back into the scrollback

    QSize sizeHint() const override;

signals:
    void sendData(const QByteArray& bytes);
    void sizeChanged(int columns, int rows, int pixelWidth, int pixelHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
    friend struct Private;
};
