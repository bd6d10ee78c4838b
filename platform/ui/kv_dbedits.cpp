/*
 * Binds Qt input widgets to one dataset field through a shared binding that takes a load and a
 * store callback from its editor. Dataset events travel through the field link to Reload, which
 * runs the load callback. A user's change goes through BeginChange, which asks for edit state and
 * marks the link modified, and then through Commit, which has the dataset call back into the store
 * callback. Text editors commit when the focus leaves, choices commit at once. The flags loading_,
 * changing_ and storing_ keep a load, an edit request or a running store from being taken for new
 * input.
 */
#include "platform/ui/kv_dbedits.h"

#include "platform/ui/kv_dateedit.h"
#include "platform/ui/kv_pendingedits.h"

#include "platform/ui/kv_boundary.h"
#include "platform/data/kv_dataset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace kvui {

// Only keeps the callbacks and hooks the link. Neither callback may run here, because they use
// members of an editor that is still being constructed.
TkvFieldBinding::TkvFieldBinding(QWidget *editor, std::function<void(TField *)> load, std::function<void(TField *)> store)
    : editor_(editor), load_(std::move(load)), store_(std::move(store))
{
    link_.OnActiveChanged = [this] { Reload(); };
    link_.OnDataSetChanged = [this] { Reload(); };
    link_.OnDataSetScrolled = [this](int) { Reload(); };
    link_.OnRecordChanged = [this](TField *) { Reload(); };
    // Leaving edit state ends the guard in Reload, so after a cancel the editor shows the field's
    // value again instead of the typed text.
    link_.OnEditingChanged = [this] { Reload(); };
    link_.OnLayoutChanged = [this] { Reload(); };
    // The store callback relies on a non-null field, while the load callback must cope with null.
    link_.OnUpdateData = [this] {
        if (TField *f = Field())
            store_(f);
    };
    link_.OnFocusControl = [this](TField *) {
        editor_->setFocus();
    };
}

TkvFieldBinding::~TkvFieldBinding()
{
    // the editor is partly gone already: leave the source without showing anything
    dying_ = true;
    // Handlers fired by the detaching end in Reload, which returns at once because of dying_;
    // load_ would otherwise reach into an editor whose derived part is already destroyed.
    link_.SetDataSource(nullptr);
}

void TkvFieldBinding::SetDataSource(TDataSource *source)
{
    link_.SetDataSource(source);
    Reload();
}

void TkvFieldBinding::SetDataField(const QString &name)
{
    link_.FieldName = name;
    Reload();
}

bool TkvFieldBinding::ReadOnly() const
{
    // The null test stands before the uses of f and of DataSet(), so an unbound editor simply
    // counts as read-only.
    TField *f = Field();
    return EditorReadOnly || !f || f->ReadOnly || f->Calculated() || !link_.DataSet()->CanModify();
}

void TkvFieldBinding::Revert()
{
    // The reset has to come first: with the link still marked modified, Reload would keep the
    // typed text and return.
    link_.Reset();
    Reload();
}

void TkvFieldBinding::Reload()
{
    // changing_ is set while BeginChange requests edit state; a reload triggered by that request
    // would overwrite the first typed character with the old value.
    if (dying_ || changing_ || (link_.IsModified() && link_.Editing()))
        return; // keep what the user typed until it is written
    // While this is set, BeginChange ignores signals the widget sends because load_ fills it. The
    // guard object clears it even when load_ throws.
    loading_ = true;
    struct Done {
        bool &f;
        ~Done() { f = false; }
    } done{loading_};
    // a dataset that is open and has no column of the name is a window declared wrong: said, not
    // greyed, or nobody sees that the field shows nothing
    if (NoColumn() && !noColumnSaid_) {
        // Reload runs on each scroll and record change, so the warning is given once per binding.
        noColumnSaid_ = true;
        const QWidget *window = editor_->window();
        qWarning("Feld \"%s\" fehlt in der Datenmenge des Fensters \"%s\" (%s)", qPrintable(link_.FieldName),
                 qPrintable(window->windowTitle()), window->metaObject()->className());
    }
    // closes an editor without its field and opens only what it closed: a window may close an
    // editor to typing for its own reasons, whatever record is shown
    const bool open = Field() != nullptr || link_.FieldName.isEmpty() || NoColumn();
    // WA_ForceDisabled means the widget itself was disabled, not just its parent. Such an editor
    // is left alone and closed_ stays unset, so the branch below does not open what the window had
    // closed.
    if (!open && !editor_->testAttribute(Qt::WA_ForceDisabled)) {
        editor_->setEnabled(false);
        closed_ = true;
    } else if (open && closed_) {
        editor_->setEnabled(true);
        closed_ = false;
    }
    load_(Field());
    // The widget now shows the field's own value, so nothing is pending any more.
    link_.Reset();
}

