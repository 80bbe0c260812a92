// The test listing, answer names and pairing, and one-read snapshots of tests (see
// test_files.hpp). Listing: one readdir pass and one fstatat per entry, one read of each file
// that may be an answer under an ending other than .out and .ans, a sort in natural order and
// the pairing by a map of the names each test claims; a snapshot: one open, one fstat and reads
// until end of file, O(size). Verified by kit/testset/tests/testset_report_test.cpp (skipped
// FIFOs, links, loops, directories, unreadable and vanished tests, answer names, pairing and
// collisions).
#include "test_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "file_read.hpp"
#include "test_check.hpp"
#include "text.hpp"

namespace {

bool ends_with(const std::string& s, const std::string& end) {
    return !end.empty() && s.size() >= end.size() &&
           s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A suffix or extension of an answer name: not empty, no '/' and no NUL.
bool good_part(const std::string& s) {
    return !s.empty() && s.find('/') == std::string::npos && s.find('\0') == std::string::npos;
}

// Why an entry that is not a regular file is not a test.
std::string skip_reason(int dir_fd, const char* name, mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISLNK(mode)) {
        struct stat target;
        if (fstatat(dir_fd, name, &target, 0) == 0)
            return "a symbolic link (tests are read only as regular files)";
        if (errno == ELOOP) return "a symbolic-link loop";
        if (errno == ENOENT) return "a dangling symbolic link";
        return "a symbolic link that cannot be followed: " + error_text(errno);
    }
    return "not a regular file";
}

template <class T>
void sort_by_name(std::vector<T>& v) {
    std::sort(v.begin(), v.end(),
              [](const T& a, const T& b) { return natural_less(a.name, b.name); });
}

}  // namespace

bool answer_naming::parse(const std::string& form, answer_naming& out, std::string& error) {
    const std::size_t colon = form.find(':');
    answer_naming n;
    if (colon == std::string::npos) {
        n.to = form;
    } else {
        n.from = form.substr(0, colon);
        n.to = form.substr(colon + 1);
    }
    if (!good_part(n.to) || n.to.find(':') != std::string::npos ||
        (colon != std::string::npos && (!good_part(n.from) || n.from == n.to))) {
        error = "bad answer naming '" + escaped(form) +
                "': give a SUFFIX such as .out (NAME.out) or FROM:TO such as .in:.ans (01.in "
                "gives 01.ans), without '/' and with at most one ':'";
        return false;
    }
    out = n;
    return true;
}

std::string answer_naming::answer_name(const std::string& test_name) const {
    if (!from.empty() && test_name.size() > from.size() && ends_with(test_name, from))
        return test_name.substr(0, test_name.size() - from.size()) + to;
    return test_name + to;
}

bool answer_naming::is_answer(const std::string& name) const {
    return ends_with(name, ".out") || ends_with(name, ".ans");
}

std::vector<std::string> answer_claims(const std::string& t, const answer_naming& naming) {
    const bool in = t.size() > 3 && ends_with(t, ".in");
    return {naming.answer_name(t), in ? t.substr(0, t.size() - 3) + ".ans" : std::string(),
            t + ".out", t + ".ans"};
}

std::vector<std::ptrdiff_t> pair_answers(const std::vector<std::string>& tests,
                                         const std::vector<std::string>& answers,
                                         const answer_naming& naming) {
    // Each claimed name: the place of the claim in the order, then the claiming test.
    std::map<std::string, std::pair<int, std::ptrdiff_t>> claims;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const std::vector<std::string> forms = answer_claims(tests[i], naming);
        for (std::size_t k = 0; k < forms.size(); ++k) {
            if (forms[k].empty()) continue;
            const std::pair<int, std::ptrdiff_t> claim{static_cast<int>(k),
                                                       static_cast<std::ptrdiff_t>(i)};
            auto it = claims.emplace(forms[k], claim).first;
            if (claim < it->second) it->second = claim;
        }
    }
    std::vector<std::ptrdiff_t> owner;
    for (const std::string& a : answers) {
        const auto it = claims.find(a);
        owner.push_back(it == claims.end() ? -1 : it->second.second);
    }
    return owner;
}

