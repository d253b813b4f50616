#pragma once

#include <QWidget>

// The v2-to-v3 page ("/home/tarnV2ToV3"): the placeholder figure alone, a rectangle outline with
// both diagonals in 2 px lines of 0xFF455A64 filling the page (400 x 400 where nothing bounds
// it). No title, text, button or home icon; it never fetches its bloc.
class PageV2ToV3 : public QWidget {
    Q_OBJECT
public:
    explicit PageV2ToV3(QWidget* parent = nullptr);

    QSize sizeHint() const override { return { 400, 400 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
