// One self-contained HTML page of a test set and, optionally, of judge's findings: no script,
// no external file, font or image; inline CSS with system font stacks and inline SVG only, laid
// out for a laptop's width and for print. Per subtask its limits as a checklist and a plot of
// n against height of its tests; per test its row with the profile of nodes per depth and, for
// n <= 64, a drawing of the tree; with judge data the solution-by-subtask table, each cell's
// slowest time a bar as wide as the cell against the limit, so that the table fits a 1280 px
// window for six subtasks and names of 30 characters (narrower, it scrolls in its own box).
// Every name is shown by display_name (a newline or a tab in it visible as \n or \t) and every
// text from the data is escaped. Cost: O(size of the data) plus O(n) per drawn tree. Verified
// by kit/publish/tests/publish_test.cpp (structure and escaping) and the browser test (rendered
// in headless Chromium without a console error, the solutions' table measured at 1280 and
// 600 px).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "gate_table.hpp"
#include "parent_tree.hpp"
#include "publish.hpp"
#include "text.hpp"

namespace {

// Free text for the page: valid UTF-8 (utf8_text), with the characters HTML gives a meaning to
// as entities.
std::string esc(const std::string& text) {
    // utf8_text runs first so the loop below sees valid UTF-8. Going byte by byte is then enough:
    // the bytes of a multi-byte character are all 0x80 or above, so none equals one of the five
    // ASCII characters tested and each such character is copied whole.
    const std::string s = utf8_text(text);
    std::string o;
    o.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&':
                o += "&amp;";
                break;
            case '<':
                o += "&lt;";
                break;
            case '>':
                o += "&gt;";
                break;
            // Both quotes are escaped too, because the result is also placed inside attribute
            // values: the aria-label in profile_svg and the href in page_with_statement_link.
            case '"':
                o += "&quot;";
                break;
            case '\'':
                o += "&#39;";
                break;
            default:
                o += c;
        }
    }
    return o;
}

// A name on the page: as display_name shows it everywhere (a newline or a tab visible as \n
// or \t), escaped for HTML.
std::string name_html(const std::string& name) {
    // The order matters: esc comes last, so whatever display_name puts into the text is escaped as
    // well. The result is HTML and must not go through esc again, or its entities would show as
    // text.
    return esc(display_name(name));
}

// A coordinate or length with one decimal.
std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    std::string s = b;
    // A whole number loses its decimal, which keeps the SVG short: 12.04 prints as "12.0" and
    // becomes "12", while 12.5 stays. The size test keeps the start index of compare from wrapping
    // below zero.
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

// Seconds for a reader: "0.042 s", "1.25 s".
std::string seconds(double v) {
    char b[32];
    // Below a tenth of a second a third decimal is kept, so that 0.042 does not shrink to 0.04.
    // The value 0.1 itself takes the second form, "0.10 s".
    std::snprintf(b, sizeof b, v < 0.1 ? "%.3f s" : "%.2f s", v);
    return b;
}

