#include "shell/settings/ui/fm_Einstellungen.h"

#include "database/dm/dm_DB.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_pendingedits.h"
#include "shell/settings/kvEinstellungen.h"
#include "shell/settings/ui/fr_Anzeige.h"
#include "shell/settings/ui/fr_EinstAdresse.h"
#include "shell/settings/ui/fr_EinstDruck.h"
#include "shell/settings/ui/fr_EinstLand.h"
#include "shell/settings/ui/fr_FirebirdServer.h"
#include "shell/settings/ui/fr_Labor.h"
#include "shell/settings/ui/fr_PrgSchluessel.h"
#include "shell/settings/ui/fr_Service.h"
#include "shell/settings/ui/fr_Verzeichnisse.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidgetItemIterator>
#include <QSplitter>
#include <QStackedWidget>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
template <class F>
auto nodeClass()
{
    return std::make_pair(QString::fromLatin1(F::staticMetaObject.className()), FrameClassOf<F>());
}
// A page is made after the dialog's buttons, so its fields came after them in the Tab order: Tab
// from the tree went to "Speichern". They are put between the tree and the buttons, as they are seen.
void placeInTabOrder(QWidget *tree, QWidget *page)
{
    QList<QWidget *> stops;
    QWidget *w = tree;
    do {
        if (page->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus)
            stops << w;
        w = w->nextInFocusChain();
    } while (w && w != tree);
    QWidget *before = tree;
    for (QWidget *stop : stops) {
        QWidget::setTabOrder(before, stop);
        before = stop;
    }
}

} // namespace

