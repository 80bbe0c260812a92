// Files read whole, straight into a string: the kit's one way of taking a file's bytes. Each read
// asks for what fstat says is left and a byte more (the read that meets the end), so a file read
// to its end takes about two reads and no copy; a file that grows while it is read is read to its
// new end. Cost: O(size), one string of the file's size. Verified by kit/lib/tests/kit_lib_test.cpp
// (ReadFile) and by the readers built on it (read_test's test, the package and build tests).
#pragma once

#include <string>

// Every byte from descriptor fd's offset to its end into `out` (emptied first). False with errno
// set when a read fails (`out` then empty); the descriptor stays open.
bool read_all(int fd, std::string& out);

// The whole content of `path`, opened for reading (a link followed), when it is a regular file:
// a FIFO, a device or a folder is never read (a FIFO would wait for a writer, a device might
// never end). False, `out` empty, when it cannot be opened or read, errno saying why (EISDIR for
// a folder, EINVAL for another file that is not a regular one).
bool read_file(const std::string& path, std::string& out);
