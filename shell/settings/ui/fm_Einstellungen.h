#pragma once
// The settings dialog "Einstellungen": a tree of settings pages on the left (each user sees the
// pages of his rights), the selected page on the right. A page is made on its first visit and
// kept; "&Speichern" saves every visited page, any other close cancels them all.
#include "foundation/ui/fm_Leer.h"
#include "foundation/ui/kvFrame.h"

#include <QHash>
#include <functional>

class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TfrcEinstellungen;
class TfrPrgSchluessel;

class TfmEinstellungen : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmEinstellungen(QWidget *owner = nullptr);
    ~TfmEinstellungen() override;

    QTreeWidget *tvFrame;
    QStackedWidget *paFrame;
    QPushButton *btnSpeichern, *btnAbbrechen;

    // The page shown last (none before the first visit).
    TfrcEinstellungen *Current() const { return current_; }
    // The node of a path such as "Service/Datenbankserver"; null when missing.
    QTreeWidgetItem *Node(const QString &path) const;
    QStringList NodePaths() const;
    // Selects the node as the user does (false when the shown page refused to be left).
    bool SelectNode(const QString &path);
    // The visited page of the class name (null when not visited).
    TfrcEinstellungen *Page(const QString &className) const { return frames_.value(className); }
    template <class T>
    T *PageOf() const { return qobject_cast<T *>(Page(QString::fromLatin1(T::staticMetaObject.className()))); }

protected:
    void DoCloseQuery(bool &canClose) override;
    void DoClose() override;

private:
    struct TNodeClass {
        QString ClassName;
        TFrameClass Create;
    };
    void AddNode(const QStringList &path, const TNodeClass &frameClass);
    void nodeChanged(QTreeWidgetItem *item, QTreeWidgetItem *previous);
    void showNode(QTreeWidgetItem *item);

    QHash<QTreeWidgetItem *, TNodeClass> classes_;
    QHash<QString, TfrcEinstellungen *> frames_;
    QList<TfrcEinstellungen *> order_;
    TfrcEinstellungen *current_ = nullptr;
    QWidget *placeholder_ = nullptr;
    bool reverting_ = false;
};

namespace fm_Einstellungen {
// The entry routine: the dialog's modal result (mrOk after "&Speichern").
int Execute();
} // namespace fm_Einstellungen
