#pragma once
// The month input that the month dialogs and the dairy-month windows share: an edit showing
// "mm/yy" (or the whole date), typed text completed as the product completes months, the buttons
// "zurück" and "vor" with Ctrl+"-" and Ctrl+"+", and a calendar pop-up.
#include "platform/ui/kv_dateedit.h"

#include <QDate>
#include <QWidget>

class QAction;
class QCalendarWidget;
class QToolButton;
class TkvMonatEingabe;

namespace kvMonatEingabe {
// The first day of the typed month, null for an empty text. "3" is the latest March not after
// today, "317" March 2017. Throws kv::EConvertError "Eingabe Monat/Jahr ist ungültig!".
QDate Parse(const QString &text, const QDate &today = QDate::currentDate());
// "mm/yy" (mode 0) or "dd/mm/yy" with the date separator "." (any other mode).
QString Text(const QDate &date, int mode = 0);
} // namespace kvMonatEingabe

// The edit of the month input: the typed text becomes the month when the focus leaves or Enter
// is pressed; a text that is no month raises and keeps the focus.
class TkvMonatEdit : public kvui::TkvCommitEdit {
    Q_OBJECT
public:
    explicit TkvMonatEdit(TkvMonatEingabe &owner);
    void commitText() override;

private:
    TkvMonatEingabe &owner_;
};

class TkvMonatEingabe : public QWidget {
    Q_OBJECT
public:
    explicit TkvMonatEingabe(QWidget *parent = nullptr);

    TkvMonatEdit *Edit = nullptr;
    QToolButton *btnZurueck = nullptr;
    QToolButton *btnVor = nullptr;
    QToolButton *btnKalender = nullptr;
    // Ctrl with "-" or "+" (main and number keys) anywhere in the window.
    QAction *acMonat_Dec = nullptr;
    QAction *acMonat_Inc = nullptr;

    // The first day of the chosen month, null when none.
    QDate Monat() const { return monat_; }
    // Any day of the month (shown as chosen in the display mode); null clears.
    void SetMonat(const QDate &anyDay);
    void Step(int months);

    // 0: "mm/yy"; other: the whole date "dd.mm.yy" (the month's first day).
    int DisplayMode() const { return mode_; }
    void SetDisplayMode(int mode);

    // The day that completes typed months (today unless set; tests fix it).
    QDate Today() const { return today_.isValid() ? today_ : QDate::currentDate(); }
    void SetToday(const QDate &d) { today_ = d; }

    // The calendar takes a date on a single click (else on a double click).
    bool KalenderEinfachKlick = false;
    // Opens the calendar on the chosen month, or on today's when none; null when closed.
    void ShowKalender();
    QCalendarWidget *Kalender() const { return calendar_; }

signals:
    void monatChanged(const QDate &firstDay);

private:
    friend class TkvMonatEdit;
    void showValue();
    void takeCalendarDate(const QDate &d);
    void updateEnabled();
    QDate monat_;
    QDate today_;
    int mode_ = 0;
    QCalendarWidget *calendar_ = nullptr;
};
