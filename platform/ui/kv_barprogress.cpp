#include "platform/ui/kv_barprogress.h"

#include "platform/core/kv_error.h"
#include "platform/ui/kv_progressdlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>

namespace kvui {

// Holds back the user's input while events are let through for the cancel button; installed only
// for the moment of letting them through, so that a message box the work shows still takes input.
class TkvBarProgress::TCancelFilter : public QObject {
public:
    explicit TCancelFilter(QAbstractButton *button) : button_(button) {}
    bool Requested() const { return requested_; }

    bool eventFilter(QObject *target, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonRelease:
            if (target == button_.data() && button_->isEnabled() && button_->rect().contains(static_cast<QMouseEvent *>(e)->position().toPoint()))
                requested_ = true;
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Escape || (target == button_.data() && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)))
                requested_ = true;
            return true;
        }
        case QEvent::Close:
            // a window closed by the user stops the work first; one closing for good is not held
            if (target->isWidgetType() && static_cast<QWidget *>(target)->isWindow() && e->spontaneous()) {
                requested_ = true;
                e->ignore();
                return true;
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }

private:
    QPointer<QAbstractButton> button_;
    bool requested_ = false;
};

TkvBarProgress::TkvBarProgress(QProgressBar *bar, QLabel *label, QAbstractButton *cancel)
    : bar_(bar), label_(label), filter_(cancel ? std::make_unique<TCancelFilter>(cancel) : nullptr)
{
}

TkvBarProgress::~TkvBarProgress() = default;

void TkvBarProgress::pump()
{
    if (!filter_)
        return;
    qApp->installEventFilter(filter_.get());
    PumpEvents();
    qApp->removeEventFilter(filter_.get());
}

void TkvBarProgress::Start(int total, const QString &text)
{
    total_ = total;
    position_ = 0;
    ShowBar(bar_, 0, std::max(total, 1));
    SetText(text);
    pump();
}

void TkvBarProgress::Step(int count)
{
    position_ += count;
    // a bar is a few hundred pixels wide: more redraws than that show nothing new
    if (total_ <= 200 || position_ % std::max(1, total_ / 200) == 0 || position_ >= total_)
        ShowBar(bar_, position_);
    pump();
}

void TkvBarProgress::SetText(const QString &text)
{
    text_ = text;
    if (label_) {
        label_->setText(text);
        label_->repaint();
    }
}

void TkvBarProgress::Cancelled()
{
    pump();
    if (filter_ && filter_->Requested())
        throw kv::EAbort();
}

void ShowBar(QProgressBar *bar, int value, int maximum)
{
    if (!bar)
        return;
    if (maximum >= 0)
        bar->setMaximum(maximum);
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
    bar->repaint();
}

} // namespace kvui
