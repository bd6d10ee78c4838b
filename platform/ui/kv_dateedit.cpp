/*
 * Line edits for dates and months, with their parsing and the handling of refused input. Typed
 * text remains mere text until commitText() runs, on leaving the field, on Return or through
 * TakeTypedInput(); it is then parsed and given to setDate() or setMonth(), which show it in the
 * field's format and signal a change. The parsers refuse by throwing, and CommitOrComeBack() turns
 * that into a message and returns the focus. The calendar popup needs no parsing and calls the
 * same setters.
 */
#include "platform/ui/kv_dateedit.h"

#include "platform/core/kv_error.h"
#include "platform/core/kv_format.h"
#include "platform/core/kv_monthtext.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dbedits.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <QPainter>
#include <QStyle>
#include <QTimer>

namespace kvui {

bool CommitOrComeBack(QWidget *field, const std::function<void()> &commit)
{
    // Shared by all fields, it holds those whose refusal is being reported. The message takes the
    // focus, so the field's focusOutEvent() may call in here again; it then gets false without a
    // second attempt or message.
    static QList<QPointer<QWidget>> refusing;
    refusing.removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
    if (refusing.contains(field))
        return false;
    try {
        commit();
        return true;
    } catch (...) {
        // said while the cursor is on its way; the answered message hands it back here (taking
        // it back before, while the message opens, would leave the field again and say it twice)
        QPointer<QWidget> back(field);
        refusing.append(back);
        HandleException(std::current_exception());
        refusing.removeAll(back);
        // The field may be destroyed while the message is handled; the QPointer is null then and
        // there is nothing to return to.
        if (!back)
            return false;
        back->setFocus(Qt::OtherFocusReason);
        if (auto *edit = qobject_cast<QLineEdit *>(back.data()))
            edit->selectAll();
        return false;
    }
}

// Serves actions that run while the focus stays in the field, so that focusOutEvent() has not
// committed its text yet. True also means there was nothing to take; after false the caller must
// not go on.
bool TakeTypedInput()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return true;
    if (auto *edit = qobject_cast<TkvCommitEdit *>(focus); edit && !edit->isReadOnly())
        if (!CommitOrComeBack(edit, [edit] { edit->commitText(); }))
            return false;
    // Tested separately because a widget can be both kinds: its text is committed first, and only
    // then its binding.
    if (auto *bound = dynamic_cast<TkvDataAware *>(focus))
        return CommitOrComeBack(focus, [bound] { bound->Binding().Commit(); });
    return true;
}

TkvMonthStepActions MonthStepActions(QWidget *owner, const std::function<void(int)> &step)
{
    TkvMonthStepActions a;
    a.Dec = new QAction(QStringLiteral("zurück (Strg+\"-\")"), owner);
    // Qt reports the keypad's keys with an extra modifier, so each action lists both combinations.
    a.Dec->setShortcuts({QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Minus)),
                         QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))});
    a.Inc = new QAction(QStringLiteral("vor (Strg+\"+\")"), owner);
    a.Inc->setShortcuts({QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Plus)),
                         QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))});
    for (QAction *act : {a.Dec, a.Inc}) {
        act->setShortcutContext(Qt::WindowShortcut);
        owner->addAction(act);
    }
    // a step runs from the month the field shows, typed or chosen
    QObject::connect(a.Dec, &QAction::triggered, owner, Slot([step] {
        if (TakeTypedInput())
            step(-1);
    }));
    QObject::connect(a.Inc, &QAction::triggered, owner, Slot([step] {
        if (TakeTypedInput())
            step(1);
    }));
    return a;
}

void TkvCommitEdit::focusOutEvent(QFocusEvent *e)
{
    // The base class finishes its own focus handling before a commit that may open a message and
    // set the focus back.
    QLineEdit::focusOutEvent(e);
    CommitOrComeBack(this, [this] { commitText(); });
}

void TkvCommitEdit::keyPressEvent(QKeyEvent *e)
{
    // taken before the form moves on; a refused text keeps the Return from it
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !CommitOrComeBack(this, [this] { commitText(); }))
        return;
    QLineEdit::keyPressEvent(e);
}

// Places yy in the hundred years starting at currentYear - 50. For 2026 the threshold is 1976: 76
// gives 1976, while 75 gives 1975, which lies below it and becomes 2075.
int ExpandTwoDigitYear(int yy, int currentYear)
{
    const int threshold = currentYear - 50;
    int year = (threshold / 100) * 100 + yy;
    if (year < threshold)
        year += 100;
    return year;
}

