// The floors of the start-up benchmark: a bare Qt Widgets window of the tool's size with one
// label, shown at once; or, given a libmpv file, the same window shown only once that file has
// loaded, as the tool shows its window only once libmpv has loaded. Either prints when its first
// paint has been handled (first_paint.h).
#include "first_paint.h"

#include <QApplication>
#include <QLabel>
#include <QLibrary>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    const qint64 started = QByteArray(argv[2]).toLongLong();
    QApplication app(argc, argv);
    bench::FirstPaint probe(started);
    app.installEventFilter(&probe);
    QLabel window(QStringLiteral("TARN Tool"));
    window.resize(1280, 800);
    // After QApplication, as in the tool: its platform plugin is loaded before libmpv is.
    QLibrary libmpv;
    if (argc == 4) {
        libmpv.setFileName(QString::fromLocal8Bit(argv[3]));
        if (!libmpv.load()) {
            std::fprintf(stderr, "%s\n", qPrintable(libmpv.errorString()));
            return 1;
        }
    }
    window.show();
    return app.exec();
}
