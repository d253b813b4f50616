#pragma once

#include "page/mqtt/message_model.h"

#include <QAbstractItemView>
#include <QHash>
#include <QIcon>

#include <memory>

class Box;

// The list of message cards: each a light grey card with the time in bold and a copy icon, then
// the record, wrapped, the card as high as its text (a record past MqttMessageModel::kShownChars
// shows that much and a line saying how much more it holds). The record's text is selectable in
// place with the mouse (a double click takes a word), copied with the copy key or the context
// menu; a selection to the card's end, and the icon, take the whole record as stored.
//
// Only the cards on screen are ever measured, so a list of a million costs no more to scroll
// than a list of ten, and a card costs what it shows, not what its record holds. Laid-out texts
// are kept up to a total size.
//
// The position is a row and a pixel offset into it. The scroll bar counts rows, a row's offset in
// fractions of one, and its end is the position that shows the last card's end at the bottom. The
// wheel, the arrows and the page keys move by pixels, so a record taller than the view can be read
// through.
class MqttMessageList : public QAbstractItemView {
    Q_OBJECT
public:
    // Laid-out texts are kept up to this many characters in all, several screens of the longest
    // cards (a laid-out character costs some forty bytes: about 10 MB), dropped whole when full
    // and laid out again as they are drawn.
    static constexpr qsizetype kLaidOutCharsKept = 256 * 1024;

    explicit MqttMessageList(::Box* box, QWidget* parent = nullptr);
    ~MqttMessageList() override;

    MqttMessageModel* messages() const { return m_model; }

    // Within a card's rectangle (as visualRect gives it): the copy icon, and where its text lies.
    static QRect copyIconRect(const QRect& card);
    static QRect textRect(const QRect& card);

    // The text selection: the card it lies in (none: -1) and the selected part of its record.
    int selectionRow() const { return m_selection.row; }
    bool hasSelectedText() const;
    QString selectedText() const; // decodes the whole record: for copying

    // Selects characters [start, end) of the record in `row` (clamped to its text).
    void selectText(int row, int start, int end);

    // The rows of the cards on screen, top to bottom: assistive tools see these as the list's
    // items, each named with what it shows (the model's accessible text).
    QList<int> rowsOnScreen() const;
    // The characters of the laid-out texts kept now.
    qsizetype laidOutChars() const;
    // Counts the moves of the list: what was on screen before a move may be far away after it.
    quint64 moves() const { return m_moves; }

    // Empty for a card that is not on screen: only those are measured.
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void keyboardSearch(const QString& search) override;

signals:
    void copied(const QString& text);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return m_offset; }
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void reset() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(
        const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct TextLayout;
    struct Selection {
        int row = -1;
        int anchor = 0;
        int cursor = 0;
    };

    QString record(int row) const; // whole, decoded: for copying only
    qsizetype recordLength(int row) const;
    int rowHeight(int row) const;
    std::shared_ptr<TextLayout> layoutOf(int row) const;
    void forgetMeasures();
    int textWidth() const;
    int lineStep() const;
    // The rows on screen with their top edges in viewport coordinates.
    template <typename F> void forEachVisible(F&& visit) const;
    // Moves the list `dy` pixels on (back when negative), stopping at its ends.
    void scrollByPixels(int dy);
    // Shows `row` at the top, `offset` pixels of it scrolled out; never past the bottom position.
    void setPosition(int row, int offset);
    // The position that shows the last card whole at the bottom (the top when everything fits).
    std::pair<int, int> bottomPosition() const;
    // The position to the scroll bar, without it moving the list again.
    void publishPosition(int bottomRow, int bottomOffset);
    int barUnitsPerRow() const;
    int barValue(int row, int offset) const;
    void onSliderAction(int action);
    // The place in the record of `row` (drawn in `card`) under `point`: between two characters,
    // or, `onCharacter`, the character itself.
    int cursorAt(int row, const QRect& card, const QPoint& point, bool onCharacter = false) const;
    void copySelection();

    MqttMessageModel* m_model;
    QIcon m_copyIcon;
    int m_top = 0; // the row at the viewport's top edge
    int m_offset = 0; // how far that row is scrolled out above the edge
    int m_measuredWidth = -1;
    mutable QHash<int, int> m_heights;
    mutable QHash<int, std::shared_ptr<TextLayout>> m_layouts;
    mutable qsizetype m_layoutChars = 0; // the characters laid out in m_layouts
    Selection m_selection;
    bool m_selecting = false;
    int m_iconPressed = -1; // the row whose copy icon the mouse went down on
    bool m_publishing = false;
    bool m_fromBar = false; // the bar is moving the list
    quint64 m_moves = 0; // how often the position changed
};
