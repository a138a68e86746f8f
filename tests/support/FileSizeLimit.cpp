/*
 * Lowers the process's soft file-size limit on construction; destruction puts back the saved limit
 * and only then the saved SIGXFSZ handler, so the signal stays ignored while the limit is low.
 */
#include "FileSizeLimit.h"

#include <csignal>

FileSizeLimit::FileSizeLimit (juce::int64 bytes)
{
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    sigaction (SIGXFSZ, &ignore, &previous);
    previousHandler = previous.sa_handler;

    getrlimit (RLIMIT_FSIZE, &previousLimit);
    struct rlimit limit = previousLimit;
    // The hard limit stays, since an unprivileged process could not raise it again.
    limit.rlim_cur = (rlim_t) bytes;
    setrlimit (RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit (RLIMIT_FSIZE, &previousLimit);

    struct sigaction previous {};
    previous.sa_handler = previousHandler;
    sigemptyset (&previous.sa_mask);
    sigaction (SIGXFSZ, &previous, nullptr);
}
