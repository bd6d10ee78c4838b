/*
 * Checks the complete ADIS dictionary: its entities and item layouts, and whether what is written
 * from it can be read back. Files are filled through a callback, saved to bytes, compared with
 * stored golden files and then parsed by the separate reader in hvs_AdisStream. Writer and reader
 * both have a class ThvsAdisItem, so the reader's types are written with their namespace. Sample
 * computes the same value for writing and for checking from item and line number alone, so no list
 * of expected values is needed.
 */
#include "interchange/hvs_AdisDatei.h"
#include "interchange/hvs_AdisStream.h"

#include "support/kv_test.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace hvs_AdisCustomObjects;
using hvs_AdisDatei::ThvsAdisDatei;
using kv::Fixed4;
using kv::TDateTime;

namespace {

// The clock of the files made by newFile; a real clock would change the header and with it the
// golden files.
const TDateTime kWritten = TDateTime::encode(2017, 3, 15, 9, 5, 7);

// Golden files are compared byte for byte (Windows-1252, CR LF).
void expectGolden(const QByteArray &bytes, const QString &name)
{
    kvtest::expectGoldenBytes(bytes, QStringLiteral("interchange/") + name);
}

// Sets clock and header texts before the caller fills the file, because FillEntities writes the
// header line from them.
std::unique_ptr<ThvsAdisDatei> newFile()
{
    auto f = std::make_unique<ThvsAdisDatei>();
    f->Clock = [] { return kWritten; };
    f->SetHeader(QStringLiteral("Korvanel-Laborprogramm"), QStringLiteral("0.1.0.0"), QStringLiteral("AGRO2009"));
    return f;
}

struct EntityShape {
    qint32 nummer;
    int items;
    int width; // characters of a value line behind the prefix, 0: not checked
};

// The order counts: entities are compared by position, and the file is written in the same order.
// A new entity or item in the dictionary needs its change here as well. The header's width of 70
// is the sum 8+8+8+6+24+8+8.
const EntityShape kShapes[] = {
    {990001, 7, 70}, {880001, 12, 0}, {880002, 13, 0}, {880003, 11, 0}, {880004, 10, 0}, {880005, 24, 0},
    {880006, 18, 0}, {880033, 20, 0}, {880008, 13, 0}, {880007, 10, 0}, {880009, 15, 0}, {880010, 15, 0},
    {880011, 11, 0}, {880012, 17, 0}, {870209, 17, 0}, {880013, 21, 0}, {880014, 14, 0}, {880075, 7, 0},
    {880015, 12, 0}, {880021, 21, 573}, {880024, 11, 0}, {880025, 10, 0}, {880028, 12, 0}, {880042, 11, 0},
    {880076, 9, 0},  {880083, 10, 0}, {882023, 14, 0}, {882024, 11, 0}, {882026, 11, 0}, {882030, 9, 0},
    {882025, 29, 0}, {882027, 14, 0}, {882028, 13, 0}, {882080, 20, 0}, {882081, 14, 0}, {882082, 12, 0},
    {882083, 12, 0}, {882087, 10, 0}, {870207, 12, 0}, {870211, 14, 0}, {884404, 2, 26}, {884411, 24, 88},
    {884412, 24, 127}, {884413, 16, 130}, {60003, 10, 0}, {880084, 12, 0}, {60004, 10, 0}, {60005, 7, 0},
    {60006, 10, 0},  {60007, 27, 0},
};

TEST(AdisDictionary, HoldsTheEntitiesInOrder)
{
    ThvsAdisDatei f;
    // The loop below uses a fixed 50 for both lists, so a different count has to stop the test
    // first.
    ASSERT_EQ(f.Count(), 50);
    for (int i = 0; i < 50; ++i) {
        const EntityShape &s = kShapes[i];
        SCOPED_TRACE(s.nummer);
        ThvsAdisEntitaet *e = f.Entitaet(i);
        EXPECT_EQ(e->Nummer, s.nummer);
        // Entities are written under the number they are looked up by; for some items the two
        // numbers differ.
        EXPECT_EQ(e->AusgabeNummer, s.nummer);
        EXPECT_EQ(e->Count(), s.items);
        if (s.width) {
            int width = 0;
            for (int k = 0; k < e->Count(); ++k)
                width += e->Item(k)->Laenge;
            // The sum of the item widths is the length of a value line without its prefix, so a
            // wrong width in one of these entities shows up here.
            EXPECT_EQ(width, s.width);
        }
    }
}

TEST(AdisDictionary, DefinitionLines)
{
    ThvsAdisDatei f;
    // Two items, 804614 with six characters and 804624 with twenty, both without decimals:
    // together the width of 26 in the table above.
    EXPECT_EQ(f.FindEntitaet(884404)->DefinitionLine(), QStringLiteral("DN884404" "00804614060" "00804624200"));
    // The header's definition starts with DH where other entities have DN.
    EXPECT_TRUE(f.FindEntitaet(990001)->DefinitionLine().startsWith(QStringLiteral("DH990001" "00000000080")));
    // Item 4650 has four digits and is filled with zeros to eight.
    EXPECT_TRUE(f.FindEntitaet(884412)->DefinitionLine().contains(QStringLiteral("00004650020")));
    // Width five with three decimals: -0,5 is written there as -500.
    EXPECT_TRUE(f.FindEntitaet(884411)->DefinitionLine().contains(QStringLiteral("00805005053")));
}

// An item that code finds under one number and the file shows under another, or whose type or
// width is easily mistaken.
struct RowCase {
    qint32 entity;
    qint32 lookup;
    qint32 written;
    quint8 typ, laenge;
};

TEST(AdisDictionary, RowsThatDiffer)
{
    // In 880033, for example, the item is found as 804396 but written as 800700. The date in
    // 880004 has only four characters, a width for which the writer has no date format.
    const RowCase rows[] = {
        {880033, 804396, 800700, atZahl, 10}, {882027, 804396, 800700, atZahl, 10},
        {882028, 804396, 800700, atZahl, 10}, {882023, 901029, 60009, atText, 20},
        {882081, 880002, 800002, atText, 1},  {880004, 800016, 800016, atDatum, 4},
        {880084, 800004, 800004, atZahl, 15}, {882080, 900045, 900045, atText, 20},
        {880003, 900045, 900045, atText, 24}, {880001, 800004, 800004, atText, 15},
    };
    ThvsAdisDatei f;
    for (const RowCase &r : rows) {
        SCOPED_TRACE(r.entity);
        const ThvsAdisItem *item = f.FindEntitaet(r.entity)->FindItem(r.lookup, true);
        EXPECT_EQ(item->AusgabeNummer, r.written);
        EXPECT_EQ(item->Typ, r.typ);
        EXPECT_EQ(item->Laenge, r.laenge);
    }
    // The search compares lookup numbers only; the written number finds nothing.
    EXPECT_EQ(f.FindEntitaet(880033)->FindItem(800700, false), nullptr);
}

// Values that fit each item, different per line, negative on odd lines where there is room.
struct Sample {
    // Not owned: points into the file's dictionary, which has to outlive the sample.
    const ThvsAdisItem *item;
    int line;

