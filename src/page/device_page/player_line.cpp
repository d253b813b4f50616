/*
 * Builds the centred two-line text that says what a device is playing, filled either from a whole
 * player record or from a bare media id. playerLineBox makes the widgets, and the PlayerLabels
 * methods afterwards change only text, colour and whether the second line is visible.
 * midPlayingLine draws its idle state first, then redraws from the stream.
 */
#include "page/device_page/player_line.h"

#include "widgets/palette_colors.h"

#include <QStringList>
#include <QVBoxLayout>

namespace device_page {

// The labels belong to the box through its layout, so copies of `labels` may go into listeners but
// must not be used once the box is gone.
QWidget* playerLineBox(PlayerLabels& labels)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    labels.first = new PlainLabel;
    labels.second = new PlainLabel;
    for (PlainLabel* label : { labels.first, labels.second }) {
        label->setAlignment(Qt::AlignCenter);
        label->setElided(true); // a line longer than the page never widens it
        QFont font = label->font();
        font.setWeight(QFont::Light);
        font.setPixelSize(label == labels.first ? 14 : 12);
        label->setFont(font);
        column->addWidget(label);
    }
    return box;
}

void PlayerLabels::show(const std::optional<PlayerShown>& shown) const
{
    if (!shown) {
        first->setText(QStringLiteral("không phát bản tin"));
        first->setStyleSheet(QStringLiteral("color: ") + palette_colors::css(palette_colors::grey));
        second->hide();
        return;
    }
    const QString red = QStringLiteral("color: ") + palette_colors::css(palette_colors::red);
    // Each part bounded before the line is built, which the label then bounds as a whole: the
    // same start as the whole line's, without a copy of a long part.
    using shown_text::bounded;
    first->setText(QStringLiteral("đang phát bản tin: ") + bounded(shown->audio) + QStringLiteral(" fm: ")
        + bounded(shown->fm) + QStringLiteral(" slience: ") + bounded(shown->silence));
    first->setStyleSheet(red);
    QStringList members;
    // Strings are taken raw because dump() would put quotes round them; other values need dump()
    // to become text. An item {"file":"a.mp3","mid":7} reads {file: a.mp3, mid: 7}.
    for (auto it = shown->firstItem.begin(); it != shown->firstItem.end(); ++it)
        members << QString::fromStdString(it.key()) + QStringLiteral(": ")
                + bounded(QString::fromStdString(
                    it.value().is_string() ? it.value().template get<std::string>() : it.value().dump()));
    second->setText(QLatin1Char('{') + members.join(QStringLiteral(", ")) + QLatin1Char('}'));
    second->setStyleSheet(red);
    // Undoes the hide() of an idle or one-line state drawn earlier.
    second->show();
}

void PlayerLabels::showPlaying(const QString& text) const
{
    first->setText(text);
    first->setStyleSheet(QStringLiteral("color: ") + palette_colors::css(palette_colors::red));
    second->hide();
}

QWidget* midPlayingLine(Stream<qint64>& midPlaying, std::function<void(qint64 mid)> take)
{
    PlayerLabels labels {};
    QWidget* box = playerLineBox(labels);
    labels.show(std::nullopt);
    // The labels are captured by value: the struct is a local that ends with this call, while its
    // pointers stay good as long as the box.
    midPlaying.listen(box, [labels, take](qint64 mid) {
        if (mid == 0) {
            labels.show(std::nullopt);
            return;
        }
        take(mid);
        labels.showPlaying(mid == 22222 ? QStringLiteral("đang phát bản tin khẩn cấp")
                : mid == 11111          ? QStringLiteral("đang phát bản tin FM")
                                        : QStringLiteral("đang phát : ") + QString::number(mid));
    });
    return box;
}

} // namespace device_page
