#pragma once
// Base of every frame: OnAfterCreate once the loop ran after the frame was made, OnDestroy at
// the start of destruction, and Release() to free the frame from its own handlers.
#include <QFrame>
#include <functional>

class ThvsFrame : public QFrame {
    Q_OBJECT
public:
    explicit ThvsFrame(QWidget *owner = nullptr);
    ~ThvsFrame() override;

    QString TagString;
    std::function<void(QObject *)> OnAfterCreate;
    std::function<void(QObject *)> OnDestroy;

    // Frees the frame once the current event has been handled.
    void Release() { deleteLater(); }

protected:
    // Frames whose OnDestroy handler touches their own members call this in their destructor.
    void FireDestroy();

private:
    bool destroyFired_ = false;
};
