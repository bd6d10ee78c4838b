#pragma once
// Enabling of actions by the window's state: each action has an update routine that is asked
// again whenever the application becomes idle after input, so menus and buttons follow the data.
#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

class QAbstractButton;
class QAction;

namespace kvui {

class TkvActionList : public QObject {
    Q_OBJECT
public:
    explicit TkvActionList(QObject *parent = nullptr);
    // The update routine decides Enabled (and may set Checked, Visible, ...).
    void Add(QAction *action, std::function<bool()> enabledWhen);
    // Asks every update routine now.
    void UpdateActions();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QAction *action;
        std::function<bool()> enabledWhen;
    };
    std::vector<Entry> entries_;
    QTimer idle_;
};

// The button shows the action's text and follows its state; a click triggers it. Binding the
// button to another action later drops the first.
void BindButton(QAbstractButton *button, QAction *action);

} // namespace kvui
