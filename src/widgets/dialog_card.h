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

private:
    QVBoxLayout* m_body;
};

// A titled card with one line of text, opened over the window of `context`; it stands in for
// dialogs that a build does not have yet.
void showNoticeDialog(QWidget* context, const QString& title, const QString& text);
