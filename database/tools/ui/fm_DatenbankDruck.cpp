/*
 * Connects a tree of schema nodes with a rendered document and keeps the toolbar in step with
 * both. BuildTree fills nodes_, and every tree item carries its index into that list. Selecting an
 * item leads to RenderNode, the collective button to Sammeldruck; both replace doc_ and go on
 * through showDocument to ShowPage. Preview, printer and PDF all read this one doc_, so the output
 * is whatever was rendered last. rendering_ marks a running render, and updateButtons must be
 * called after doc_, page_ or rendering_ has changed.
 */
#include "database/tools/ui/fm_DatenbankDruck.h"

#include "foundation/ui/hvs_tools_ui.h"
#include "platform/ui/kv_boundary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QToolButton *button(QToolBar *bar, const QString &text, const char *name)
{
    auto *b = new QToolButton(bar);
    b->setText(text);
    b->setObjectName(QLatin1String(name));
    bar->addWidget(b);
    return b;
}
} // namespace

TfmDatenbankDruck::TfmDatenbankDruck(QWidget *owner, const THvsIBDef &def) : THvsForm(owner), def_(def)
{
    setObjectName(QStringLiteral("fmDatenbankDruck"));
    setWindowTitle(QStringLiteral("Datenbankbeschreibung"));
    resize(1000, 700);
    auto *bar = new QToolBar(this);
    tbSchliessen = button(bar, QStringLiteral("Schließen"), "tbSchliessen");
    tbDrucken = button(bar, QStringLiteral("Drucken"), "tbDrucken");
    tbPdf = button(bar, QStringLiteral("als PDF speichern"), "tbPdf");
    tbSammeldruck = button(bar, QStringLiteral("Sammeldruck"), "tbSammeldruck");
    bar->addSeparator();
    tbErste = button(bar, QStringLiteral("|<"), "tbErste");
    tbVorige = button(bar, QStringLiteral("<"), "tbVorige");
    tbNaechste = button(bar, QStringLiteral(">"), "tbNaechste");
    tbLetzte = button(bar, QStringLiteral(">|"), "tbLetzte");
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("Proceduren "), bar));
    cbProceduren = new QComboBox(bar);
    cbProceduren->setObjectName(QStringLiteral("cbProceduren"));
    // The order of the entries must match the values of TProceduren, because options() casts the
    // index straight to that type.
    cbProceduren->addItems({QStringLiteral("vollständig"), QStringLiteral("Kopf"), QStringLiteral("nur Übersicht")});
    cbProceduren->setCurrentIndex(2);
    bar->addWidget(cbProceduren);
    cbSortieren = new QCheckBox(QStringLiteral("Sortieren"), bar);
    cbSortieren->setObjectName(QStringLiteral("cbSortieren"));
    bar->addWidget(cbSortieren);

    tvDef = new QTreeWidget(this);
    tvDef->setObjectName(QStringLiteral("tvDef"));
    tvDef->setHeaderHidden(true);
    sbPreview = new QScrollArea(this);
    sbPreview->setObjectName(QStringLiteral("sbPreview"));
    sbPreview->setAlignment(Qt::AlignHCenter);
    sbPreview->setBackgroundRole(QPalette::Dark);
    imPage = new QLabel(sbPreview);
    imPage->setObjectName(QStringLiteral("imPage"));
    sbPreview->setWidget(imPage);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(tvDef);
    split->addWidget(sbPreview);
    split->setStretchFactor(1, 3);
    sbStatus = new QLabel(this);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(bar);
    lay->addWidget(split, 1);
    lay->addWidget(sbStatus);

    // The page buttons pass their target without checking it, since ShowPage ignores numbers
    // outside the document.
    connect(tbSchliessen, &QToolButton::clicked, this, [this] { close(); });
    connect(tbSammeldruck, &QToolButton::clicked, this, kvui::Slot([this] { Sammeldruck(); }));
    connect(tbErste, &QToolButton::clicked, this, [this] { ShowPage(1); });
    connect(tbVorige, &QToolButton::clicked, this, [this] { ShowPage(page_ - 1); });
    connect(tbNaechste, &QToolButton::clicked, this, [this] { ShowPage(page_ + 1); });
    connect(tbLetzte, &QToolButton::clicked, this, [this] { ShowPage(int(doc_.pages.size())); });
    // clicked is not emitted when code calls setChecked(), so a change made that way needs its own
    // call of BuildTree.
    connect(cbSortieren, &QCheckBox::clicked, this, kvui::Slot([this] { BuildTree(); }));
    // The new current item is null when the tree no longer has one; the document shown last then
    // stays.
    connect(tvDef, &QTreeWidget::currentItemChanged, this, kvui::Slot([this](QTreeWidgetItem *item, QTreeWidgetItem *) {
                if (item)
                    RenderNode(item);
            }));
    connect(tbPdf, &QToolButton::clicked, this, kvui::Slot([this] {
                const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("als PDF speichern unter ..."), QString(),
                                                                  QStringLiteral("PDF (*.pdf)"));
                if (!name.isEmpty())
                    SavePdf(name);
            }));
    // A cancelled dialog prints nothing. The button is enabled only while doc_ has pages.
    connect(tbDrucken, &QToolButton::clicked, this, kvui::Slot([this] {
                QPrinter printer;
                QPrintDialog dlg(&printer, this);
                if (dlg.exec() == QDialog::Accepted)
                    kv::report::printDocument(doc_, printer);
            }));
    // Comes last because it ends in updateButtons, which uses the status line and nearly all
    // toolbar buttons; they must exist by then.
    BuildTree();
}