bool TkvFieldBinding::BeginChange()
{
    if (loading_)
        return false;
    changing_ = true;
    // ReadOnly is asked first, so a read-only editor never puts the dataset into edit state.
    const bool editing = !ReadOnly() && link_.Edit();
    changing_ = false;
    if (!editing) {
        Reload(); // the change is refused: show the field again
        return false;
    }
    // Set only after edit state is granted: from here on Reload protects the typed text and Commit
    // has something to write.
    link_.Modified();
    kvui::NotifyTyped(editor_);
    return true;
}

// Without a pending change this does nothing, so tabbing through a form writes no field. An
// exception from the store callback, such as a text too long for its field, is left to the caller.
void TkvFieldBinding::Commit()
{
    if (!link_.IsModified() || !link_.Editing())
        return;
    link_.DataSet()->UpdateRecord();
}

// ---------------------------------------------------------------------------------------------

TkvDBEdit::TkvDBEdit(QWidget *parent)
    : QLineEdit(parent),
      TkvDataAware(this,
            [this](TField *f) {
                // The form is chosen at each load: the editable text while the cursor is in the
                // field, the formatted one otherwise.
                setText(f ? (hasFocus() ? f->Text() : f->DisplayText()) : QString());
                setReadOnly(bind_.ReadOnly()); // and out of the Tab order while it is (TkvApplication)
            },
            [this](TField *f) {
                // a text longer than its field is refused, not cut: the edit let it be typed whole
                // ("Flensburg" into "Plz" was stored as "Flensbur" without a word)
                if (f->IsStringField() && f->Size() > 0 && text().trimmed().size() > f->Size())
                    throw EDatabaseError(QStringLiteral("'%1' ist zu lang: höchstens %2 Zeichen").arg(text().trimmed()).arg(f->Size()));
                f->SetText(text());
            })
{
    // textEdited comes from typing only, not from the setText of a load.
    connect(this, &QLineEdit::textEdited, this, [this] { bind_.BeginChange(); });
}

void TkvDBEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // Comes after the base handling, because a refusal brings the focus back into this edit.
    CommitOrComeBack(this, [this] { bind_.Commit(); });
}

void TkvDBEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // a refused text keeps the Return from the window: its OK would refuse it again
        if (!CommitOrComeBack(this, [this] { bind_.Commit(); }))
            return;
    } else if (e->key() == Qt::Key_Escape && bind_.Field() && bind_.Pending()) {
        // Escape takes back what was typed; a second one (or one with nothing typed) goes to
        // the window, which closes as its Cancel does
        bind_.Revert();
        // Without the base call the key event stays accepted, so the window does not get this
        // Escape.
        return;
    }
    QLineEdit::keyPressEvent(e);
}

TkvDBMemo::TkvDBMemo(QWidget *parent)
    : QPlainTextEdit(parent),
      TkvDataAware(this,
            [this](TField *f) {
                setPlainText(f ? f->AsString() : QString());
                setReadOnly(bind_.ReadOnly());
            },
            [this](TField *f) { f->SetAsString(toPlainText()); })
{
    // Unlike textEdited, textChanged is also sent by the setPlainText of a load; BeginChange drops
    // that case through loading_.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { bind_.BeginChange(); });
}

void TkvDBMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    bind_.Commit();
}

TkvDBCheckBox::TkvDBCheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent),
      TkvDataAware(this,
            [this](TField *f) {
                bool on = false;
                if (f && !f->IsNull())
                    on = TField::SameValue(f->Value(), ValueChecked) || (f->DataType() == ftBoolean && f->AsBoolean());
                setChecked(on);
            },
            [this](TField *f) { f->SetValue(isChecked() ? ValueChecked : ValueUnchecked); })
{
    // clicked is not sent by setChecked, so a load does not arrive here. If the change is refused,
    // BeginChange reloads and the mark goes back.
    connect(this, &QCheckBox::clicked, this, Slot([this] {
        if (bind_.BeginChange())
            bind_.Commit();
    }));
}

