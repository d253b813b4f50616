#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>

// A one-line text field with its label drawn inside its frame: in the field's place while the
// field is empty and unfocused, small above the text otherwise, so the label stays in view once
// something is typed (a placeholder would go). The label is the field's accessible name.
class LabelledField : public QLineEdit {
    Q_OBJECT
public:
    explicit LabelledField(
        const QString& label, QWidget* parent = nullptr, const QColor& labelColour = QColor());

    QString label() const { return m_label; }
    // Whether the label stands small above the text.
    bool labelRaised() const { return hasFocus() || !text().isEmpty(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void placeText();
    QFont raisedFont() const;

    QString m_label;
    QColor m_labelColour;
};
