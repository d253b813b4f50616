#pragma once

#include "widgets/tile_button.h"

#include <QIcon>
#include <QSize>

class QPainter;

// The plain flat button of dialogs and tool rows: width x height in its colour, white text of
// size 13 centred.
class ButtonAction : public TileButton {
    Q_OBJECT
public:
    ButtonAction(const QString& text, const QColor& color, int height, int width, TapAction onTap,
        QWidget* parent = nullptr);

    void setColor(const QColor& color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

// ButtonAction's face filling `rect`: `color` with corners rounded 4, `text` in white 13 px of
// `font`'s family, tinted while `down` or `focused`. Item views that draw such buttons use it.
void paintButtonActionFace(QPainter& painter, const QRectF& rect, const QColor& color, const QString& text,
    const QFont& font, bool down, bool focused);

// The raised tile of the home menu and of the label-print buttons: a card 120 wide and `height`
// high with a shadow, an optional icon above the text.
class ButtonActionCustom : public TileButton {
    Q_OBJECT
public:
    static constexpr int cardWidth = 120;
    static constexpr int margin = 4; // room for the shadow around the card

    ButtonActionCustom(const QString& text, const QColor& cardColor, const QColor& textColor, TapAction onTap,
        int height, int textSize, const QIcon& icon = QIcon(), QWidget* parent = nullptr);

    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_cardColor;
    QColor m_textColor;
    int m_textSize;
};

// How a step tile looks: the defaults are the shared tile's, a page that draws its own hands in
// another.
struct StepTileLook {
    QSize size { 110, 111 }; // of the box, without its shadow
    int headerHeight = 29;
    int titleSize = 14;
    int bodySize = 14;
    // Whether the header turns green with the body; the body's text on green.
    bool headerShowsCurrent = true;
    QColor currentText = Qt::white;
    QColor bodyText = Qt::black;
    // A light-blue shadow (10 %, spread 3, blur 2) in place of the grey border.
    bool shadow = false;
};

// A step tile of the four-step test flow: 110 x 111, a header with the title over a body text;
// both are green when the page's current step is this tile's number, otherwise the header is
// blue-grey and the body white. A page whose tiles look otherwise hands in its Look.
class ButtonStep : public TileButton {
    Q_OBJECT
public:
    using Look = StepTileLook;
    // The tiles the v2 gateway and legacy encoder pages draw: 100 x 80 with the shadow, a 30 px
    // header with a 13 px title that is never highlighted, the body's 12 px text black at 54 %.
    static Look olderLook();
    // Room around a shadowed box for its shadow.
    static constexpr int shadowMargin = 5;

    ButtonStep(const QString& title, const QString& body, TapAction onTap, int currentStep, int step,
        QWidget* parent = nullptr, const Look& look = Look());

    void setCurrentStep(int currentStep);
    void setBody(const QString& body);
    bool isCurrent() const { return m_current == m_step; }
    // The box itself, inside the room for its shadow.
    QRect boxRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_body;
    int m_current;
    int m_step;
    Look m_look;
};

// A white box with corners rounded 5 and the light-blue shadow of ButtonStep::Look, `box` inside
// the painter's device with shadowMargin around it.
void paintShadowedBox(QPainter& painter, const QRectF& box);

// A choice tile inside a step: 70 x 80, green with white text when its value is the current one,
// otherwise black text on `idle` (white unless the page hands in another).
class ButtonStepInner : public TileButton {
    Q_OBJECT
public:
    ButtonStepInner(const QString& text, TapAction onTap, int currentValue, int value,
        QWidget* parent = nullptr, const QColor& idle = Qt::white);

    void setCurrentValue(int currentValue);
    bool isCurrent() const { return m_current == m_value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_current;
    int m_value;
    QColor m_idle;
};

class QToolButton;

// The home icon of a page's title row: an `iconSize` icon in `color` that returns to "/home".
QToolButton* homeButton(QWidget* parent, int iconSize, const QColor& color = Qt::black);
