// The model of test_set.hpp: list_tests, then check_test on one snapshot of each test through
// run_in_order (rows in listing order whatever the number of jobs), then the summaries over
// the results. Answers are re-read and staged one by one, then renamed together. Cost as in
// the header. Verified by kit/testset/tests/testset_report_test.cpp (the fixture report, answer
// pairing, a test changed during the run, file errors).
#include "test_set.hpp"

#include <algorithm>

#include "exit_status.hpp"
#include "file_write.hpp"
#include "jobs.hpp"
#include "progress.hpp"
#include "text.hpp"

namespace {

// A test that could not be read, as a row.
test_result unreadable(const listed_test& lt, const std::string& why) {
    test_result t;
    t.name = lt.name;
    t.path = lt.path;
    // This status is what makes report_exit_status return the file error; the reason goes both in
    // read_error and in notes.
    t.status = test_status::unreadable;
    t.read_error = why;
    t.notes = why;
    return t;
}

// One snapshot of each test, judged, in listing order.
void check_all(const std::vector<listed_test>& tests,
               const report_options& o,
               std::vector<test_result>& results) {
    // One slot per test exists before any job starts, so each job writes only results[i] and the
    // vector never grows while jobs hold references into it.
    results.assign(tests.size(), test_result{});
    progress_line progress("tests", tests.size());
    run_in_order(
        tests.size(), o.jobs,
        [&](std::size_t i) {
            std::string content, why;
            // Each snapshot takes one of three paths: a failed read becomes a row of its own, a
            // recall that returns true has filled the slot already, and otherwise check_test's
            // result replaces the whole slot, including anything a recall that returned false left
            // there.
            if (!read_test(tests[i], content, why))
                results[i] = unreadable(tests[i], why);
            else if (!o.recall || !o.recall(tests[i], content, results[i]))
                results[i] = check_test(tests[i].name, tests[i].path, content, o.tools, o.limits);
        },
        [&](std::size_t) {
            if (o.show_progress) progress.advance();
            return true;
        });
    progress.clear();
}

}  // namespace

bool build_report(const std::string& dir,
                  const report_options& o,
                  report_data& r,
                  std::string& error) {
    r = {};
    r.dir = dir;
    test_listing listing;
    if (!list_tests(dir, o.naming, listing, error)) return false;
    // Copied before the check for an empty listing, so a report refused for having no tests still
    // carries its skipped entries and answers.
    r.skipped = listing.skipped;
    r.answers = listing.answers;
    if (listing.tests.empty()) {
        error = "no tests in " + display_name(dir);
        if (!listing.skipped.empty())
            error += " (" + counted(listing.skipped.size(), "entry", "entries") + " skipped)";
        return false;
    }
    // The summaries below read the judged results, so this comes first. It keeps the listing
    // order, which keeps the test indices in r.answers valid for r.tests.
    check_all(listing.tests, o, r.tests);
    r.subtasks = summarise_subtasks(r.tests);
    r.duplicates = find_duplicates(r.tests);
    for (const stale_answer& a :
         find_stale_answers(listing.answers, o.naming, r.tests, o.check_answer_contents)) {
        r.stale_answers.push_back(a.name);
        r.stale_reasons.push_back(a.why);
    }
    // Comes last because the line counts the skipped entries and stale answers as well as the
    // tests.
    r.summary = summary_line(r);
    return true;
}

std::string summary_line(const report_data& r) {
    // The numeric value of a status is its index here: it must stay within 0 to 5, and slot 0 is
    // the one printed as ok.
    std::size_t count[6] = {0, 0, 0, 0, 0, 0}, warned = 0;
    for (const test_result& t : r.tests) {
        ++count[static_cast<int>(t.status)];
        if (!t.warnings.empty()) ++warned;
    }
    std::string s =
        counted(r.tests.size(), "test", "tests") + ": " + std::to_string(count[0]) + " ok";
    // Statuses with no test are left out, while the ok count is printed even when it is 0: counts
    // of 2, 0, 1, 0, 0, 0 give "3 tests: 2 ok, 1 " and the text of status 2.
    for (int k = 1; k < 6; ++k)
        if (count[k] > 0)
            s += ", " + std::to_string(count[k]) + " " + status_text(static_cast<test_status>(k));
    if (warned > 0) s += "; " + std::to_string(warned) + " with warnings";
    if (!r.skipped.empty()) s += "; " + counted(r.skipped.size(), "entry", "entries") + " skipped";
    if (!r.stale_answers.empty())
        s += "; " + counted(r.stale_answers.size(), "stale answer", "stale answers");
    return s;
}