namespace {

// One pass over `dir`: its regular files that are not hidden in `files`, the other entries in
// `skipped` with the reason.
bool read_entries(const std::string& dir,
                  std::vector<std::string>& files,
                  std::vector<skipped_entry>& skipped,
                  std::string& error) {
    const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = dir_fd < 0 ? nullptr : fdopendir(dir_fd);
    if (!d) {
        error = "cannot read " + display_name(dir) + ": " + error_text(errno);
        if (dir_fd >= 0) close(dir_fd);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* e = readdir(d);
        if (!e) {
            const int err = errno;
            closedir(d);
            if (err == 0) return true;
            error = "cannot read " + display_name(dir) + ": " + error_text(err);
            return false;
        }
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;  // hidden, and "." and ".."
        struct stat st;
        if (fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                skipped.push_back({name, "cannot be examined: " + error_text(errno)});
            continue;  // gone since readdir
        }
        if (S_ISREG(st.st_mode))
            files.push_back(name);
        else
            skipped.push_back({name, skip_reason(dir_fd, e->d_name, st.st_mode)});
    }
}

// Whether `name`, which ends in naming.to (not an answer extension), is the answer of a file
// listed as a test: named so after one of `others`, and holding one integer line.
bool custom_answer(const std::string& dir,
                   const std::string& name,
                   const answer_naming& naming,
                   const std::set<std::string>& others) {
    const std::string base = name.substr(0, name.size() - naming.to.size());
    bool named = false;
    for (const std::string& t : {base + naming.from, base})
        named = named || (t != name && others.count(t) && naming.answer_name(t) == name);
    if (!named) return false;
    std::string content, error;
    return read_test({name, dir + "/" + name}, content, error) && is_integer_line(content);
}

// Refuses a naming under which two tests share an answer name, or a test's answer is a test.
bool check_answer_names(const std::vector<listed_test>& tests,
                        const answer_naming& naming,
                        std::string& error) {
    std::map<std::string, const std::string*> owner;  // answer name -> test
    std::set<std::string> names;
    for (const listed_test& t : tests) names.insert(t.name);
    for (const listed_test& t : tests) {
        const std::string a = naming.answer_name(t.name);
        if (names.count(a)) {
            error = "the answer of " + display_name(t.name) + " would be " + display_name(a) +
                    ", which is a test";
            return false;
        }
        const auto it = owner.emplace(a, &t.name).first;
        if (it->second != &t.name) {
            error = display_name(*it->second) + " and " + display_name(t.name) +
                    " would both have the answer " + display_name(a);
            return false;
        }
    }
    return true;
}

}  // namespace

bool list_tests(const std::string& dir,
                const answer_naming& naming,
                test_listing& listing,
                std::string& error) {
    listing = {};
    std::vector<std::string> files;
    if (!read_entries(dir, files, listing.skipped, error)) return false;
    // Answers by their extension first; then those of another ending, after the files left.
    std::vector<std::string> rest, answers;
    for (const std::string& f : files) (naming.is_answer(f) ? answers : rest).push_back(f);
    const bool custom = !naming.is_answer(naming.to);
    const std::set<std::string> others(rest.begin(), rest.end());
    for (const std::string& f : rest) {
        if (custom && ends_with(f, naming.to) && custom_answer(dir, f, naming, others))
            answers.push_back(f);
        else
            listing.tests.push_back({f, dir + "/" + f});
    }
    sort_by_name(listing.tests);
    sort_by_name(listing.skipped);
    if (!check_answer_names(listing.tests, naming, error)) return false;
    std::sort(answers.begin(), answers.end(), natural_less);
    std::vector<std::string> test_names;
    for (const listed_test& t : listing.tests) test_names.push_back(t.name);
    const std::vector<std::ptrdiff_t> owner = pair_answers(test_names, answers, naming);
    for (std::size_t i = 0; i < answers.size(); ++i)
        listing.answers.push_back({answers[i], dir + "/" + answers[i], owner[i]});
    return true;
}

bool read_test(const listed_test& t, std::string& content, std::string& error) {
    content.clear();
    const std::string name = display_name(t.name);
    uint64_t size = 0;
    const int fd = open_regular(t.path, false, size);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            error = name + " is gone";
        else if (err == ELOOP || not_regular(err))
            error = name + " is no longer a regular file";
        else
            error = "cannot read " + name + ": " + error_text(err);
        return false;
    }
    const bool read = read_all(fd, content);
    if (!read) error = "cannot read " + name + ": " + error_text(errno);
    close(fd);
    return read;
}
