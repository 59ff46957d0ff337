#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

// The program's pictures, drawn in code so that no image file is shipped. Each picture is
// drawn at the size asked for, so a stretched picture stays sharp.
namespace quillan::artwork {

// Soft background behind a window's controls.
QPixmap Background(QSize size = {529, 507});
// A wide band with the program's quill, for the top of the welcome and login windows.
QPixmap Banner(QSize size = {480, 72});
// A database with a check mark and the quill: the welcome window's lower-left picture, also
// in the backup dialog and the progress window. Composed to fit any proportions.
QPixmap SidePicture(QSize size = {219, 129});
// Toolbar pictures, 16 x 16: check (a magnifier), repair (a wrench), exit (an open door).
QPixmap ToolbarCheck();
QPixmap ToolbarRepair();
QPixmap ToolbarExit();
// The program's icon in the usual sizes, and one picture of it at `size` x `size`.
QIcon ProgramIcon();
QPixmap ProgramIconPicture(int size);

// A picture control: a label named `name`, placed at `box` and stretched to it.
QLabel* NewPicture(QWidget* parent, const QString& name, const QRect& box, const QPixmap& pixmap = {});

}  // namespace quillan::artwork
