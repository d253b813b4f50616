// The floor of the start-up benchmark: a bare Qt Widgets window of the tool's size with one
// label, shown at once; it prints when its first paint has been handled (first_paint.h).
#include "first_paint.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const qint64 started = QByteArray(argv[2]).toLongLong();
    QApplication app(argc, argv);
    bench::FirstPaint probe(started);
    app.installEventFilter(&probe);
    QLabel window(QStringLiteral("TARN Tool"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
