#pragma once
// The product's search box and its four search classes: addresses (dairy, supplier, information
// recipient) by number or name, keys of a key group, sample-value kinds, and the S-classes of a
// dairy. Which key group a key field takes is the key table's (kvFieldKeys): windows make their
// key items from it (hvsFIBSearchBox_ui::AddKeyFields) and set only how a key is shown; address and
// sample-kind items are still added by the window, naming their class.
#include "database/data/hvsFIBSearch.h"

enum class TKVAdresse { adMolkerei, adLieferant, adInfoEmpf };
enum class TKVAdrAnzeige { aaNummer, aaKurzname, aaNrKurzname };
enum class TKVSchlAnzeige { saKurzname, saText, saKurznameText };
enum class TKVProbenart { paAArt, paSKlasse, paMittelwert, paScan };

class TkvSearchBox : public ThvsCustomFIBSearchBox {
public:
    TkvSearchBox();
    int Molkerei() const { return molkerei_; }
    // Supplier and S-class searches offer only this dairy's rows (0: no dairy).
    void SetMolkerei(int id);

private:
    int molkerei_ = 0;
};

class TkvsCustom : public TCustomHvsFIBSearch {
public:
    using TCustomHvsFIBSearch::TCustomHvsFIBSearch;
    void InitListDataSet(TDataSet &ds) override;

protected:
    std::vector<ThvsSearchFieldBeschreibung> Columns;
};

class TkvsAdresse : public TkvsCustom {
public:
    explicit TkvsAdresse(ThvsFIBSearchItem &item);
    QString ClassName() const override { return QStringLiteral("TkvsAdresse"); }
    TSearchEditorKind EditorKind() const override { return TSearchEditorKind::PopupEdit; }
    TKVAdresse Umfang() const { return umfang_; }
    void SetUmfang(TKVAdresse v);
    TKVAdrAnzeige Anzeige() const { return anzeige_; }
    void SetAnzeige(TKVAdrAnzeige v);
    int Molkerei() const { return molkerei_; }
    void SetMolkerei(int id) { molkerei_ = id; }
    QString GetDisplayFormat() const override;
    QString FormatRow(kv::fb::Statement &q, int mode) const override;
    void InitListDataSet(TDataSet &ds) override;
    QString AllTextsSQL() const override;

protected:
    void GetSQLTemplates() override;

private:
    TKVAdresse umfang_ = TKVAdresse::adMolkerei;
    TKVAdrAnzeige anzeige_ = TKVAdrAnzeige::aaNummer;
    int molkerei_ = 0;
};

// The box's address item of the field: the search over the given addresses, shown as chosen.
TkvsAdresse &AddAdresse(ThvsCustomFIBSearchBox &box, const QString &field, TKVAdresse umfang,
                        TKVAdrAnzeige anzeige = TKVAdrAnzeige::aaNrKurzname);

class TkvsCustomSchluessel : public TkvsCustom {
public:
    using TkvsCustom::TkvsCustom;
    bool KurzText = true;
    QString Filter() const { return filter_; }
    // Keys to offer instead of the active ones, "1,3"; only whole numbers are taken.
    void SetFilter(const QString &filter) { filter_ = filter; }
    // A few keys, each with its short name and text.
    QStringList ListTexts() override { return ListRowTexts(); }

protected:
    // The head of the three templates with the key (K), short name (S) and text (T) columns.
    void SchluesselTemplates(const QString &tail);
    QString K, S, T, Table;

private:
    QString filter_;
};

class TkvsSchluessel : public TkvsCustomSchluessel {
public:
    explicit TkvsSchluessel(ThvsFIBSearchItem &item);
    QString ClassName() const override { return QStringLiteral("TkvsSchluessel"); }
    int Gruppe() const { return gruppe_; }
    void SetGruppe(int gruppe);
    TKVSchlAnzeige Anzeige() const { return anzeige_; }
    void SetAnzeige(TKVSchlAnzeige v);
    QString FormatRow(kv::fb::Statement &q, int mode) const override;
    QString AllTextsSQL() const override;

protected:
    void GetSQLTemplates() override;

private:
    int gruppe_ = 0;
    TKVSchlAnzeige anzeige_ = TKVSchlAnzeige::saKurzname;
};

class TkvsProbenart : public TkvsCustomSchluessel {
public:
    explicit TkvsProbenart(ThvsFIBSearchItem &item);
    QString ClassName() const override { return QStringLiteral("TkvsProbenart"); }
    TKVProbenart Anzeige() const { return anzeige_; }
    void SetAnzeige(TKVProbenart v);
    QString FormatRow(kv::fb::Statement &q, int mode) const override;
    // The condition on KV_SCHL_PWERT that picks the kinds of one family ("AART=1", ...).
    static QString FamilyCondition(TKVProbenart family);

protected:
    void GetSQLTemplates() override;

private:
    TKVProbenart anzeige_ = TKVProbenart::paAArt;
};

// An article (KV_ARTIKEL) by its number, shown as number and name.
class TkvsArtikel : public TkvsCustom {
public:
    explicit TkvsArtikel(ThvsFIBSearchItem &item);
    QString ClassName() const override { return QStringLiteral("TkvsArtikel"); }
    QString AllTextsSQL() const override;

protected:
    void GetSQLTemplates() override;
};

// A letter layout (KV_LISTE of kind 3) by its name, shown as name and text.
class TkvsBriefLayout : public TkvsCustom {
public:
    explicit TkvsBriefLayout(ThvsFIBSearchItem &item);
    QString ClassName() const override { return QStringLiteral("TkvsBriefLayout"); }
    QString AllTextsSQL() const override;

protected:
    void GetSQLTemplates() override;
};

class TkvsMolkSKlasse : public TkvsCustom {
public:
    explicit TkvsMolkSKlasse(ThvsFIBSearchItem &item);
    QString ClassName() const override { return QStringLiteral("TkvsMolkSKlasse"); }
    TSearchEditorKind EditorKind() const override { return TSearchEditorKind::PopupEdit; }
    int Molkerei() const { return molkerei_; }
    void SetMolkerei(int id) { molkerei_ = id; }
    QString FormatRow(kv::fb::Statement &q, int mode) const override;
    QString AllTextsSQL() const override;

protected:
    void GetSQLTemplates() override;
    bool SearchValue(const QString &text, QVariant &value, QString &error) const override;

private:
    int molkerei_ = 0;
};

namespace kvStdSearch {
// Registers the four classes (done by the first search box too).
void Register();
void Unregister();
} // namespace kvStdSearch