int report_exit_status(const report_data& r, bool strict) {
    bool all_ok = true, unreadable_test = false,
         remarks = !r.skipped.empty() || !r.stale_answers.empty();
    for (const test_result& t : r.tests) {
        all_ok = all_ok && t.ok();
        unreadable_test = unreadable_test || t.status == test_status::unreadable;
        remarks = remarks || !t.warnings.empty();
    }
    for (const subtask_summary& st : r.subtasks)
        for (const subtask_limit& l : st.limits) remarks = remarks || !l.reached;
    // Tested before all_ok so that a set with both an unreadable test and a wrong one reports the
    // file error.
    if (unreadable_test) return code(exit_code::file_error);
    if (!all_ok) return code(exit_code::not_ok);
    return strict && remarks ? code(exit_code::not_ok) : code(exit_code::ok);
}

bool read_checked(const test_result& t, std::string& content, std::string& error) {
    if (!read_test({t.name, t.path}, content, error)) return false;
    // The size is compared first, so content of another length is refused without being hashed.
    if (content.size() != t.bytes || content_hash(content) != t.hash) {
        error = display_name(t.name) + " changed since it was checked";
        // Emptied so that a caller cannot go on with bytes that were never judged.
        content.clear();
        return false;
    }
    return true;
}

std::vector<std::string> answer_lines(const report_data& r) {
    std::vector<std::string> lines;
    // A test that is not ok still gets an entry, which keeps line i matched to r.tests[i].
    for (const test_result& t : r.tests) lines.push_back(t.ok() ? t.sum + "\n" : "");
    return lines;
}

std::vector<std::ptrdiff_t> answer_of_each_test(const report_data& r, const answer_naming& naming) {
    std::vector<std::ptrdiff_t> answer(r.tests.size(), -1);
    std::vector<std::size_t> rank(r.tests.size(), 0);
    for (std::size_t a = 0; a < r.answers.size(); ++a) {
        // An answer without a test has index -1, which must not reach the unsigned cast below.
        if (r.answers[a].test < 0) continue;
        const auto t = static_cast<std::size_t>(r.answers[a].test);
        const std::vector<std::string> claims = answer_claims(r.tests[t].name, naming);
        // Claims may repeat, and the search finds the earliest place. With the default naming,
        // 01.in claims 01.in.out at 0 and 01.ans at 1; if both files exist, 01.ans is met first
        // and taken with rank 1, then 01.in.out replaces it with rank 0.
        const std::size_t k = static_cast<std::size_t>(
            std::find(claims.begin(), claims.end(), r.answers[a].name) - claims.begin());
        // rank[t] means something only once answer[t] is set, hence the test for a negative index
        // first.
        if (answer[t] < 0 || k < rank[t]) {
            answer[t] = static_cast<std::ptrdiff_t>(a);
            rank[t] = k;
        }
    }
    return answer;
}

bool write_answers(const report_data& r,
                   const answer_naming& naming,
                   answers_written& w,
                   std::string& error) {
    w = {};
    staged_files files;
    for (const test_result& t : r.tests) {
        if (!t.ok()) continue;
        std::string content, why;
        if (!read_checked(t, content, why)) {
            // A test that changed or vanished costs only its own answer; the others are still
            // staged.
            w.not_written.push_back(why);
            continue;
        }
        // Returning here skips the commit, so the answers staged so far are not renamed into
        // place.
        if (!files.stage(r.dir + "/" + naming.answer_name(t.name), t.sum + "\n", error)) {
            error += "; no answer was changed";
            return false;
        }
        // Counts staged answers, so it is the number written only when the commit below succeeds.
        ++w.written;
    }
    return files.commit(error);
}
