#include "frontend/frm_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <exception>
#include <vector>

#include "engine/hooks.h"
#include "engine/mod_function.h"
#include "engine/run_context.h"
#include "engine/vouch_type_catalogue.h"
#include "frontend/artwork.h"
#include "frontend/dialog.h"
#include "frontend/frm_process.h"
#include "frontend/frm_result.h"
#include "frontend/plain_dialog.h"
#include "frontend/qt_hooks.h"
#include "frontend/window_registry.h"

namespace quillan {

namespace {

constexpr int kWidth = 529;
constexpr int kHeight = 507;
// The key travels in the item's user data, so the text on show can differ from it; appendEntry
// writes it and EntryKey reads it back.
constexpr int kKeyRole = Qt::UserRole;

// A status bar panel with a width of its own that may shrink down to its minimum.
class StatusPanel : public QLabel {
public:
    StatusPanel(const QString& name, int width, int minimum, QWidget* parent) : QLabel(parent), width_(width) {
        setObjectName(name);
        setMinimumWidth(minimum);
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
    }
    int designedWidth() const { return width_; }

private:
    int width_;
};

// A status bar whose panels stand side by side from its left edge, each at its own width,
// 2 pixels apart; when the bar is too narrow the last panels give way first, down to their
// minimum widths. (The toolkit's own item layout puts 6-pixel gaps and margins around items.)
class PanelBar : public QStatusBar {
public:
    using QStatusBar::QStatusBar;
    void addPanel(StatusPanel* panel) {
        panels_.push_back(panel);
        layOut();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QStatusBar::resizeEvent(event);
        layOut();
    }

private:
    static constexpr int kGap = 2;
    void layOut() {
        std::vector<int> widths;
        int total = -kGap;
        for (const StatusPanel* p : panels_) {
            widths.push_back(p->designedWidth());
            total += p->designedWidth() + kGap;
        }
        int excess = total - width();
        for (size_t i = panels_.size(); i-- > 0 && excess > 0;) {
            const int give = std::min(excess, widths[i] - panels_[i]->minimumWidth());
            widths[i] -= give;
            excess -= give;
        }
        int x = 0;
        for (size_t i = 0; i < panels_.size(); ++i) {
            panels_[i]->setGeometry(x, 2, widths[i], height() - 3);
            x += widths[i] + kGap;
        }
    }
    std::vector<StatusPanel*> panels_;
};

QFont songTi() {
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(10.5);
    return f;
}

QFrame* makeFrame(const QString& name, const QRect& place, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setGeometry(place);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    frame->setPalette(pal);
    // A child widget does not fill its background by default; without this the window's picture
    // would show through and the grey set above would have no effect.
    frame->setAutoFillBackground(true);
    return frame;
}

QTreeWidget* makeList(const QString& name, const QRect& place, QWidget* frame) {
    auto* list = new QTreeWidget(frame);
    list->setObjectName(name);
    list->setGeometry(place);
    list->setColumnCount(1);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    // Entries stay in the order in which they were appended, which is also the order of a run.
    list->setSortingEnabled(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setDragEnabled(false);
    list->header()->setSectionsClickable(false);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
    // The column is as wide as the list itself; the frame would otherwise add a scroll bar for 4 pixels.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setPalette(QPalette());  // the system's window-text and window-background colours
    return list;
}

QPushButton* makeMoveButton(const QString& name, const QString& caption, int y, QWidget* frame) {
    auto* button = new QPushButton(caption, frame);
    button->setObjectName(name);
    button->setGeometry(4, y, 53, 25);
    return button;
}

// The item is built without a parent and belongs to the list once it is added. There is no test
// for duplicates: keys stay unique because LoadOrder names each key once and a move always removes
// its source entry.
void appendEntry(QTreeWidget* list, const QString& key, const QString& text) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, kKeyRole, key);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    list->addTopLevelItem(item);
}

// What the user sees of a list across a move: it neither scrolls nor gets another current
// row. The current entry stays current while it stays in the list; once it has left, no
// entry is current (the toolkit would make a neighbour current, select it and scroll to it).
class KeepView {
public:
    explicit KeepView(QTreeWidget* list)
        : list_(list),
          current_(list->currentIndex()),
          scroll_(list->verticalScrollBar()->value()),
          autoScroll_(list->hasAutoScroll()) {
        list_->setAutoScroll(false);
    }
    ~KeepView() {
        list_->selectionModel()->setCurrentIndex(current_, QItemSelectionModel::NoUpdate);
        list_->verticalScrollBar()->setValue(scroll_);
        list_->setAutoScroll(autoScroll_);
    }
    KeepView(const KeepView&) = delete;
    KeepView& operator=(const KeepView&) = delete;

private:
    QTreeWidget* list_;
    QPersistentModelIndex current_;
    int scroll_;
    bool autoScroll_;
};

// Tool tips are eaten: the toolbar's buttons have none.
class NoToolTips : public QObject {
public:
    using QObject::QObject;

protected:
    // True stops the event here; other events return false and reach the button, which would
    // otherwise show the action's caption as its tip.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

}  // namespace

// Marks a run: while it lives the window holds off toolbar clicks, moves and closing.
class frmMain::RunGuard {
public:
    // The focus widget is noted before SetRunning disables the buttons, because a disabled widget
    // loses the focus and the old place would be gone.
    explicit RunGuard(frmMain* window) : window_(window), focus_(window->focusWidget()) { window_->SetRunning(true); }
    // Runs on an early return and on an exception too, so the window can't stay locked. The
    // controls are enabled first, since a disabled widget can't take the focus back; the QPointer
    // is null if that widget has been destroyed meanwhile.
    ~RunGuard() {
        window_->SetRunning(false);
        if (focus_ && focus_->isEnabled()) focus_->setFocus();
    }
    // A copy would end the run a second time, and too early, when it was destroyed.
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
    frmMain* window_;
    QPointer<QWidget> focus_;
};

// This order holds only until the first move: an entry that is sent away and brought back lands at
// the bottom of its list.
QStringList frmMain::LoadOrder() {
    return {"Key18", "Key24", "Key4",  "Key6",  "Key7",  "Key13", "Key14", "Key2",  "Key3", "Key5",  "Key8",  "Key15",
            "Key16", "Key9",  "Key10", "Key11", "Key12", "Key17", "Key19", "Key20", "Key1", "Key21", "Key22", "Key23"};
}

// A null item gives an empty key instead of a crash.
QString frmMain::EntryKey(const QTreeWidgetItem* item) { return item ? item->data(0, kKeyRole).toString() : QString(); }

QString frmMain::CreditText() { return QStringLiteral("单据号检测与修复"); }

frmMain::frmMain()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName("frmMain");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ProgramTitle());
    setWindowIcon(artwork::ProgramIcon());
    setFixedSize(kWidth, kHeight);

    Image2 = artwork::NewPicture(this, QStringLiteral("Image2"), QRect(0, 0, kWidth, kHeight),
                                 artwork::Background({kWidth, kHeight}));

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName("Toolbar1");
    Toolbar1->setGeometry(0, 0, kWidth, 37);
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize({16, 16});
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setContentsMargins(0, 0, 0, 0);
    Toolbar1->layout()->setContentsMargins(1, 1, 1, 1);
    Toolbar1->layout()->setSpacing(0);
    auto addButton = [this](const QPixmap& picture, const QString& caption, const QString& key) {
        QAction* action = Toolbar1->addAction(QIcon(picture), caption);
        action->setObjectName(key);
        action->setData(key);
        QWidget* button = Toolbar1->widgetForAction(action);
        button->setObjectName(key);
        button->setFixedSize(31, 35);
        button->installEventFilter(new NoToolTips(button));
        return action;
    };
    ButtonCheck = addButton(artwork::ToolbarCheck(), QStringLiteral("检测"), "CHECK");
    Toolbar1->addSeparator();
    ButtonUpdate = addButton(artwork::ToolbarRepair(), QStringLiteral("修复"), "UPDATE");
    Toolbar1->addSeparator();
    ButtonExit = addButton(artwork::ToolbarExit(), QStringLiteral("退出"), "EXIT");

    Frame1 = makeFrame("Frame1", {0, 58, 231, 419}, this);
    LV_Ori = makeList("LV_Ori", {4, 14, 223, 399}, Frame1);
    Frame2 = makeFrame("Frame2", {232, 58, 63, 419}, this);
    Cmd_SelectOne = makeMoveButton("Cmd_SelectOne", ">", 80, Frame2);
    Cmd_SelectAll = makeMoveButton("Cmd_SelectAll", ">>", 150, Frame2);
    Cmd_UnSelectOne = makeMoveButton("Cmd_UnSelectOne", "<", 220, Frame2);
    Cmd_UnSelectAll = makeMoveButton("Cmd_UnSelectAll", "<<", 290, Frame2);
    Frame3 = makeFrame("Frame3", {296, 58, 233, 419}, this);
    LV_Excu = makeList("LV_Excu", {4, 14, 225, 399}, Frame3);
    for (QWidget* w : std::initializer_list<QWidget*>{Frame1, Frame3, LV_Ori, LV_Excu}) w->setFont(songTi());

    auto* bar = new PanelBar(this);
    StatusBar1 = bar;
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, 478, kWidth, 29);
    auto* panel1 = new StatusPanel("Panel1", 200, 200, StatusBar1);
    auto* panel2 = new StatusPanel("Panel2", 200, 200, StatusBar1);
    auto* panel3 = new StatusPanel("Panel3", 125, 96, StatusBar1);
    for (StatusPanel* panel : {panel1, panel2, panel3}) bar->addPanel(panel);
    Panel1 = panel1;
    Panel2 = panel2;
    Panel3 = panel3;
    Panel1->setText(ProgramTitle());
    Panel2->setText(CreditText());

    for (QWidget* w : std::initializer_list<QWidget*>{Image2, Toolbar1, Frame1, Frame2, Frame3, StatusBar1})
        w->setFocusPolicy(Qt::NoFocus);
    setTabOrder(Cmd_SelectOne, Cmd_SelectAll);
    setTabOrder(Cmd_SelectAll, Cmd_UnSelectOne);
    setTabOrder(Cmd_UnSelectOne, Cmd_UnSelectAll);
    setTabOrder(Cmd_UnSelectAll, LV_Ori);
    setTabOrder(LV_Ori, LV_Excu);
    EnterPressesFocusedButton(this);

    connect(Toolbar1, &QToolBar::actionTriggered, this, &frmMain::Toolbar1_ButtonClick);
    connect(Cmd_SelectOne, &QPushButton::clicked, this, [this] { MoveOne(LV_Ori, LV_Excu); });
    connect(Cmd_SelectAll, &QPushButton::clicked, this, [this] { MoveAll(LV_Ori, LV_Excu); });
    connect(Cmd_UnSelectOne, &QPushButton::clicked, this, [this] { MoveOne(LV_Excu, LV_Ori); });
    connect(Cmd_UnSelectAll, &QPushButton::clicked, this, [this] { MoveAll(LV_Excu, LV_Ori); });
    LV_Ori->viewport()->installEventFilter(this);
    LV_Excu->viewport()->installEventFilter(this);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));

    Load();
    Cmd_SelectOne->setFocus();
}

