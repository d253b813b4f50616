#pragma once

#include "entity/media_response.h"
#include "widgets/media_library_source.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class MediaLibraryBloc;
class MediaPager;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

// The body of a media-library dialog, 500 x 430 and scrolling: the type row, the search row, the
// list of the page on screen and the pager. It draws from the bloc's media-library streams and
// asks the bloc for pages; the dialog supplies the table source, which decides what a tap on a
// name does. One opening asks once for the first page, then once per action of the technician.
class MediaLibraryBrowser : public QWidget {
    Q_OBJECT
public:
    using SourceFactory = std::function<MediaLibrarySource*(MediaItems items, QObject* parent)>;

    MediaLibraryBrowser(MediaLibraryBloc* bloc, SourceFactory makeSource, QWidget* parent = nullptr);

    // With it on, a search or type that finds nothing (the page number 0 comes back) shows
    // "empty" in place of the list and hides the pager until a page with items arrives. Off, the
    // list and pager keep the previous results.
    void setShowsEmptyResult(bool on) { m_showsEmptyResult = on; }

    int chosenType() const { return m_chosenType; }
    QLineEdit* nameField() const { return m_nameField; }
    MediaPager* pager() const { return m_pager; }
    // The table of the page on screen; null until a page with items arrived.
    PaginatedDataTableCustom* table() const { return m_table; }

private:
    void ask(qint64 offset, const QString& name, int type);
    void askFirstPage(const QString& name, int type);
    void showPage(const MediaResponse& page);
    void showEmptyResult();
    void sortByName(int column, bool ascending);

    MediaLibraryBloc* m_bloc;
    QPointer<QObject> m_owner;
    SourceFactory m_makeSource;

    int m_chosenType = -1;
    int m_sortColumnIndex = 0;
    bool m_sortAscending = true;
    MediaItems m_items;
    QPointer<MediaLibrarySource> m_source;

    QButtonGroup* m_types;
    QMap<int, QRadioButton*> m_typeRadios;
    QLineEdit* m_nameField;
    QVBoxLayout* m_listArea;
    QLabel* m_loading;
    QLabel* m_empty;
    bool m_showsEmptyResult = false;
    PaginatedDataTableCustom* m_table = nullptr;
    MediaPager* m_pager;
};
