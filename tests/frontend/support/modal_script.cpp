/*
 * Answers modal windows from a timer while the code under test is blocked in their event loop.
 * Each queued step pairs a check of the kind of window with an action; the tick handler picks the
 * active modal window, lets it settle and hands it to the front step. Results go into shared
 * records that the caller keeps, and mismatches pile up as problem texts instead of stopping the
 * run. Steps must be queued before the call that opens their windows.
 */
#include "tests/frontend/support/modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>

namespace quillan::test {

namespace {

QString iconName(QMessageBox::Icon icon) {
    switch (icon) {
        case QMessageBox::NoIcon:
            return "NoIcon";
        case QMessageBox::Information:
            return "Information";
        case QMessageBox::Warning:
            return "Warning";
        case QMessageBox::Critical:
            return "Critical";
        case QMessageBox::Question:
            return "Question";
    }
    return "?";
}

QString plain(QString text) { return text.remove('&'); }

// Copies the properties out before the box is answered, since the box may no longer exist when the
// test looks at them.
void record(QMessageBox* box, SeenBox& seen) {
    seen.shown = true;
    seen.text = box->text();
    seen.title = box->windowTitle();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    seen.buttonTexts.clear();
    for (QAbstractButton* b : box->buttons()) seen.buttonTexts << plain(b->text());
}

void press(QMessageBox* box, QAbstractButton* button, SeenBox& seen) {
    seen.pressed = plain(button->text());
    QTest::mouseClick(button, Qt::LeftButton);
    (void)box;
}

}  // namespace

// Gathers all differences instead of stopping at the first, so one failure message shows the whole
// mismatch. A box that never came gives a single entry, as its other fields hold only defaults.
bool SeenBox::is(const QString& t, const QString& ti, QMessageBox::Icon ic, QMessageBox::StandardButtons b,
                 QString* why) const {
    QStringList diff;
    if (!shown)
        diff << "no message box was shown";
    else {
        if (text != t) diff << QString("text %1, expected %2").arg(text, t);
        if (title != ti) diff << QString("title %1, expected %2").arg(title, ti);
        if (icon != ic) diff << QString("icon %1, expected %2").arg(iconName(icon), iconName(ic));
        // Hexadecimal keeps the flags readable: a box with only OK where OK and Cancel were
        // expected gives "buttons 0x400, expected 0x400400".
        if (buttons != b) diff << QString("buttons 0x%1, expected 0x%2").arg(int(buttons), 0, 16).arg(int(b), 0, 16);
    }
    if (why) *why = diff.join("; ");
    return diff.isEmpty();
}

QString SeenBox::describe() const {
    if (!shown) return "(not shown)";
    return QString("[%1] %2 icon=%3 buttons=%4").arg(title, text, iconName(icon), buttonTexts.join("/"));
}

ModalScript::ModalScript(int pollMs) {
    timer_.setInterval(pollMs);
    // The timeout is delivered by whichever event loop is running, including the nested one of
    // exec(), which is how a blocked test still gets its answers.
    connect(&timer_, &QTimer::timeout, this, &ModalScript::poll);
    timer_.start();
}

ModalScript::~ModalScript() = default;

std::shared_ptr<SeenBox> ModalScript::messageBoxAct(std::function<void(QMessageBox*)> act) {
    auto seen = std::make_shared<SeenBox>();
    Step s;
    s.wantsBox = true;
    // The lambda shares ownership of the record, so the caller may drop its pointer and the step
    // can still write to it.
    s.onBox = [seen, act](QMessageBox* box) {
        record(box, *seen);
        act(box);
    };
    steps_.push_back(std::move(s));
    return seen;
}

std::shared_ptr<SeenBox> ModalScript::messageBox(QMessageBox::StandardButton which) {
    auto seen = std::make_shared<SeenBox>();
    Step s;
    s.wantsBox = true;
    s.onBox = [seen, which](QMessageBox* box) {
        record(box, *seen);
        // If the box lacks this button nothing is pressed; answer() then finds the box still open,
        // notes a problem and rejects it.
        if (QAbstractButton* b = box->button(which)) press(box, b, *seen);
    };
    steps_.push_back(std::move(s));
    return seen;
}

std::shared_ptr<SeenBox> ModalScript::messageBoxRole(QMessageBox::ButtonRole role) {
    auto seen = std::make_shared<SeenBox>();
    Step s;
    s.wantsBox = true;
    s.onBox = [seen, role](QMessageBox* box) {
        record(box, *seen);
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == role) {
                press(box, b, *seen);
                return;
            }
    };
    steps_.push_back(std::move(s));
    return seen;
}