TfmEinstellungen::TfmEinstellungen(QWidget *owner) : TfmLeer(owner)
{
    setWindowTitle(QStringLiteral("Einstellungen"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    setProperty("helpKeyword", QStringLiteral("einstellungen"));
    tvFrame = new QTreeWidget(this);
    tvFrame->setHeaderHidden(true);
    tvFrame->setMinimumWidth(170);
    tvFrame->setEditTriggers(QAbstractItemView::NoEditTriggers);
    paFrame = new QStackedWidget(this);
    placeholder_ = new TfrLeer(paFrame);
    paFrame->addWidget(placeholder_);
    auto *split = new QSplitter(this);
    split->addWidget(tvFrame);
    split->addWidget(paFrame);
    split->setSizes({193, 647});
    split->setStretchFactor(1, 1);

    QHBoxLayout *buttons = OkCancelRow(btnSpeichern, btnAbbrechen, QStringLiteral("&Speichern"));
    BindModalResult(btnSpeichern, mrOk);
    BindModalResult(btnAbbrechen, mrAbort);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(split, 1);
    lay->addLayout(buttons);
    setMinimumSize(840, 630);
    resize(840, 630);

    const bool level2 = dmDB && dmDB->HatRechte(2);
    auto add = [this](const QStringList &path, const std::pair<QString, TFrameClass> &c) {
        AddNode(path, {c.first, c.second});
    };
    if (level2) {
        add({QStringLiteral("Labor")}, nodeClass<TfrLabor>());
        add({QStringLiteral("Bundesland")}, nodeClass<TfrEinstLand>());
        add({QStringLiteral("Anzeige")}, nodeClass<TfrAnzeige>());
        add({QStringLiteral("Adresse")}, nodeClass<TfrEinstAdresse>());
        add({QStringLiteral("Verzeichnisse")}, nodeClass<TfrVerzeichnisse>());
    }
    add({QStringLiteral("Drucker")}, nodeClass<TfrEinstDruck>());
    if (level2) {
        QStringList groups;
        kvui::Guarded([&] {
            groups = kvEinstellungen::SchluesselGruppen(dmDB->trJob);
            dmDB->trJob.commitIfActive();
        });
        AddNode({QStringLiteral("Schlüssel"), QStringLiteral("Programm")}, {});
        for (const QString &g : groups)
            add({QStringLiteral("Schlüssel"), QStringLiteral("Programm"), g}, nodeClass<TfrPrgSchluessel>());
    }
    add({QStringLiteral("Service")}, nodeClass<TfrService>());
    add({QStringLiteral("Service"), QStringLiteral("Datenbankserver")}, nodeClass<TfrFirebirdServer>());
    tvFrame->expandAll();
    // every node readable without scrolling, also the key groups three levels down
    tvFrame->resizeColumnToContents(0);
    const int treeWidth = std::max(170, tvFrame->header()->sectionSize(0) + 2 * tvFrame->frameWidth() +
                                            tvFrame->verticalScrollBar()->sizeHint().width() + 4);
    tvFrame->setMinimumWidth(treeWidth);
    if (auto *split = qobject_cast<QSplitter *>(tvFrame->parentWidget()))
        split->setSizes({treeWidth, 647});

    connect(tvFrame, &QTreeWidget::currentItemChanged, this,
            kvui::Slot([this](QTreeWidgetItem *item, QTreeWidgetItem *previous) { nodeChanged(item, previous); }));
    if (tvFrame->topLevelItemCount() > 0) {
        tvFrame->setFocus();
        tvFrame->setCurrentItem(tvFrame->topLevelItem(0));
    }
}

TfmEinstellungen::~TfmEinstellungen() = default;

void TfmEinstellungen::AddNode(const QStringList &path, const TNodeClass &frameClass)
{
    QTreeWidgetItem *parent = nullptr;
    for (const QString &text : path) {
        QTreeWidgetItem *found = nullptr;
        const int n = parent ? parent->childCount() : tvFrame->topLevelItemCount();
        for (int i = 0; i < n && !found; ++i) {
            QTreeWidgetItem *c = parent ? parent->child(i) : tvFrame->topLevelItem(i);
            if (c->text(0) == text)
                found = c;
        }
        if (!found) {
            found = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvFrame);
            found->setText(0, text);
        }
        parent = found;
    }
    if (parent && frameClass.Create)
        classes_.insert(parent, frameClass);
}

QTreeWidgetItem *TfmEinstellungen::Node(const QString &path) const
{
    for (QTreeWidgetItemIterator it(tvFrame); *it; ++it) {
        QStringList parts;
        for (QTreeWidgetItem *i = *it; i; i = i->parent())
            parts.prepend(i->text(0));
        if (parts.join(QLatin1Char('/')) == path)
            return *it;
    }
    return nullptr;
}

QStringList TfmEinstellungen::NodePaths() const
{
    QStringList out;
    for (QTreeWidgetItemIterator it(tvFrame); *it; ++it) {
        QStringList parts;
        for (QTreeWidgetItem *i = *it; i; i = i->parent())
            parts.prepend(i->text(0));
        out << parts.join(QLatin1Char('/'));
    }
    return out;
}

bool TfmEinstellungen::SelectNode(const QString &path)
{
    QTreeWidgetItem *item = Node(path);
    if (!item)
        return false;
    tvFrame->setCurrentItem(item);
    return tvFrame->currentItem() == item;
}

void TfmEinstellungen::nodeChanged(QTreeWidgetItem *item, QTreeWidgetItem *previous)
{
    if (reverting_)
        return;
    if (current_ && previous) {
        // leaving the page writes what its editors hold; the tree keeps the focus it had, so that
        // keys go on moving through it
        const bool treeHadFocus = tvFrame->hasFocus();
        current_->setFocus();
        bool ok = false;
        kvui::Guarded([&] { ok = current_->ValidateSettings(); });
        if (ok && treeHadFocus)
            tvFrame->setFocus();
        if (!ok) {
            // the page keeps the focus: the tree goes back to its node, now and again once the
            // click or key that moved it (and the message box in between) is done with the tree
            auto revert = [this, previous] {
                reverting_ = true;
                tvFrame->setCurrentItem(previous);
                reverting_ = false;
            };
            revert();
            QMetaObject::invokeMethod(this, [this, previous, revert] {
                if (tvFrame->currentItem() != previous && paFrame->currentWidget() == current_)
                    revert();
            }, Qt::QueuedConnection);
            return;
        }
    }
    showNode(item);
}

void TfmEinstellungen::showNode(QTreeWidgetItem *item)
{
    if (!item || !classes_.contains(item)) {
        paFrame->setCurrentWidget(placeholder_);
        return;
    }
    const TNodeClass &c = classes_.value(item);
    TfrcEinstellungen *frame = frames_.value(c.ClassName);
    const bool created = !frame;
    if (created) {
        frame = qobject_cast<TfrcEinstellungen *>(c.Create(paFrame));
        frames_.insert(c.ClassName, frame);
        order_ << frame;
        paFrame->addWidget(frame);
        placeInTabOrder(tvFrame, frame);
    }
    // a new page is loaded before it is shown, the old one stays painted meanwhile: painting is
    // never switched off, for the wait form of the loading runs an event loop of its own
    const auto show = qScopeGuard([this, frame] {
        current_ = frame;
        paFrame->setCurrentWidget(frame);
    });
    if (auto *keys = qobject_cast<TfrPrgSchluessel *>(frame))
        keys->SetGruppeText(item->text(0));
    if (created)
        frame->LoadSettings();
}

void TfmEinstellungen::DoCloseQuery(bool &canClose)
{
    TfmLeer::DoCloseQuery(canClose);
    if (ModalResult() == mrOk && current_ && !current_->ValidateSettings())
        canClose = false;
    // cancelled ("Abbrechen", Escape): rows added on a page are not dropped without a question; a
    // stop signal ends the program without closing windows, so it never waits for this
    if (canClose && ModalResult() != mrOk
        && std::any_of(order_.begin(), order_.end(), [](const TfrcEinstellungen *f) { return f->Modified(); })
        && !HVS_Str::YesNoQuestion(QStringLiteral("Änderungen verwerfen!"), true))
        canClose = false;
}

void TfmEinstellungen::DoClose()
{
    const bool ok = ModalResult() == mrOk;
    for (TfrcEinstellungen *f : order_) {
        if (ok) {
            // what a page's grids and editors still hold goes into its transaction first
            kvui::PostPendingEdits(f);
            f->SaveSettings();
        } else {
            f->CancelSettings();
        }
    }
}

namespace fm_Einstellungen {

int Execute()
{
    return hvs_tools::ShowModalAndFree<TfmEinstellungen>([](TfmEinstellungen &) {});
}

} // namespace fm_Einstellungen
