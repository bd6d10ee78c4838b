/*
 * Lets the user pick a file, runs the derived class's Import on it and keeps the result pending
 * until the dialog is confirmed. RunImport clears what an earlier run left, then hands the memory
 * table and a progress object to Import; the grid shows that table through source_. Rows and
 * transaction belong together: discard() drops both on a new run, a cancel or a failure, and DoOk
 * commits.
 */
#include "foundation/ui/kvImportFrame.h"

#include "platform/core/kv_error.h"
#include "platform/core/kv_services.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TkvImportFrame::TkvImportFrame(kv::fb::Database &db, const kvui::TkvFieldTable &fields, QWidget *owner)
    : TfrLeer(owner), tr_(db, this, QStringLiteral("Tr")), db_(db), fields_(fields)
{
    kvui::CreateFields(fields_, rows_);
    rows_.Open();

    edDatei_ = new QLineEdit(this);
    edDatei_->setObjectName(QStringLiteral("edDatei"));
    lDatei_ = new QLabel(QStringLiteral("&Datei:"), this);
    lDatei_->setBuddy(edDatei_);
    btnDatei_ = new QPushButton(QStringLiteral("..."), this);
    btnDatei_->setFixedWidth(30);
    btnEinlesen_ = new QPushButton(QStringLiteral("&Einlesen"), this);
    connect(btnDatei_, &QPushButton::clicked, this, kvui::Slot([this] { ChooseFile(); }));
    connect(btnEinlesen_, &QPushButton::clicked, this, kvui::Slot([this] { RunImport(); }));

    grid_ = new kvui::TkvGrid(this);
    grid_->SetReadOnly(true);
    grid_->SetDataSource(&source_);
    grid_->SetColumns(kvui::GridColumns(fields_));
    lStatus_ = new QLabel(this);

    auto *file = new QHBoxLayout;
    file->addWidget(lDatei_);
    file->addWidget(edDatei_, 1);
    file->addWidget(btnDatei_);
    file->addWidget(btnEinlesen_);
    lay_ = new QVBoxLayout(this);
    lay_->addLayout(file);
    lay_->addWidget(grid_, 1);
    lay_->addWidget(lStatus_);
    resize(520, 360);
}

void TkvImportFrame::SetContentArea(QWidget *area)
{
    // Hidden, not deleted, because ChooseFile and RunImport go on using the edit and the status
    // label.
    for (QWidget *w : {static_cast<QWidget *>(lDatei_), static_cast<QWidget *>(edDatei_), static_cast<QWidget *>(btnDatei_),
                       static_cast<QWidget *>(btnEinlesen_), static_cast<QWidget *>(lStatus_)})
        w->hide();
    lay_->removeWidget(grid_);
    lay_->insertWidget(0, area, 1);
}

TkvImportFrame::~TkvImportFrame()
{
    // The grid is a child widget, which Qt deletes in the base destructor, after the members rows_
    // and source_ are gone. The dataset is therefore detached here, while all of them still exist.
    source_.SetDataSet(nullptr);
    tr_.rollbackIfActive();
}

void TkvImportFrame::ChooseFile()
{
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Datei öffnen"), edDatei_->text(), fileFilter_);
    if (!name.isEmpty())
        edDatei_->setText(name);
}

void TkvImportFrame::discard()
{
    // Import may stop in the middle of a row, so an open edit is cancelled before the table is
    // emptied.
    if (IsEditState(rows_.State()))
        rows_.Cancel();
    rows_.EmptyTable();
    tr_.rollbackIfActive();
}

bool TkvImportFrame::RunImport()
{
    const QString fileName = edDatei_->text().trimmed();
    // The file is checked before discard(), ahead of any change to the rows and transaction of an
    // earlier import.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        edDatei_->setFocus();
        RaiseInputError(QStringLiteral("Die Datei \"%1\" gibt es nicht").arg(fileName));
    }
    discard();
    lStatus_->clear();
    const std::unique_ptr<kv::Progress> progress = kv::NewProgress(progressCaption_);
    rows_.DisableControls();
    try {
        Import(fileName, rows_, *progress);
    } catch (const kv::EAbort &) {
        // A user's cancel ends here with a status text and false; other exceptions get the same
        // cleanup below but go on to the caller. Both paths must switch the controls on again, to
        // balance DisableControls.
        discard();
        rows_.EnableControls();
        lStatus_->setText(QStringLiteral("Abgebrochen"));
        return false;
    } catch (...) {
        discard();
        rows_.EnableControls();
        throw;
    }
    rows_.EnableControls();
    rows_.First();
    lStatus_->setText(QStringLiteral("%1 Sätze eingelesen").arg(rows_.RecordCount()));
    return true;
}

void TkvImportFrame::DoOk()
{
    tr_.commitIfActive();
}

void TkvImportFrame::DoCancel()
{
    discard();
}
