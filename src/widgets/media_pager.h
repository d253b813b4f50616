#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

// The pager under a media-library list: total + " kết quả", first, previous, " trang " + the
// page number, next and last. It asks with the name and type it was last given a total with
// (the search as it stood when that page arrived, not the field's current text) and keeps the
// offset it last asked for. Hidden while the total is 0.
class MediaPager : public QWidget {
    Q_OBJECT
public:
    using Request = std::function<void(qint64 offset, const QString& name, int type)>;

    explicit MediaPager(Request request, QWidget* parent = nullptr);

    void setTotal(qint64 total, const QString& name, int type);
    void setPageNumber(int page);
    // The dialog asked for this offset itself (a search, a type, the first load).
    void setOffset(qint64 offset) { m_offset = offset; }

    qint64 offset() const { return m_offset; }
    int pageNumber() const { return m_page; }

    void first();
    void previous();
    void next();
    void last();

private:
    void ask(qint64 offset);

    Request m_request;
    qint64 m_total = 0;
    QString m_name;
    int m_type = -1;
    qint64 m_offset = 0;
    int m_page = 1;
    QLabel* m_totalLabel;
    QLabel* m_pageLabel;
};
