/*
 * Joins a month edit, two step buttons and a pop-up calendar into one input. The edit holds the
 * only copy of the month; stepping and the calendar both go through SetMonat, and its monthChanged
 * signal is passed on as monatChanged.
 */
#include "shell/month/ui/kvMonatEingabe.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QToolButton>

TkvMonatEingabe::TkvMonatEingabe(QWidget *parent) : QWidget(parent)
{
    Edit = new kvui::TkvMonthEdit(this);
    Edit->setObjectName(QStringLiteral("edMonat"));
    Edit->removeCalendarSheet(); // the bar has its own calendar button
    Edit->setMinimumWidth(64);
    Edit->setMaximumWidth(90);
    const kvui::TkvMonthStepActions steps = kvui::MonthStepActions(this, [this](int months) { Step(months); });
    acMonat_Dec = steps.Dec;
    acMonat_Inc = steps.Inc;

    auto button = [this](const QString &text, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        // A click leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    btnZurueck = button(QStringLiteral("zurück"), acMonat_Dec->text());
    btnVor = button(QStringLiteral("vor"), acMonat_Inc->text());
    btnKalender = button(QStringLiteral("..."), QStringLiteral("Kalender"));
    // The buttons trigger the actions, so mouse and keys take the same path to Step.
    connect(btnZurueck, &QToolButton::clicked, acMonat_Dec, &QAction::trigger);
    connect(btnVor, &QToolButton::clicked, acMonat_Inc, &QAction::trigger);
    connect(btnKalender, &QToolButton::clicked, this, [this] { ShowKalender(); });

    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(btnZurueck);
    lay->addWidget(Edit);
    lay->addWidget(btnKalender);
    lay->addWidget(btnVor);
    lay->addStretch(1);
    // Setting the focus on the bar puts it in the edit, which the month dialog relies on after a
    // wrong input.
    setFocusProxy(Edit);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(Edit, &kvui::TkvMonthEdit::monthChanged, this, [this](const QDate &m) {
        updateEnabled();
        emit monatChanged(m);
    });
    // Typing changes the text before there is a new month, so monthChanged alone would enable the
    // buttons too late.
    connect(Edit, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
    updateEnabled();
}

void TkvMonatEingabe::Step(int months)
{
    // Without a month there is nothing to count from. Steps start at the first of the month:
    // 01.01.2024 with -1 gives 01.12.2023.
    if (Monat().isValid())
        SetMonat(Monat().addMonths(months));
}

void TkvMonatEingabe::updateEnabled()
{
    // a month typed and not yet taken is stepped from too
    const bool chosen = Monat().isValid() || !Edit->text().trimmed().isEmpty();
    for (QAction *a : {acMonat_Dec, acMonat_Inc})
        a->setEnabled(chosen);
    for (QToolButton *b : {btnZurueck, btnVor})
        b->setEnabled(chosen);
}

void TkvMonatEingabe::ShowKalender()
{
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        // The calendar is built once and reused, so closing the pop-up must not delete it and
        // leave calendar_ dangling.
        calendar_->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) {
            // Read at each click, so the flag can still be changed after the calendar was built.
            // The activated signal below covers double click and Enter.
            if (KalenderEinfachKlick)
                takeCalendarDate(d);
        });
        connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) { takeCalendarDate(d); });
    }
    const QDate at = Monat().isValid() ? Monat() : Today();
    calendar_->setSelectedDate(at);
    calendar_->setCurrentPage(at.year(), at.month());
    calendar_->move(mapToGlobal(QPoint(Edit->x(), Edit->y() + Edit->height())));
    calendar_->show();
}

void TkvMonatEingabe::takeCalendarDate(const QDate &d)
{
    // The pop-up goes first, because a receiver of monatChanged may open a question, as the
    // dairy-month window does.
    calendar_->hide();
    SetMonat(d);
}
