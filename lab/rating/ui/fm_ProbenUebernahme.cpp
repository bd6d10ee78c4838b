#include "lab/rating/ui/fm_ProbenUebernahme.h"

#include "database/dm/dm_DB.h"
#include "foundation/kvException.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

TfmProbenUebern::TfmProbenUebern(kv::fb::Database &db, int job, QWidget *owner) : TfmLeer(owner), db_(db), job_(job)
{
    setWindowTitle(QStringLiteral("Proben übernehmen"));
    wzProben = new QStackedWidget(this);
    auto *auswahl = new QWidget(wzProben);
    lvAuswahl = new QTreeWidget(auswahl);
    lvAuswahl->setObjectName(QStringLiteral("lvAuswahl"));
    lvAuswahl->setRootIsDecorated(false);
    cbAlle = new QCheckBox(auswahl);
    cbAlle->setChecked(true);
    auto *l1 = new QVBoxLayout(auswahl);
    l1->addWidget(lvAuswahl, 1);
    l1->addWidget(cbAlle);
    auto *uebernahme = new QWidget(wzProben);
    lProben = new QLabel(uebernahme);
    pbAlle = new QProgressBar(uebernahme);
    mErgebnis = new QPlainTextEdit(uebernahme);
    mErgebnis->setReadOnly(true);
    auto *l2 = new QVBoxLayout(uebernahme);
    l2->addWidget(lProben);
    l2->addWidget(pbAlle);
    l2->addWidget(mErgebnis, 1);
    wzProben->addWidget(auswahl);
    wzProben->addWidget(uebernahme);

    btnWeiter = new QPushButton(QStringLiteral("&Weiter >"), this);
    btnWeiter->setObjectName(QStringLiteral("btnWeiter"));
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    BindModalResult(btnAbbrechen, mrCancel);
    connect(btnWeiter, &QPushButton::clicked, this, [this] { Weiter(); });
    connect(cbAlle, &QCheckBox::toggled, this, [this](bool on) {
        if (busy_)
            return;
        busy_ = true;
        for (int i = 0; i < lvAuswahl->topLevelItemCount(); ++i)
            lvAuswahl->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        busy_ = false;
    });
    connect(lvAuswahl, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) { lvAuswahlChange(item); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnWeiter);
    buttons->addWidget(btnAbbrechen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(wzProben, 1);
    layout->addLayout(buttons);
    resize(560, 400);
}

TfmProbenUebern::~TfmProbenUebern() = default;

void TfmProbenUebern::SetMode(bool tourMode)
{
    work_ = std::make_unique<TProbenUebernahme>(db_, tourMode, job_);
    setWindowTitle(tourMode ? QStringLiteral("Tourenproben übernehmen") : QStringLiteral("Laborproben übernehmen"));
    cbAlle->setText(tourMode ? QStringLiteral("Alle Touren") : QStringLiteral("Alle Labordateien"));
    QStringList headers;
    const auto &cols = TProbenUebernahme::Columns(tourMode);
    for (const auto &c : cols)
        if (c.Width > 0)
            headers << QString::fromUtf8(c.Caption);
    lvAuswahl->setHeaderLabels(headers);
    int i = 0;
    for (const auto &c : cols)
        if (c.Width > 0)
            lvAuswahl->setColumnWidth(i++, c.Width + 20);
    FillList();
}

void TfmProbenUebern::FillList()
{
    busy_ = true;
    cbAlle->setChecked(true);
    lvAuswahl->clear();
    entries_ = work_->FillList();
    const auto &cols = TProbenUebernahme::Columns(work_->TourModus());
    for (const auto &e : entries_) {
        auto *item = new QTreeWidgetItem(lvAuswahl);
        int c = 0;
        for (int k = 0; k < int(cols.size()) && k < e.Columns.size(); ++k) {
            if (cols[k].Width <= 0)
                continue;
            item->setText(c, e.Columns[k]);
            item->setTextAlignment(c, cols[k].Alignment == 1 ? Qt::AlignRight : cols[k].Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
            ++c;
        }
        item->setCheckState(0, Qt::Checked);
    }
    btnWeiter->setEnabled(!entries_.empty());
    busy_ = false;
}

void TfmProbenUebern::lvAuswahlChange(QTreeWidgetItem *item)
{
    if (busy_ || work_->TourModus())
        return;
    busy_ = true;
    const int index = lvAuswahl->indexOfTopLevelItem(item);
    for (int j : TProbenUebernahme::Partners(entries_, index))
        lvAuswahl->topLevelItem(j)->setCheckState(0, item->checkState(0));
    busy_ = false;
}

bool TfmProbenUebern::Weiter()
{
    std::vector<TProbenUebernahme::TEntry> chosen;
    for (int i = 0; i < lvAuswahl->topLevelItemCount(); ++i)
        if (lvAuswahl->topLevelItem(i)->checkState(0) == Qt::Checked)
            chosen.push_back(entries_[size_t(i)]);
    if (chosen.empty())
        RaiseInputError(work_->TourModus() ? QStringLiteral("Es wurde keine Tour ausgewählt.")
                                           : QStringLiteral("Es wurde keine Labordatei ausgewählt."));
    work_->LockChosen(chosen);
    wzProben->setCurrentIndex(1);
    btnWeiter->setEnabled(false);
    return TakeOver();
}

bool TfmProbenUebern::TakeOver()
{
    int abgemeldet = 0;
    try {
        abgemeldet = work_->TakeOver([this](const QString &text, int pos, int total) {
            lProben->setText(text);
            pbAlle->setMaximum(total);
            pbAlle->setValue(pos);
            lProben->repaint();
        });
    } catch (const std::exception &e) {
        // everything of this run was rolled back and its locks released
        mErgebnis->setPlainText(QStringLiteral("Die Übernahme wurde abgebrochen:\n%1").arg(QString::fromUtf8(e.what())));
        btnAbbrechen->setText(QStringLiteral("&Ende"));
        throw;
    }
    pbAlle->setValue(pbAlle->maximum());
    QStringList lines;
    lines << QStringLiteral("Verarbeitungsjob %1").arg(work_->VerarbJob());
    lines << QStringLiteral("%1 Lieferantenmonate bewertet").arg(int(work_->Bewertungen().size()) - work_->BewertungsFehler().size());
    for (const auto &m : work_->Molkereien())
        lines << QStringLiteral("Molkerei %1").arg(m.first);
    if (!work_->BewertungsFehler().isEmpty())
        lines << QStringLiteral("Nicht bewertet:") << work_->BewertungsFehler();
    mErgebnis->setPlainText(lines.join(QLatin1Char('\n')));
    btnAbbrechen->setText(QStringLiteral("&Ende"));
    if (abgemeldet > 0)
        HVS_Str::ShowInfo(QStringLiteral("ACHTUNG!! Es wurde(n) %1 Probe(n) mit Status 'Lieferant abgemeldet' übernommen!").arg(abgemeldet));
    if (!work_->BewertungsFehler().isEmpty())
        HVS_Str::ShowInfo(QStringLiteral("Diese Lieferantenmonate wurden nicht bewertet:\n%1").arg(work_->BewertungsFehler().join(QLatin1Char('\n'))));
    return true;
}

namespace fm_ProbenUebernahme {

void Execute(bool tourMode)
{
    hvs_tools::ShowModalAndFree<TfmProbenUebern>([&](TfmProbenUebern &f) { f.SetMode(tourMode); }, dmDB->db,
                                                 dmDB->GetAnmeldung(1), nullptr);
}

} // namespace fm_ProbenUebernahme
