#include "frontend/mod_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTranslator>
#include <memory>

#include "engine/run_context.h"
#include "frontend/frm_welcome.h"
#include "frontend/program_end.h"
#include "frontend/qt_hooks.h"
#include "frontend/window_registry.h"

namespace quillan {

namespace {

std::unique_ptr<QLockFile>& Guard() {
    static std::unique_ptr<QLockFile> guard;
    return guard;
}

}  // namespace

QString InstanceLockPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        // No per-user runtime directory: the temporary one, with the user's name in the file's.
        QString user = qEnvironmentVariable("USER");
        if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
        return QDir(QDir::tempPath()).filePath(QStringLiteral("quillan-%1.lock").arg(user));
    }
    return QDir(dir).filePath(QStringLiteral("quillan.lock"));
}

bool InstallQtChineseTranslation() {
    static QTranslator* translator = nullptr;
    if (translator) return true;
    auto* loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

bool TakeInstanceGuard() {
    auto& guard = Guard();
    if (guard) return true;
    auto lock = std::make_unique<QLockFile>(InstanceLockPath());
    // The lock lasts as long as the program runs: never stale by age, only when
    // the process that wrote it is gone.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        guard = std::move(lock);
        return true;
    }
    // Only a lock held by a live instance refuses the start; a lock file that
    // cannot be written at all must not keep the user out of the tool.
    return lock->error() != QLockFile::LockFailedError;
}

void ReleaseInstanceGuard() { Guard().reset(); }

void Main() {
    // The application name, not the display name: Qt appends a display name to every window caption.
    QGuiApplication::setApplicationName(QString::fromLatin1(kProgramTitle));

    if (!TakeInstanceGuard()) {
        QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kProgramTitle),
                        QStringLiteral("已经有一个实例正在执行！"), QMessageBox::Ok);
        box.exec();
        EndProgram();
        return;
    }

    Run().AppTitle = kProgramTitle;
    InstallQtHooks();
    SingleInstance<frmWelcome>::Get()->show();
}

}  // namespace quillan
