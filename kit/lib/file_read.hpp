// Files read whole, straight into a string: the kit's one way of taking a file's bytes. Each read
// asks for what fstat says is left and a byte more (the read that meets the end), so a file read
// to its end takes about two reads and no copy; a file that grows while it is read is read to its
// new end. Cost: O(size), one string of the file's size. Verified by kit/lib/tests/kit_lib_test.cpp
// (ReadFile) and by the readers built on it (read_test's test, the package and build tests).
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

// `path` opened for reading when it is a regular file: opened first without waiting (a FIFO
// would wait for a writer), then checked, so that what is read is what was checked even if the
// name is swapped meanwhile; never through a link unless `follow_links`. The descriptor, with
// the file's size in `size`; -1 with errno: ELOOP for a link not followed, EISDIR for a folder,
// EINVAL for another file that is not a regular one (a FIFO, a device, a socket), or what open
// or fstat said.
int open_regular(const std::string& path, bool follow_links, uint64_t& size);
// Whether errno `err` from open_regular says the file is there but is no regular file.
inline bool not_regular(int err) {
    return err == EISDIR || err == EINVAL;
}

// Every byte from descriptor fd's offset to its end into `out` (emptied first). False with errno
// set when a read fails (`out` then empty); the descriptor stays open.
bool read_all(int fd, std::string& out);

// The whole content of `path` (a link followed) when it is a regular file (open_regular): a
// FIFO, a device or a folder is never read. False, `out` empty, when it cannot be opened or
// read, errno saying why as open_regular's does.
bool read_file(const std::string& path, std::string& out);
