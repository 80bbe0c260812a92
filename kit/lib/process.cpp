// fork/exec runner of process.hpp: input from a file descriptor, output into unnamed temporary
// files read back after the child exits, so no pipe can fill up. O(size of the output).
// Verified through the report and stress tests in kit/tests.
#include "process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The descriptor is a duplicate that outlives the stream; the file has no name, so its storage
// goes when the last descriptor on it closes.
int temp_fd() {
    std::FILE* f = std::tmpfile();
    if (!f) return -1;
    const int fd = dup(fileno(f));
    std::fclose(f);
    return fd;
}

// Takes over fd and closes it; a negative fd gives an empty string.
std::string read_back(int fd) {
    std::string s;
    if (fd < 0) return s;
    // The child wrote through the same open file description, so the shared offset stands at the
    // end of its output; without the rewind nothing would be read.
    lseek(fd, 0, SEEK_SET);
    char buf[1 << 16];
    ssize_t got;
    while ((got = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(got));
    close(fd);
    return s;
}

void write_all(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t w = write(fd, s.data() + done, s.size() - done);
        if (w <= 0) return;
        done += static_cast<std::size_t>(w);
    }
}

}  // namespace

run_result run_program(const std::vector<std::string>& argv,
                       const std::string& in_path,
                       unsigned timeout_seconds) {
    run_result r;
    const int in = open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = temp_fd();
    const int err = temp_fd();
    if (in < 0 || out < 0 || err < 0) {
        r.status = 127;
        r.err = "cannot open " + (in < 0 ? in_path : std::string("a temporary file")) + ": " +
                std::strerror(errno) + "\n";
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        if (err >= 0) close(err);
        return r;
    }
    std::vector<char*> args;
    // The pointers borrow argv's strings, so argv must stay unchanged until the exec.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        // A pending alarm survives exec, so it counts against the program itself; 0 sets none.
        alarm(timeout_seconds);
        execv(args[0], args.data());
        // Reached only if execv fails; descriptor 2 is already the err file, so the parent finds
        // this line in r.err.
        write_all(2, "cannot run " + argv[0] + ": " + std::strerror(errno) + "\n");
        // _exit leaves alone the stdio buffers copied from the parent, which exit would flush a
        // second time.
        _exit(127);
    }
    close(in);
    int st = 0;
    if (pid < 0) {
        r.status = 127;
        close(out);
        close(err);
        r.err = std::string("fork failed: ") + std::strerror(errno) + "\n";
        return r;
    }
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    r.out = read_back(out);
    r.err = read_back(err);
    if (WIFEXITED(st)) {
        r.status = WEXITSTATUS(st);
    } else if (WIFSIGNALED(st)) {
        r.signal = WTERMSIG(st);
    }
    return r;
}

// A run that could not start has signal 0 and status 127, so it reads "exit 127".
std::string how_it_ended(const run_result& r) {
    if (r.signal != 0) return "signal " + std::to_string(r.signal);
    return "exit " + std::to_string(r.status);
}
