#include "hl-program/text_positions.h"

#include <algorithm>

#include "hl-base/utf8.h"

namespace hl::program {

TextPositions::TextPositions(std::string_view text) : text_(text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::size_t offset = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    first_mark_.push_back(0);
    marks_.push_back(offset);
    std::size_t column = 1;
    while (offset < text.size()) {
        const bool line_feed = text[offset] == '\n';
        offset = step(offset);
        if (line_feed) {
            first_mark_.push_back(marks_.size());
            marks_.push_back(offset);
            column = 1;
        } else if (++column % kStride == 1) {
            marks_.push_back(offset);
        }
    }
}

std::size_t TextPositions::offset_of(std::size_t line, std::size_t column) const {
    const std::size_t index = std::clamp<std::size_t>(line, 1, first_mark_.size()) - 1;
    const std::size_t first = first_mark_[index];
    const std::size_t marks =
        (index + 1 < first_mark_.size() ? first_mark_[index + 1] : marks_.size()) - first;
    const std::size_t mark = std::min((std::max<std::size_t>(column, 1) - 1) / kStride, marks - 1);
    std::size_t offset = marks_[first + mark];
    for (std::size_t at = 1 + mark * kStride; at < column && offset < text_.size(); ++at)
        offset = step(offset);
    return offset;
}

std::size_t TextPositions::step(std::size_t offset) const {
    ++steps_;
    return offset + utf8::decode(text_.substr(offset)).length;
}

}  // namespace hl::program
