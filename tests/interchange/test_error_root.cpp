// Every failure of ours is a kv::Exception, so that one handler sees them all: each is raised here
// by the code that raises it in use and caught through the root alone.
#include "connection/hvs_XMLFile.h"
#include "database/data/hvsFIBMemCustom.h"
#include "database/schema/hvsIBDef.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_Zip.h"
#include "foundation/hvs_tools.h"
#include "foundation/kvException.h"
#include "interchange/hvs_AdisCustomObjects.h"
#include "interchange/hvs_AdisStream.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_format.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_error.h"
#include "support/kv_test.h"

#include <gtest/gtest.h>
#include <functional>
#include <typeinfo>
#include <type_traits>

namespace {

// The types themselves, including those that need a database or a window to be raised.
static_assert(std::is_base_of_v<kv::Exception, kv::fb::Error>);
static_assert(std::is_base_of_v<kv::Exception, hvs_AdisStream::EAdisError>);
static_assert(std::is_base_of_v<kv::Exception, EhvsIBDefException>);
static_assert(std::is_base_of_v<kv::Exception, EHvsFIBException>);
static_assert(std::is_base_of_v<kv::Exception, EOSError>);
static_assert(std::is_base_of_v<kv::Exception, EkvExceptionEingabe>);

// One failure to provoke. The type is held as a reference because std::type_info cannot be copied;
// typeid results last for the whole program, so it never dangles.
struct Raise {
    const char *what;
    std::function<void()> raise;
    const std::type_info &type;
};

TEST(ErrorRoot, EveryFailureIsCaughtAsKvException)
{
    // Must be declared before the table: three of the lambdas keep a reference to it and run only
    // in the loop below.
    kvtest::TempDir dir;
    const Raise cases[] = {
        {"Firebird", [&] {
             // The folder is new and holds no such database, so open() has nothing to connect to.
             kv::fb::Database db;
             db.setDBName(dir.file(QStringLiteral("fehlt.fdb")));
             db.open();
         }, typeid(kv::fb::Error)},
        {"ADIS reader", [] { hvs_AdisStream::ThvsAdisStream().LoadFromBytes("DN000000\r\n"); },
         typeid(hvs_AdisStream::EAdisError)},
        {"ADIS number field", [] {
             hvs_AdisStream::ThvsAdisStream s;
             // The definition gives item 1 a width of four and no decimals, so its field is 12?4:
             // neither a number nor a field filled with question marks.
             s.LoadFromBytes("DN00000100000001040\r\nVN00000112?4\r\n");
             s.Entitaet(0)->First();
             (void)s.Entitaet(0)->GetItem(0)->AsInteger();
         }, typeid(hvs_AdisStream::EAdisError)},
        {"ADIS writer", [] {
             hvs_AdisCustomObjects::ThvsCustomAdisDatei f;
             // The new entity has no items, and passing true turns the failed search into an
             // exception instead of a null pointer.
             f.AddEntitaet(1, 1)->FindItem(2, true);
         }, typeid(hvs_AdisCustomObjects::EhvsAdisException)},
        {"dataset", [] {
             TMemData m;
             // A dataset without any fields cannot resolve a name.
             m.FieldByName(QStringLiteral("FEHLT"));
         }, typeid(EDatabaseError)},
        {"format", [] { kv::Format(QStringLiteral("%d"), {QStringLiteral("x")}); }, typeid(kv::EConvertError)},
        {"XML", [] { ThvsXMLFile(QStringLiteral("r")).LoadFromStrings({QStringLiteral("<a>")}); },
         typeid(EhvsXmlException)},
        {"blob", [] { hvs_Zip::DecompressBytes("kein Blob"); }, typeid(EhvsZipError)},
        {"archive", [&] {
             QString name;
             hvs_Zip::UnzipFirstNoPassword(dir.file(QStringLiteral("fehlt.zip")), dir.path(), name);
         }, typeid(EInOutError)},
        {"settings", [&] { ThvsIniFile(dir.file(QStringLiteral("a.ini"))).WriteString({}, QStringLiteral("x"), {}); },
         typeid(EIniFileError)},
        {"abort", [] { throw kv::EAbort(); }, typeid(kv::EAbort)},
    };
    for (const Raise &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Whatever does not derive from kv::Exception slips past the handler below and fails
            // the test through the framework.
            c.raise();
            ADD_FAILURE() << "nothing raised";
        } catch (const kv::Exception &e) {
            // The handler takes a reference, so typeid yields the type really thrown. The
            // comparison is exact: a base or a derived class of the expected type fails too.
            EXPECT_EQ(typeid(e), c.type) << typeid(e).name();
            EXPECT_FALSE(e.message().isEmpty());
            // what() has to carry the same text as message(), encoded as UTF-8, which is what
            // toStdString yields.
            EXPECT_STREQ(e.what(), e.message().toStdString().c_str());
        }
    }
}

} // namespace
