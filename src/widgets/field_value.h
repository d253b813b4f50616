#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class QLineEdit;

// The value a one-line field is filled with, kept whole beside it. A field may show a value cut:
// to the start a page shows of an outside text (shown_text::bounded), or by its own length limit,
// which cuts whatever is put into it. What the field stands for is read here, never from its text:
// - the value whole, while the field holds it as it was filled;
// - the text in it, once nothing of a cut value's start is left in it;
// - nothing while it holds any character of that start (edited or not, it is no value the device
//   had nor one typed whole), nor while it is full (its limit may have cut what was pasted).
// It lives as the field's child, so as long as the field.
class FieldValue : public QObject {
    Q_OBJECT
public:
    explicit FieldValue(QLineEdit* field);

    // Fills the field with `shown` (`value` itself, or its start), its start in view, and keeps
    // `value`.
    void fill(const QString& value, const QString& shown);
    void fill(const QString& value) { fill(value, value); }

    std::optional<QString> value() const;

private:
    void changed(const QString& text);

    QLineEdit* m_field;
    QString m_value;
    QString m_filled; // the field's text as filled
    bool m_cut = false;
    bool m_filling = false;
    QString m_text; // the field's text, while m_kept follows it
    std::vector<bool> m_kept; // per UTF-16 unit of m_text: it is one of the cut start's
    // The origins of every text seen that kept part of the cut start, by the text's hash: undo and
    // redo bring such a text back whole, characters of the start included.
    QHash<size_t, std::vector<bool>> m_seen;
};
