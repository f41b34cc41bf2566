/*
 * Checks which name a download gets, through a fixture that returns either the name or the refusal
 * as one string. The downloads folder lies in a temporary one, and the reserved names last for one
 * test. No download is ever written, so a repeated name is passed over by its reservation alone
 * unless a test puts the file there.
 */
#include "hl-desktop/shell/windows/download_name.h"

#include "hl-platform/file_system.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::desktop {
namespace {

using test::must;

struct DownloadName : testing::Test {
    // The chosen name, or the refusal.
    std::string choose(std::string_view requested) {
        const auto path = sanitize_download_name(reserved, downloads, platform::path_from_utf8(requested));
        if (!path) return path.error();
        EXPECT_EQ(path->parent_path(), downloads);
        return platform::path_bytes(path->filename());
    }

    test::TempDir home;
    std::filesystem::path downloads = home / "Downloads";
    ReservedNames reserved;
};

TEST_F(DownloadName, PassesOverNamesThatAreOnDiskOrGivenAway) {
    const std::pair<const char*, const char*> cases[] = {
        {"data.json", "data (1).json"}, {"notes", "notes (1)"},       {".config", ".config (1)"},
        {"a.tar.gz", "a.tar (1).gz"},   {"COM0.txt", "COM0 (1).txt"}, {"console", "console (1)"},
    };
    for (const auto& [name, second] : cases) {
        EXPECT_EQ(choose(name), name);
        EXPECT_EQ(choose(name), second);
    }
    // The folder exists by now, because the calls above created it.
    must(platform::write_file(downloads / "report.csv", ""));
    must(platform::write_file(downloads / "report (1).csv", ""));
    EXPECT_EQ(choose("../elsewhere/report.csv"), "report (2).csv");
}

TEST_F(DownloadName, ShortensALongStemBetweenCharacters) {
    // Each "é" takes two bytes, so the stem ends at 250.
    std::string stem;
    while (stem.size() < 250) stem += "é";
    reserved = {stem + ".txt"};
    // The suffix takes 8 of the 255 bytes and leaves 247, which would split an "é"; hence 246.
    EXPECT_EQ(choose(stem + ".txt"), stem.substr(0, 246) + " (1).txt");
}

TEST_F(DownloadName, RefusesWhatWindowsCannotHave) {
    const auto expect_refusal = [this](std::initializer_list<const char*> names, const char* message) {
        for (const char* name : names) EXPECT_EQ(choose(name), message) << name;
    };
    expect_refusal({"", ".", "a/..", "a/"}, "Download has no filename");
    // U+0085 is written as its two bytes. "ab:c" has two letters before the colon, since one
    // letter would be read as a drive on Windows.
    expect_refusal({"a\tb", "a|b", "ab:c", "a\xC2\x85z", "a\x7F"},
                   "Download filename contains unsafe characters");
    expect_refusal({"con.txt", "Con", "LPT9.log", "nul.tar.gz", "a ", "a."},
                   "Download filename is reserved on Windows");
    EXPECT_EQ(test::error_of(sanitize_download_name(reserved, "Downloads", "a")),
              "Downloads directory must be absolute");
}

}  // namespace
}  // namespace hl::desktop
