#include "shell/month/ui/kvMonatEingabe.h"

#include "database/product/kvTools.h"
#include "foundation/Hvs_date.h"
#include "platform/core/kv_error.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QRegularExpression>
#include <QToolButton>

namespace {

const QString kUngueltig = QStringLiteral("Eingabe Monat/Jahr ist ungültig!");

} // namespace

QDate kvMonatEingabe::Parse(const QString &text, const QDate &today)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    const QString completed = kvTools::CompleteMonthInput(typed, today);
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    if (!sixDigits.match(completed).hasMatch())
        throw kv::EConvertError(kUngueltig);
    QDate d;
    try {
        d = Hvs_date::DDMMYYToDate(completed).toDateTime().date();
    } catch (const kv::Exception &) {
        throw kv::EConvertError(kUngueltig);
    }
    if (!d.isValid())
        throw kv::EConvertError(kUngueltig);
    return QDate(d.year(), d.month(), 1);
}

QString kvMonatEingabe::Text(const QDate &date, int mode)
{
    if (!date.isValid())
        return {};
    return date.toString(mode == 0 ? QStringLiteral("MM/yy") : QStringLiteral("dd.MM.yy"));
}

TkvMonatEdit::TkvMonatEdit(TkvMonatEingabe &owner) : kvui::TkvCommitEdit(&owner), owner_(owner) {}

void TkvMonatEdit::commitText()
{
    if (isReadOnly())
        return;
    const bool same = text() == kvMonatEingabe::Text(owner_.Monat(), owner_.DisplayMode());
    setModified(false);
    if (same)
        return;
    owner_.SetMonat(kvMonatEingabe::Parse(text(), owner_.Today()));
    owner_.showValue(); // also when the month stayed: the text is shown in its format again
}

TkvMonatEingabe::TkvMonatEingabe(QWidget *parent) : QWidget(parent)
{
    Edit = new TkvMonatEdit(*this);
    Edit->setObjectName(QStringLiteral("edMonat"));
    Edit->setMinimumWidth(64);
    Edit->setMaximumWidth(90);
    acMonat_Dec = new QAction(QStringLiteral("zurück (Strg+\"-\")"), this);
    acMonat_Dec->setShortcuts({QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Minus)),
                               QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))});
    acMonat_Inc = new QAction(QStringLiteral("vor (Strg+\"+\")"), this);
    acMonat_Inc->setShortcuts({QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Plus)),
                               QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))});
    for (QAction *a : {acMonat_Dec, acMonat_Inc}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(acMonat_Dec, &QAction::triggered, this, [this] { Step(-1); });
    connect(acMonat_Inc, &QAction::triggered, this, [this] { Step(1); });

    auto button = [this](const QString &text, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    btnZurueck = button(QStringLiteral("zurück"), acMonat_Dec->text());
    btnVor = button(QStringLiteral("vor"), acMonat_Inc->text());
    btnKalender = button(QStringLiteral("..."), QStringLiteral("Kalender"));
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
    setFocusProxy(Edit);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateEnabled();
}

void TkvMonatEingabe::SetMonat(const QDate &anyDay)
{
    const QDate first = anyDay.isValid() ? QDate(anyDay.year(), anyDay.month(), 1) : QDate();
    const bool changed = first != monat_;
    monat_ = first;
    showValue();
    updateEnabled();
    if (changed)
        emit monatChanged(monat_);
}

void TkvMonatEingabe::Step(int months)
{
    if (monat_.isValid())
        SetMonat(monat_.addMonths(months));
}

void TkvMonatEingabe::SetDisplayMode(int mode)
{
    mode_ = mode;
    showValue();
}

void TkvMonatEingabe::showValue()
{
    Edit->setText(kvMonatEingabe::Text(monat_, mode_));
    Edit->setModified(false);
}

void TkvMonatEingabe::updateEnabled()
{
    acMonat_Dec->setEnabled(monat_.isValid());
    acMonat_Inc->setEnabled(monat_.isValid());
    btnZurueck->setEnabled(monat_.isValid());
    btnVor->setEnabled(monat_.isValid());
}

void TkvMonatEingabe::ShowKalender()
{
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) {
            if (KalenderEinfachKlick)
                takeCalendarDate(d);
        });
        connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) { takeCalendarDate(d); });
    }
    const QDate at = monat_.isValid() ? monat_ : Today();
    calendar_->setSelectedDate(at);
    calendar_->setCurrentPage(at.year(), at.month());
    calendar_->move(mapToGlobal(QPoint(Edit->x(), Edit->y() + Edit->height())));
    calendar_->show();
}

void TkvMonatEingabe::takeCalendarDate(const QDate &d)
{
    calendar_->hide();
    SetMonat(d);
}
