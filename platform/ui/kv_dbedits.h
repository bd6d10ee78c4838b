#pragma once
// Editors bound to one field of a dataset by name. They show the current record's value, put the
// dataset into edit state when the user changes something (through the data source's AutoEdit),
// and write their text into the field when the focus leaves them or the dataset posts.
#include "platform/data/kv_datasource.h"
#include "platform/ui/kv_dateedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

namespace kvui {

// The binding shared by all editors: the field link and the read/write steps of one editor.
class TkvFieldBinding {
public:
    TkvFieldBinding(QWidget *editor, std::function<void(TField *)> load, std::function<void(TField *)> store);
    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return link_.DataSource(); }
    void SetDataField(const QString &name);
    QString DataField() const { return link_.FieldName; }
    TField *Field() const { return link_.Field(); }
    // The user changed the editor: edit state (false when the dataset cannot edit).
    bool BeginChange();
    // Writes a pending change into the field now (focus leaving, Enter).
    void Commit();
    bool Loading() const { return loading_; }
    bool ReadOnly() const;
    void Reload();

private:
    QWidget *editor_;
    TFieldDataLink link_;
    std::function<void(TField *)> load_, store_;
    bool loading_ = false;
    bool changing_ = false;
};

class TkvDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TkvDBEdit(QWidget *parent = nullptr);
    TkvFieldBinding &Binding() { return bind_; }
    void SetDataSource(TDataSource *s) { bind_.SetDataSource(s); }
    void SetDataField(const QString &f) { bind_.SetDataField(f); }

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    TkvFieldBinding bind_;
};

// Numbers: right-aligned; the field checks the text when it is written.
class TkvDBNumberEdit : public TkvDBEdit {
    Q_OBJECT
public:
    explicit TkvDBNumberEdit(QWidget *parent = nullptr) : TkvDBEdit(parent) { setAlignment(Qt::AlignRight); }
};

class TkvDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TkvDBMemo(QWidget *parent = nullptr);
    TkvFieldBinding &Binding() { return bind_; }
    void SetDataSource(TDataSource *s) { bind_.SetDataSource(s); }
    void SetDataField(const QString &f) { bind_.SetDataField(f); }

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    TkvFieldBinding bind_;
};

class TkvDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TkvDBCheckBox(const QString &caption = {}, QWidget *parent = nullptr);
    TkvFieldBinding &Binding() { return bind_; }
    void SetDataSource(TDataSource *s) { bind_.SetDataSource(s); }
    void SetDataField(const QString &f) { bind_.SetDataField(f); }
    // Values written for the two states (booleans unless set, e.g. 1 and 0).
    QVariant ValueChecked = true;
    QVariant ValueUnchecked = false;

private:
    TkvFieldBinding bind_;
};

// A choice from fixed items (text shown, value stored) or from a lookup dataset (KeyField
// stored, ListField shown).
class TkvDBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TkvDBComboBox(QWidget *parent = nullptr);
    TkvFieldBinding &Binding() { return bind_; }
    void SetDataSource(TDataSource *s) { bind_.SetDataSource(s); }
    void SetDataField(const QString &f) { bind_.SetDataField(f); }
    void SetItems(const QList<std::pair<QString, QVariant>> &items);
    // Fills the items from every row of the lookup dataset.
    void SetLookup(TDataSet *list, const QString &keyField, const QString &listField);
    bool AllowEmpty = true;   // an empty entry clears the field

private:
    void choose(int index);
    TkvFieldBinding bind_;
};

class TkvDBDateEdit : public TkvDateEdit {
    Q_OBJECT
public:
    explicit TkvDBDateEdit(QWidget *parent = nullptr);
    TkvFieldBinding &Binding() { return bind_; }
    void SetDataSource(TDataSource *s) { bind_.SetDataSource(s); }
    void SetDataField(const QString &f) { bind_.SetDataField(f); }

private:
    TkvFieldBinding bind_;
    bool storing_ = false;
};

// The field holds the first day of the month.
class TkvDBMonthEdit : public TkvMonthEdit {
    Q_OBJECT
public:
    explicit TkvDBMonthEdit(QWidget *parent = nullptr);
    TkvFieldBinding &Binding() { return bind_; }
    void SetDataSource(TDataSource *s) { bind_.SetDataSource(s); }
    void SetDataField(const QString &f) { bind_.SetDataField(f); }

private:
    TkvFieldBinding bind_;
    bool storing_ = false;
};

} // namespace kvui
