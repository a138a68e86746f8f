#pragma once

/**
    Standard input, output and error (descriptors 0, 1 and 2) as the program
    needs them: open. A program started with one of them closed would hand
    that number to the next file it opens; the framework's file streams take
    a file opened as descriptor 0 for one not opened at all (a save's bytes
    go nowhere), and what the program and its libraries print to standard
    output or error would land in a file opened as 1 or 2.
*/
namespace StandardDescriptors
{
/** Opens /dev/null on each of the three that is closed; the others stay as
    they are. First thing in main(), before anything opens a file. */
void openThoseClosed();
} // namespace StandardDescriptors
