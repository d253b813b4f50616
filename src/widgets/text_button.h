#pragma once

#include "widgets/tile_button.h"

// A text that acts as a button: it looks like the label or the field it stands for (the text in
// its palette's text colour on one line, ending with "…" where its width cuts it, inside whatever
// box a style sheet gives it) and is a button to everything else. It takes the keyboard focus,
// Space and Enter press it, and assistive tools find a button named by its text whose press does
// what a click does, once. While it has the focus or is held down it is tinted as the tool's
// painted buttons are.
class TextButton : public TileButton {
    Q_OBJECT
public:
    TextButton(const QString& text, TapAction onTap, QWidget* parent = nullptr);

    // The text shown, bounded as every outside text (shown_text::bounded), its '&' a character
    // rather than a shortcut; it names the button unless setName gave it a name. Hides
    // QAbstractButton's setText, which is not virtual: hold the button as a TextButton.
    void setText(const QString& text);
    // A name in place of the text (a field's label, where the text is its value); assistive
    // tools then read the text as the button's description.
    void setName(const QString& name);

    void setAlignment(Qt::Alignment alignment);
    // The corners of the box a style sheet draws, which the tint keeps within.
    void setCornerRadius(int radius);

    // As wide as its text, as a label asks; a maximum width cuts it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_name; // null: the text names the button
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int m_cornerRadius = 0;
};