frmMain* frmMain::Open() {
    frmMain* window = SingleInstance<frmMain>::Get();
    window->show();
    return window;
}

frmMain* frmMain::Existing() { return SingleInstance<frmMain>::Existing(); }

// Fills only the left list; the right one gets just its header. The column widths repeat the
// widths given to makeList, 223 and 225, and must change with them.
void frmMain::Load() {
    LV_Ori->setHeaderLabels({QStringLiteral("可选单据")});
    LV_Ori->header()->resizeSection(0, 223);
    for (const QString& key : LoadOrder()) {
        const VouchTypeInfo* info = FindVouchType(key.toStdString());
        // A key the catalogue doesn't know is still listed, with the key itself as its text, and
        // can be moved and run like the others.
        appendEntry(LV_Ori, key, info ? QString::fromStdString(info->listText) : key);
    }
    LV_Excu->setHeaderLabels({QStringLiteral("已选单据")});
    LV_Excu->header()->resizeSection(0, 225);
    // The date is read once, so a window left open past midnight keeps the old one.
    Panel3->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

void frmMain::MoveOne(QTreeWidget* source, QTreeWidget* target) {
    if (running_ || source->topLevelItemCount() == 0) return;
    const QList<QTreeWidgetItem*> selected = source->selectedItems();
    if (selected.isEmpty()) return;
    KeepView keepSource(source), keepTarget(target);
    QTreeWidgetItem* item = selected.first();
    appendEntry(target, EntryKey(item), item->text(0));
    delete source->takeTopLevelItem(source->indexOfTopLevelItem(item));
    // Nothing stays selected: the next move needs a new choice.
    source->clearSelection();
}

void frmMain::MoveAll(QTreeWidget* source, QTreeWidget* target) {
    const int n = source->topLevelItemCount();
    if (running_ || n == 0) return;
    KeepView keepSource(source), keepTarget(target);
    for (int i = 0; i < n; ++i) {
        const QTreeWidgetItem* item = source->topLevelItem(i);
        appendEntry(target, EntryKey(item), item->text(0));
    }
    source->clear();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == LV_Ori->viewport()) {
            MoveOne(LV_Ori, LV_Excu);
            return true;
        }
        if (watched == LV_Excu->viewport()) {
            MoveOne(LV_Excu, LV_Ori);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The lists themselves stay enabled, so a double click can still arrive during a run; greying the
// buttons is not enough and MoveOne has to test running_ as well.
void frmMain::SetRunning(bool running) {
    running_ = running;
    for (QAction* a : {ButtonCheck, ButtonUpdate, ButtonExit}) a->setEnabled(!running);
    for (QPushButton* b : {Cmd_SelectOne, Cmd_SelectAll, Cmd_UnSelectOne, Cmd_UnSelectAll}) b->setEnabled(!running);
}

void frmMain::Toolbar1_ButtonClick(QAction* button) {
    // A click that arrives while a run lets events through, or while the exit question is up.
    if (running_ || asking_) return;
    Run().ResultText.clear();
    const QString key = button->data().toString();
    try {
        if (key == QLatin1String("CHECK"))
            CheckRun();
        else if (key == QLatin1String("UPDATE"))
            UpdateRun();
        else if (key == QLatin1String("EXIT"))
            AskToExit();
    } catch (const std::exception& e) {
        // The engine reports its own errors; anything else stops this click, not the program.
        frmProcess::CloseProgress();
        ShowMessageBox(QString::fromUtf8(e.what()), MsgButtons::Ok, MsgIcon::Critical, {}, this);
    }
}

void frmMain::CheckRun() {
    const int n = LV_Excu->topLevelItemCount();
    if (n == 0) return;
    RunGuard guard(this);
    frmProcess::ShowProgress(this);
    for (int i = 0; i < n; ++i) {
        Hooks().DoEvents();
        CheckVouchType(EntryKey(LV_Excu->topLevelItem(i)).toStdString());
    }
    std::string& report = Run().ResultText;
    if (report.empty())
        report = "所选单据检测没有错误！";
    else
        report = "以下单据有错" + std::string(CrLf) + ReportSeparator + std::string(CrLf) + report;
    frmProcess::CloseProgress();
    frmResult::ShowResult(this);
}

void frmMain::UpdateRun() {
    const int n = LV_Excu->topLevelItemCount();
    if (n == 0) return;
    RunGuard guard(this);
    if (!Dialog::Confirm(this)) return;
    frmProcess::ShowProgress(this);
    for (int i = 0; i < n; ++i) {
        Hooks().DoEvents();
        RepairVouchType(EntryKey(LV_Excu->topLevelItem(i)).toStdString());
    }
    frmProcess::CloseProgress();
    std::string& report = Run().ResultText;
    report = "修复结果：" + std::string(CrLf) + ReportSeparator + std::string(CrLf) + report;
    frmResult::ShowResult(this);
    ShowMessageBox(
        QStringLiteral("修复完成，请立即详细检查业务操作情况！\r\n如发现问题，请恢复系统数据（ZXSYSTEM）库！"),
        MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提示"), this);
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (exitConfirmed_) {
        event->accept();
        return;
    }
    // Never asked from in here: while a close event is delivered the toolkit takes any further
    // close request as granted, so a second one would end the program past an open question.
    event->ignore();
    if (running_ || asking_ || askQueued_) return;  // held off during a run; one question at a time
    askQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        askQueued_ = false;
        if (!running_) AskToExit();
    });
}

void frmMain::AskToExit() {
    if (asking_) return;
    asking_ = true;
    const MsgAnswer answer =
        ShowMessageBox(QStringLiteral("您确定要退出吗？"), MsgButtons::OkCancel, MsgIcon::None, ProgramTitle(), this);
    asking_ = false;
    if (answer != MsgAnswer::Ok) return;
    exitConfirmed_ = true;
    close();
}

}  // namespace quillan
