// treekit report's table (report_print.hpp). O(tests + limits). Verified by
// kit/testset/tests/testset_report_test.cpp.
#include "report_print.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "gate_table.hpp"
#include "text.hpp"
#include "text_table.hpp"

namespace {

// Collects the rows first and formats them in one table_text call. Each row must hold its seven
// cells in the header's order.
void print_rows(const report_data& r) {
    std::vector<std::vector<std::string>> rows = {
        {"test", "n", "height", "subtasks", "sum", "check", "notes"}};
    for (const test_result& t : r.tests) {
        std::string subtasks;
        for (int g = 0; g < gate_count; ++g)
            if (t.in_subtask(g))
                subtasks += std::string(subtasks.empty() ? "" : " ") + gate_table[g].subtask;
        // A sum is shown for ok and invalid tests only; with another status the cell is "-" even
        // if t.sum holds text.
        const bool shown = t.status == test_status::ok || t.status == test_status::invalid;
        std::string notes = t.notes;
        // Warnings go after the notes in the same cell: notes "a" with warnings "x" and "y" give
        // "a; warning: x, y", and without notes the cell starts at "warning:".
        if (!t.warnings.empty()) {
            std::string w;
            for (const std::string& x : t.warnings) w += (w.empty() ? "" : ", ") + x;
            notes += (notes.empty() ? "" : "; ") + std::string("warning: ") + w;
        }
        // The known flags decide between number and dash, so an unread n is not printed as 0.
        rows.push_back({display_name(t.name), t.n_known ? std::to_string(t.n) : "-",
                        t.height_known ? std::to_string(t.height) : "-",
                        subtasks.empty() ? "none" : subtasks, shown && !t.sum.empty() ? t.sum : "-",
                        status_text(t.status), notes});
    }
    std::fputs(table_text(rows).c_str(), stdout);
}

// Each subtask gets a table of its own under its heading line. s.gate indexes gate_table
// unchecked, so it must be a valid gate.
void print_subtasks(const report_data& r) {
    for (const subtask_summary& s : r.subtasks) {
        const gate_constants& g = gate_table[s.gate];
        std::printf("\nsubtask %s (%s, %sn <= %lld): %s\n", g.subtask, g.name,
                    g.shape == gate_shape::perfect_binary ? "perfect binary trees, " : "",
                    static_cast<long long>(g.bound),
                    counted(s.tests.size(), "test", "tests").c_str());
        std::vector<std::vector<std::string>> rows;
        for (const subtask_limit& l : s.limits) {
            // A reached limit names one test and counts the others: l.more = 2 gives "05 and 2
            // more". A missing one shows l.largest instead.
            std::string what = l.reached ? display_name(l.test) : l.largest;
            if (l.reached && l.more > 0) what += " and " + std::to_string(l.more) + " more";
            std::vector<std::string> row = {"  " + l.label, l.reached ? "yes" : "MISSING", what};
            // Only MISSING rows get this fourth cell, so table_text is handed rows of unequal
            // length.
            if (!l.reached) row.push_back("make one: " + l.how_to_reach);
            rows.push_back(std::move(row));
        }
        std::fputs(table_text(rows).c_str(), stdout);
    }
}

}  // namespace

// Skipped entries and stale answers appear only when there are some, while the duplicates heading
// is printed regardless, with "none" on its line.
void print_report(const report_data& r) {
    print_rows(r);
    if (!r.skipped.empty()) {
        std::printf("\nskipped (not tests):\n");
        for (const skipped_entry& e : r.skipped)
            std::printf("  %s: %s\n", display_name(e.name).c_str(), e.reason.c_str());
    }
    print_subtasks(r);
    std::printf("\nduplicates:%s\n", r.duplicates.empty() ? " none" : "");
    for (const duplicate_group& d : r.duplicates) {
        std::string names;
        for (const std::string& n : d.names) names += (names.empty() ? "" : ", ") + display_name(n);
        std::printf("  %s: %s\n", names.c_str(),
                    d.same_bytes ? "byte for byte" : "same after normalising white space");
    }
    if (!r.stale_answers.empty()) {
        std::printf("\nstale answers:\n");
        // stale_reasons runs parallel to stale_answers and needs an entry for each index.
        for (std::size_t i = 0; i < r.stale_answers.size(); ++i)
            std::printf("  %s: %s\n", display_name(r.stale_answers[i]).c_str(),
                        r.stale_reasons[i].c_str());
    }
    std::printf("\n%s\n", r.summary.c_str());
}
