#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

class QPainter;
class QPainterPath;

// How the tool's painted buttons draw, for the buttons themselves and for the items of a view
// that look like them.
namespace tile_paint {
// Text centred in `rect`, line breaks kept, in `font` at the given pixel size and colour.
void centredText(QPainter& painter, QFont font, const QRectF& rect, const QString& text, int pixelSize,
    const QColor& color);
// The tint over a shape while it is held down, a lighter one while it has the focus.
void pressTint(QPainter& painter, const QPainterPath& shape, bool down, bool focused);
} // namespace tile_paint

// The common ground of the tool's painted buttons: a QAbstractButton (so keyboard, accessibility
// and its press action work as for any button) whose accessible name is its text, which calls its
// tap action on every click and darkens while pressed in place of a touch ripple.
class TileButton : public QAbstractButton {
    Q_OBJECT
public:
    using TapAction = std::function<void()>;

    void setTapAction(TapAction action) { m_tap = std::move(action); }
    void setLabel(const QString& text);

protected:
    TileButton(const QString& text, TapAction onTap, QWidget* parent);

    // Text centred in `rect`, line breaks kept, in the given pixel size and colour.
    void drawCentredText(
        QPainter& painter, const QRectF& rect, const QString& text, int pixelSize, const QColor& color) const;
    // The press tint over a shape.
    void drawPressTint(QPainter& painter, const QPainterPath& shape) const;

private:
    TapAction m_tap;
};
