/*
 * Shows the standard message box and translates between its buttons and the mb values. The text
 * passes through one mark walker, once for the rich text on screen and once for the plain
 * accessible description. While the box runs, an application-wide event filter holds back typed
 * keys; it is removed before the answer is read from the clicked button.
 */
#include "platform/ui/kv_msgdlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace kvui {

QString MessageCaption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning: return QStringLiteral("Warnung");
    case TMsgDlgType::Error: return QStringLiteral("Fehler");
    case TMsgDlgType::Information: return QStringLiteral("Information");
    case TMsgDlgType::Confirmation: return QStringLiteral("Bestätigen");
    }
    return {};
}

namespace {

// Hands out each visible character with a flag for underlining: "&Ja && Nein" gives an underlined
// J and one plain ampersand. A single '&' at the very end produces nothing.
template <class Emit>
void walkMnemonics(const QString &text, Emit out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&' && i + 1 < text.size()) {
            ++i;
            out(text.at(i), text.at(i) != u'&');
        } else if (c != u'&') {
            out(c, false);
        }
    }
}

QString escapeChar(QChar c)
{
    switch (c.unicode()) {
    case u'<': return QStringLiteral("&lt;");
    case u'>': return QStringLiteral("&gt;");
    case u'&': return QStringLiteral("&amp;");
    case u'"': return QStringLiteral("&quot;");
    case u'\n': return QStringLiteral("<br>");
    case u'\r': return {};
    default: return QString(c);
    }
}

} // namespace

QString MnemonicToRichText(const QString &text)
{
    QString out;
    // Starting as if after a line break makes a space at the start of the text count as a leading
    // one.
    QChar last = u'\n';
    walkMnemonics(text, [&](QChar c, bool underlined) {
        // a single space stays a place to wrap; only further ones (and one at a line's start)
        // are kept from collapsing
        const QString shown = c == u' ' && (last == u' ' || last == u'\n') ? QStringLiteral("&nbsp;") : escapeChar(c);
        last = c;
        out += underlined ? QStringLiteral("<u>") + shown + QStringLiteral("</u>") : shown;
    });
    return out;
}

QString StripMnemonics(const QString &text)
{
    QString out;
    walkMnemonics(text, [&](QChar c, bool) { out += c; });
    return out;
}

namespace {

// While its box is the top modal window: keys for the windows behind it are dropped, and the
// box's own only once a person could have read it (a Return or blank typed on would press its
// default button, and the keys after it would go on into the window's next field).
class TypedAheadGuard : public QObject {
public:
    explicit TypedAheadGuard(QWidget *box) : box_(box)
    {
        box->setProperty(TakesKeysProperty, false);
        // The box is the timer's context, so a box closed before the time is up is not touched any
        // more.
        QTimer::singleShot(KeysHeldMs, box, [box] { box->setProperty(TakesKeysProperty, true); });
        qApp->installEventFilter(this);
    }
    ~TypedAheadGuard() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        const QEvent::Type t = e->type();
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
            return false;
        // The filter sees the events of all kinds of objects; those that are not widgets pass, as
        // does everything while another modal window lies over the box.
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || !box_ || QApplication::activeModalWidget() != box_)
            return false;
        if (w->window() != box_)
            return true;
        return !box_->property(TakesKeysProperty).toBool();
    }

private:
    QPointer<QWidget> box_;
};

} // namespace

int MessageDlg(const QString &text, TMsgDlgType type, int buttons, int defaultButton)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(MessageCaption(type));
    switch (type) {
    case TMsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    box.setTextFormat(Qt::RichText);
    box.setText(MnemonicToRichText(text));
    box.setAccessibleDescription(StripMnemonics(text));

    struct Def { int btn; const char16_t *caption; QMessageBox::ButtonRole role; };
    static const Def defs[] = {
        {mbYes, u"&Ja", QMessageBox::YesRole},
        {mbNo, u"&Nein", QMessageBox::NoRole},
        {mbOK, u"OK", QMessageBox::AcceptRole},
        {mbCancel, u"Abbrechen", QMessageBox::RejectRole},
        {mbAbort, u"&Abbrechen", QMessageBox::RejectRole},
    };
    // With Yes and No (4 + 8 = 12) the Cancel bit is missing and the No bit set, so Escape and the
    // close button answer mbNo.
    int escapeResult = (buttons & mbCancel) ? mbCancel : (buttons & mbNo) ? mbNo : mbOK;
    QList<std::pair<QAbstractButton *, int>> made;
    for (const Def &d : defs) {
        if (!(buttons & d.btn))
            continue;
        QPushButton *b = box.addButton(QString::fromUtf16(d.caption), d.role);
        b->setObjectName(QStringLiteral("btn%1").arg(d.btn));
        made.append({b, d.btn});
        // A default that is not among the requested buttons is never reached here, and the box
        // keeps its own choice.
        if (d.btn == defaultButton)
            box.setDefaultButton(b);
        if (d.btn == escapeResult)
            box.setEscapeButton(b);
    }
    {
        // The inner block ends the filter as soon as exec returns, also when it is left by an
        // exception, and while the box still exists.
        const TypedAheadGuard guard(&box);
        box.exec();
    }
    for (const auto &[b, result] : made)
        if (box.clickedButton() == b)
            return result;
    // Reached when the box closed without one of the buttons made above.
    return escapeResult;
}

} // namespace kvui
