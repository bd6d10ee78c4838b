#pragma once
// Progress of long work that may be cancelled. Headless code (imports, runs, exports) takes a
// Progress and reports through it; a window shows it in a progress dialog with Cancel, tests and
// servers pass the silent one. Cancelled() raises the silent abort once the user cancelled, so
// the work ends where it is and its transaction is rolled back by its owner.
#include <QString>

namespace kv {

class Progress {
public:
    virtual ~Progress() = default;
    // A new stage with `total` steps (0: unknown) and its text.
    virtual void Start(int total, const QString &text = {}) = 0;
    // One or more steps done.
    virtual void Step(int count = 1) = 0;
    virtual void SetText(const QString &text) = 0;
    // Raises kv::EAbort when the user cancelled; otherwise returns.
    virtual void Cancelled() = 0;

    int Position() const { return position_; }
    int Total() const { return total_; }
    QString Text() const { return text_; }

protected:
    int position_ = 0;
    int total_ = 0;
    QString text_;
};

// Counts and never cancels on its own; Cancel() makes the next Cancelled() raise (a test ending
// work half-way, a server shutting down).
class SilentProgress : public Progress {
public:
    void Start(int total, const QString &text = {}) override;
    void Step(int count = 1) override;
    void SetText(const QString &text) override { text_ = text; }
    void Cancelled() override;
    void Cancel() { cancelled_ = true; }

private:
    bool cancelled_ = false;
};

} // namespace kv
