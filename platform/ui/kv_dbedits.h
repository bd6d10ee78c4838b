#pragma once
// Editors bound to one field of a dataset by name. They show the current record's value, put the
// dataset into edit state when the user changes something (through the data source's AutoEdit),
// and write their text into the field when the focus leaves them or the dataset posts.
#include "platform/data/kv_datasource.h"
#include "platform/ui/kv_dateedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

namespace kvui {

// The binding shared by all editors: the field link and the read/write steps of one editor.
class TkvFieldBinding {
public:
    TkvFieldBinding(QWidget *editor, std::function<void(TField *)> load, std::function<void(TField *)> store);
    ~TkvFieldBinding();
    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return link_.DataSource(); }
    void SetDataField(const QString &name);
    QString DataField() const { return link_.FieldName; }
    TField *Field() const { return link_.Field(); }
    // The dataset is open and has no column of the field's name: the window is declared wrong.
    bool NoColumn() const { return !Field() && !link_.FieldName.isEmpty() && link_.DataSet() && link_.Active(); }
    // The user changed the editor: edit state (false when the dataset cannot edit).
    bool BeginChange();
    // Writes a pending change into the field now (focus leaving, Enter).
    void Commit();
    // A change typed but not yet written into the field.
    bool Pending() const { return link_.IsModified(); }
    // Drops such a change and shows the field again.
    void Revert();
    bool Loading() const { return loading_; }
    // The editor refuses changes (also when the field itself would take them).
    bool EditorReadOnly = false;
    bool ReadOnly() const;
    void Reload();

private:
    QWidget *editor_;
    TFieldDataLink link_;
    std::function<void(TField *)> load_, store_;
    bool loading_ = false;
    bool changing_ = false;
    bool dying_ = false;
    bool closed_ = false; // disabled by the binding itself, for want of its field
    bool noColumnSaid_ = false;
};

// The part every bound editor has: its binding, set up by data source and field name. Each
// editor class also declares both as Qt properties ("DataSource", "DataField"), so the routines
// that reach properties by name (hvsRTI) work on the bound editors.
class TkvDataAware {
public:
    TkvFieldBinding &Binding() { return bind_; }
    TDataSource *DataSource() const { return bind_.DataSource(); }
    void SetDataSource(TDataSource *s) { bind_.SetDataSource(s); }
    QString DataField() const { return bind_.DataField(); }
    void SetDataField(const QString &f) { bind_.SetDataField(f); }

protected:
    TkvDataAware(QWidget *editor, std::function<void(TField *)> load, std::function<void(TField *)> store)
        : bind_(editor, std::move(load), std::move(store))
    {
    }
    TkvFieldBinding bind_;
};

class TkvDBEdit : public QLineEdit, public TkvDataAware {
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TkvDBEdit(QWidget *parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

// Numbers: right-aligned; the field checks the text when it is written.
class TkvDBNumberEdit : public TkvDBEdit {
    Q_OBJECT
public:
    explicit TkvDBNumberEdit(QWidget *parent = nullptr) : TkvDBEdit(parent) { setAlignment(Qt::AlignRight); }
};

class TkvDBMemo : public QPlainTextEdit, public TkvDataAware {
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TkvDBMemo(QWidget *parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent *e) override;
};

class TkvDBCheckBox : public QCheckBox, public TkvDataAware {
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TkvDBCheckBox(const QString &caption = {}, QWidget *parent = nullptr);
    // Values written for the two states (booleans unless set, e.g. 1 and 0).
    QVariant ValueChecked = true;
    QVariant ValueUnchecked = false;
};

// A choice from fixed items (text shown, value stored) or from a lookup dataset (KeyField
// stored, ListField shown).
class TkvDBComboBox : public QComboBox, public TkvDataAware {
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TkvDBComboBox(QWidget *parent = nullptr);
    void SetItems(const QList<std::pair<QString, QVariant>> &items);
    // Fills the items from every row of the lookup dataset.
    void SetLookup(TDataSet *list, const QString &keyField, const QString &listField);
    bool AllowEmpty = true;   // an empty entry clears the field

private:
    void choose(int index);
};

// A titled group of radio buttons, one per item (text shown, value stored); none is checked
// while the field holds no item's value.
class TkvDBRadioGroup : public QGroupBox, public TkvDataAware {
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TkvDBRadioGroup(const QString &title, QWidget *parent = nullptr);
    void SetItems(const QList<std::pair<QString, QVariant>> &items);
    QList<QRadioButton *> Buttons() const { return buttons_; }
    // The checked item's index, -1 for none.
    int ItemIndex() const;

private:
    void choose(int index);
    QList<QRadioButton *> buttons_;
    QList<QVariant> values_;
};

class TkvDBDateEdit : public TkvDateEdit, public TkvDataAware {
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TkvDBDateEdit(QWidget *parent = nullptr);

private:
    bool storing_ = false;
};

// The field holds the first day of the month.
class TkvDBMonthEdit : public TkvMonthEdit, public TkvDataAware {
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TkvDBMonthEdit(QWidget *parent = nullptr);

private:
    bool storing_ = false;
};

} // namespace kvui
