#pragma once
// Named field lists of a window's data set: which fields a grid shows in each of its views
// (tabs such as "Alle", "Keime"), kept per user in the settings file, with the designed default
// to go back to; the same container names the required fields of the data set and checks them.
// The container bound to a grid and its choosers are in foundation/ui (hvsCxListe).
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;
class ThvsIniFile;
class ThvsCustomListenContainer;

namespace hvsListe {
// The comma text of a string list: names separated by ","; a name holding a blank, a comma or
// a double quote is quoted, inner quotes doubled.
QString CommaText(const QStringList &list);
// Read back: unquoted blanks separate too; a trailing "," adds one empty entry.
QStringList FromCommaText(const QString &text);
} // namespace hvsListe

// The tabs that show a container's lists (a tab bar in a window; tests use a plain list).
class ThvsTabTarget {
public:
    virtual ~ThvsTabTarget() = default;
    virtual void SetTabs(const QStringList &captions) = 0;
    virtual void AddTab(const QString &caption) = 0;
    virtual void RemoveTab(int index) = 0;
    virtual int Count() const = 0;
    virtual int CurrentIndex() const = 0;
    virtual void SetCurrentIndex(int index) = 0;
};

class ThvsListeItem {
public:
    explicit ThvsListeItem(ThvsCustomListenContainer *container);
    virtual ~ThvsListeItem() = default;
    ThvsListeItem(const ThvsListeItem &) = delete;
    ThvsListeItem &operator=(const ThvsListeItem &) = delete;

    ThvsCustomListenContainer *Container() const { return container_; }
    int Index() const;
    QString Caption;
    QString DisplayName() const;
    bool Standard() const { return standard_; }
    // True clears Standard on every other item of the container.
    void SetStandard(bool on);
    QString IniItem;
    bool UseIni = true;
    int Tag = 0;
    QStringList VisibleFields;
    bool Visible = true;
    // The stored layout's KV_LISTENCONT.ID (0: not stored); above 1000000 a user's own layout.
    int ID = 0;

    // The chooser of the container; True when confirmed (then stored).
    bool Edit();
    // 0 no such field, 1 disabled, 2 may be added, 3 in the list, 4 always shown, 5 required.
    int FieldState(const QString &name) const;
    int FieldState(const TField *field) const;
    void GetIniKey(QString &section, QString &ident) const;
    void LoadFromIni();
    void SaveToIni();
    void StoreDefault();
    bool HasDefault() const { return hasDefault_; }
    const QStringList &DefaultFields() const { return default_; }
    bool IsDefault() const;
    virtual void RestoreDefault();

private:
    ThvsCustomListenContainer *container_;
    bool standard_ = false;
    bool hasDefault_ = false;
    QStringList default_;
};

class ThvsCustomListenContainer : public QObject {
public:
    explicit ThvsCustomListenContainer(QObject *owner = nullptr);
    ~ThvsCustomListenContainer() override;

    QStringList DisableFields;
    QStringList EnableFields;
    QStringList RequiredFields;
    QString IniGroup;
    std::function<void(ThvsCustomListenContainer &)> OnAfterLoad;
    std::function<void(ThvsCustomListenContainer &)> OnAssignToGrid;
    // The settings file (the program's when none is set).
    ThvsIniFile *Ini = nullptr;
    ThvsIniFile &Settings() const;

    ThvsListeItem *AddListe();
    void DeleteListe(int index);
    int ListenCount() const { return int(items_.size()); }
    ThvsListeItem *GetListe(int index) const;
    int IndexOf(const ThvsListeItem *item) const;
    int ActiveIndex() const { return active_; }
    // Applies the list to the view, makes it the active one and fires OnAssignToGrid.
    void AssignListe(int index);
    virtual void AssignToTabControl(ThvsTabTarget &tabs);
    QString GetIniSection() const;
    virtual TDataSet *GetDataSet() const { return nullptr; }
    TField *FindField(const QString &name) const;
    void GetFieldNames(QStringList &list) const;
    virtual void FocusField(TField *field);
    // The first required field that is NULL: False, and with raiseError the focus and the
    // field-required error.
    bool CheckRequiredFields(bool raiseError);
    QStringList Captions() const;
    QStringList GridColors;

    // After the container is configured: designed lists become the defaults, then the
    // user's lists are read.
    virtual void Loaded();
    virtual bool EditListe(ThvsListeItem &item);
    virtual void AssignToView(const ThvsListeItem &) {}

    // The plain chooser (installed by the window kit): the fields offered in data-set order,
    // those of the list; True and the new list when confirmed.
    using TChooser = std::function<bool(const QStringList &offered, QStringList &chosen)>;
    static TChooser &PlainChooser();

protected:
    virtual std::unique_ptr<ThvsListeItem> CreateItem();

private:
    std::vector<std::unique_ptr<ThvsListeItem>> items_;
    int active_ = -1;
};

// The container of a plain data set (mostly for its required fields).
class ThvsListenContainer : public ThvsCustomListenContainer {
public:
    using ThvsCustomListenContainer::ThvsCustomListenContainer;
    TDataSet *DataSet = nullptr;
    TDataSet *GetDataSet() const override { return DataSet; }
};
