// Preloaded (LD_PRELOAD) into a test's child that must die amid the embedded engine's page writes:
// once armed, it counts the writes to one database file and kills its own process right before
// the chosen one lands.
#include <dlfcn.h>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <sys/types.h>
#include <unistd.h>

namespace {

std::atomic<int> armedAt{-1}; // -1: not armed; 0: only counted
std::atomic<int> counted{0};
char file[PATH_MAX];

bool isDatabase(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = 0;
    return std::strcmp(target, file) == 0;
}

void count(int fd)
{
    const int at = armedAt.load();
    if (at < 0 || !isDatabase(fd))
        return;
    if (++counted == at)
        ::kill(::getpid(), SIGKILL);
}

template <class F> F real(const char *name) { return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name)); }

} // namespace

extern "C" {

// Counts the writes to the file from now on and kills the process at the at-th (0: never; -1: stops counting).
__attribute__((visibility("default"))) void kv_killwrite_arm(const char *path, int at)
{
    armedAt = -1;
    if (!path || !::realpath(path, file))
        std::snprintf(file, sizeof file, "%s", path ? path : "");
    counted = 0;
    armedAt = at;
}

__attribute__((visibility("default"))) int kv_killwrite_count() { return counted.load(); }

__attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void *buf, size_t n, off64_t offset)
{
    using F = ssize_t (*)(int, const void *, size_t, off64_t);
    static const F next = real<F>("pwrite64");
    count(fd);
    return next(fd, buf, n, offset);
}

__attribute__((visibility("default"))) ssize_t pwrite(int fd, const void *buf, size_t n, off_t offset)
{
    using F = ssize_t (*)(int, const void *, size_t, off_t);
    static const F next = real<F>("pwrite");
    count(fd);
    return next(fd, buf, n, offset);
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void *buf, size_t n)
{
    using F = ssize_t (*)(int, const void *, size_t);
    static const F next = real<F>("write");
    count(fd);
    return next(fd, buf, n);
}
}
