#pragma once

#include "widgets/tile_button.h"

#include <QIcon>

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

// A step tile of the four-step test flow: 110 x 111, a header with the title over a body text;
// both are green when the page's current step is this tile's number, otherwise the header is
// blue-grey and the body white.
class ButtonStep : public TileButton {
    Q_OBJECT
public:
    ButtonStep(const QString& title, const QString& body, TapAction onTap, int currentStep, int step,
        QWidget* parent = nullptr);

    void setCurrentStep(int currentStep);
    void setBody(const QString& body);
    bool isCurrent() const { return m_current == m_step; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_body;
    int m_current;
    int m_step;
};

// A choice tile inside a step: 70 x 80, green with white text when its value is the current one.
class ButtonStepInner : public TileButton {
    Q_OBJECT
public:
    ButtonStepInner(
        const QString& text, TapAction onTap, int currentValue, int value, QWidget* parent = nullptr);

    void setCurrentValue(int currentValue);
    bool isCurrent() const { return m_current == m_value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_current;
    int m_value;
};

class QToolButton;

// The home icon of a page's title row: an `iconSize` icon in `color` that returns to "/home".
QToolButton* homeButton(QWidget* parent, int iconSize, const QColor& color = Qt::black);
