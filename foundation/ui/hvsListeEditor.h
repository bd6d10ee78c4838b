#pragma once
// The plain chooser "Anzeige einstellen": available fields on the left in data-set order, shown
// fields on the right in their order; moving a field back puts it at its data-set place.
#include <QDialog>

class QListWidget;
class QPushButton;

class TfmListeAuswahlFelder : public QDialog {
    Q_OBJECT
public:
    TfmListeAuswahlFelder(const QStringList &offered, const QStringList &chosen, QWidget *parent = nullptr);
    QStringList Chosen() const;
    QListWidget *lbVerfuegbar() const { return left_; }
    QListWidget *lbAngezeigt() const { return right_; }
    void Add();
    void AddAll();
    void Remove();
    void RemoveAll();

private:
    void updateActions();
    void moveSelected(QListWidget *from, QListWidget *to, bool keepOrder);
    QStringList offered_;
    QListWidget *left_, *right_;
    QPushButton *add_, *addAll_, *remove_, *removeAll_;
};

namespace hvsListeEditor {
// Makes the dialog the chooser of the plain list containers.
void Install();
} // namespace hvsListeEditor
