#include "app/StandardDescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void StandardDescriptors::openThoseClosed()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor)
    {
        if (::fcntl (descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;

        // open() takes the lowest free number, which is this one: those
        // below it are open by now.
        const int opened = ::open ("/dev/null", O_RDWR);

        if (opened >= 0 && opened != descriptor)
            ::close (opened);
    }
}