namespace {

[[noreturn]] void invalidDate(const QString &text)
{
    throw kv::EConvertError(QStringLiteral("'%1' ist kein gültiges Datum").arg(text));
}

// One or two digits are expanded and four are taken as they stand. Any other length clears ok, and
// the caller then refuses the whole input.
int yearOf(const QString &digits, int currentYear, bool &ok)
{
    ok = true;
    if (digits.size() <= 2)
        return ExpandTwoDigitYear(digits.toInt(), currentYear);
    if (digits.size() == 4)
        return digits.toInt();
    ok = false;
    return 0;
}

} // namespace

QDate ParseGermanDate(const QString &input, const QDate &today)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return {};
    // The current year stands unless one is typed, so "0304" and "3.4." both mean 3 April of this
    // year.
    int d = 0, m = 0, y = today.year();
    bool ok = true;
    static const QRegularExpression allDigits(QStringLiteral("^\\d+$"));
    if (allDigits.match(text).hasMatch()) {
        // ddmm, ddmmyy, ddmmyyyy typed without separators
        if (text.size() != 4 && text.size() != 6 && text.size() != 8)
            invalidDate(input);
        d = text.left(2).toInt();
        m = text.mid(2, 2).toInt();
        if (text.size() > 4)
            y = yearOf(text.mid(4), today.year(), ok);
    } else {
        static const QRegularExpression sep(QStringLiteral("[./\\-, ]"));
        QStringList parts = text.split(sep);
        if (parts.size() == 3 && parts[2].isEmpty())
            parts.removeLast(); // "3.4."
        if (parts.size() < 2 || parts.size() > 3)
            invalidDate(input);
        // Splitting does not merge separators, so "3..4" has an empty middle part and is refused,
        // as are letters.
        for (const QString &p : parts)
            if (p.isEmpty() || !allDigits.match(p).hasMatch())
                invalidDate(input);
        d = parts[0].toInt();
        m = parts[1].toInt();
        if (parts.size() == 3)
            y = yearOf(parts[2], today.year(), ok);
    }
    // QDate itself finds impossible days such as 31.2.; they end in the same error as a bad year
    // length.
    const QDate result(y, m, d);
    if (!ok || !result.isValid())
        invalidDate(input);
    return result;
}

namespace {
// A small calendar sheet at the edit's end that opens the calendar.
void addCalendarAction(QLineEdit *edit, const std::function<void()> &open)
{
    QPixmap sheet(16, 16);
    sheet.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is made into an icon.
        QPainter p(&sheet);
        p.setPen(edit->palette().color(QPalette::Text));
        p.setBrush(edit->palette().color(QPalette::Base));
        p.drawRect(1, 2, 13, 12);
        p.fillRect(2, 3, 12, 3, edit->palette().color(QPalette::Highlight));
        for (int y = 8; y <= 12; y += 2)
            for (int x = 3; x <= 12; x += 3)
                p.drawPoint(x, y);
    }
    QAction *cal = edit->addAction(QIcon(sheet), QLineEdit::TrailingPosition);
    // removeCalendarSheet() finds the action by this name.
    cal->setObjectName(QStringLiteral("calendar"));
    QObject::connect(cal, &QAction::triggered, edit, Slot([open] { open(); }));
}

// The calendar below the edit on the date (today when none); a chosen day goes to `take`.
void popupCalendar(QLineEdit *edit, const QDate &date, const std::function<void(const QDate &)> &take)
{
    if (edit->isReadOnly() || !edit->isEnabled())
        return;
    auto *cal = new QCalendarWidget(edit);
    cal->setWindowFlags(Qt::Popup);
    // A popup also closes on a click outside it, so it deletes itself on closing and not only when
    // a day is chosen.
    cal->setAttribute(Qt::WA_DeleteOnClose);
    cal->setObjectName(QStringLiteral("calendarPopup"));
    cal->setSelectedDate(date.isValid() ? date : QDate::currentDate());
    // Qt sends activated on a double click or Return, not on a single click. The popup closes
    // first, so that receivers of the date change run without it.
    QObject::connect(cal, &QCalendarWidget::activated, edit, Slot([cal, take](const QDate &d) {
        cal->close();
        take(d);
    }));
    cal->move(edit->mapToGlobal(QPoint(0, edit->height())));
    cal->show();
}
} // namespace

TkvDateEdit::TkvDateEdit(QWidget *parent) : TkvCommitEdit(parent)
{
    addCalendarAction(this, [this] { showCalendar(); });
}

