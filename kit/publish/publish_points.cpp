// The points of the exported subtasks: --points parsed per gate of the gate table, and the
// points each exported subtask gets: the named ones theirs, the others an equal share of what
// the named ones leave of 100 (whole points when that is whole, the remainder to the smallest
// subtasks). A subtask that holds no ok test and would get points is refused with the --points
// value that exports the rest. Cost: O(subtasks). Verified by
// kit/publish/tests/publish_test.cpp (the shares, the refusals, the hint's value run again).
#include <algorithm>
#include <charconv>
#include <cmath>

#include "cli.hpp"
#include "gate_table.hpp"
#include "publish_plan.hpp"
#include "text.hpp"

namespace {

bool named(const std::vector<double>& points, int gate) {
    return !points.empty() && !std::isnan(points[static_cast<std::size_t>(gate)]);
}

std::string subtask_list(const std::vector<int>& gates) {
    std::string s;
    for (std::size_t i = 0; i < gates.size(); ++i)
        s += std::string(i == 0                  ? ""
                         : i + 1 == gates.size() ? " and "
                                                 : ", ") +
             gate_table[gates[i]].subtask;
    return s;
}

// The --points value that leaves out the subtasks `empty` (no ok test) and keeps every other
// named subtask's points; when every other subtask is named, the largest of them is left out
// too, so that it takes what is left of 100.
std::string points_hint(const std::vector<export_group>& groups,
                        const std::vector<double>& points,
                        const std::vector<int>& empty) {
    auto is_empty = [&](int g) {
        for (int e : empty)
            if (e == g) return true;
        return false;
    };
    int taker = -1;
    bool some_unnamed = false;
    for (const export_group& g : groups)
        if (!is_empty(g.gate) && !named(points, g.gate)) some_unnamed = true;
    for (int g = 0; g < gate_count && !some_unnamed; ++g)
        for (const export_group& eg : groups)
            if (eg.gate == g && !is_empty(g) && taker < 0) taker = g;
    std::string hint;
    for (int g = 0; g < gate_count; ++g) {
        std::string part;
        if (is_empty(g))
            part = "=0";
        else if (g != taker && named(points, g))
            part = "=" + number_text(points[static_cast<std::size_t>(g)]);
        if (!part.empty())
            hint += (hint.empty() ? "" : ",") + std::string(gate_table[g].subtask) + part;
    }
    return hint;
}

}  // namespace

std::string number_text(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool parse_export_points(const std::string& text,
                         std::vector<double>& per_gate,
                         std::string& error) {
    per_gate.assign(gate_count, std::nan(""));
    for (const std::string& part : split_at(text, ',')) {
        const std::size_t eq = part.find('=');
        const int g = eq == std::string::npos ? -1 : gate_by_subtask(part.substr(0, eq));
        if (g < 0) {
            error = "\"" + part + "\" is not SUBTASK=P with SUBTASK one of " + subtask_list();
            return false;
        }
        if (!std::isnan(per_gate[static_cast<std::size_t>(g)])) {
            error = "subtask " + std::string(gate_table[g].subtask) + " is named twice";
            return false;
        }
        double& p = per_gate[static_cast<std::size_t>(g)];
        if (!parse_number_in(part.substr(eq + 1), 0, max_export_points, "points", p, error)) {
            error = std::string(gate_table[g].subtask) + ": " + error;
            return false;
        }
    }
    return true;
}

bool assign_points(std::vector<export_group>& groups,
                   const std::vector<double>& points,
                   std::string& error) {
    if (!points.empty() && points.size() != static_cast<std::size_t>(gate_count)) {
        error = "points: one value per subtask is needed (" + std::to_string(gate_count) +
                "), got " + std::to_string(points.size());
        return false;
    }
    double left = 100;
    std::vector<std::size_t> sharing;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const int g = groups[i].gate;
        if (!named(points, g)) {
            sharing.push_back(i);
            continue;
        }
        const double p = points[static_cast<std::size_t>(g)];
        if (!(p >= 0) || !std::isfinite(p)) {
            error = "points of subtask " + std::string(gate_table[g].subtask) +
                    " must be a number >= 0";
            return false;
        }
        groups[i].points = p;
        left -= p;
    }
    if (!sharing.empty() && left < 0) {
        std::vector<int> out;
        for (std::size_t i : sharing) out.push_back(groups[i].gate);
        std::sort(out.begin(), out.end());
        error = "the named subtasks have " + number_text(100 - left) +
                " points, more than 100, and nothing is left for " + subtask_list(out);
        return false;
    }
    const std::size_t k = sharing.size();
    for (std::size_t j = 0; j < k; ++j) {
        double share = left / static_cast<double>(k);
        if (left == std::floor(left) && left < 1e15) {
            const auto whole = static_cast<long long>(left);
            const auto kk = static_cast<long long>(k);
            share = static_cast<double>(whole / kk + (static_cast<long long>(j) < whole % kk));
        }
        groups[sharing[j]].points = share;
    }
    std::vector<int> empty;
    for (const export_group& g : groups)
        if (g.tests.empty() && g.points > 0) empty.push_back(g.gate);
    std::sort(empty.begin(), empty.end());
    if (!empty.empty()) {
        error = std::string(empty.size() == 1 ? "subtask " : "subtasks ") + subtask_list(empty) +
                (empty.size() == 1 ? " holds" : " hold") + " no ok test: leave " +
                (empty.size() == 1 ? "it" : "them") + " out with --points " +
                points_hint(groups, points, empty);
        return false;
    }
    return true;
}
