#pragma once
// Base of every frame: OnAfterCreate once the loop ran after the frame was made, OnDestroy when
// the frame is freed, and Release() to free the frame from its own handlers. The events belong to
// the users of a frame; a derived frame overrides DoAfterCreate, which runs first.
#include <QFrame>
#include <functional>

class ThvsFrame : public QFrame {
    Q_OBJECT
public:
    explicit ThvsFrame(QWidget *owner = nullptr);
    ~ThvsFrame() override;

    QString TagString;
    std::function<void(QObject *)> OnAfterCreate;
    // Once: with the whole frame still there when it is freed through Release() (or
    // deleteLater), else from this base's destructor.
    std::function<void(QObject *)> OnDestroy;

    // Frees the frame once the current event has been handled.
    void Release() { deleteLater(); }

protected:
    virtual void DoAfterCreate() {}
    bool event(QEvent *e) override;

private:
    void fireDestroy();
    bool destroyFired_ = false;
};
