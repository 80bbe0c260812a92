// The kit's text tables (see text_table.hpp).
#include "text_table.hpp"

#include <algorithm>

std::size_t text_columns(std::string_view cell) {
    std::size_t k = 0;
    for (const char c : cell) k += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return k;
}

std::string table_text(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> width;
    for (const auto& row : rows) {
        if (width.size() < row.size()) width.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], text_columns(row[c]));
    }
    std::string text;
    for (const auto& row : rows) {
        // Empty cells at the end of a row take no room: no padding is written for them.
        std::size_t used = row.size();
        while (used > 0 && row[used - 1].empty()) --used;
        for (std::size_t c = 0; c < used; ++c) {
            text += row[c];
            if (c + 1 < used) text += std::string(width[c] - text_columns(row[c]) + 2, ' ');
        }
        text += '\n';
    }
    return text;
}
