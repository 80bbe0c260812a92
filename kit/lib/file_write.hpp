// Files written so that nothing is lost: each is written to a temporary file in its own
// directory and renamed over the old one only when every byte is on disk, so a failed write
// (a full disk, say) leaves the old file whole. A target that is a symbolic link or not a
// regular file is refused, never written through. staged_files does it for many files at
// once: all are written first, then all renamed; a failure before the renames leaves every
// old file as it was; staged_output does it for a file that a child process writes, and
// staged_folder for a new folder of many files, renamed into place as a whole.
// Temporaries have short names, whatever the target's length: ".kit-staged-PID-XXXXXX" (PID the
// writing process) in the target's directory. A stop signal removes them (stop_signal.hpp); the
// ones a killed run left are found by that pattern and removed by remove_leftovers.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// The mode a staged file gets unless told: its target's, or 0666 less the umask for a new one.
constexpr mode_t target_mode = static_cast<mode_t>(-1);

class staged_files {
public:
    staged_files() = default;
    ~staged_files();  // removes the temporaries not renamed
    staged_files(const staged_files&) = delete;
    staged_files& operator=(const staged_files&) = delete;

    // Writes `content` to a temporary file beside `path` with `mode`; false and `error` set
    // ("cannot write PATH: No space left on device", "PATH is a symbolic link") when that fails.
    bool stage(const std::string& path,
               std::string_view content,
               std::string& error,
               mode_t mode = target_mode);
    // Renames every staged file over its target, in staging order; false and `error` set at the
    // first failure (those renamed before it stay renamed).
    bool commit(std::string& error);
    // Removes every temporary not yet renamed.
    void discard();

private:
    struct staged {
        std::string temp, target;
    };
    std::vector<staged> files_;
};

// One file the same way: stage and commit.
bool replace_file(const std::string& path,
                  std::string_view content,
                  std::string& error,
                  mode_t mode = target_mode);

// One file that another writer fills, a child process given fd() as its standard output, staged
// as staged_files does: open() makes the temporary beside `path` (refusing the same targets),
// commit() gives it its mode, syncs it and renames it over `path`. Until then `path` is as it
// was; the destructor removes a temporary not committed.
class staged_output {
public:
    staged_output() = default;
    ~staged_output();
    staged_output(const staged_output&) = delete;
    staged_output& operator=(const staged_output&) = delete;

    bool open(const std::string& path, std::string& error, mode_t mode = target_mode);
    int fd() const { return fd_; }
    const std::string& temp() const { return temp_; }  // to read it back before commit
    bool commit(std::string& error);
    void discard();

private:
    std::string temp_, target_;
    mode_t mode_ = 0;
    int fd_ = -1;
};

// Makes a staged folder beside `target` (in its parent directory, under a short temporary name)
// for a tree of files to be renamed onto `target` at the end; `temp` is its path. The folder is
// removed whole on a stop signal until forget_staged_folder. False with `error` on a failure.
bool make_staged_folder(const std::string& target, std::string& temp, std::string& error);
// The staged folder `temp` was renamed into place or removed: a stop no longer removes it.
void forget_staged_folder(const std::string& temp);
// Removes the staged folder `temp` with everything in it, and forgets it.
void remove_staged_folder(const std::string& temp);

// Whether `target` may become a new folder: it is absent, or, with `empty_ok`, an empty folder
// that is no link (which the staged folder then replaces). False with `error` naming it,
// escaped: "TARGET exists (WHAT goes into a new folder)" without `empty_ok`, else "TARGET is a
// symbolic link", "... exists and is not a folder", "... exists and is not empty"; or "cannot
// use TARGET: REASON" when it cannot be looked at.
bool folder_target_free(const std::string& target,
                        bool empty_ok,
                        const std::string& what,
                        std::string& error);

// A folder of many files staged as a whole: open() makes it beside `target` (make_staged_folder),
// the files go into path() (write_new_file, make_dir, make_link below), and commit() puts all of
// them on disk at once (one syncfs of the file system rather than an fsync per file; sync where
// there is none), gives the folder a plain folder's mode (mkdtemp made it private) and renames
// it onto `target`: never over anything, or with `replace_empty` over an empty folder.
// Uncommitted, it is removed with everything in it when the object goes.
class staged_folder {
public:
    staged_folder() = default;
    ~staged_folder();
    staged_folder(const staged_folder&) = delete;
    staged_folder& operator=(const staged_folder&) = delete;

    bool open(const std::string& target, std::string& error);
    const std::string& path() const { return temp_; }
    // False with `error`: "TARGET exists (WHAT goes into a new folder)" when something took its
    // place, else "cannot move WHAT to TARGET: REASON"; `what` names the folder ("the package").
    bool commit(const std::string& what, bool replace_empty, std::string& error);
    // Renames the file `name` of the folder onto `target` in its place (never over anything) and
    // removes the folder: a package of one file, such as a zip archive.
    bool commit_file(const std::string& name, const std::string& what, std::string& error);

private:
    std::string temp_, target_;
    bool committed_ = false;
};

// The parts of a tree written into a staged folder, which is synced and renamed as a whole:
// each is new (never an existing file, never written through a link). False with `error`
// naming the path, escaped, and the reason.
// Writes `data` to the new file `path`; with `sync`, also to disk.
bool write_new_file(const std::string& path,
                    std::string_view data,
                    std::string& error,
                    bool sync = false);
// Makes the new folder `path`.
bool make_dir(const std::string& path, std::string& error);
// Makes the symbolic link `path` -> `target`.
bool make_link(const std::string& target, const std::string& path, std::string& error);

// Removes from `dir` every staged temporary (file or folder) that a run no longer running left
// there (killed before it could clean up), and returns their names in `removed`. An entry of a
// process still running is left alone; a `dir` that cannot be read holds nothing to remove (the
// step that writes there names the reason). False with `error` when an entry cannot be removed
// (`removed` then holds those that were).
bool remove_leftovers(const std::string& dir,
                      std::vector<std::string>& removed,
                      std::string& error);

// Standard output written and flushed; false when some of it was lost (a full disk, a closed
// descriptor). Every kit command ends with it and exits non-zero, naming the reason, on false.
bool flush_standard_output(std::string& error);
