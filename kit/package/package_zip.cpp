// A package as one zip archive (archive_sink of package_files.hpp), written by libzip into
// memory: entries in the byte order of their paths, files deflated with mode 0644, folders with
// 0755, each dated 1980-01-01 00:00, the first day the format can hold, in whatever time zone
// the library converts it through; a file that repeats another is a second copy, never a link,
// since DOMjudge's importer reads a link entry's text as the file. So one package gives the same
// bytes every time. Cost: the package's bytes held twice in memory (the entries and the
// archive) and one deflate of each file. Verified by kit/package/tests/package_test.cpp
// (PackageZip: read back against the folder export, modes, no links, the same bytes in two
// time zones).
#include <sys/stat.h>

#include <ctime>
#if defined(KIT_HAVE_LIBZIP)
#include <zip.h>
#endif

#include "package_files.hpp"
#include "text.hpp"

namespace package {

#if defined(KIT_HAVE_LIBZIP)
namespace {

// The time that the local time zone, as libzip converts it, shows as 1980-01-01 00:00:00.
time_t first_zip_day() {
    std::tm day{};
    day.tm_year = 80;
    day.tm_mday = 1;
    day.tm_isdst = -1;
    return std::mktime(&day);
}

std::string library_error(const char* what, zip_error_t* e) {
    return std::string("cannot make the zip archive (") + what + "): " + zip_error_strerror(e);
}

// Adds one entry to `za`, with its fixed time and mode; false with `error` from libzip.
bool add_entry(zip_t* za,
               const std::string& path,
               const std::string* data,
               time_t when,
               std::string& error) {
    zip_int64_t index = -1;
    if (data == nullptr) {
        index = zip_dir_add(za, path.substr(0, path.size() - 1).c_str(), ZIP_FL_ENC_UTF_8);
    } else {
        zip_source_t* s = zip_source_buffer(za, data->data(), data->size(), 0);
        if (s != nullptr) index = zip_file_add(za, path.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (s != nullptr && index < 0) zip_source_free(s);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    const zip_uint32_t mode = data == nullptr ? (S_IFDIR | 0755) : (S_IFREG | 0644);
    if (index < 0 || zip_file_set_mtime(za, at, when, 0) != 0 ||
        zip_file_set_external_attributes(za, at, 0, ZIP_OPSYS_UNIX, mode << 16) != 0 ||
        (data != nullptr && zip_set_file_compression(za, at, ZIP_CM_DEFLATE, 0) != 0)) {
        error = library_error(escaped(path).c_str(), zip_get_error(za));
        return false;
    }
    return true;
}

// The bytes that `src`, a buffer source zip_close wrote into, holds.
bool source_bytes(zip_source_t* src, std::string& bytes, std::string& error) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_open(src) != 0 || zip_source_stat(src, &st) != 0) {
        error = library_error("reading it back", zip_source_error(src));
        return false;
    }
    bytes.resize(st.size);
    const zip_int64_t got = zip_source_read(src, bytes.data(), bytes.size());
    zip_source_close(src);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
        error = library_error("reading it back", zip_source_error(src));
        return false;
    }
    return true;
}

}  // namespace
#endif

bool archive_sink::add(const std::string& path,
                       std::shared_ptr<const std::string> data,
                       std::string& error) {
    if (!entries_.emplace(path, std::move(data)).second) {
        error = "cannot write " + escaped(path) + " twice into the archive";
        return false;
    }
    return true;
}

bool archive_sink::folder(const std::string& path, std::string& error) {
    return add(path + "/", nullptr, error);
}

bool archive_sink::file(const std::string& path, std::string_view data, std::string& error) {
    return add(path, std::make_shared<const std::string>(data), error);
}

bool archive_sink::same_as(const std::string& path,
                           const std::string& earlier,
                           std::string& error) {
    const auto it = entries_.find(earlier);
    if (it == entries_.end() || !it->second) {
        error = "cannot write " + escaped(path) + ": " + escaped(earlier) + " is no file of it";
        return false;
    }
    return add(path, it->second, error);
}

#if !defined(KIT_HAVE_LIBZIP)
bool archive_sink::archive(std::string&, std::string& error) const {
    error = "this build of the kit has no libzip, and writes no zip archive";
    return false;
}
#else
bool archive_sink::archive(std::string& bytes, std::string& error) const {
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &e);
    zip_t* za = src ? zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &e) : nullptr;
    if (za == nullptr) {
        error = library_error("opening it", &e);
        zip_error_fini(&e);
        if (src) zip_source_free(src);
        return false;
    }
    zip_error_fini(&e);
    zip_source_keep(src);  // zip_close writes into it; it is read after
    const time_t when = first_zip_day();
    for (const auto& [path, data] : entries_)
        if (!add_entry(za, path, data.get(), when, error)) {
            zip_discard(za);
            zip_source_free(src);
            return false;
        }
    if (zip_close(za) != 0) {
        error = library_error("writing it", zip_get_error(za));
        zip_discard(za);
        zip_source_free(src);
        return false;
    }
    const bool ok = source_bytes(src, bytes, error);
    zip_source_free(src);
    return ok;
}

#endif

}  // namespace package
