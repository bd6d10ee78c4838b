/*
 * Checks the cache that turns request paths into files of one web folder and keeps their content
 * in memory. Find maps a path to a key, loads the file on first use and returns the same entry
 * afterwards, or null when nothing may be served. Sync is called after a file changes, so that a
 * newer one is read again. The tests set file times by hand, to decide what counts as newer, and
 * put links, FIFOs and unreadable files into the folder. Paths leading outside must be refused
 * without opening the target.
 */
#include "httpserver/hvs_Template.h"

#include "tests/support/kv_test.h"
#include "platform/core/kv_error.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets its own temporary tree: www is the served folder, and outside is its neighbour,
// holding a text that must never turn up in an answer.
class TemplateCacheTest : public ::testing::Test {
protected:
    TemplateCacheTest()
    {
        QDir(tmp.path()).mkpath("www/info");
        QDir(tmp.path()).mkpath("outside");
        write("outside/secret.txt", "geheim");
        write("www/index.html", "<p>start</p>\n");
        write("www/info/index.html", "info\n");
    }

    QString www() const { return tmp.file("www"); }

    // Writes the file and gives it a last-write time `age` seconds before the fixed base time,
    // so that tests control "newer" and "older" exactly.
    void write(const QString &name, const QByteArray &bytes, int age = 100)
    {
        QFile f(tmp.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
        f.write(bytes);
        // The file is closed before its time is set, because writing out buffered bytes later
        // would give it a new time.
        f.close();
        setAge(name, age);
    }
    // A larger age means an older file: age 50 is newer than age 100. The nanoseconds are zero, so
    // two files written with the same age have exactly equal times.
    void setAge(const QString &name, int age)
    {
        const QByteArray path = QFile::encodeName(tmp.file(name));
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = kBaseTime - age;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    // The target is stored as given, so a relative one is resolved from the folder holding the
    // link and not from the temporary folder.
    void link(const QString &target, const QString &name)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(tmp.file(name)).constData()), 0);
    }
    // The marker for a missing entry keeps "not found" apart from an empty file, which gives an
    // empty array.
    QByteArray served(const QString &path)
    {
        ThvsFileCache *entry = cache.Find(path);
        return entry ? entry->GetStream() : QByteArray("<404>");
    }

    static constexpr time_t kBaseTime = 1700000000;
    // Has to stay declared before the cache, whose initialiser already asks it for the path of the
    // web folder.
    kvtest::TempDir tmp;
    ThvsTemplateCache cache{tmp.file("www"), "index.html", ".html"};
};

struct PathCase {
    const char *path;
    const char *key;
    const char *mime;
};

