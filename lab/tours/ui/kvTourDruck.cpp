/*
 * Offers printing from a tour window as one action with a drop-down and keeps the list menu in
 * step with the current list kind. SetListenArt only notes the kind; fill() rebuilds the menu and
 * takes over its active list later, when the menu opens or Liste() is asked. Choosing or creating
 * a list sets liste_ after that refill and then prints through DoPrint, which the window supplies.
 */
#include "lab/tours/ui/kvTourDruck.h"

#include "database/dm/dm_DB.h"
#include "platform/ui/kv_boundary.h"
#include "printing/lists/dm_Liste.h"
#include "printing/lists/ui/dm_Liste_ui.h"
#include "printing/lists/ui/fm_NeueListe.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

TkvTourDruck::TkvTourDruck(QWidget *owner, int job) : QObject(owner), job_(job)
{
    acDruck = new QAction(QStringLiteral("Druck"), this);
    acDruck->setObjectName(QStringLiteral("acDruck"));
    acDruckVorlage = new QAction(QStringLiteral("Druck&vorlage bearbeiten"), this);
    acDruckVorlage->setObjectName(QStringLiteral("acDruckVorlage"));
    acDruckNeu = new QAction(QStringLiteral("&neue Liste"), this);
    acDruckNeu->setObjectName(QStringLiteral("acDruckNeu"));
    acDruckAuswahl = new QAction(QStringLiteral("Liste auswählen"), this);
    acDruckAuswahl->setObjectName(QStringLiteral("acDruckAuswahl"));
    // A menu takes a widget as parent, so owner holds both menus, while the actions belong to this
    // object.
    mAuswListe = new QMenu(QStringLiteral("&Liste auswählen"), owner);
    mAuswListe->setObjectName(QStringLiteral("mAuswListe"));
    pmDruck = new QMenu(owner);
    pmDruck->setObjectName(QStringLiteral("pmDruck"));
    pmDruck->addMenu(mAuswListe);
    pmDruck->addAction(acDruckVorlage);
    pmDruck->addAction(acDruckNeu);
    acDruck->setMenu(pmDruck);
    connect(acDruck, &QAction::triggered, this, kvui::Slot([this] { Print(false); }));
    connect(acDruckVorlage, &QAction::triggered, this, kvui::Slot([this] { Print(true); }));
    connect(acDruckNeu, &QAction::triggered, this, kvui::Slot([this] { NeueListe(); }));
    // The list number travels in the action's data and is read when the action fires, so it must
    // be set before the trigger.
    connect(acDruckAuswahl, &QAction::triggered, this, kvui::Slot([this] { ChooseListe(acDruckAuswahl->data().toInt()); }));
    connect(mAuswListe, &QMenu::aboutToShow, this, kvui::Slot([this] { fill(); }));
}

QToolButton *TkvTourDruck::CreateButton(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("btnDruck"));
    b->setDefaultAction(acDruck);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

void TkvTourDruck::SetListenArt(int art)
{
    art_ = art;
}

void TkvTourDruck::fill()
{
    // A kind of 0 never counts as cached; otherwise the initial filled_ of 0 would match art_ 0
    // and the menu would stay unfilled.
    if (filled_ == art_ && art_ > 0)
        return;
    filled_ = art_;
    // a new kind: its active list becomes the chosen one
    liste_ = dm_Liste_ui::FillProgramListMenu(*mAuswListe, art_, acDruckAuswahl, acDruckNeu);
}

int TkvTourDruck::Liste()
{
    fill();
    return liste_;
}

void TkvTourDruck::check(int liste)
{
    for (QAction *a : mAuswListe->actions())
        if (a->isCheckable())
            a->setChecked(a->data().toInt() == liste);
}

void TkvTourDruck::Print(bool design)
{
    const int liste = Liste();
    if (DoPrint)
        DoPrint(liste, design);
}

void TkvTourDruck::ChooseListe(int liste)
{
    if (liste <= 0)
        return;
    // Must come before the assignment: after a change of kind, the refill inside Print() would
    // otherwise replace the choice with the active list.
    fill();
    liste_ = liste;
    check(liste);
    dm_Liste::GetListeModule()->SetUserProgramList(art_, liste, job_ > 0 ? job_ : (dmDB ? dmDB->GetAnmeldung(1) : 0));
    Print(false);
}

void TkvTourDruck::NeueListe()
{
    const int neu = fm_NeueListe::Execute(art_, Liste());
    if (neu < 1)
        return;
    // Makes fill() read the lists again although the kind is unchanged. It overwrites liste_, so
    // the new number is set afterwards.
    filled_ = 0;
    fill();
    liste_ = neu;
    check(neu);
    Print(true);
}
