// Any bytes must end in entities or the structure error, never in a crash or a hang.
#include "interchange/hvs_AdisStream.h"

#include <cstdint>
#include <cstdlib>

using namespace hvs_AdisStream;

// Loads the input into one stream and then walks whatever entities it holds, even after a
// structure error, since both handlers fall through to the checks. A failed check calls abort(),
// which the fuzzer records as a crash. An exception of a type not caught here escapes and is
// recorded as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ThvsAdisStream stream;
    try {
        stream.LoadFromBytes(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const EAdisEncoding &) {
        // bytes that look like UTF-16 are refused whole
        if (stream.EntitaetCount() != 0)
            std::abort();
    } catch (const EAdisError &e) {
        if (e.message() != QLatin1String("Strukturfehler in Adis") || e.lineNumber() < 1)
            std::abort();
    }
    for (int i = 0; i < stream.EntitaetCount(); ++i) {
        ThvsEntitaet *e = stream.Entitaet(i);
        if (e->Nummer() <= 0 || stream.FindEntitaet(e->Nummer()) != e)
            std::abort();
        // Offsets count from 1 and items lie without gaps: lengths 8 and 6 must give offsets 1 and
        // 9.
        int offset = 1;
        for (int k = 0; k < e->ItemCount(); ++k) {
            const ThvsAdisItem *item = e->GetItem(k);
            if (item->Offset != offset || item->Laenge < 1 || item->Laenge > 99 || item->Dezimalen > 9)
                std::abort();
            offset += item->Laenge;
        }
        int visited = 0;
        for (e->First(); !e->Eof(); e->Next()) {
            // Checked before the row is read, so a cursor that never reaches Eof() aborts at row
            // RecordCount() + 1 instead of looping on.
            if (++visited > e->RecordCount())
                std::abort();
            for (int k = 0; k < e->ItemCount(); ++k) {
                const ThvsAdisItem *item = e->GetItem(k);
                // A cut item or a number field with other characters fails, naming where.
                try {
                    (void)item->GetValue(e->CurrentLine());
                    (void)item->AsDate();
                    (void)item->AsTime();
                    if (item->IsNull() == item->HasValue())
                        std::abort();
                } catch (const EAdisError &err) {
                    if (!err.message().startsWith(QLatin1String("Strukturfehler in Adis: Entit")))
                        std::abort();
                }
                // The unary plus turns both lambdas into plain function pointers; without it their
                // types differ and the braced list cannot be deduced.
                for (auto read : {+[](const ThvsAdisItem *i) { (void)i->AsInteger(); },
                                  +[](const ThvsAdisItem *i) { (void)i->AsCurrency(); }}) {
                    try {
                        read(item);
                    } catch (const EAdisError &err) {
                        if (!err.message().startsWith(QLatin1String("Strukturfehler in Adis: Entit")))
                            std::abort();
                    }
                }
            }
        }
        // Catches the opposite case, a cursor that stops early.
        if (visited != e->RecordCount())
            std::abort();
        // Without items the index below would be -1.
        if (e->ItemCount() > 0) {
            e->Zeilen.SortItem = e->GetItem(e->ItemCount() - 1);
            e->Zeilen.Sort();
        }
    }
    return 0;
}
