// quillan-icon-writer DIR SIZE...: writes the program's icon, drawn by the same code as the
// windows' icon, as DIR/<size>x<size>/apps/quillan.png for each size, the layout of a
// desktop icon theme. Run at build time; it shows no window.

#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPixmap>
#include <QStringList>
#include <cstdio>

#include "frontend/artwork.h"

int main(int argc, char* argv[]) {
    // Drawing needs no screen: the build may run where there is none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes about the missing desktop (no runtime directory) would only clutter the build.
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: quillan-icon-writer DIR SIZE...\n");
        return 2;
    }
    for (qsizetype i = 2; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size < 16 || size > 1024) {
            std::fprintf(stderr, "quillan-icon-writer: '%s' is no icon size (16 to 1024)\n", qPrintable(args[i]));
            return 2;
        }
        const QString dir = args[1] + QStringLiteral("/%1x%1/apps").arg(size);
        const QString file = dir + QStringLiteral("/quillan.png");
        if (!QDir().mkpath(dir) || !quillan::artwork::ProgramIconPicture(size).save(file, "PNG")) {
            std::fprintf(stderr, "quillan-icon-writer: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
