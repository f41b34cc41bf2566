// Byte offsets of places that a reader counts in lines and characters.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace hl::program {

// Answers in time linear in the text, whatever the order of the questions: a long line is not walked again
// from its start for each place on it.
class TextPositions {
public:
    // `text` must outlive this. A byte order mark at its start is not a character of the first line.
    explicit TextPositions(std::string_view text);

    // Where character `column` of line `line` begins, both counted from 1; the end of the text for a place
    // past its last character. A line beyond the last counts as the last one. An ill-formed sequence of bytes
    // counts as one character for each U+FFFD that stands for it, and a line feed as one character of its
    // line, so that a column beyond a line's end runs on into the lines that follow.
    [[nodiscard]] std::size_t offset_of(std::size_t line, std::size_t column) const;

    // The characters stepped over so far: each character of the text once to index it, and fewer than
    // `kStride` for each question about a place within its line.
    [[nodiscard]] std::size_t steps() const { return steps_; }

    static constexpr std::size_t kStride = 64;

private:
    std::size_t step(std::size_t offset) const;

    std::string_view text_;
    // The offsets of characters 1, 1 + kStride, 1 + 2 kStride … of each line, the lines one after another.
    std::vector<std::size_t> marks_;
    std::vector<std::size_t> first_mark_;  // of each line, in `marks_`
    mutable std::size_t steps_ = 0;
};

}  // namespace hl::program