    qint64 number() const
    {
        // One character is left for the minus sign. The limit of 14 keeps the value below 10^18
        // when Fixed4 adds its four decimal places, which fits into 64 bits.
        const int digits = std::min(item->Laenge - 1, 14);
        // An item of one character has no room for a sign, so it gets a single digit on all lines.
        if (digits <= 0)
            return (item->Nummer + line) % 10;
        const qint64 v = (qint64(item->Nummer) * 7 + line * 13 + 1) % kv::pow10i(digits);
        return line % 2 ? -v : v;
    }
    // Cut to the width here because the writer would keep the end of a longer text, not its
    // beginning. Item 804614, six wide, gives ä80461. The umlaut checks the encoding even in an
    // item of one character.
    QString text() const
    {
        return (QString::fromUtf8("ä") + QString::number(item->Nummer) + QLatin1Char('-') + QString::number(line))
            .left(item->Laenge);
    }
    QDate date() const
    {
        return QDate(2000 + item->Nummer % 25, 1 + (item->Nummer + line) % 12, 1 + (item->Nummer * 3 + line) % 28);
    }
    // Whole seconds only, since a time field has no place for fractions.
    QTime time() const
    {
        return QTime((item->Nummer + line) % 24, (item->Nummer * 7) % 60, (line * 17 + item->Nummer) % 60);
    }
    TDateTime stamp() const { return TDateTime::fromDateTime(QDateTime(date(), time())); }