namespace {
// Typed letters choose the entry whose text, or its name after a leading number ("3 - Niedersachsen"),
// begins with them; the same letter again goes on to the next such entry.
class TNumberedKeySearch : public QObject {
public:
    // Being a child of the box, the filter is deleted with it and box_ cannot outlive its target.
    TNumberedKeySearch(QComboBox *box, std::function<void(int)> chosen) : QObject(box), box_(box), chosen_(std::move(chosen)) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || box_->isEditable())
            return false;
        auto *e = static_cast<QKeyEvent *>(event);
        const QString t = e->text();
        // Digits, arrows and combinations with Ctrl or Alt stay with the box's own key handling.
        if (t.isEmpty() || !t.at(0).isLetter() || (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
            return false;
        // After a pause longer than the keyboard input interval the next letter begins a new
        // search.
        if (!typedAt_.isValid() || typedAt_.elapsed() > QApplication::keyboardInputInterval())
            typed_.clear();
        typedAt_.start();
        // "n" followed by "n" keeps "n" and moves on to the next match; "n" followed by "i"
        // becomes "ni" and is tried from the current entry on, so a match that still fits stays.
        const bool again = typed_.isEmpty() || QString::compare(typed_, t, Qt::CaseInsensitive) == 0;
        typed_ = again ? t : typed_ + t;
        static const QRegularExpression number(QStringLiteral("^\\s*\\d+\\s*-\\s*"));
        const int n = box_->count();
        for (int k = 0; k < n; ++k) {
            // Wraps round the list: with 5 entries, entry 4 current and a repeated letter, the
            // first try is (4 + 1 + 0 + 5) % 5 = 0. Adding n keeps the sum from going negative
            // when the current index is -1.
            const int i = (box_->currentIndex() + (again ? 1 : 0) + k + n) % n;
            QString text = box_->itemText(i);
            // The full text is tested first, since remove() then cuts the leading number out of
            // this copy.
            if (text.startsWith(typed_, Qt::CaseInsensitive) || text.remove(number).startsWith(typed_, Qt::CaseInsensitive)) {
                if (i != box_->currentIndex()) {
                    box_->setCurrentIndex(i);
                    // setCurrentIndex does not send activated, so the choice has to be reported
                    // here.
                    chosen_(i);
                }
                break;
            }
        }
        // The letter is consumed even without a match, or the box would run its own search on it
        // as well.
        return true;
    }

private:
    QComboBox *box_;
    std::function<void(int)> chosen_;
    QString typed_;
    QElapsedTimer typedAt_;
};
} // namespace

TkvDBComboBox::TkvDBComboBox(QWidget *parent)
    : QComboBox(parent),
      TkvDataAware(this,
            [this](TField *f) {
                int i = -1;
                if (f && !f->IsNull())
                    for (int k = 0; k < count(); ++k)
                        if (itemData(k).isValid() && TField::SameValue(itemData(k), f->Value()))
                            i = k;
                // Null, and also a value that no item holds, shows the empty entry if there is one
                // in front; otherwise index -1 shows no entry.
                if (i < 0 && AllowEmpty && count() > 0 && !itemData(0).isValid())
                    i = 0;
                setCurrentIndex(i);
                // A combo box has no read-only mode, so it is disabled instead.
                setEnabled(f != nullptr && !bind_.ReadOnly());
            },
            [this](TField *f) { f->SetValue(currentData()); })
{
    connect(this, &QComboBox::activated, this, Slot([this](int i) { choose(i); }));
    installEventFilter(new TNumberedKeySearch(this, Slot([this](int i) { choose(i); })));
}

// The index is not needed: the box already has the new selection, and the store callback reads
// currentData().
void TkvDBComboBox::choose(int)
{
    if (bind_.BeginChange())
        bind_.Commit();
}

// AllowEmpty must be set before this call, as the empty entry is added here. The final reload
// selects the field's value again after clear() dropped the selection.
void TkvDBComboBox::SetItems(const QList<std::pair<QString, QVariant>> &items)
{
    clear();
    if (AllowEmpty)
        addItem(QString(), QVariant());
    for (const auto &[text, value] : items)
        addItem(text, value);
    bind_.Reload();
}

// Takes a snapshot: later changes in the list show only after another call. An inactive list
// yields no rows.
void TkvDBComboBox::SetLookup(TDataSet *list, const QString &keyField, const QString &listField)
{
    QList<std::pair<QString, QVariant>> items;
    for (int r = 0; list->Active() && r < list->RecordCount(); ++r) {
        TDataSet::TRecordScope scope(*list, r);
        items.append({list->FieldByName(listField)->DisplayText(), list->FieldByName(keyField)->Value()});
    }
    SetItems(items);
}

