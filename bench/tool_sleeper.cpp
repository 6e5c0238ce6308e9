// A process that sleeps until it is ended, with as many threads as asked, some of them with a
// descriptor table of their own, as a threaded daemon may have: a table for the process table's
// readers to wade through (bench/compare-trash.sh --threaded).
//
//   tool_sleeper THREADS OWN_TABLES
//
// THREADS counts the first thread; OWN_TABLES of the others unshare their descriptor table. It
// ends with its parent.
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void* sleepForGood(void* ownTable)
{
    if (ownTable != nullptr && ::unshare(CLONE_FILES) != 0) std::perror("unshare");
    for (;;) ::pause();
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tool_sleeper THREADS OWN_TABLES\n");
        return 2;
    }
    const int threads = std::atoi(argv[1]), own = std::atoi(argv[2]);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (int i = 1; i < threads; ++i) {
        pthread_t thread;
        void* ownTable = i <= own ? reinterpret_cast<void*>(1) : nullptr;
        if (::pthread_create(&thread, nullptr, &sleepForGood, ownTable) != 0) return 1;
    }
    sleepForGood(nullptr);
}
