#pragma once
// The month bar that the month dialogs and the dairy-month windows share: the month edit
// (kvui::TkvMonthEdit, which owns the typed-month rule), the buttons "zurück" and "vor" with
// Ctrl+"-" and Ctrl+"+", and a calendar pop-up.
#include "platform/ui/kv_dateedit.h"

#include <QDate>
#include <QWidget>

class QAction;
class QCalendarWidget;
class QToolButton;

class TkvMonatEingabe : public QWidget {
    Q_OBJECT
public:
    explicit TkvMonatEingabe(QWidget *parent = nullptr);

    kvui::TkvMonthEdit *Edit = nullptr;
    QToolButton *btnZurueck = nullptr;
    QToolButton *btnVor = nullptr;
    QToolButton *btnKalender = nullptr;
    // Ctrl with "-" or "+" (main and number keys) anywhere in the window.
    QAction *acMonat_Dec = nullptr;
    QAction *acMonat_Inc = nullptr;

    // The first day of the chosen month, null when none.
    QDate Monat() const { return Edit->month(); }
    // Any day of the month (shown as chosen in the display mode); null clears.
    void SetMonat(const QDate &anyDay) { Edit->setMonth(anyDay); }
    void Step(int months);

    // 0: "mm/yy"; other: the whole date "dd.mm.yy" (the month's first day).
    int DisplayMode() const { return Edit->dayShown() ? 1 : 0; }
    void SetDisplayMode(int mode) { Edit->setDayShown(mode != 0); }

    // The day that completes typed months (today unless set; tests fix it).
    QDate Today() const { return Edit->today(); }
    void SetToday(const QDate &d) { Edit->setToday(d); }

    // The calendar takes a date on a single click (else on a double click).
    bool KalenderEinfachKlick = false;
    // Opens the calendar on the chosen month, or on today's when none; null when closed.
    void ShowKalender();
    QCalendarWidget *Kalender() const { return calendar_; }

signals:
    void monatChanged(const QDate &firstDay);

private:
    void takeCalendarDate(const QDate &d);
    void updateEnabled();
    QCalendarWidget *calendar_ = nullptr;
};
