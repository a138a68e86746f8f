/*
 * Parks a duplicate of descriptor 0 at number 3 or higher, then closes 0 until the destructor
 * restores it.
 */
#include "ClosedStandardInput.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

ClosedStandardInput::ClosedStandardInput() : saved (::fcntl (0, F_DUPFD_CLOEXEC, 3))
{
    ::close (0);
}

ClosedStandardInput::~ClosedStandardInput()
{
    // saved is -1 if descriptor 0 was closed from the start; it then ends closed again.
    if (saved >= 0)
    {
        ::dup2 (saved, 0);
        ::close (saved);
    }
    else
    {
        ::close (0);
    }
}

bool ClosedStandardInput::isFree()
{
    return ::fcntl (0, F_GETFD) == -1 && errno == EBADF;
}
