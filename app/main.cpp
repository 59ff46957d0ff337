/*
 * Starts Qt, installs the Chinese translation, calls the front end, then runs events.
 */
#include <QApplication>

#include "frontend/mod_main.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    quillan::InstallQtChineseTranslation();
    quillan::Main();
    return app.exec();
}
