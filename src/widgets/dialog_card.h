#pragma once

#include <QFrame>
#include <QString>

class QVBoxLayout;

// The white, rounded body of a dialog, optionally titled; callers add their content to layout().
class DialogCard : public QFrame {
    Q_OBJECT
public:
    explicit DialogCard(
        int radius, const QString& title = QString(), int titleSize = 16, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }
    // The room around the body at the card's sides and bottom (24 and 20 unless set); the title
    // keeps its own room above.
    void setBodyPadding(int padding);

private:
    QVBoxLayout* m_outer;
    QVBoxLayout* m_body;
};

// A titled card with one line of text, opened over the window of `context`; it stands in for
// dialogs that a build does not have yet.
void showNoticeDialog(QWidget* context, const QString& title, const QString& text);
