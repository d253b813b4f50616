#pragma once

#include "entity/media_response.h"
#include "widgets/paginated_data_table_custom.h"

#include <functional>
#include <memory>

// The items of one page of the media library, shared by the dialog that received them and the
// sources it draws them with: a sort reorders this very list, so the page keeps its order when
// it is drawn again.
using MediaItems = std::shared_ptr<QList<MediaFileInfo>>;

// The table source of a page of the media library: the row icon, "TT", "Tên", "type", "size",
// "duration" and "Tạo", sortable by name. What a tap on a name does is the dialog's own: the
// home screen's picker fills the settings, the add-media dialogs fill a playlist row.
class MediaLibrarySource : public DataTableSource {
    Q_OBJECT
public:
    // Position of the "Tên" column.
    static constexpr int nameColumn = 2;

    explicit MediaLibrarySource(MediaItems items, QObject* parent = nullptr);

    int rowCount() const override { return int(m_items->size()); }
    std::optional<DataRow> getRow(int index) override;

    // Sorts the items in place by the text `field` gives, stable, comparing UTF-16 code units
    // (no case folding, no locale order), and redraws the tables.
    void sort(const std::function<QString(const MediaFileInfo&)>& field, bool ascending);

    // The headings; a tap on "Tên" calls onSortName with the column and the new direction.
    static QList<DataColumn> columns(std::function<void(int column, bool ascending)> onSortName);

    // The cell texts.
    // "FILE", "FM", "LINK", "HEADER", else `unknown`.
    static QString typeText(qint64 type, const QString& unknown = QStringLiteral("UNKNOW"));
    static QString sizeText(const MediaFileInfo& item);
    static QString createdText(const DateTime& created);

protected:
    // A tap on the name of the item at `index`.
    virtual void takeMedia(const MediaFileInfo& item, int index) = 0;

private:
    MediaItems m_items;
};