std::shared_ptr<SeenBox> ModalScript::messageBoxText(const QString& buttonText) {
    auto seen = std::make_shared<SeenBox>();
    Step s;
    s.wantsBox = true;
    s.onBox = [seen, buttonText](QMessageBox* box) {
        record(box, *seen);
        // Only the button's own text loses its ampersands: "&Retry" matches a buttonText of
        // "Retry", but a buttonText of "&Retry" matches nothing.
        for (QAbstractButton* b : box->buttons())
            if (plain(b->text()) == buttonText) {
                press(box, b, *seen);
                return;
            }
    };
    steps_.push_back(std::move(s));
    return seen;
}

std::shared_ptr<SeenDialog> ModalScript::dialog(const QString& objectName, std::function<void(QWidget*)> act) {
    auto seen = std::make_shared<SeenDialog>();
    Step s;
    s.objectName = objectName;
    s.onDialog = [seen, act](QWidget* w) {
        seen->shown = true;
        seen->objectName = w->objectName();
        seen->title = w->windowTitle();
        act(w);
    };
    steps_.push_back(std::move(s));
    return seen;
}

QString ModalScript::problems() const {
    QStringList all = problems_;
    if (!steps_.empty()) all << QString("%1 step(s) never ran").arg(steps_.size());
    return all.join("\n");
}

bool ModalScript::waitDone(int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!steps_.empty() && t.elapsed() < timeoutMs) QTest::qWait(10);
    // Can be false although every step ran, because a recorded problem counts as failure too.
    return done();
}

void ModalScript::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == handled_ || !modal->isVisible()) {
        candidate_ = nullptr;
        return;
    }
    // With the default interval of 10 ms, a window first seen on one tick is answered on the next,
    // about 10 ms later. If another modal window replaces it in between, the wait starts over for
    // that one.
    if (modal != candidate_) {  // give it one poll to settle
        candidate_ = modal;
        return;
    }
    candidate_ = nullptr;
    answer(modal);
}

void ModalScript::answer(QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (steps_.empty()) {
        dismissUnexpected(modal, "no step was waiting");
        return;
    }
    const Step& next = steps_.front();
    // A mismatch leaves the step in the queue, so it can still serve a later window; if none
    // comes, problems() reports it as never run.
    if (next.wantsBox != (box != nullptr) || (!next.wantsBox && modal->objectName() != next.objectName)) {
        dismissUnexpected(modal, next.wantsBox ? QString("a message box was expected")
                                               : QString("window %1 was expected").arg(next.objectName));
        return;
    }
    // Take the step out before running it: its action may open another modal window, whose nested
    // loop polls again and needs the following step at the front. The reference next is invalid
    // after the pop.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // Set before the action runs, because the action may process events and a tick would otherwise
    // answer the same window twice.
    handled_ = modal;
    QPointer<QWidget> guard(modal);
    if (box)
        step.onBox(box);
    else
        step.onDialog(modal);
    // The guard is null if the action destroyed the window. A window that is no longer the active
    // modal one is left alone.
    if (guard && guard->isVisible() && QApplication::activeModalWidget() == guard) {
        problems_ << QString("modal %1 \"%2\" was still open after its step; closed")
                         .arg(guard->metaObject()->className(), guard->windowTitle());
        if (auto* d = qobject_cast<QDialog*>(guard.data()))
            d->reject();
        else
            guard->close();
    }
}

void ModalScript::dismissUnexpected(QWidget* modal, const QString& why) {
    QString what = QString("unexpected modal %1 \"%2\"").arg(modal->metaObject()->className(), modal->windowTitle());
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        SeenBox seen;
        record(box, seen);
        what += " " + seen.describe();
    } else {
        what += " named " + modal->objectName();
    }
    // The description is complete before the window is closed, as closing may destroy it.
    problems_ << what + " (" + why + ")";
    handled_ = modal;
    if (auto* d = qobject_cast<QDialog*>(modal))
        d->reject();
    else
        modal->close();
}

}  // namespace quillan::test
