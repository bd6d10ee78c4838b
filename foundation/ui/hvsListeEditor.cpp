/*
 * Moves field names between two lists and hands the right-hand one back as the new choice. The
 * constructor splits the offered names over both lists; the buttons and double clicks then end in
 * moveSelected, AddAll or RemoveAll, each of which finishes with updateActions so that the buttons
 * match the lists. The order on the right is the result, while the left side follows offered_.
 * Install puts the dialog behind the container's chooser hook.
 */
#include "foundation/ui/hvsListeEditor.h"
#include "foundation/hvsListe.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TfmListeAuswahlFelder::TfmListeAuswahlFelder(const QStringList &offered, const QStringList &chosen, QWidget *parent)
    : QDialog(parent), offered_(offered), left_(new QListWidget(this)), right_(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Anzeige einstellen"));
    setWindowFlag(Qt::Tool);
    for (QListWidget *l : {left_, right_})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The comparison ignores case, so a chosen name spelled "NAME" keeps an offered "Name" off the
    // left side.
    for (const QString &f : offered)
        if (!chosen.contains(f, Qt::CaseInsensitive))
            left_->addItem(f);
    right_->addItems(chosen);
    add_ = new QPushButton(QStringLiteral(">"), this);
    addAll_ = new QPushButton(QStringLiteral(">>"), this);
    remove_ = new QPushButton(QStringLiteral("<"), this);
    removeAll_ = new QPushButton(QStringLiteral("<<"), this);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    ok->setDefault(true);
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("verfügbare Felder"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("angezeigte Felder"), this), 0, 2);
    g->addWidget(left_, 1, 0, 4, 1);
    g->addWidget(add_, 1, 1);
    g->addWidget(addAll_, 2, 1);
    g->addWidget(remove_, 3, 1);
    g->addWidget(removeAll_, 4, 1);
    g->addWidget(right_, 1, 2, 4, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    g->addLayout(buttons, 5, 0, 1, 3);
    connect(add_, &QPushButton::clicked, this, &TfmListeAuswahlFelder::Add);
    connect(addAll_, &QPushButton::clicked, this, &TfmListeAuswahlFelder::AddAll);
    connect(remove_, &QPushButton::clicked, this, &TfmListeAuswahlFelder::Remove);
    connect(removeAll_, &QPushButton::clicked, this, &TfmListeAuswahlFelder::RemoveAll);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click selects its row first, so the same slots work here on the selection without
    // needing the clicked item.
    connect(left_, &QListWidget::itemDoubleClicked, this, &TfmListeAuswahlFelder::Add);
    connect(right_, &QListWidget::itemDoubleClicked, this, &TfmListeAuswahlFelder::Remove);
    for (QListWidget *l : {left_, right_})
        connect(l, &QListWidget::itemSelectionChanged, this, &TfmListeAuswahlFelder::updateActions);
    updateActions();
}

QStringList TfmListeAuswahlFelder::Chosen() const
{
    QStringList out;
    for (int i = 0; i < right_->count(); ++i)
        out << right_->item(i)->text();
    return out;
}

void TfmListeAuswahlFelder::updateActions()
{
    add_->setEnabled(!left_->selectedItems().isEmpty());
    addAll_->setEnabled(left_->count() > 0);
    remove_->setEnabled(!right_->selectedItems().isEmpty());
    removeAll_->setEnabled(right_->count() > 0);
}

void TfmListeAuswahlFelder::moveSelected(QListWidget *from, QListWidget *to, bool keepOrder)
{
    // The scan runs upwards and overwrites first each time, so it ends as the topmost selected
    // row, or -1 with no selection.
    int first = -1;
    for (int i = from->count() - 1; i >= 0; --i) {
        if (!from->item(i)->isSelected())
            continue;
        first = i;
    }
    QStringList moved;
    // Going from the bottom up keeps the rows still to be visited at their index while items are
    // taken out; prepend turns the names back into list order. takeItem gives up ownership, hence
    // the delete.
    for (int i = from->count() - 1; i >= 0; --i)
        if (from->item(i)->isSelected()) {
            moved.prepend(from->item(i)->text());
            delete from->takeItem(i);
        }
    for (const QString &f : moved) {
        if (!keepOrder) {
            to->addItem(f);
            continue;
        }
        // back at its data-set place
        const int pos = int(offered_.indexOf(f));
        // With A, B, C, D offered and A, D in the target, C (place 2) passes A (0), stops at D (3)
        // and goes in at row 1.
        int at = 0;
        while (at < to->count() && offered_.indexOf(to->item(at)->text()) < pos)
            ++at;
        to->insertItem(at, f);
    }
    from->setFocus();
    // The row that moved up into the gap becomes current, or the new last row when the end was
    // moved, so repeated clicks walk through the list.
    if (from->count() > 0)
        from->setCurrentRow(qBound(0, first < 0 ? 0 : first, from->count() - 1));
    updateActions();
}

void TfmListeAuswahlFelder::Add() { moveSelected(left_, right_, false); }
void TfmListeAuswahlFelder::Remove() { moveSelected(right_, left_, true); }

void TfmListeAuswahlFelder::AddAll()
{
    // takeItem passes the item itself to the other list, nothing is copied or freed. Taking row 0
    // each time appends the rest in its order behind the fields already shown.
    while (left_->count() > 0)
        right_->addItem(left_->takeItem(0));
    right_->setFocus();
    right_->setCurrentRow(0);
    updateActions();
}

void TfmListeAuswahlFelder::RemoveAll()
{
    // Refilling from offered_ gives data-set order at once, without searching a place for each
    // name.
    right_->clear();
    left_->clear();
    left_->addItems(offered_);
    left_->setFocus();
    left_->setCurrentRow(0);
    updateActions();
}

namespace hvsListeEditor {

void Install()
{
    ThvsCustomListenContainer::PlainChooser() = [](const QStringList &offered, QStringList &chosen) {
        TfmListeAuswahlFelder dlg(offered, chosen, QApplication::activeWindow());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        // Written on acceptance alone: after a cancel the caller's list is untouched and the
        // result is false.
        chosen = dlg.Chosen();
        return true;
    };
}

} // namespace hvsListeEditor