// Goes into the style element as it stands, not through esc. The class names are shared by hand
// with the functions below. cell_html builds "b-" plus the verdict's text, so a new verdict needs
// its own .b- rule here or its badge has no colour. The raw string ends at the first closing
// parenthesis followed by css and a quote, which the CSS must not contain.
const char page_style[] = R"css(
:root { --ink: #1f2328; --muted: #59636e; --line: #d1d9e0; --soft: #f6f8fa; --accent: #0969da;
  --ok: #1a7f37; --ok-bg: #dafbe1; --bad: #cf222e; --bad-bg: #ffebe9; }
* { box-sizing: border-box; }
body { margin: 0 auto; max-width: 1240px; padding: 24px 28px 48px; color: var(--ink);
  background: #fff; font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto,
  "Helvetica Neue", "Noto Sans", "Liberation Sans", "DejaVu Sans", Arial, sans-serif; }
code, .mono, td.num { font-family: ui-monospace, SFMono-Regular, Menlo, Consolas,
  "Liberation Mono", "DejaVu Sans Mono", monospace; font-size: 0.9em; }
h1 { font-size: 1.6em; margin: 0 0 4px; }
h2 { font-size: 1.25em; margin: 32px 0 12px; padding-bottom: 4px; border-bottom: 1px solid var(--line); }
h3 { font-size: 1.05em; margin: 0; }
header p { margin: 4px 0; color: var(--muted); }
.chips { display: flex; flex-wrap: wrap; gap: 8px; margin-top: 10px; }
.chip { border: 1px solid var(--line); border-radius: 999px; padding: 2px 10px; background: var(--soft); font-size: 0.9em; }
.chip.bad { border-color: #ff818266; background: var(--bad-bg); color: var(--bad); }
.grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(270px, 1fr)); gap: 16px; }
.card { border: 1px solid var(--line); border-radius: 8px; padding: 14px 16px; break-inside: avoid; }
.card .meta { color: var(--muted); font-size: 0.88em; margin: 2px 0 8px; }
ul.check { list-style: none; padding: 0; margin: 0 0 10px; }
ul.check li { display: flex; gap: 8px; align-items: flex-start; padding: 3px 0; font-size: 0.92em; }
ul.check li svg { flex: none; margin-top: 3px; }
ul.check .by { color: var(--muted); }
ul.check .missing { color: var(--bad); font-weight: 600; }
ul.check code { background: var(--soft); border: 1px solid var(--line); border-radius: 4px; padding: 0 4px; white-space: nowrap; }
.plot { display: block; width: 100%; height: auto; max-width: 340px; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; font-size: 0.92em; }
th, td { text-align: left; padding: 6px 10px; border-bottom: 1px solid var(--line); vertical-align: middle; }
th { background: var(--soft); font-weight: 600; white-space: nowrap; }
td.num, th.num { text-align: right; white-space: nowrap; }
tr.drawing td { padding: 4px 10px 12px; background: #fbfcfd; }
tr.drawing svg { max-width: 100%; height: auto; }
tbody tr { break-inside: avoid; }
.badge { display: inline-block; border-radius: 4px; padding: 0 6px; font-size: 0.85em; font-weight: 600; white-space: nowrap; }
.b-ok, .b-AC { background: var(--ok-bg); color: var(--ok); }
.b-bad, .b-WA { background: var(--bad-bg); color: var(--bad); }
.b-TLE { background: #fff8c5; color: #7d4e00; }
.b-RTE { background: #fbefff; color: #8250df; }
.b-MLE { background: #fff1e5; color: #bc4c00; }
.sub { display: inline-block; border: 1px solid var(--line); border-radius: 4px; padding: 0 5px; margin: 1px 2px 1px 0; font-size: 0.85em; }
.note { color: var(--muted); font-size: 0.9em; }
.warn { color: #7d4e00; font-size: 0.9em; }
.cell { display: flex; align-items: center; justify-content: space-between; gap: 6px;
  white-space: nowrap; }
svg.bar { display: block; width: 100%; min-width: 48px; height: 12px; margin-top: 3px;
  overflow: visible; }
td.solution { overflow-wrap: anywhere; min-width: calc(30ch + 20px); }
.legend { color: var(--muted); font-size: 0.88em; }
@page { margin: 14mm; }
@media print {
  body { max-width: none; padding: 0; font-size: 10pt; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  h2 { break-after: avoid; }
  .scroll { overflow: visible; }
  .grid { grid-template-columns: repeat(2, 1fr); }
  table { font-size: 8.5pt; }
  th, td { padding: 3px 5px; }
  .cell { flex-wrap: wrap; gap: 2px 6px; }
  td.solution { min-width: calc(16ch + 10px); }
}
)css";

// Small inline icons of the checklist.
const char icon_ok[] =
    "<svg width=\"14\" height=\"14\" viewBox=\"0 0 14 14\" aria-label=\"reached\"><circle cx=\"7\" "
    "cy=\"7\" r=\"7\" fill=\"#1a7f37\"/><path d=\"M3.5 7.2l2.3 2.3 4.7-4.9\" fill=\"none\" "
    "stroke=\"#fff\" stroke-width=\"1.8\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\"/></svg>";
// Serves both for a limit that is not reached and for an expectation that is not met. It is ready
// HTML, so callers append it without esc.
const char icon_missing[] =
    "<svg width=\"14\" height=\"14\" viewBox=\"0 0 14 14\" aria-label=\"missing\"><circle cx=\"7\" "
    "cy=\"7\" r=\"7\" fill=\"#cf222e\"/><path d=\"M4.5 4.5l5 5M9.5 4.5l-5 5\" stroke=\"#fff\" "
    "stroke-width=\"1.8\" stroke-linecap=\"round\"/></svg>";

// Returns HTML with entities already in it, to be appended without esc. It indexes gate_table
// directly, so g must be in 0..gate_count - 1; subtasks_section skips other gates before it calls
// this.
std::string subtask_title(int g) {
    const gate_constants& c = gate_table[g];
    std::string t = std::string(c.name) + " &middot; ";
    if (c.shape == gate_shape::perfect_binary) t += "perfect binary trees, ";
    return t + "n &le; " + std::to_string(c.bound);
}

// One axis of the scatter plot: linear up to `top` when that is small, else log10(1 + v).
struct axis {
    bool log = false;
    // Must stay above 0, because at() divides by it or by log10(1 + top), and ticks() takes the
    // logarithm of a fifth of it.
    double top = 1;
    // Maps 0 to 0 and top to 1; a negative value counts as 0.
    double at(double v) const {  // 0..1
        // Adding 1 gives the value 0 a finite place at the start of the axis, where a plain
        // logarithm would be minus infinity. With top = 1000, v = 9 lands at 1 / 3.0004, about a
        // third of the way.
        if (log) return std::log10(1 + std::max(0.0, v)) / std::log10(1 + top);
        return std::max(0.0, v) / top;
    }
    std::vector<double> ticks() const {
        std::vector<double> t;
        if (log) {
            // Zero is pushed by itself because multiplying by ten can never start from it. With
            // top = 1000 the ticks are 0, 1, 10, 100 and 1000; the small slack in the loop's bound
            // keeps a tick that equals top in spite of rounding.
            t.push_back(0);
            for (double v = 1; v <= top * 1.0001; v *= 10) t.push_back(v);
        } else {
            // A fifth of the range is rounded up to 1, 2, 5 or 10 times a power of ten, so the
            // labels are round numbers and there are about six at most. For top = 63, raw is 12.6
            // and mag is 10; the ratio 1.26 selects a step of 20, with ticks at 0, 20, 40 and 60.
            double raw = top / 5, mag = std::pow(10, std::floor(std::log10(raw)));
            double step = raw / mag <= 1   ? mag
                          : raw / mag <= 2 ? 2 * mag
                          : raw / mag <= 5 ? 5 * mag
                                           : 10 * mag;
            // The step is added again and again, so rounding errors pile up; the slack in the
            // bound keeps the last tick when it should fall exactly on top.
            for (double v = 0; v <= top * 1.0001; v += step) t.push_back(v);
        }
        return t;
    }
};

std::string tick_text(double v) {
    // Only whole thousands are shortened: 2000 becomes "2k", while 1500 stays "1500".
    if (v >= 1000 && std::fmod(v, 1000) == 0) return num(v / 1000) + "k";
    return num(v);
}

// n against height of the tests of one subtask, with the chain's line (height n - 1) for scale.
std::string scatter_plot(int g, const std::vector<const test_result*>& tests) {
    // Lengths in viewBox units. The left margin holds the height labels and the bottom one the n
    // labels and the axis title, which leaves a plotting area of 286 by 166.
    const double W = 340, H = 210, L = 44, R = 10, T = 10, B = 34;
    const double pw = W - L - R, ph = H - T - B;
    const int64_t bound = gate_table[g].bound;
    axis x, y;
    x.top = static_cast<double>(bound);
    // The tallest tree with bound nodes is a chain of height bound - 1, so the chain's line ends
    // in the top right corner. At least 1, so that a bound of 1 does not make the axis divide by
    // zero.
    y.top = static_cast<double>(std::max<int64_t>(1, bound - 1));
    x.log = y.log = bound > 500;
    auto px = [&](double v) { return L + x.at(v) * pw; };
    // SVG's y grows downwards, so the height is subtracted from the lower edge: height 0 is drawn
    // at y = 176 and the top of the axis at y = 10.
    auto py = [&](double v) { return T + ph - y.at(v) * ph; };
    std::string s = "<svg class=\"plot\" viewBox=\"0 0 " + num(W) + " " + num(H) +
                    "\" role=\"img\" aria-label=\"n against height\">";
    s += "<rect x=\"" + num(L) + "\" y=\"" + num(T) + "\" width=\"" + num(pw) + "\" height=\"" +
         num(ph) + "\" fill=\"#fbfcfd\" stroke=\"#d1d9e0\"/>";
    for (double v : x.ticks())
        s += "<line x1=\"" + num(px(v)) + "\" y1=\"" + num(T) + "\" x2=\"" + num(px(v)) +
             "\" y2=\"" + num(T + ph) + "\" stroke=\"#eaeef2\"/><text x=\"" + num(px(v)) +
             "\" y=\"" + num(T + ph + 13) +
             "\" font-size=\"10\" text-anchor=\"middle\" "
             "fill=\"#59636e\">" +
             tick_text(v) + "</text>";
    for (double v : y.ticks())
        s += "<line x1=\"" + num(L) + "\" y1=\"" + num(py(v)) + "\" x2=\"" + num(L + pw) +
             "\" y2=\"" + num(py(v)) + "\" stroke=\"#eaeef2\"/><text x=\"" + num(L - 5) +
             "\" y=\"" + num(py(v) + 3.5) +
             "\" font-size=\"10\" text-anchor=\"end\" "
             "fill=\"#59636e\">" +
             tick_text(v) + "</text>";
    std::string chain;
    // The chain is sampled at 49 points because on logarithmic axes it is a curve: x follows log(1
    // + n) but y follows log(n).
    for (int i = 0; i <= 48; ++i) {
        // On a log axis this inverts axis::at, so the samples are evenly spaced across the plot
        // instead of crowding at the right. Both forms reach x.top at i = 48.
        double n = x.log ? std::pow(1 + x.top, i / 48.0) - 1 : x.top * i / 48.0;
        // A tree has at least one node. Without this, i = 0 would give n = 0 and a chain of height
        // -1; instead the line starts at n = 1, height 0.
        n = std::max(1.0, n);
        chain += (i ? " " : "") + num(px(n)) + "," + num(py(n - 1));
    }
    s += "<polyline points=\"" + chain +
         "\" fill=\"none\" stroke=\"#8c959f\" stroke-dasharray=\"4 3\"/>";
    s +=
        "<text x=\"" + num(L + pw - 4) + "\" y=\"" + num(T + 12) +
        "\" font-size=\"10\" text-anchor=\"end\" fill=\"#8c959f\">chain: height n &#8722; 1</text>";
    for (const test_result* t : tests) {
        // A test without a known n or height has no point to draw. It is still counted in its
        // card's number of tests, so a plot can show fewer dots than that number.
        if (!t->n_known || !t->height_known) continue;
        s += "<circle cx=\"" + num(px(static_cast<double>(t->n))) + "\" cy=\"" +
             num(py(static_cast<double>(t->height))) +
             "\" r=\"4\" fill=\"#0969da\" fill-opacity=\"0.55\" stroke=\"#0550ae\"><title>" +
             name_html(t->name) + ": n = " + std::to_string(t->n) +
             ", height = " + std::to_string(t->height) + "</title></circle>";
    }
    s += "<text x=\"" + num(L + pw / 2) + "\" y=\"" + num(H - 4) +
         "\" font-size=\"11\" text-anchor=\"middle\" fill=\"#1f2328\">n" + (x.log ? " (log)" : "") +
         "</text>";
    // The transform moves the origin to the middle of the left edge first and turns the text
    // second, so the label rotates about its own centre. In the other order it would land
    // elsewhere.
    s += "<text transform=\"translate(11 " + num(T + ph / 2) +
         ") rotate(-90)\" font-size=\"11\" text-anchor=\"middle\" fill=\"#1f2328\">height" +
         (y.log ? " (log)" : "") + "</text></svg>";
    return s;
}

// Nodes per depth as steps: a chain is one long flat line, a star a spike, a perfect binary
// tree a doubling.
std::string profile_svg(const test_result& t) {
    const auto& p = t.depth_profile;
    // Leaves the table's Shape cell empty, and guarantees the non-empty range that max_element
    // needs below.
    if (p.empty()) return "";
    const double H = 34, top = 3;
    // Each step is 12 px wide until the whole would pass 240 px, then the steps shrink to fit: 10
    // entries take 120 px, 100 entries take 2.4 px each.
    const double step = std::min(12.0, 240.0 / static_cast<double>(p.size()));
    const double W = std::max(step * static_cast<double>(p.size()), 8.0);
    const int64_t widest = *std::max_element(p.begin(), p.end());
    // Scales a count to the drawing: 0 lies on the baseline at y = 33 and the widest depth at y =
    // 3, with half the widest at 18. The test on widest avoids dividing by zero when every count
    // is 0.
    auto y = [&](int64_t c) {
        return H - 1 -
               (widest > 0 ? static_cast<double>(c) / static_cast<double>(widest) : 0) *
                   (H - 1 - top);
    };
    std::string line = "M0 " + num(H - 1), fill;
    // Two points per entry make its flat top, and the next entry starts at the same x, which gives
    // the vertical riser. For the counts 1, 2, 4 the path starts at (0, 33) and passes (0, 25.5),
    // (12, 25.5), (12, 18), (24, 18), (24, 3) and (36, 3).
    for (std::size_t i = 0; i < p.size(); ++i)
        line += " L" + num(step * i) + " " + num(y(p[i])) + " L" + num(step * (i + 1)) + " " +
                num(y(p[i]));
    // The filled area is the same path brought back to the baseline and closed. `line` itself
    // stays open, so no stroke is drawn down the right-hand side.
    fill = line + " L" + num(step * p.size()) + " " + num(H - 1) + " Z";
    std::string title =
        "nodes per depth, depth 0 to " + std::to_string(t.height_known ? t.height : 0) +
        (t.depths_per_bucket > 1
             ? " (each step the widest of " + std::to_string(t.depths_per_bucket) + " depths)"
             : "") +
        "; widest " + std::to_string(widest);
    // The viewBox starts at -1 and is 2 wider than the profile, so that the 1.5 wide stroke at the
    // left and right ends is not cut off.
    return "<svg class=\"profile\" width=\"" + num(W + 2) + "\" height=\"" + num(H) +
           "\" viewBox=\"-1 0 " + num(W + 2) + " " + num(H) + "\" role=\"img\" aria-label=\"" +
           esc(title) + "\"><title>" + esc(title) + "</title><path d=\"" + fill +
           "\" fill=\"#ddf4ff\"/><path d=\"" + line +
           "\" fill=\"none\" stroke=\"#0969da\" stroke-width=\"1.5\" stroke-linejoin=\"round\"/>"
           "<line x1=\"0\" y1=\"" +
           num(H - 0.5) + "\" x2=\"" + num(W) + "\" y2=\"" + num(H - 0.5) +
           "\" stroke=\"#8c959f\"/></svg>";
}

// A layered drawing of a tree with n <= 64: children in label order, each leaf at the first free
// slot of its depth, each inner node centred over its children (or in line with its only child
// that has children), a subtree moved along when its root would overlap a node already placed at
// that depth. Depth runs down the page, or across
// it when the tree is deeper than it is wide.
std::string tree_svg(const test_result& t) {
    // The parents as parent_tree takes them (par[u] for u = 2..n); drawn only when they make a
    // tree rooted at node 1.
    const std::vector<int64_t>& par = t.small_parents;
    // The vector is indexed by node label, hence n + 1 entries; any other size means the parents
    // do not match n. The limit of 64 also bounds the depth of the recursive lambdas below. An
    // empty result tells tests_section to add no drawing row.
    if (!t.n_known || t.n < 1 || t.n > 64 || par.size() != static_cast<std::size_t>(t.n) + 1)
        return "";
    const parent_tree tree(par);
    // place starts at node 1 and follows children only. Nodes not connected to the root would
    // never get a slot and would all be drawn on top of each other at slot 0.
    if (!tree.reaches_root()) return "";
    const std::size_t n = tree.size();
    const auto kids = [&](std::size_t u) { return tree.children(static_cast<uint32_t>(u)); };
    // slot is indexed by node label and next_free by depth; n + 1 entries suffice for both, since
    // no depth exceeds n - 1. Slots are fractional because a parent may stand between two
    // children.
    std::vector<double> slot(n + 1, 0), next_free(n + 1, 0);
    std::vector<std::size_t> depth(n + 1, 0);
    for (std::size_t u = 1; u <= n; ++u)
        depth[u] = static_cast<std::size_t>(tree.depth(static_cast<uint32_t>(u)));
    const std::size_t height = static_cast<std::size_t>(tree.height());
    // Moves the whole subtree by the same amount, so that its inner layout is kept. It leaves
    // next_free out of date; place calls mark afterwards to correct it.
    std::function<void(std::size_t, double)> shift = [&](std::size_t u, double by) {
        slot[u] += by;
        for (std::size_t c : kids(u)) shift(c, by);
    };
    std::function<void(std::size_t)> mark = [&](std::size_t u) {
        // The maximum means the first free slot never moves back, so marking a node again is
        // harmless. That happens often, as place marks the full subtree at every ancestor.
        next_free[depth[u]] = std::max(next_free[depth[u]], slot[u] + 1);
        for (std::size_t c : kids(u)) mark(c);
    };
    std::function<void(std::size_t)> place = [&](std::size_t u) {
        if (kids(u).size() == 0) {
            // No node placed so far at this depth reaches this slot, so a leaf cannot overlap one.
            slot[u] = next_free[depth[u]];
        } else {
            // Children are placed before their parent, because the parent's slot is computed from
            // theirs.
            for (std::size_t c : kids(u)) place(c);
            // Over the one child with children of its own, if there is one (spines stay
            // straight), else centred over all.
            std::size_t inner = 0, inner_count = 0;
            for (std::size_t c : kids(u))
                if (kids(c).size() != 0) inner = c, ++inner_count;
            // The first and the last child are the outermost ones, since each child is placed to
            // the right of the one before it. Three leaves at slots 0, 1 and 2 put their parent at
            // 1; two leaves at 0 and 1 put it at 0.5.
            slot[u] = inner_count == 1 ? slot[inner]
                                       : (slot[*kids(u).begin()] + slot[*(kids(u).end() - 1)]) / 2;
            // Subtrees are moved only towards higher slots, so they cannot run into what was
            // placed earlier. If u would stand at 0.5 while slot 2 is the first free one at its
            // depth, u and all its descendants move by 1.5 and u stays centred.
            if (slot[u] < next_free[depth[u]]) shift(u, next_free[depth[u]] - slot[u]);
        }
        // Must come after the shift, so that the final slots of the whole subtree are the ones
        // reserved. Siblings placed next rely on it.
        mark(u);
    };
    place(1);
    double leaves = 0;
    // Despite its name, this is the width of the layout in slots: the highest slot used plus 1,
    // not a count of leaves.
    for (std::size_t u = 1; u <= n; ++u) leaves = std::max(leaves, slot[u] + 1);
    // Compares the number of levels with the width in slots. A chain of 64 nodes has 64 levels and
    // width 1, so it runs across; a star of 10 nodes has 2 levels and width 9, so it runs down, as
    // does a tie.
    const bool across = static_cast<double>(height) + 1 > leaves;
    // Across, depth folds into bands of at most `band_levels` levels, one below the other, so
    // that a long chain stays legible at a page's width.
    const std::size_t band_levels = 30;
    // Integer division: heights up to 29 need one band and height 30 starts a second. A chain of
    // 64 nodes has height 63 and takes 3 bands, with depths 0 to 29, 30 to 59 and 60 to 63.
    const std::size_t bands = across ? height / band_levels + 1 : 1;
    // Both distances must stay above 17, the diameter of the node circles drawn below, or
    // neighbours would touch.
    const double gap = 22, level = across ? 24 : 34, pad = 12, band_gap = 24;
    // Every band is given the height of the widest part of the whole tree, so that one formula in
    // pos places any band. For a chain it is 0.
    const double band_h = (leaves - 1) * gap;
    // In a chain, the node at depth 35 is the sixth of the second band: x = 12 + 5 * 24 = 132 and
    // y = 12 + 1 * (0 + 24) = 36.
    auto pos = [&](std::size_t u, double& x, double& y) {
        if (across) {
            x = pad + static_cast<double>(depth[u] % band_levels) * level;
            y = pad + static_cast<double>(depth[u] / band_levels) * (band_h + band_gap) +
                slot[u] * gap;
        } else {
            x = pad + slot[u] * gap;
            y = pad + static_cast<double>(depth[u]) * level;
        }
    };
    const std::size_t columns = across ? std::min(height + 1, band_levels) : 0;
    // Distances run between the centres of nodes, hence one less than the number of columns or
    // slots; pad leaves room for the circles at the edges. A chain of 64 nodes is 24 + 29 * 24 =
    // 720 wide.
    const double W =
        2 * pad + (across ? static_cast<double>(columns - 1) * level : (leaves - 1) * gap);
    // There is a gap between bands but none after the last, so one is taken off again: for three
    // bands of a chain, 24 + 3 * 24 - 24 = 72.
    const double Hh =
        2 * pad + (across ? static_cast<double>(bands) * (band_h + band_gap) - band_gap
                          : static_cast<double>(height) * level);
    std::string s = "<svg class=\"tree\" width=\"" + num(W) + "\" height=\"" + num(Hh) +
                    "\" viewBox=\"0 0 " + num(W) + " " + num(Hh) + "\" role=\"img\" aria-label=\"" +
                    "the tree of " + name_html(t.name) +
                    "\"><g stroke=\"#8c959f\" stroke-width=\"1.2\" "
                    "fill=\"none\">";
    // Starts at 2 because the root has no parent. All edges are written before any node, since SVG
    // paints in document order and the circles must cover the ends of the lines.
    for (std::size_t u = 2; u <= n; ++u) {
        const std::size_t p = static_cast<std::size_t>(par[u]);
        double x1, y1, x2, y2;
        pos(p, x1, y1);
        pos(u, x2, y2);
        // Going across, a child whose depth is a multiple of 30 opens a new band while its parent
        // ends the one above. A straight line would cut back over the whole drawing.
        if (!across || depth[u] % band_levels != 0) {
            s += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) +
                 "\" y2=\"" + num(y2) + "\"/>";
        } else {
            // Into the next band: out to the right, down between the bands, back to its start.
            const double mid = y2 - slot[u] * gap - band_gap / 2;
            // y2 less the child's own slot offset is the first row of its band, so mid runs
            // halfway through the gap above that band and crosses no node. The detour of half a
            // level on each side fits exactly into the 12 px of padding.
            s += "<path d=\"M" + num(x1) + " " + num(y1) + " H" + num(x1 + level / 2) + " V" +
                 num(mid) + " H" + num(x2 - level / 2) + " V" + num(y2) + " H" + num(x2) + "\"/>";
        }
    }
    s += "</g><g font-size=\"9\" text-anchor=\"middle\" font-family=\"ui-monospace, Menlo, "
         "Consolas, "
         "'DejaVu Sans Mono', monospace\">";
    for (std::size_t u = 1; u <= n; ++u) {
        double x, y;
        pos(u, x, y);
        // The label's baseline is 3 below the centre, which makes the digits look vertically
        // centred in the circle.
        s += "<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"8.5\" fill=\"" +
             (u == 1 ? "#0969da" : "#fff") + "\" stroke=\"#0969da\"/><text x=\"" + num(x) +
             "\" y=\"" + num(y + 3) + "\" fill=\"" + (u == 1 ? "#fff" : "#1f2328") + "\">" +
             std::to_string(u) + "</text>";
    }
    return s + "</g></svg>";
}

// Builds one card per subtask: its title, the checklist of its limits and the plot. Subtasks refer
// to tests by name, so each name is looked up in r.tests before scatter_plot can use its n and
// height.
std::string subtasks_section(const report_data& r) {
    std::string s = "<section id=\"subtasks\"><h2>Subtasks</h2><div class=\"grid\">";
    for (const subtask_summary& st : r.subtasks) {
        // Must come before any use of st.gate as an index into gate_table. solutions_table applies
        // the same condition, so both sections leave out the same subtasks.
        if (st.gate < 0 || st.gate >= gate_count) continue;
        std::vector<const test_result*> members;
        for (const std::string& name : st.tests)
            for (const test_result& t : r.tests)
                if (t.name == name) {
                    // Pointers into r.tests avoid copying results and stay valid because r is not
                    // changed here. The first test with the name is taken; a name that matches
                    // none is left out of the plot but still counted in the card.
                    members.push_back(&t);
                    break;
                }
        int missing = 0;
        for (const subtask_limit& l : st.limits) missing += !l.reached;
        s += "<div class=\"card\"><h3>Subtask " + std::string(gate_table[st.gate].subtask) +
             "</h3><div class=\"meta\">" + subtask_title(st.gate) + " &middot; " +
             std::to_string(st.tests.size()) + (st.tests.size() == 1 ? " test" : " tests") +
             (missing ? " &middot; <span class=\"missing\" style=\"color:#cf222e\">" +
                            std::to_string(missing) + " missing</span>"
                      : "") +
             "</div><ul class=\"check\">";
        for (const subtask_limit& l : st.limits) {
            s += "<li>" + std::string(l.reached ? icon_ok : icon_missing) + "<div>" + esc(l.label);
            if (l.reached) {
                // One test is named as reaching the limit, and l.more tells how many others do.
                s += " <span class=\"by\">&mdash; " + name_html(l.test) +
                     (l.more > 0 ? " (+" + std::to_string(l.more) + " more)" : "") + "</span>";
            } else {
                s += " <span class=\"missing\">MISSING</span><br><span class=\"by\">" +
                     esc(l.largest) + "</span>";
                // The hint is set as code on its own line, and only when there is one, so that no
                // empty box appears.
                if (!l.how_to_reach.empty()) s += "<br><code>" + esc(l.how_to_reach) + "</code>";
            }
            s += "</div></li>";
        }
        s += "</ul>" + scatter_plot(st.gate, members) + "</div>";
    }
    return s + "</div></section>";
}

// The tests' rows; a test among `samples` is marked so.
std::string tests_section(const report_data& r, const std::vector<std::string>& samples) {
    std::string s =
        "<section id=\"tests\"><h2>Tests</h2><p class=\"legend\">Shape: the number of nodes at "
        "each depth, from the root on the left (a chain is a long flat line, a star a spike, a "
        "perfect binary tree a doubling); trees with n &le; 64 are drawn below their row, the "
        "root filled.</p><div class=\"scroll\"><table><thead><tr><th>Test</th><th>Check</th>"
        "<th class=\"num\">n</th><th class=\"num\">Height</th><th>Subtasks</th><th "
        "class=\"num\">Sum</th><th>Shape</th><th>Notes</th>"
        "</tr></thead><tbody>";
    for (const test_result& t : r.tests) {
        // Compares the raw names, not their displayed form. Without judge data report_page passes
        // an empty list and no row is marked.
        const bool sample = std::find(samples.begin(), samples.end(), t.name) != samples.end();
        s += "<tr><td class=\"mono\">" + name_html(t.name) +
             (sample ? " <span class=\"note\">(sample)</span>" : "") +
             "</td><td><span class=\"badge " + (t.ok() ? "b-ok" : "b-bad") + "\">" +
             esc(status_text(t.status)) + "</span></td><td class=\"num\">" +
             (t.n_known ? std::to_string(t.n) : "&mdash;") + "</td><td class=\"num\">" +
             (t.height_known ? std::to_string(t.height) : "&mdash;") + "</td><td>";
        for (int g = 0; g < gate_count; ++g)
            if (t.in_subtask(g))
                s += "<span class=\"sub\">" + std::string(gate_table[g].subtask) + "</span>";
        // The sum as the table shows it: only where it counts (ok, and INVALID, whose accepting
        // gates agree on it).
        const bool sum_shown = (t.ok() || t.status == test_status::invalid) && !t.sum.empty();
        // The cast to std::string gives both branches of the conditional one type, as esc returns
        // a string and the dash is a literal.
        s += "</td><td class=\"num\">" + (sum_shown ? esc(t.sum) : std::string("&mdash;")) +
             "</td><td>" + profile_svg(t) + "</td><td>";
        if (!t.notes.empty()) s += "<div class=\"note\">" + esc(t.notes) + "</div>";
        if (!t.read_error.empty()) s += "<div class=\"warn\">" + esc(t.read_error) + "</div>";
        for (const std::string& w : t.warnings) s += "<div class=\"warn\">" + esc(w) + "</div>";
        s += "</td></tr>";
        // Empty for a tree that is too large, unknown or not rooted at node 1, and then the test
        // gets no second row. The drawing's colspan of 8 must equal the number of columns in the
        // header above.
        std::string drawing = tree_svg(t);
        if (!drawing.empty())
            s += "<tr class=\"drawing\"><td colspan=\"8\">" + drawing + "</td></tr>";
    }
    return s + "</tbody></table></div></section>";
}

// A cell of the solutions' table: the verdict's badge and the slowest run's time on one line,
// under them that run as a bar against the limit (the bar's scale `scale`). The bar takes the
// cell's width, its lengths in percent, so the table narrows its columns to fit the page.
std::string cell_html(const judge_cell& c, const judge_data& j, double scale) {
    const std::string v = verdict_text(c.worst);
    // The bar's length in percent of the common scale, which solutions_table keeps above 0. When
    // drawn it is raised to at least 1, so that a run of almost no time still shows.
    const double w = 100 * std::min(1.0, c.slowest_cpu / scale);
    // The limit's mark uses the same scale as the bar. With a limit of 2 s and a slowest run of 3
    // s in the table, the scale is 3: a run of 1.5 s fills 50% and the mark stands at 66.7%.
    const double lim = 100 * std::min(1.0, j.time_limit / scale);
    // Strict, so a run of exactly the limit is not red. It is amber, as is any run above half the
    // limit; the rest are green.
    const bool over = c.slowest_cpu > j.time_limit;
    // The worst test is added to the tooltip only when the cell did not pass, since it may differ
    // from the slowest one.
    return "<td><div class=\"cell\"><span class=\"badge b-" + esc(v) + "\">" + esc(v) +
           "</span><span class=\"mono\">" + seconds(c.slowest_cpu) +
           "</span></div><svg class=\"bar\" height=\"12\" role=\"img\" "
           "aria-label=\"slowest time\"><title>slowest: " +
           name_html(c.slowest_test) + ", " + seconds(c.slowest_cpu) + " of " +
           seconds(j.time_limit) + (c.passed ? "" : "; worst: " + name_html(c.worst_test)) +
           "</title><rect x=\"0\" y=\"2\" width=\"100%\" height=\"8\" rx=\"2\" "
           "fill=\"#eaeef2\"/><rect x=\"0\" y=\"2\" width=\"" +
           num(std::max(w, 1.0)) + "%\" height=\"8\" rx=\"2\" fill=\"" +
           (over                                 ? "#cf222e"
            : c.slowest_cpu > 0.5 * j.time_limit ? "#bf8700"
                                                 : "#2da44e") +
           "\"/><line x1=\"" + num(lim) + "%\" y1=\"0\" x2=\"" + num(lim) +
           "%\" y2=\"12\" stroke=\"#1f2328\" stroke-width=\"1.5\"/></svg></td>";
}

// The solutions' table: a row per solution, the samples' column first when there are samples.
std::string solutions_table(const judge_data& j, const report_data& r) {
    // One scale for the whole table, so that bars can be compared between rows and columns. It
    // starts at the limit, which keeps the mark inside the bar, and grows with the slowest run.
    // The fallback of 1 keeps cell_html from dividing by zero.
    double scale = j.time_limit > 0 ? j.time_limit : 1;
    for (const auto& row : j.cells)
        for (const judge_cell& c : row)
            if (c.has_tests) scale = std::max(scale, c.slowest_cpu);
    // The samples' cells share the scale, as they are drawn with the same bars. Cells without
    // tests show no time and are left out.
    for (const judge_cell& c : j.sample_cells)
        if (c.has_tests) scale = std::max(scale, c.slowest_cpu);
    std::string s = "<div class=\"scroll\"><table><thead><tr><th>Solution</th>";
    // Decides both the header and each row's cell. If the two used different conditions, the
    // columns would no longer line up.
    const bool samples = !j.samples.empty();
    if (samples)
        s += "<th>Sample" + std::string(j.has_points ? " <span class=\"note\">(0)</span>" : "") +
             "</th>";
    // This walk over r.subtasks, with its skip of unknown gates, must match the one in the rows
    // below, or the verdicts would stand under the wrong subtask.
    for (const subtask_summary& st : r.subtasks)
        if (st.gate >= 0 && st.gate < gate_count)
            s += "<th>" + std::string(gate_table[st.gate].subtask) +
                 (j.has_points && static_cast<std::size_t>(st.gate) < j.subtask_points.size()
                      ? " <span class=\"note\">(" + num(j.subtask_points[st.gate]) + ")</span>"
                      : "") +
                 "</th>";
    if (j.has_points) s += "<th>Points</th>";
    s += "</tr></thead><tbody>";
    for (std::size_t i = 0; i < j.solutions.size(); ++i) {
        s += "<tr><td class=\"mono solution\">" + name_html(j.solutions[i]) + "</td>";
        // A solution without a sample cell still gets a table cell with a note, so that the
        // columns after it keep their places.
        if (samples)
            s += i < j.sample_cells.size() && j.sample_cells[i].has_tests
                     ? cell_html(j.sample_cells[i], j, scale)
                     : "<td class=\"note\">not judged</td>";
        for (const subtask_summary& st : r.subtasks) {
            if (st.gate < 0 || st.gate >= gate_count) continue;
            const std::size_t g = static_cast<std::size_t>(st.gate);
            // The cells of a row are indexed by gate, not by the position of the subtask in
            // r.subtasks. The size checks come first so that a short or missing row reads as "no
            // tests" and is not read past its end.
            if (i >= j.cells.size() || g >= j.cells[i].size() || !j.cells[i][g].has_tests) {
                s += "<td class=\"note\">no tests</td>";
                continue;
            }
            s += cell_html(j.cells[i][g], j, scale);
        }
        // A total missing from total_points shows as a dash and not as 0, which would read as a
        // score.
        if (j.has_points)
            s += "<td class=\"num\">" +
                 (i < j.total_points.size() ? num(j.total_points[i]) : std::string("&mdash;")) +
                 "</td>";
        s += "</tr>";
    }
    return s + "</tbody></table></div>";
}

// Each expectation, met or not, with the samples it fails.
std::string expectations_html(const judge_data& j) {
    // Nothing is returned without expectations, so that the page has no heading over an empty
    // list. margins_html does the same.
    if (j.expectations.empty()) return "";
    std::string s = "<h3 style=\"margin-top:16px\">Expectations</h3><ul class=\"check\">";
    for (const expectation& e : j.expectations) {
        std::string subs;
        // Unknown gates are passed over. When no subtask remains in the list, the line below says
        // that the solution passes nothing.
        for (int g : e.subtasks)
            if (g >= 0 && g < gate_count)
                subs += (subs.empty() ? "" : ", ") + std::string(gate_table[g].subtask);
        s += "<li>" + std::string(e.met ? icon_ok : icon_missing) + "<div><span class=\"mono\">" +
             name_html(e.solution) + "</span> passes " + (subs.empty() ? "nothing" : subs) +
             (e.met ? ""
                    : " <span class=\"missing\">NOT MET</span> <span class=\"by\">" + esc(e.why) +
                          "</span>") +
             (e.warning.empty() ? "" : "<div class=\"warn\">" + esc(e.warning) + "</div>") +
             "</div></li>";
    }
    return s + "</ul>";
}

// Per subtask, the slowest expected pass and the fastest TLE.
std::string margins_html(const judge_data& j) {
    if (j.margins.empty()) return "";
    std::string s = "<h3 style=\"margin-top:16px\">Time margins</h3><ul class=\"check\">";
    for (const time_margin& m : j.margins) {
        // Skipped before gate_table is indexed, as in the tables above.
        if (m.gate < 0 || m.gate >= gate_count) continue;
        // The two times are read only when their flags say they exist; otherwise a dash stands in
        // their place.
        s += "<li><div><b>" + std::string(gate_table[m.gate].subtask) + "</b>: slowest pass " +
             (m.has_pass ? seconds(m.slowest_pass) + " <span class=\"by\">(" +
                               esc(m.slowest_pass_run) + ")</span>"
                         : std::string("&mdash;")) +
             ", fastest TLE " +
             (m.has_tle ? seconds(m.fastest_tle) + " <span class=\"by\">(" +
                              esc(m.fastest_tle_run) + ")</span>"
                        : std::string("&mdash;")) +
             "</div></li>";
    }
    return s + "</ul>";
}

// Puts the conditions of the run in front of the results: the limits and the sandbox in one
// legend, then the table, the expectations and the margins. The last two may be empty strings.
std::string judge_section(const judge_data& j, const report_data& r) {
    std::string s = "<section id=\"judge\"><h2>Solutions</h2><p class=\"legend\">Time limit " +
                    seconds(j.time_limit) + " of CPU time";
    // A limit of 0 is left out of the legend and not shown as 0 MiB; the same holds for the stack.
    if (j.memory_limit_mib) s += ", memory " + std::to_string(j.memory_limit_mib) + " MiB";
    if (!j.memory_limit_by.empty()) s += " (" + esc(j.memory_limit_by) + ")";
    if (j.stack_limit_mib) s += ", stack " + std::to_string(j.stack_limit_mib) + " MiB";
    if (!j.sandbox.empty()) s += ". Sandbox: " + esc(j.sandbox);
    for (const std::string& m : j.sandbox_missing) s += "; " + esc(m);
    s += ". Each cell: the worst verdict over the subtask&rsquo;s tests, and its slowest run as a "
         "bar against the limit (the dark mark).";
    if (!j.samples.empty())
        s += " The samples score nothing: no subtask&rsquo;s verdict counts them.";
    s += "</p>";
    return s + solutions_table(j, r) + expectations_html(j) + margins_html(j) + "</section>";
}

std::string others_section(const report_data& r) {
    // All three lists must be empty for the section to vanish; with any one filled, the heading is
    // needed.
    if (r.duplicates.empty() && r.skipped.empty() && r.stale_answers.empty()) return "";
    std::string s = "<section id=\"others\"><h2>Also found</h2><ul>";
    for (const duplicate_group& d : r.duplicates) {
        std::string names;
        for (const std::string& n : d.names) names += (names.empty() ? "" : ", ") + name_html(n);
        s += "<li>Duplicates: <span class=\"mono\">" + names + "</span> (" +
             (d.same_bytes ? "the same bytes" : "the same after collapsing white space") + ")</li>";
    }
    for (const skipped_entry& e : r.skipped)
        s += "<li>Skipped <span class=\"mono\">" + name_html(e.name) + "</span>: " + esc(e.reason) +
             "</li>";
    // The reasons are matched to the answers by index. When that list is the shorter one, the
    // remaining answers are shown without a reason.
    for (std::size_t i = 0; i < r.stale_answers.size(); ++i)
        s += "<li>Stale answer <span class=\"mono\">" + name_html(r.stale_answers[i]) + "</span>" +
             (i < r.stale_reasons.size() ? ": " + esc(r.stale_reasons[i]) : std::string()) +
             "</li>";
    return s + "</ul></section>";
}

}  // namespace

// Puts the page together in reading order: counts, subtasks, solutions, tests, other findings. A
// null judge means there are no findings: the solutions' chip and section are left out and no test
// is marked as a sample.
std::string report_page(const report_data& report, const judge_data* judge) {
    int ok = 0;
    // ok() counts as 0 or 1, and every test that is not ok, for whatever reason, falls into `bad`.
    for (const test_result& t : report.tests) ok += t.ok();
    const int bad = static_cast<int>(report.tests.size()) - ok;
    int missing = 0;
    for (const subtask_summary& st : report.subtasks)
        for (const subtask_limit& l : st.limits) missing += !l.reached;
    std::string s =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Test set " +
        name_html(report.dir) + "</title><style>" + page_style +
        "</style></head><body><header><h1>Test set <code>" + name_html(report.dir) + "</code></h1>";
    if (!report.summary.empty()) s += "<p>" + esc(report.summary) + "</p>";
    s += "<div class=\"chips\"><span class=\"chip\">" + std::to_string(report.tests.size()) +
         " tests</span><span class=\"chip\">" + std::to_string(ok) + " ok</span>";
    // Shown only when there is something to report, while the chip for the limits always appears,
    // in one of its two forms.
    if (bad) s += "<span class=\"chip bad\">" + std::to_string(bad) + " not ok</span>";
    s += missing ? "<span class=\"chip bad\">" + std::to_string(missing) + " limits missing</span>"
                 : "<span class=\"chip\">every limit reached</span>";
    if (!report.duplicates.empty())
        s += "<span class=\"chip\">" + std::to_string(report.duplicates.size()) +
             " duplicate groups</span>";
    if (judge)
        s += "<span class=\"chip\">" + std::to_string(judge->solutions.size()) +
             " solutions judged</span>";
    s += "</div></header>" + subtasks_section(report);
    if (judge) s += judge_section(*judge, report);
    // The conditional makes a temporary vector. It lives until the end of this statement, long
    // enough for tests_section, which takes it by reference and keeps nothing of it.
    s += tests_section(report, judge ? judge->samples : std::vector<std::string>{}) +
         others_section(report) + "</body></html>\n";
    return s;
}

// Works on a finished page, so the link can be added without building the page again. It returns a
// new string and leaves `page` as it was.
std::string page_with_statement_link(const std::string& page, const std::string& href) {
    // The heading is the page's first </h1>: its name is escaped, so it holds none of its own.
    const std::size_t at = page.find("</h1>");
    // A page without such a heading is returned unchanged, with no link and no error.
    if (at == std::string::npos) return page;
    // The 5 is the length of the closing tag searched for, so the paragraph is inserted directly
    // after the heading and inside the header.
    return page.substr(0, at + 5) + "<p><a href=\"" + esc(href) + "\">The statement (PDF)</a></p>" +
           page.substr(at + 5);
}
