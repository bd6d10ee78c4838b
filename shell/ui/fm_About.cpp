/*
 * Builds the about box and fills it while constructing, so a caller only has to show it. The
 * version is read from the running executable, whereas the date is fixed at build time and
 * formatted by BuildDateText.
 */
#include "shell/ui/fm_About.h"

#include "foundation/hvs_tools.h"
#include "kv_build_info.h"
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_format.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TfmAbout::TfmAbout(QWidget *owner) : TfmLeer(owner)
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("Über ..."));
    setSizeGripEnabled(false);
    setProperty("helpKeyword", QStringLiteral("ueber"));

    auto *panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *grid = new QGridLayout(panel);
    lVersion = new QLabel(panel);
    lVersion->setObjectName(QStringLiteral("lVersion"));
    lVersDatum = new QLabel(panel);
    lVersDatum->setObjectName(QStringLiteral("lVersDatum"));
    // The rows copy the label pointers, so lVersion and lVersDatum have to be created before this
    // table. Another line in the box needs just another entry, as the loop counts the grid rows
    // itself.
    const struct {
        const char *caption;
        QLabel *value;
    } rows[] = {{"Programm", new QLabel(QStringLiteral("Korvanel"), panel)}, {"Version", lVersion}, {"Datum", lVersDatum}};
    int r = 0;
    for (const auto &row : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.caption), panel), r, 0);
        grid->addWidget(row.value, r, 1);
        ++r;
    }
    // The value column takes the spare width, which keeps the captions narrow.
    grid->setColumnStretch(1, 1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    // OK closes the dialog with mrOk; no further handler is needed.
    BindModalResult(btnOK, mrOk);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addStretch();
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(panel);
    lay->addLayout(buttons);
    resize(300, 160);

    lVersion->setText(hvs_tools::GetFileVersion(QCoreApplication::applicationFilePath()));
    lVersDatum->setText(fm_About::BuildDateText());
}


namespace fm_About {

QString BuildDateText()
{
    // The macro has to be a string literal in the form yyyy-MM-dd. Other text gives an invalid
    // QDate, which would then go into the conversion.
    const QDate d = QDate::fromString(QStringLiteral(KV_BUILD_DATE_ISO), Qt::ISODate);
    return kv::DateToStr(kv::TDateTime::fromDate(d));
}

} // namespace fm_About
TfmAbout::~TfmAbout() = default;
