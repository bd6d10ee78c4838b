#pragma once
// The two searches the letter pages need beside the product's: an article (KV_ARTIKEL) by its
// number, shown as number and name, and a letter layout (KV_LISTE of kind 3) by its name,
// shown as name and text.
#include "database/product/kvStdSearch.h"

class TkvsArtikel : public TkvsCustom {
public:
    explicit TkvsArtikel(ThvsFIBSearchItem &item);
    QString ClassName() const override { return QStringLiteral("TkvsArtikel"); }
    QString AllTextsSQL() const override;

protected:
    void GetSQLTemplates() override;
};

class TkvsBriefLayout : public TkvsCustom {
public:
    explicit TkvsBriefLayout(ThvsFIBSearchItem &item);
    QString ClassName() const override { return QStringLiteral("TkvsBriefLayout"); }
    QString AllTextsSQL() const override;

protected:
    void GetSQLTemplates() override;
};

namespace kvEinstSearch {
// Registers both classes (again is harmless).
void Register();
} // namespace kvEinstSearch
