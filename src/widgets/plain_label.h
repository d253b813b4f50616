#pragma once

#include <QLabel>
#include <QString>

// Texts the tool does not write itself (a device's, a server's, a command's output, a file's or
// the technician's) are shown bounded. Qt lays a label's whole text out each time its size is
// computed, so one value of megabytes would hold the window for seconds, and again at every
// record that redraws its panel. What is copied, edited or written back is the value itself,
// kept beside the widget (by PlainLabel for its copy, by FieldValue for a field), never the text
// shown.
namespace shown_text {

// Several times what a one-line value shows at any window width, and more than a toast, an
// output box or a wrapped panel value shows at the default window size; a label of this many
// characters lays out in a few milliseconds.
inline constexpr qsizetype kShownChars = 4096;

// `text` as it stands when it holds at most kShownChars UTF-16 code units; else its first
// kShownChars (one fewer where the last would be the first half of a surrogate pair) and "…".
QString bounded(const QString& text);

} // namespace shown_text

// A label for such a text: always plain text, so markup in it shows as the characters it is made
// of, and bounded as shown_text::bounded. Its accessible name, unless one is set, is the text it
// shows. Hold it as a PlainLabel: its setText hides QLabel's, which is not virtual.
//
// A selectable label has the usual menu of a selection ("Copy", "Select All"), and keeps a text
// it shows cut: Ctrl+C or "Copy" copies it whole when the selection reaches past the characters
// shown, its "…" included; a selection within them copies as QLabel's Ctrl+C does.
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlainLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setText(const QString& text);

    // One line that ends with "…" where its width cuts it, so its start always shows; it asks
    // for its text's width but needs none, so a long text never widens the page around it.
    void setElided(bool elided);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool selectionReachesCut() const;
    void copySelection();

    bool m_elided = false;
    QString m_whole; // the text given, while it shows cut
};

PlainLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