    // The target is passed separately because the sample's own pointer is const; the caller passes
    // the same item for both.
    void set(ThvsAdisItem &target) const
    {
        switch (item->Typ) {
        case atText: target.SetAsString(text()); break;
        case atZahl:
            // The number is taken as already scaled, so the field shows exactly its digits: 5036
            // with three decimals is set as 5.036 and written as 5036.
            if (item->Dezimalen)
                target.SetAsCurrency(Fixed4::fromScaled(number(), item->Dezimalen));
            else
                target.SetAsInteger(number());
            break;
        case atDatum: target.SetAsDateTime(TDateTime::fromDate(date())); break;
        case atZeit: target.SetAsDateTime(TDateTime::fromTime(time())); break;
        case atZeitstempel: target.SetAsDateTime(stamp()); break;
        }
    }

    // Compares with what can survive the file, which is less than what was set for short dates.
    void expectRead(const hvs_AdisStream::ThvsAdisItem &read) const
    {
        switch (item->Typ) {
        // The field is padded with blanks to its width, and the reader returns the text without
        // them.
        case atText: EXPECT_EQ(read.AsString(), text().trimmed()); break;
        case atZahl:
            EXPECT_EQ(read.AsCurrency(), Fixed4::fromScaled(number(), item->Dezimalen));
            if (!item->Dezimalen) {
                EXPECT_EQ(read.AsInteger(), number());
            }
            break;
        case atDatum:
            // Eight characters hold the full date. Six hold year and month, which read back as the
            // first of the month. Other widths are written as question marks and read as no value.
            if (item->Laenge == 8) {
                EXPECT_EQ(read.AsDate().date(), date());
            } else if (item->Laenge == 6) {
                EXPECT_EQ(read.AsDate().date(), QDate(date().year(), date().month(), 1));
            } else {
                EXPECT_TRUE(read.IsNull());
            }
            break;
        case atZeit: EXPECT_EQ(read.AsTime().time(), time()); break;
        case atZeitstempel:
            // Read as text to check all 17 digits, including the three zeros for the milliseconds.
            EXPECT_EQ(read.AsString(), date().toString(QStringLiteral("yyyyMMdd")) +
                                           time().toString(QStringLiteral("HHmmss")) + QStringLiteral("000"));
            break;
        }
    }
};

constexpr int kLines = 2;

TEST(AdisDictionary, EveryEntityWritesAndReadsBack)
{
    auto f = newFile();
    f->FillEntities([](ThvsAdisEntitaet &e) {
        for (int line = 0; line < kLines; ++line) {
            for (int k = 0; k < e.Count(); ++k)
                Sample{e.Item(k), line}.set(*e.Item(k));
            // Stores the line and clears the items, so the next pass starts from empty values.
            e.Post();
        }
    });
    const QByteArray bytes = f->SaveToBytes(false);
    expectGolden(bytes, QStringLiteral("dictionary_all.ads"));

    hvs_AdisStream::ThvsAdisStream read;
    read.LoadFromBytes(bytes);
    // An entity without lines would be missing from the file; all 50 arrive because all were given
    // records.
    ASSERT_EQ(read.EntitaetCount(), 50);
    for (int i = 0; i < f->Count(); ++i) {
        const ThvsAdisEntitaet &written = *f->Entitaet(i);
        SCOPED_TRACE(written.Nummer);
        hvs_AdisStream::ThvsEntitaet *e = read.Entitaet(i);
        // The file carries the written numbers, so the reader has to be compared with these and
        // not with the lookup numbers.
        ASSERT_EQ(e->Nummer(), written.AusgabeNummer);
        ASSERT_EQ(e->ItemCount(), written.Count());
        // The header is filled from SetHeader and the clock, not from samples.
        if (written.Nummer == kHeaderEntity)
            continue;
        ASSERT_EQ(e->RecordCount(), kLines);
        // Counts along with the reader's cursor, because the sample needs the line number to
        // compute its value again.
        int line = 0;
        for (e->First(); !e->Eof(); e->Next(), ++line)
            for (int k = 0; k < written.Count(); ++k) {
                SCOPED_TRACE(written.Item(k)->AusgabeNummer);
                EXPECT_EQ(e->GetItem(k)->Nummer, written.Item(k)->AusgabeNummer);
                Sample{written.Item(k), line}.expectRead(*e->GetItem(k));
            }
    }
}

TEST(AdisDictionary, HeaderOnlyFile)
{
    auto f = newFile();
    f->FillEntities(nullptr);
    const QByteArray bytes = f->SaveToBytes(false);
    expectGolden(bytes, QStringLiteral("header_only.ads"));
    EXPECT_EQ(bytes.count("\r\n"), 4);
    EXPECT_TRUE(bytes.endsWith("\r\nTN\r\nZN\r\n"));

    hvs_AdisStream::ThvsAdisStream read;
    read.LoadFromBytes(bytes);
    // The other 49 entities have no records and therefore leave no trace in the file.
    ASSERT_EQ(read.EntitaetCount(), 1);
    hvs_AdisStream::ThvsEntitaet *h = read.FindEntitaet(990001);
    h->First();
    // In the dictionary's column order, where date and time come before the three header texts.
    const QString expected[] = {"DD:", "1996", "20170315", "090507", "Korvanel-Laborprogramm", "0.1.0.0", "AGRO2009"};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(h->GetItem(k)->AsString(), expected[k]);
    EXPECT_EQ(h->GetItem(2)->AsDate(), kWritten.datePart());
    EXPECT_EQ(h->GetItem(3)->AsTime().time(), QTime(9, 5, 7));
}

// The six entities the export fills, with values as a dairy would get them: missing values,
// negative and small numbers, umlauts.
TEST(AdisDictionary, ExportEntitiesGolden)
{
    auto f = newFile();
    f->FillEntities([](ThvsAdisEntitaet &e) {
        // In these helpers true makes a wrong item number raise an error instead of giving a null
        // pointer to call on.
        auto set = [&e](qint32 item, const QString &v) { e.FindItem(item, true)->SetAsString(v); };
        auto num = [&e](qint32 item, qint64 raw) { e.FindItem(item, true)->SetAsCurrency(Fixed4::fromRaw(raw)); };
        auto date = [&e](qint32 item, int y, int m, int d) {
            e.FindItem(item, true)->SetAsDateTime(TDateTime::encode(y, m, d));
        };
        // The callback also runs for the entities not listed here; they post nothing and so do not
        // appear in the file.
        switch (e.Nummer) {
        case 880021:
            set(800004, "276000012345678");
            set(800001, "1");
            set(800602, QString::fromUtf8("Hof Müller"));
            set(800606, QString::fromUtf8("Dorfstraße 1"));
            set(800610, "24103");
            set(800612, "Kiel");
            e.FindItem(804014, true)->SetAsInteger(123456789012LL);
            e.FindItem(804015, true)->SetAsInteger(4711);
            e.Post();
            break;
        case 884404:
            set(804614, "LAB001");
            set(804624, "Milchlabor Nord");
            e.Post();
            break;
        case 884411:
            e.FindItem(804015, true)->SetAsInteger(4711);
            e.FindItem(804014, true)->SetAsInteger(123456789012LL);
            date(804611, 2017, 2, 1);
            num(805001, 41234);   // 4.1234 -> 412
            num(805002, 33500);   // 3.35 -> 335
            num(805005, -5000);   // -0.5 -> -500
            e.FindItem(805008, true)->SetAsInteger(1);
            set(805011, "S");
            e.Post();
            break;
        case 884412:
            // All items are set again for the second record, since Post has cleared them.
            for (int i = 0; i < 2; ++i) {
                e.FindItem(804015, true)->SetAsInteger(4711);
                e.FindItem(804014, true)->SetAsInteger(123456789012LL);
                e.FindItem(804396, true)->SetAsInteger(1000000001 + i);
                num(804475, i ? -5000 : 12345); // -0.5 / 1.2345 -> "-5" / "12"
                date(804638, 2017, 2, 3 + i);
                num(900077, 41000);
                e.FindItem(4650, true)->SetAsInteger(i);
                e.Post();
            }
            break;
        case 884413:
            e.FindItem(804015, true)->SetAsInteger(4711);
            num(804630, -1234567); // -123.4567 -> -123456
            e.FindItem(804639, true)->SetAsDateTime(TDateTime::encode(2017, 2, 3, 23, 59, 58));
            e.FindItem(901013, true)->SetAsDateTime(TDateTime::encode(2017, 2, 3, 6, 7, 8));
            set(821034, QString::fromUtf8("Korrektur Zählung"));
            e.Post();
            break;
        }
    });
    // The header, two records of 884412 and one of each of the other four entities.
    EXPECT_EQ(f->ValueLineCount(), 7);
    const QByteArray bytes = f->SaveToBytes(false);
    expectGolden(bytes, QStringLiteral("export_sample.ads"));

    hvs_AdisStream::ThvsAdisStream read;
    read.LoadFromBytes(bytes);
    QStringList order;
    for (int i = 0; i < read.EntitaetCount(); ++i)
        order << QString::number(read.Entitaet(i)->Nummer());
    // The order comes from the dictionary, not from the order of the cases in the switch.
    EXPECT_EQ(order, QStringList({"990001", "880021", "884404", "884411", "884412", "884413"}));

    hvs_AdisStream::ThvsEntitaet *mw = read.FindEntitaet(884411);
    // The cursor has to stand on a record before its items are read.
    mw->First();
    // The raw 41234 was cut to two decimals on writing, so 4.12 comes back.
    EXPECT_EQ(mw->FindItem(805001)->AsCurrency(), Fixed4::fromRaw(41200));
    EXPECT_EQ(mw->FindItem(805005)->AsCurrency(), Fixed4::fromRaw(-5000));
    // Never set, so written as question marks and read as no value rather than 0.
    EXPECT_TRUE(mw->FindItem(805003)->IsNull());
    EXPECT_EQ(mw->FindItem(804014)->AsInteger(), 123456789012LL);
    hvs_AdisStream::ThvsEntitaet *pr = read.FindEntitaet(884412);
    pr->First();
    // The second record carries the negative value and the later date.
    pr->Next();
    EXPECT_EQ(pr->FindItem(804475)->AsCurrency(), Fixed4::fromRaw(-5000));
    EXPECT_EQ(pr->FindItem(804638)->AsDate().date(), QDate(2017, 2, 4));
    hvs_AdisStream::ThvsEntitaet *ad = read.FindEntitaet(880021);
    ad->First();
    EXPECT_EQ(ad->FindItem(800602)->AsString(), QString::fromUtf8("Hof Müller"));
    EXPECT_EQ(ad->FindItem(800606)->AsString(), QString::fromUtf8("Dorfstraße 1"));
    hvs_AdisStream::ThvsEntitaet *ko = read.FindEntitaet(884413);
    ko->First();
    // Three decimals keep -123.456; the fourth, the 7 of the raw value, is lost.
    EXPECT_EQ(ko->FindItem(804630)->AsCurrency(), Fixed4::fromRaw(-1234560));
    EXPECT_EQ(ko->FindItem(901013)->AsString(), QStringLiteral("20170203060708000"));
}

} // namespace
