#pragma once
// Date and month editors that allow "no value": an empty text is no date. German input is
// completed: "3.4." is the 3rd of April of the current year, "3.4.26" has a two-digit year.
#include <QDate>
#include <QLineEdit>
#include <functional>

class QAction;
class QCalendarWidget;

namespace kvui {

// Parses German date input; a null QDate for an empty text. Throws kv::EConvertError for a text
// that is no date. `today` fills in a missing year.
QDate ParseGermanDate(const QString &text, const QDate &today = QDate::currentDate());

// A two-digit year placed within fifty years back from the current year.
int ExpandTwoDigitYear(int yy, int currentYear);

// Runs the field's commit as the cursor leaves it; a text the field refuses is said in the error
// box, and the cursor comes back into the field with the text chosen for the correction, so what
// is typed after the message lands there and not in the field the cursor was going to. False
// when refused; while its refusal is shown the field is not committed again (the box takes the
// cursor from it), so a text is refused once.
bool CommitOrComeBack(QWidget *field, const std::function<void()> &commit);

// What the editor with the cursor shows becomes its value, as if the cursor left it: a button,
// menu entry or key that does not take the cursor (an access key, a shortcut, a tool button)
// runs this first. False when the editor refused its text (said, the cursor back in it).
bool TakeTypedInput();

// The pair of actions stepping a month back and on: Ctrl with "-" or "+" (main and number keys)
// anywhere in the owner's window.
struct TkvMonthStepActions {
    QAction *Dec = nullptr;
    QAction *Inc = nullptr;
};
TkvMonthStepActions MonthStepActions(QWidget *owner, const std::function<void(int)> &step);

// An edit whose text becomes its value when the focus leaves it or Enter is pressed; a text that
// is no value raises there and the focus comes back for the correction.
class TkvCommitEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    virtual void commitText() = 0;

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

class TkvDateEdit : public TkvCommitEdit {
    Q_OBJECT
public:
    explicit TkvDateEdit(QWidget *parent = nullptr);

    QDate date() const { return date_; }
    // A null date clears the edit.
    void setDate(const QDate &date);
    bool isEmpty() const { return !date_.isValid(); }

    // Display format of a date (Qt notation); "dd.MM.yyyy" unless set.
    void setDisplayFormat(const QString &fmt);
    QString displayFormat() const { return format_; }

    // Takes the typed text as the value; throws kv::EConvertError (and keeps the text) when it is
    // no date.
    void commitText() override;

    // Opens the calendar below the edit.
    void showCalendar();

    // Room for a whole date in the display format beside the calendar button.
    QSize minimumSizeHint() const override;

signals:
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showValue();
    QDate date_;
    QString format_ = QStringLiteral("dd.MM.yyyy");
};

// Month input shown as "MM/yy" (or as its first day "dd.MM.yy"); the value is the first day of the
// month or null. Typed text is completed from its digits (kv::completeMonthText) and read as
// "ddmmyy" with the two-digit year of the date conversion, so "3" is the latest March, "317"
// March 2017 and "03.2017" no month.
class TkvMonthEdit : public TkvCommitEdit {
    Q_OBJECT
public:
    explicit TkvMonthEdit(QWidget *parent = nullptr);

    QDate month() const { return month_; }
    void setMonth(const QDate &anyDayOfMonth);

    // Shows the month's first day "dd.MM.yy" instead of "MM/yy"; typed text is read the same.
    void setDayShown(bool on);
    bool dayShown() const { return dayShown_; }

    // The day that completes typed months (today unless set; tests fix it).
    QDate today() const { return today_.isValid() ? today_ : QDate::currentDate(); }
    void setToday(const QDate &d) { today_ = d; }

    // Takes the calendar sheet from the edit's end, for an input that brings its own calendar.
    void removeCalendarSheet();

    // Throws kv::EConvertError "Eingabe Monat/Jahr ist ungültig!" for text that is no month.
    void commitText() override;

    // The first day of the typed month, null for an empty text.
    static QDate ParseMonth(const QString &text, const QDate &today = QDate::currentDate());
    // The refusal of a month typed in a form not taken; it names the form to type.
    static QString InvalidMonthText();

    // Opens the calendar below the edit on the month shown (today when none); a chosen day takes
    // its month.
    void showCalendar();

signals:
    void monthChanged(const QDate &month);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString shownText() const;
    QDate month_;
    QDate today_;
    bool dayShown_ = false;
};

} // namespace kvui
