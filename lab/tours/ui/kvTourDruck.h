#pragma once
// Printing from the tour windows: "Druck" with its drop-down (the program lists of the current
// list kind to choose from, "Druck&vorlage bearbeiten", "&neue Liste"). The window says which
// list kind holds and how a list is printed; the chosen list is stored for the user.
#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QToolButton;
class QWidget;

class TkvTourDruck : public QObject {
    Q_OBJECT
public:
    // job 0: the logged-in user's, asked when a choice is stored.
    TkvTourDruck(QWidget *owner, int job);

    // Prints the list (design: in the layout editor); errors are shown by the caller's boundary.
    std::function<void(int liste, bool design)> DoPrint;

    void SetListenArt(int art);
    int ListenArt() const { return art_; }
    // The chosen list of the kind (the user's active one until another is chosen).
    int Liste();
    void Print(bool design);
    void ChooseListe(int liste);
    void NeueListe();
    // The button carrying "Druck" and its menu.
    QToolButton *CreateButton(QWidget *parent);

    QAction *acDruck, *acDruckVorlage, *acDruckNeu, *acDruckAuswahl;
    QMenu *mAuswListe;
    QMenu *pmDruck;

private:
    void fill();
    void check(int liste);
    int job_;
    int art_ = 0;
    int filled_ = 0; // the kind the menu holds
    int liste_ = 0;
};
