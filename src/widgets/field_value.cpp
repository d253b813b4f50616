/*
 * Tells whether a line edit still holds the value it was filled with, holds text of the user's
 * own, or holds a mix that stands for nothing. fill() sets the reference state; for a cut value,
 * changed() then follows the edits and marks which characters came from the cut start, and value()
 * judges by those marks.
 */
#include "widgets/field_value.h"

#include <QLineEdit>

#include <algorithm>

namespace {

bool keepsAny(const std::vector<bool>& kept)
{
    return std::find(kept.begin(), kept.end(), true) != kept.end();
}

} // namespace

FieldValue::FieldValue(QLineEdit* field)
    : QObject(field)
    , m_field(field)
{
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { changed(text); });
}

void FieldValue::fill(const QString& value, const QString& shown)
{
    // setText() emits textChanged, which must not be taken for an edit while the old marks still
    // stand.
    m_filling = true;
    m_field->setText(shown);
    m_field->setCursorPosition(0);
    m_filling = false;
    m_value = value;
    m_filled = m_field->text();
    m_cut = m_filled != value;
    m_seen.clear();
    m_text = m_filled;
    m_kept.assign(m_cut ? size_t(m_filled.size()) : 0, true);
}

std::optional<QString> FieldValue::value() const
{
    const QString text = m_field->text();
    if (text == m_filled)
        return m_value;
    if (m_cut && keepsAny(m_kept))
        return std::nullopt;
    if (text.size() >= m_field->maxLength())
        return std::nullopt;
    return text;
}

void FieldValue::changed(const QString& text)
{
    if (m_filling || !m_cut)
        return;
    // A text seen before (an undo or redo brings it back) takes back the origins it had.
    if (text == m_filled) {
        m_kept.assign(size_t(text.size()), true);
    } else if (const auto seen = m_seen.constFind(qHash(text));
               seen != m_seen.cend() && seen->size() == size_t(text.size())) {
        m_kept = *seen;
    } else {
        // An edit replaces one run of the text: what stands before and after it keeps its origin.
        const qsizetype common = std::min(m_text.size(), text.size());
        qsizetype before = 0;
        while (before < common && m_text.at(before) == text.at(before))
            ++before;
        qsizetype after = 0;
        // Stopping at common - before keeps the two runs from overlapping. Replacing "bc" by "X"
        // in a fully kept "abcd" gives before 1 and after 1, so "aXd" gets the marks true, false,
        // true.
        while (after < common - before
            && m_text.at(m_text.size() - 1 - after) == text.at(text.size() - 1 - after))
            ++after;
        std::vector<bool> kept(m_kept.begin(), m_kept.begin() + before);
        kept.resize(size_t(text.size() - after), false);
        kept.insert(kept.end(), m_kept.end() - after, m_kept.end());
        m_kept = std::move(kept);
    }
    m_text = text;
    if (keepsAny(m_kept))
        m_seen.insert(qHash(text), m_kept);
}