// Read at the moment of rendering. No signal of cbProceduren is connected, so another choice there
// shows only after the next node or collective print is rendered.
hvsIBDefDruck::TOptions TfmDatenbankDruck::options() const
{
    hvsIBDefDruck::TOptions o;
    o.Sortieren = cbSortieren->isChecked();
    o.Proceduren = static_cast<hvsIBDefDruck::TProceduren>(cbProceduren->currentIndex());
    return o;
}

void TfmDatenbankDruck::BuildTree()
{
    // Clearing and filling the tree can change the current item. Without the block this would call
    // RenderNode while nodes_ is empty or only partly filled.
    const QSignalBlocker block(tvDef);
    tvDef->clear();
    nodes_.clear();
    auto add = [this](QTreeWidgetItem *item, const hvsIBDefDruck::TNode &n) {
        item->setText(0, n.Text);
        // The index is the size of nodes_ before the node is appended, so this line must stay
        // ahead of push_back: the first top node gets 0 and its first child 1.
        item->setData(0, Qt::UserRole, int(nodes_.size()));
        nodes_.push_back(n);
    };
    for (const auto &top : hvsIBDefDruck::TopNodes(def_)) {
        auto *item = new QTreeWidgetItem(tvDef);
        add(item, top);
        // Only the children follow the sort box; the top nodes keep the order in which TopNodes
        // returns them.
        for (const auto &child : hvsIBDefDruck::Children(top, cbSortieren->isChecked()))
            add(new QTreeWidgetItem(item), child);
    }
    updateButtons();
}

void TfmDatenbankDruck::RenderNode(QTreeWidgetItem *item)
{
    // A call arriving during a running render returns at once, so doc_ is not replaced halfway
    // through.
    if (rendering_)
        return;
    {
        // The inner block ends before showDocument, so rendering_ is false again when
        // updateButtons decides about the print buttons. The guard also resets the flag if Render
        // throws.
        const QScopedValueRollback<bool> busy(rendering_, true);
        doc_ = hvsIBDefDruck::Render(def_, nodes_.at(size_t(item->data(0, Qt::UserRole).toInt())), options());
    }
    showDocument();
}

void TfmDatenbankDruck::Sammeldruck()
{
    if (rendering_)
        return;
    {
        const QScopedValueRollback<bool> busy(rendering_, true);
        // Switched off by hand, because updateButtons runs again only after the whole definition
        // has been rendered; showDocument then sets both buttons anew.
        tbDrucken->setEnabled(false);
        tbSammeldruck->setEnabled(false);
        doc_ = hvsIBDefDruck::RenderAll(def_, options());
    }
    showDocument();
}

void TfmDatenbankDruck::showDocument()
{
    // The old page number belongs to the previous document. For a document without pages
    // ShowPage(1) returns without doing anything, so the old picture is removed here and the
    // status reads "Seite 0/0".
    page_ = 0;
    ShowPage(1);
    if (doc_.pages.empty()) {
        imPage->clear();
        imPage->resize(0, 0);
        updateButtons();
    }
}

void TfmDatenbankDruck::ShowPage(int page)
{
    const int count = int(doc_.pages.size());
    // An invalid number leaves the page, the picture and the buttons as they are.
    if (page < 1 || page > count)
        return;
    page_ = page;
    // page_ counts from 1, pageImage from 0: page 3 is image 2.
    imPage->setPixmap(QPixmap::fromImage(kv::report::pageImage(doc_, page_ - 1, 96)));
    imPage->adjustSize();
    updateButtons();
}

void TfmDatenbankDruck::updateButtons()
{
    // On page 1 of 3 only the two forward buttons are on, on page 3 only the two backward ones.
    // Without pages both numbers are 0, and all four are off.
    const int count = int(doc_.pages.size());
    sbStatus->setText(QStringLiteral("Seite %1/%2").arg(page_).arg(count));
    tbErste->setEnabled(page_ > 1);
    tbVorige->setEnabled(page_ > 1);
    tbNaechste->setEnabled(page_ < count);
    tbLetzte->setEnabled(page_ < count);
    tbDrucken->setEnabled(count > 0 && !rendering_);
    tbSammeldruck->setEnabled(!rendering_);
    tbPdf->setEnabled(count > 0);
}

void TfmDatenbankDruck::SavePdf(const QString &fileName)
{
    // The ending is always .pdf: completeBaseName drops just the last suffix, so "plan.v2.txt"
    // becomes "plan.v2.pdf" and "plan" becomes "plan.pdf". A name without a folder gets the path
    // ".".
    const QFileInfo fi(fileName);
    kv::report::writePdf(doc_, fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".pdf"),
                         QStringLiteral("Datenbankbeschreibung"));
}

namespace hvsIBDefDruck {

void PrintDatenbank(const THvsIBDef &def)
{
    // The window keeps only a reference to def, which therefore has to live until the modal call
    // returns.
    hvs_tools::ShowModalAndFree<TfmDatenbankDruck>([](TfmDatenbankDruck &) {}, nullptr, def);
}

} // namespace hvsIBDefDruck