TkvDBRadioGroup::TkvDBRadioGroup(const QString &title, QWidget *parent)
    : QGroupBox(title, parent),
      TkvDataAware(this,
            [this](TField *f) {
                for (int k = 0; k < buttons_.size(); ++k) {
                    const bool on = f && !f->IsNull() && TField::SameValue(values_[k], f->Value());
                    // an exclusive group cannot uncheck its last button itself
                    buttons_[k]->setAutoExclusive(false);
                    buttons_[k]->setChecked(on);
                    buttons_[k]->setAutoExclusive(true);
                    buttons_[k]->setEnabled(f != nullptr && !bind_.ReadOnly());
                }
            },
            [this](TField *f) {
                const int i = ItemIndex();
                f->SetValue(i >= 0 ? values_[i] : QVariant());
            })
{
    // The layout installs itself on the group; SetItems reaches it through layout().
    new QVBoxLayout(this);
}

void TkvDBRadioGroup::SetItems(const QList<std::pair<QString, QVariant>> &items)
{
    // Deletes the buttons at once, so pointers obtained from Buttons() become invalid and this
    // must not run from a button's own click.
    qDeleteAll(buttons_);
    buttons_.clear();
    values_.clear();
    for (const auto &[text, value] : items) {
        auto *b = new QRadioButton(text, this);
        const int index = int(buttons_.size());
        connect(b, &QRadioButton::clicked, this, Slot([this, index] { choose(index); }));
        layout()->addWidget(b);
        buttons_ << b;
        // values_ runs parallel to buttons_; loading and storing use the same index for both.
        values_ << value;
    }
    bind_.Reload();
}

int TkvDBRadioGroup::ItemIndex() const
{
    for (int k = 0; k < buttons_.size(); ++k)
        if (buttons_[k]->isChecked())
            return k;
    return -1;
}

void TkvDBRadioGroup::choose(int)
{
    if (bind_.BeginChange())
        bind_.Commit();
}

namespace {
// Editors whose value is a date (a day, or the first day of a month).
template <class E, class Base>
std::function<void(TField *)> dateLoad(E *ed, void (Base::*set)(const QDate &))
{
    return [ed, set](TField *f) {
        (ed->*set)(f && !f->IsNull() ? f->AsDateTime().date() : QDate());
        ed->setReadOnly(ed->Binding().ReadOnly());
    };
}

// storing is a member of the editor that is not yet initialised when the base class is built, so
// it is only bound by reference here and first used in the callback.
template <class E, class Base>
std::function<void(TField *)> dateStore(E *ed, bool &storing, QDate (Base::*get)() const)
{
    return [ed, &storing, get](TField *f) {
        // commitText can send the changed signal; the flag stops connectDateEdit from starting a
        // second commit inside this one. The guard also clears it when commitText throws on a text
        // that is no date.
        storing = true;
        struct Done {
            bool &b;
            ~Done() { b = false; }
        } done{storing};
        ed->commitText(); // text typed but not yet taken
        const QDate d = (ed->*get)();
        if (d.isValid())
            f->SetAsDateTime(kv::TDateTime::fromDate(d));
        else
            f->Clear();
    };
}

// Typing only marks the change as pending. A new value, such as a day chosen in the calendar, is
// written at once, unless it comes from a load or from the store itself.
template <class E, class Signal>
void connectDateEdit(E *ed, const bool &storing, Signal changed)
{
    QObject::connect(ed, &QLineEdit::textEdited, ed, [ed] { ed->Binding().BeginChange(); });
    QObject::connect(ed, changed, ed, [ed, &storing] {
        TkvFieldBinding &b = ed->Binding();
        if (!b.Loading() && !storing && b.BeginChange())
            b.Commit();
    });
}
} // namespace

TkvDBDateEdit::TkvDBDateEdit(QWidget *parent)
    : TkvDateEdit(parent),
      TkvDataAware(this, dateLoad(this, &TkvDateEdit::setDate), dateStore(this, storing_, &TkvDateEdit::date))
{
    connectDateEdit(this, storing_, &TkvDateEdit::dateChanged);
}

TkvDBMonthEdit::TkvDBMonthEdit(QWidget *parent)
    : TkvMonthEdit(parent),
      TkvDataAware(this, dateLoad(this, &TkvMonthEdit::setMonth), dateStore(this, storing_, &TkvMonthEdit::month))
{
    connectDateEdit(this, storing_, &TkvMonthEdit::monthChanged);
}

} // namespace kvui