QSize TkvDateEdit::minimumSizeHint() const
{
    QSize s = TkvCommitEdit::minimumSizeHint();
    // the widest date the format shows, its digits as wide as a zero, and the button as wide as the edit is high
    const QString sample = QDate(2000, 12, 28).toString(format_).replace(QRegularExpression(QStringLiteral("\\d")), QStringLiteral("0"));
    // With "dd.MM.yyyy" the sample measured is "00.00.0000".
    const int text = fontMetrics().horizontalAdvance(sample + QLatin1Char(' '));
    s.setWidth(std::max(s.width(), text + s.height() + 12));
    return s;
}

void TkvDateEdit::setDate(const QDate &date)
{
    const QDate v = date.isValid() ? date : QDate();
    const bool changed = v != date_;
    date_ = v;
    // Done for an unchanged date too: the same day typed in another form is shown in the field's
    // format again, without a signal.
    showValue();
    if (changed)
        emit dateChanged(date_);
}

void TkvDateEdit::setDisplayFormat(const QString &fmt)
{
    format_ = fmt;
    showValue();
}

void TkvDateEdit::showValue()
{
    setText(date_.isValid() ? date_.toString(format_) : QString());
}

void TkvDateEdit::commitText()
{
    if (isReadOnly())
        return;
    const QString shown = date_.isValid() ? date_.toString(format_) : QString();
    // Untouched text is not parsed, since the format may show less than the date holds: under
    // "dd.MM.yy" 1960 shows as 60, which in 2026 would be read as 2060.
    if (text() == shown)
        return;
    setDate(ParseGermanDate(text()));
}

void TkvDateEdit::showCalendar()
{
    popupCalendar(this, date_, [this](const QDate &d) { setDate(d); });
}

void TkvDateEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))
        return showCalendar();
    TkvCommitEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------

TkvMonthEdit::TkvMonthEdit(QWidget *parent) : TkvCommitEdit(parent)
{
    addCalendarAction(this, [this] { showCalendar(); });
}

void TkvMonthEdit::removeCalendarSheet()
{
    // The action is detached but stays a child of the edit; Alt+Down still opens the calendar.
    if (auto *sheet = findChild<QAction *>(QStringLiteral("calendar")))
        removeAction(sheet);
}

void TkvMonthEdit::showCalendar()
{
    popupCalendar(this, month_.isValid() ? month_ : today(), [this](const QDate &d) { setMonth(d); });
}

void TkvMonthEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))
        return showCalendar();
    TkvCommitEdit::keyPressEvent(e);
}

QString TkvMonthEdit::shownText() const
{
    if (!month_.isValid())
        return {};
    return month_.toString(dayShown_ ? QStringLiteral("dd.MM.yy") : QStringLiteral("MM/yy"));
}

void TkvMonthEdit::setMonth(const QDate &d)
{
    // Reduced to the first of the month, so 14 and 20 March count as the same month and signal no
    // change.
    const QDate v = d.isValid() ? QDate(d.year(), d.month(), 1) : QDate();
    const bool changed = v != month_;
    month_ = v;
    setText(shownText());
    setModified(false);
    if (changed)
        emit monthChanged(month_);
}

void TkvMonthEdit::setDayShown(bool on)
{
    dayShown_ = on;
    setText(shownText());
}

QString TkvMonthEdit::InvalidMonthText()
{
    return QStringLiteral("Eingabe Monat/Jahr ist ungültig! Bitte als MM/JJ eingeben, z. B. 12/26.");
}

QDate TkvMonthEdit::ParseMonth(const QString &input, const QDate &today)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return {};
    const QString completed = kv::completeMonthText(text, today);
    static const QRegularExpression ddmmyy(QStringLiteral("^\\d{6}$"));
    kv::TDateTime d;
    // The completed text has to be six digits, day first: "151226" becomes "15.12.26", and the
    // result is 1 December. The pattern is tested first because the slicing relies on that length.
    if (!ddmmyy.match(completed).hasMatch()
        || !kv::TryStrToDate(completed.left(2) + u'.' + completed.mid(2, 2) + u'.' + completed.mid(4), d))
        throw kv::EConvertError(InvalidMonthText());
    const QDate day = d.date();
    return QDate(day.year(), day.month(), 1);
}

void TkvMonthEdit::commitText()
{
    if (isReadOnly())
        return;
    if (text() == shownText())
        return setModified(false);
    setMonth(ParseMonth(text(), today()));
    setText(shownText()); // also when the month stayed: the text is shown in its format again
}

} // namespace kvui
