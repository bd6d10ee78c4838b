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
    : TfrLeer(owner), Tr(db, this, QStringLiteral("Tr")), db_(db), fields_(fields)
{
    kvui::CreateFields(fields_, Rows);
    Rows.Open();

    edDatei = new QLineEdit(this);
    edDatei->setObjectName(QStringLiteral("edDatei"));
    lDatei_ = new QLabel(QStringLiteral("&Datei:"), this);
    lDatei_->setBuddy(edDatei);
    btnDatei = new QPushButton(QStringLiteral("..."), this);
    btnDatei->setFixedWidth(30);
    btnEinlesen = new QPushButton(QStringLiteral("&Einlesen"), this);
    connect(btnDatei, &QPushButton::clicked, this, kvui::Slot([this] { ChooseFile(); }));
    connect(btnEinlesen, &QPushButton::clicked, this, kvui::Slot([this] { RunImport(); }));

    Grid = new kvui::TkvGrid(this);
    Grid->SetReadOnly(true);
    Grid->SetDataSource(&Source);
    Grid->SetColumns(kvui::GridColumns(fields_));
    lStatus = new QLabel(this);

    auto *file = new QHBoxLayout;
    file->addWidget(lDatei_);
    file->addWidget(edDatei, 1);
    file->addWidget(btnDatei);
    file->addWidget(btnEinlesen);
    lay_ = new QVBoxLayout(this);
    lay_->addLayout(file);
    lay_->addWidget(Grid, 1);
    lay_->addWidget(lStatus);
    resize(520, 360);
}

void TkvImportFrame::SetContentArea(QWidget *area)
{
    for (QWidget *w : {static_cast<QWidget *>(lDatei_), static_cast<QWidget *>(edDatei), static_cast<QWidget *>(btnDatei),
                       static_cast<QWidget *>(btnEinlesen), static_cast<QWidget *>(lStatus)})
        w->hide();
    lay_->removeWidget(Grid);
    lay_->insertWidget(0, area, 1);
}

TkvImportFrame::~TkvImportFrame()
{
    Source.SetDataSet(nullptr);
    Tr.rollbackIfActive();
}

void TkvImportFrame::ChooseFile()
{
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Datei öffnen"), edDatei->text(), FileFilter);
    if (!name.isEmpty())
        edDatei->setText(name);
}

void TkvImportFrame::discard()
{
    if (IsEditState(Rows.State()))
        Rows.Cancel();
    Rows.EmptyTable();
    Tr.rollbackIfActive();
}

bool TkvImportFrame::RunImport()
{
    const QString fileName = edDatei->text().trimmed();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        edDatei->setFocus();
        RaiseInputError(QStringLiteral("Die Datei \"%1\" gibt es nicht").arg(fileName));
    }
    discard();
    lStatus->clear();
    const std::unique_ptr<kv::Progress> progress = kv::NewProgress(ProgressCaption);
    Rows.DisableControls();
    try {
        Import(fileName, Rows, *progress);
    } catch (const kv::EAbort &) {
        discard();
        Rows.EnableControls();
        lStatus->setText(QStringLiteral("Abgebrochen"));
        return false;
    } catch (...) {
        discard();
        Rows.EnableControls();
        throw;
    }
    Rows.EnableControls();
    Rows.First();
    lStatus->setText(QStringLiteral("%1 Sätze eingelesen").arg(Rows.RecordCount()));
    return true;
}

void TkvImportFrame::DoOk()
{
    Tr.commitIfActive();
}

void TkvImportFrame::DoCancel()
{
    discard();
}
