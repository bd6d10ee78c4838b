#pragma once
// A named string list that a window keeps (fixed texts such as an SQL block, or values collected
// at run time), optionally sorted.
#include <QObject>
#include <QStringList>

class ThvsCustomBox : public QObject {
    Q_OBJECT
public:
    explicit ThvsCustomBox(QObject *owner = nullptr) : QObject(owner) {}
    void Clear() { list_.clear(); }
    // The index of the new line (its sorted place when Sorted).
    int Add(const QString &s);
    int Count() const { return int(list_.size()); }
    QString GetString(int index) const { return list_.value(index); }
    bool Sorted() const { return sorted_; }
    void SetSorted(bool on);

protected:
    QStringList list_;
    bool sorted_ = false;
};

class TStringListBox : public ThvsCustomBox {
    Q_OBJECT
public:
    using ThvsCustomBox::ThvsCustomBox;
    const QStringList &Strings() const { return list_; }
    void SetStrings(const QStringList &lines);
    int IndexOf(const QString &s) const;
    QString Text() const { return list_.join(QLatin1Char('\n')); }
};
