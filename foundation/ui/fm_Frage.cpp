/*
 * Puts a question with three buttons and turns the modal result into 1, 2 or 0. Each button ends
 * the modal run through its bound result, and Ask maps whatever is neither yes nor no to 0.
 */
#include "foundation/ui/fm_Frage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfmFrage::TfmFrage(QWidget *owner) : TfmLeer(owner)
{
    setWindowTitle(QStringLiteral("Bestätigen"));
    setSizeGripEnabled(false);
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    lFrage = new QLabel(this);
    lFrage->setObjectName(QStringLiteral("lFrage"));
    lFrage->setAlignment(Qt::AlignCenter);
    lFrage->setWordWrap(true);
    lFrage->setMinimumSize(180, 30);
    btnJa = new QPushButton(QStringLiteral("&Ja"), this);
    btnNein = new QPushButton(QStringLiteral("&Nein"), this);
    btnAbbrechen = new QPushButton(QStringLiteral("&Abbrechen"), this);
    BindModalResult(btnJa, mrYes);
    BindModalResult(btnNein, mrNo);
    // Bound to mrAbort, this button does not get the cancel mark; Escape finds it by its caption,
    // "&Abbrechen" being compared without the "&".
    BindModalResult(btnAbbrechen, mrAbort);

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(lFrage, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnJa);
    buttons->addWidget(btnNein);
    buttons->addWidget(btnAbbrechen);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top, 1);
    lay->addLayout(buttons);
    setTabOrder(btnJa, btnNein);
    setTabOrder(btnNein, btnAbbrechen);
    resize(264, 91);
}

namespace fm_Frage {

int Ask(const QString &question)
{
    std::unique_ptr<TfmFrage> dlg(new TfmFrage(nullptr));
    dlg->lFrage->setText(question);
    // With the focus here, Return straight after opening answers 0 rather than yes.
    dlg->btnAbbrechen->setFocus();
    switch (dlg->ShowModal()) {
    case mrYes: return 1;
    case mrNo: return 2;
    // Takes in mrAbort from the button and mrCancel from closing the window.
    default: return 0;
    }
}

} // namespace fm_Frage
