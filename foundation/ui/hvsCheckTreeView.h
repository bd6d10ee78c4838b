#pragma once
// A tree whose leaves carry check marks; a parent shows whether all, none or some of the leaves
// below it are checked (0 off, 1 on, 2 partial).
#include <QIcon>
#include <QTreeWidget>
#include <functional>

class ThvsCheckTreeView;

class ThvsCheckTreeNode : public QTreeWidgetItem {
public:
    explicit ThvsCheckTreeNode(const QString &text = {});
    int State() const;
    // A leaf's own mark; for a parent whether all leaves below are checked.
    bool Checked() const;
    void SetChecked(bool value);
    // Free for the window's own use.
    int Data = 0;
    QString DataText;
    // Copies the check mark and Data of another node.
    void Assign(const ThvsCheckTreeNode &other);

private:
    friend class ThvsCheckTreeView;
    ThvsCheckTreeView *tree() const;
    bool checked_ = false;
};

class ThvsCheckTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ThvsCheckTreeView(QWidget *parent = nullptr);

    // Checking a parent expands it, unchecking collapses it.
    bool AutoMode = true;
    // A leaf's mark changed.
    std::function<void(QObject *sender, ThvsCheckTreeNode *node)> OnChangeCheck;
    // Makes the nodes AddNode adds (a window's own node class); empty: ThvsCheckTreeNode.
    std::function<ThvsCheckTreeNode *(QObject *sender, const QString &text)> OnCreateNodeClass;
    // The user cannot change the marks (code still can).
    bool ReadOnly = false;

    ThvsCheckTreeNode *AddNode(ThvsCheckTreeNode *parent, const QString &text);
    ThvsCheckTreeNode *Node(QTreeWidgetItem *item) const { return static_cast<ThvsCheckTreeNode *>(item); }
    // The images of the node and of every node above it follow their states.
    void RefreshImages(ThvsCheckTreeNode *node);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    friend class ThvsCheckTreeNode;
    ThvsCheckTreeNode *iconHit(const QPoint &pos) const;
    QIcon images_[3];
    ThvsCheckTreeNode *pressed_ = nullptr;
};
