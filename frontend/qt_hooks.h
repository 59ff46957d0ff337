#pragma once

#include <QMessageBox>
#include <QString>

#include "engine/hooks.h"

class QWidget;

namespace quillan {

// AppTitle, or "Quillan" while start-up has not stored it yet.
QString ProgramTitle();

// A modal message box with the front end's look; an empty title means the program title.
MsgAnswer ShowMessageBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title = {},
                         QWidget* parent = nullptr);

// The engine's hooks on Qt: message boxes, the progress window's label, processEvents().
class QtHooks : public UiHooks {
public:
    MsgAnswer ShowMessage(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title) override;
    void SetProgressText(const std::string& text) override;
    void DoEvents() override;
};

// Installs one QtHooks for the rest of the program.
void InstallQtHooks();
// The Qt hooks themselves, for tests that wrap them.
QtHooks& TheQtHooks();

}  // namespace quillan