TEST_F(TemplateCacheTest, PathsMapToFilesAndKeys)
{
    write("www/kontakt.html", "kontakt");
    write("www/q.html", "q");
    write("www/style.css", "body{}");
    // The length is given because the bytes contain a zero, at which a plain C string would end.
    write("www/logo.png", QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10));
    write("www/daten.json", "{}");
    // The name on disk has capitals while the request below is in small letters, so the file is
    // found only by a match that ignores case.
    write("www/Bild.PNG", "bild");
    const PathCase cases[] = {
        {"", "/index.html", "text/html"},
        {"/", "/index.html", "text/html"},
        {"  /INDEX.html ", "/index.html", "text/html"},
        {"/info/", "/info/index.html", "text/html"},
        {"/info//", "/info/index.html", "text/html"},
        {"/kontakt", "/kontakt", "text/html"},
        {"/q", "/q", "text/html"},
        {"/Style.CSS", "/style.css", "text/css"},
        {"/logo.png", "/logo.png", "image/png"},
        {"/daten.json", "/daten.json", "application/json"},
        {"/bild.png", "/bild.png", "image/png"},
        {"\\kontakt", "/kontakt", "text/html"},
        {"/./kontakt", "/kontakt", "text/html"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        ThvsFileCache *entry = cache.Find(c.path);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Key, c.key);
        EXPECT_EQ(entry->MimeType(), c.mime);
    }
    // Comparing pointers shows that different spellings share one entry and are not loaded twice.
    EXPECT_EQ(cache.Find("/"), cache.Find(""));
    EXPECT_EQ(cache.Find("/style.css"), cache.Find("/STYLE.css"));
    // A text file gets a CR LF even after its last line, which had no line end on disk; the image
    // below has to come back byte for byte.
    EXPECT_EQ(served("/kontakt"), "kontakt\r\n");
    EXPECT_EQ(served("/logo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10));
    // The thirteen paths above and the look-ups after them lead to just eight different files, so
    // there are eight entries.
    EXPECT_EQ(cache.Count(), 8);
}

TEST_F(TemplateCacheTest, TextAndBinaryByExtension)
{
    const struct {
        const char *name;
        bool text;
    } cases[] = {{"a.html", true}, {"a.TXT", true}, {"a.css", true}, {"a.js", true},
                 {"a.htm", false}, {"a.json", false}, {"a.png", false}, {"a", false}};
    for (const auto &c : cases) {
        // CacheClassFor returns a function that builds the entry, called here at once. No such
        // file exists; only the type of the entry is looked at. Note that .htm and .json count as
        // binary, so their line ends stay as they are.
        auto entry = hvs_Template::CacheClassFor(c.name)(&cache, "/x");
        EXPECT_EQ(dynamic_cast<ThvsTextFileCache *>(entry.get()) != nullptr, c.text) << c.name;
    }
    EXPECT_EQ(hvs_Template::MimeTypeFor("x.unknown"), "application/octet-stream");
    EXPECT_EQ(hvs_Template::MimeTypeFor("noextension"), "application/octet-stream");
}

TEST_F(TemplateCacheTest, TextFilesAreServedInCrLfLinesWithoutTheTagLine)
{
    // A tag counts only in the first line, which is then left out of the content. "#tag=3#" gives
    // 3, and a tag without a number gives 0 but its line still goes. In the second line the same
    // text is ordinary content. Single-byte text passes through unchanged, while UTF-16 is turned
    // into UTF-8 with its byte order mark.
    const struct {
        const char *file;
        QByteArray content;
        QByteArray expected;
        int tag;
    } cases[] = {
        {"lf.txt", "a\nb\n", "a\r\nb\r\n", 0},
        {"cr.txt", "a\rb", "a\r\nb\r\n", 0},
        {"crlf.txt", "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n", 0},
        {"tag.html", "#tag=3#\n<p>x</p>\n", "<p>x</p>\r\n", 3},
        {"tagupper.html", "#TAG=12#\r\nx", "x\r\n", 12},
        {"tagnonumber.html", "<!-- #tag= -->\nx\n", "x\r\n", 0},
        {"tagsecond.html", "x\n#tag=5#\n", "x\r\n#tag=5#\r\n", 0},
        {"empty.txt", "", "", 0},
        {"ansi.txt", "Gr\xf6\xdf" "e\n", "Gr\xf6\xdf" "e\r\n", 0},
        {"bom.txt", "\xEF\xBB\xBFM\xC3\xBCller\n", "\xEF\xBB\xBFM\xC3\xBCller\r\n", 0},
        {"utf16.txt", QByteArray("\xFF\xFEM\0\xFC\0\n\0", 8), "\xEF\xBB\xBFM\xC3\xBC\r\n", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        write(QStringLiteral("www/") + c.file, c.content);
        ThvsFileCache *entry = cache.Find(QStringLiteral("/") + c.file);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetStream(), c.expected);
        EXPECT_EQ(entry->Tag, c.tag);
    }
}

// Rewrites one file with different ages and calls Sync after each change. Only the step from age
// 100 to age 50 makes the file newer; age 200, age 50 again and the deletion all leave "neu" in
// the cache.
TEST_F(TemplateCacheTest, ANewerFileIsReloadedAnOlderOrDeletedOneIsNot)
{
    write("www/seite.html", "alt", 100);
    EXPECT_EQ(served("/seite.html"), "alt\r\n");
    const QDateTime loaded = cache.Find("/seite.html")->FileTime();
    EXPECT_EQ(loaded.toSecsSinceEpoch(), kBaseTime - 100);

    write("www/seite.html", "neu", 50);
    cache.Sync();
    EXPECT_EQ(served("/seite.html"), "neu\r\n");
    EXPECT_EQ(cache.Find("/seite.html")->FileTime().toSecsSinceEpoch(), kBaseTime - 50);

    write("www/seite.html", "zurueck", 200);
    cache.Sync();
    EXPECT_EQ(served("/seite.html"), "neu\r\n") << "an earlier time keeps the cached content";

    write("www/seite.html", "gleich", 50);
    cache.Sync();
    EXPECT_EQ(served("/seite.html"), "neu\r\n") << "the same time keeps the cached content";

    ASSERT_TRUE(QFile::remove(tmp.file("www/seite.html")));
    cache.Sync();
    EXPECT_EQ(served("/seite.html"), "neu\r\n") << "a deleted file goes on being served";
    EXPECT_EQ(cache.Count(), 1);
}

TEST_F(TemplateCacheTest, APathNotFoundStaysNotFoundUntilRestart)
{
    EXPECT_EQ(cache.Find("/neu.html"), nullptr);
    EXPECT_TRUE(cache.IsRememberedMiss("/neu.html"));
    write("www/neu.html", "da");
    // The file exists by now, but the remembered miss answers before the disk is looked at, also
    // for the other spelling.
    EXPECT_EQ(cache.Find("/neu.html"), nullptr);
    EXPECT_EQ(cache.Find("/NEU.html"), nullptr);

    // The misses live in the cache object, so a second cache on the same folder behaves like a
    // restarted program.
    ThvsTemplateCache restarted(www(), "index.html", ".html");
    ASSERT_NE(restarted.Find("/neu.html"), nullptr);
    EXPECT_EQ(restarted.MissCount(), 0);

    ThvsTemplateCache forgetful(www(), "index.html", ".html");
    // Has to be switched off before the first look-up, or that miss would already be remembered.
    forgetful.RememberMisses = false;
    EXPECT_EQ(forgetful.Find("/spaeter.html"), nullptr);
    write("www/spaeter.html", "da");
    EXPECT_NE(forgetful.Find("/spaeter.html"), nullptr);
    EXPECT_EQ(forgetful.MissCount(), 0);
}

// With room for 100, the misses 0 to 899 are pushed out and 900 to 999 stay. Lowering the limit to
// 10 drops the oldest at once, without another look-up, and leaves 990 to 999.
TEST_F(TemplateCacheTest, RememberedMissesAreBoundedOldestFirst)
{
    cache.SetMaxMisses(100);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(cache.Find(QStringLiteral("/fehlt%1.html").arg(i)), nullptr);
    EXPECT_EQ(cache.MissCount(), 100);
    EXPECT_FALSE(cache.IsRememberedMiss("/fehlt0.html"));
    EXPECT_TRUE(cache.IsRememberedMiss("/fehlt999.html"));
    cache.SetMaxMisses(10);
    EXPECT_EQ(cache.MissCount(), 10);
    EXPECT_TRUE(cache.IsRememberedMiss("/fehlt999.html"));
    EXPECT_FALSE(cache.IsRememberedMiss("/fehlt989.html"));
}

TEST_F(TemplateCacheTest, NothingOutsideTheWebFolderIsServedOrOpened)
{
    const QString outside = tmp.file("outside");
    link("../outside/secret.txt", "www/relativ.txt");
    link(outside + "/secret.txt", "www/absolut.txt");
    link(outside, "www/ordner");
    link("ordner/../../outside/secret.txt", "www/umweg.txt");
    // These two links point at each other, so following them never arrives at a file.
    link("schleife2.html", "www/schleife1.html");
    link("schleife1.html", "www/schleife2.html");
    link("index.html", "www/alias.html");
    link(www() + "/info/index.html", "www/info.html");
    // A folder whose name looks like a page; it exists, yet has no content to serve.
    QDir(www()).mkdir("verzeichnis.html");

    // Non-blocking, so that the read further down returns at once with an error when no event is
    // waiting, instead of hanging the test.
    const int watch = ::inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // The watch starts after the secret has been written and the links are made, so any event in
    // it comes from the requests. It notices a file being opened even when its content is not
    // served.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(outside).constData(), IN_OPEN | IN_ACCESS), 0);

    // The list mixes parent steps written plainly, percent-encoded and with backslashes, absolute
    // paths, embedded zero characters, the links and the folder made above, and a name of 3000
    // letters, longer than a Linux file name may be.
    const QString refused[] = {
        "/../outside/secret.txt",
        "/a/../../outside/secret.txt",
        "/info/../../outside/secret.txt",
        "/%2e%2e/outside/secret.txt",
        "/%2E%2e/outside/secret.txt",
        "/.%2e/outside/secret.txt",
        "\\..\\outside\\secret.txt",
        "/info\\..\\..\\outside/secret.txt",
        "//" + outside.mid(1) + "/secret.txt",
        outside + "/secret.txt",
        "c:/windows/win.ini",
        "/index.html" + QString(QChar(0)) + ".png",
        QString(QChar(0)),
        "/relativ.txt",
        "/absolut.txt",
        "/ordner/secret.txt",
        "/umweg.txt",
        "/schleife1.html",
        "/verzeichnis.html",
        "/" + QString(3000, 'a') + ".html",
    };
    for (const QString &path : refused)
        EXPECT_EQ(cache.Find(path), nullptr) << path.left(80).toStdString();

    char buffer[4096];
    // A read below zero means that no open or access event has arrived.
    EXPECT_LT(::read(watch, buffer, sizeof buffer), 0) << "a file outside the web folder was opened";
    ::close(watch);

    // The refusals above depend on where a link ends, not on it being a link: one pointing inside
    // the folder is served, whether its target is relative or absolute.
    EXPECT_EQ(served("/alias.html"), "<p>start</p>\r\n") << "links inside the folder are followed";
    link("index.html", "www/seite.txt");
    EXPECT_EQ(cache.Find("/seite.txt")->MimeType(), "text/plain") << "typed by the name asked for";
    EXPECT_EQ(served("/info.html"), "info\r\n");
}

// Runs in a child process; exits 0 when every request stayed inside the folder and returned.
[[noreturn]] void swapWhileServing(const QString &www, const QString &outside)
{
    const QByteArray page = QFile::encodeName(www + "/wechsel.html");
    // The replacement is prepared under this second name in the same folder, so that the rename
    // stays within one file system and happens in a single step.
    const QByteArray staged = QFile::encodeName(www + "/staged");
    const QByteArray secret = QFile::encodeName(outside + "/secret.txt");
    // A new cache holds no content yet, so it has to judge what is on disk at that moment; the
    // long-lived one may answer from memory.
    auto fresh = [&www] { return std::make_unique<ThvsTemplateCache>(www, "index.html", ".html"); };
    ::alarm(60);
    const int watch = ::inotify_init1(IN_NONBLOCK);
    if (watch < 0 || ::inotify_add_watch(watch, QFile::encodeName(outside).constData(), IN_OPEN | IN_ACCESS) < 0)
        ::_exit(2);
    // Puts a regular file, a link to the secret or a FIFO in the page's place in one step.
    auto swapIn = [&](int kind, int n) {
        ::unlink(staged.constData());
        // Kind 0 is a regular file with a numbered text, kind 1 a link to the secret, and any
        // other kind a FIFO.
        if (kind == 0) {
            const int fd = ::open(staged.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const QByteArray text = "fassung " + QByteArray::number(n) + "\n";
            if (fd < 0 || ::write(fd, text.constData(), size_t(text.size())) != text.size())
                ::_exit(3);
            ::close(fd);
        } else if (kind == 1) {
            if (::symlink(secret.constData(), staged.constData()) != 0)
                ::_exit(4);
        } else if (::mkfifo(staged.constData(), 0644) != 0) {
            ::_exit(5);
        }
        // The rename replaces the page without a gap: a request meets the old or the new kind,
        // never a missing or half-written file.
        if (::rename(staged.constData(), page.constData()) != 0)
            ::_exit(6);
    };
    // No entry is an accepted answer, since the page may be a link or a FIFO at that moment.
    // Content, if there is any, must come from one of the regular files.
    auto valid = [](ThvsFileCache *entry) {
        if (!entry)
            return true;
        const QByteArray body = entry->GetStream();
        return body.startsWith("fassung ") && !body.contains("geheim");
    };

    // Between requests, one swap at a time.
    swapIn(0, 1);
    auto cache = fresh();
    ThvsTemplateCache &c = *cache;
    if (!c.Find("/wechsel.html") || c.Find("/wechsel.html")->GetStream() != "fassung 1\r\n")
        ::_exit(7);
    for (int kind : {1, 2}) {
        swapIn(kind, 0);
        c.Sync(); // the cached entry is checked again: its path now ends in a link or a FIFO
        ThvsFileCache *kept = c.Find("/wechsel.html");
        if (!kept || kept->GetStream() != "fassung 1\r\n")
            ::_exit(8); // the cached content, as for a deleted file
        // Without earlier content to fall back on, a new cache has to refuse the link and the
        // FIFO.
        if (fresh()->Find("/wechsel.html") != nullptr)
            ::_exit(9);
    }

    // While requests run: a second thread swaps as fast as it can.
    std::atomic<bool> stop{false};
    // The counter chooses the kind and also numbers the text: 2 gives a FIFO, 3 a regular file, 4
    // a link, and so on in turn.
    std::thread swapper([&] {
        for (int n = 2; !stop; ++n)
            swapIn(n % 3, n);
    });
    int served = 0;
    bool ok = true;
    for (int i = 0; i < 20000 && ok; ++i) {
        ThvsFileCache *entry = c.Find("/wechsel.html");
        ok = valid(entry);
        // The long-lived cache can answer from memory, so every fiftieth round asks a new one as
        // well, which makes 400 caches that really go to the disk.
        if (i % 50 == 0) {
            auto other = fresh();
            ThvsFileCache *first = other->Find("/wechsel.html");
            ok = ok && valid(first);
            served += first != nullptr;
        }
    }
    // The swapping thread has to end before the results are judged; it works on local variables of
    // this function by reference.
    stop = true;
    swapper.join();
    if (!ok)
        ::_exit(10);
    if (served == 0)
        ::_exit(11); // the regular file was never caught in place: the test proved nothing
    char buffer[4096];
    if (::read(watch, buffer, sizeof buffer) >= 0)
        ::_exit(12); // something outside the folder was opened
    ::_exit(0);
}

// The file is replaced, between requests and while they run, by a link to a file outside the
// folder and by a FIFO: the secret is never served, nothing outside is opened, no request blocks.
// A child process with an alarm, so that a request stuck on the FIFO fails the test instead of
// hanging it.
TEST_F(TemplateCacheTest, AFileSwappedForALinkOrAFifoIsNeitherFollowedNorWaitedFor)
{
    // The exit code tells which step failed: 2 to 6 are preparation, 7 to 12 the checks. When the
    // alarm goes off the child is ended by a signal, which isn't an exit with 0 and so fails the
    // test too.
    EXPECT_EXIT(swapWhileServing(www(), tmp.file("outside")), ::testing::ExitedWithCode(0), "");
}

// A name asked for in another case is matched against the folder's listing, which is read once
// and read again only after the folder changed.
TEST_F(TemplateCacheTest, MissesShareOneFolderListingUntilTheFolderChanges)
{
    write("www/info/Gross.HTML", "gross");
    EXPECT_EQ(served("/info/gross.html"), "gross\r\n");
    const int afterFirst = cache.ListingScans();
    // The file is named Gross.HTML, so the lower-case request can't be met by its exact name and
    // needs the listing. The 200 misses that follow have to be answered from that same listing.
    EXPECT_EQ(afterFirst, 1);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(cache.Find(QStringLiteral("/info/fehlt%1.html").arg(i)), nullptr);
    EXPECT_EQ(cache.ListingScans(), afterFirst) << "each miss read the folder again";

    write("www/info/Spaeter.Html", "spaeter");
    // The new file has changed the folder, and after Sync the next request reads the listing once
    // more, making two reads in all.
    cache.Sync();
    EXPECT_EQ(served("/info/spaeter.html"), "spaeter\r\n") << "a stale listing hid a new file";
    EXPECT_EQ(cache.ListingScans(), afterFirst + 1);
}

// Runs as an unprivileged user in a child process, since root reads every file.
TEST_F(TemplateCacheTest, AFileThatCannotBeReadIsNotServedEmpty)
{
    write("www/gesperrt.html", "geheim");
    write("www/wechsel.html", "erste Fassung");
    // The folders above the files have to be open to other users too, or the child couldn't reach
    // the files at all after changing its user.
    for (const char *name : {"", "www", "www/gesperrt.html", "www/wechsel.html"})
        ::chmod(QFile::encodeName(tmp.file(name)).constData(), 0755);
    const bool root = ::geteuid() == 0;
    if (root) {
        // The child later changes the mode and time of both files, which only their owner may do,
        // so they are handed to the user it becomes.
        ASSERT_EQ(::chown(QFile::encodeName(tmp.file("www/gesperrt.html")).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(QFile::encodeName(tmp.file("www/wechsel.html")).constData(), 65534, 65534), 0);
    }
    const QByteArray locked = QFile::encodeName(tmp.file("www/gesperrt.html"));
    const QByteArray changing = QFile::encodeName(tmp.file("www/wechsel.html"));
    // True only for an exception of the program's own base class. A null result counts as false,
    // so "not found" isn't mistaken for "can't be read".
    auto raises = [](ThvsTemplateCache &c, const char *path) {
        try {
            c.Find(path);
        } catch (const kv::Exception &) {
            return true;
        }
        return false;
    };
    // The user is changed first, as root would read the files whatever their mode. A locked file
    // raises on each request and is neither cached nor remembered as a miss. When a cached file
    // becomes newer but unreadable, the request raises while the entry keeps its old time and
    // content. Once it is readable again, the same entry object is loaded with the new time. The
    // codes 10 to 15 name the step that failed.
    EXPECT_EXIT(
        {
            if (root && ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(10);
            ::chmod(locked.constData(), 0);
            ThvsTemplateCache c(www(), "index.html", ".html");
            if (!raises(c, "/gesperrt.html") || !raises(c, "/gesperrt.html"))
                ::_exit(11);
            if (c.Count() != 0 || c.IsRememberedMiss("/gesperrt.html"))
                ::_exit(12);
            ThvsFileCache *entry = c.Find("/wechsel.html");
            if (!entry)
                ::_exit(13);
            const qint64 loaded = entry->FileTimeNs;
            ::chmod(changing.constData(), 0);
            ::utimensat(AT_FDCWD, changing.constData(), nullptr, 0);
            c.Sync();
            if (!raises(c, "/wechsel.html") || entry->FileTimeNs != loaded ||
                entry->GetStream() != "erste Fassung\r\n")
                ::_exit(14);
            ::chmod(changing.constData(), 0644);
            c.Sync();
            if (c.Find("/wechsel.html") != entry || entry->FileTimeNs == loaded)
                ::_exit(15);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A cache can be built on a folder that doesn't exist; requests then find nothing instead of
// raising an error.
TEST(TemplateCacheFolderTest, AMissingWebFolderServesNothing)
{
    kvtest::TempDir tmp;
    ThvsTemplateCache cache(tmp.file("gibtsnicht"), "index.html", ".html");
    EXPECT_EQ(cache.Find("/"), nullptr);
    EXPECT_EQ(cache.Find("/index.html"), nullptr);
}

} // namespace
