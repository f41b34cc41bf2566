// What Windows itself sees of the three programs: what kind of program each is, what it needs beside the
// system, and the desktop's icon and version.
#include <windows.h>

#include <cstring>

#include "hl-platform/file_system.h"
#include "hl-platform/wide_text_win32.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::test {
namespace {

namespace fs = std::filesystem;

// The headers and the imports of a program file, read as bytes: nothing of it is loaded or run.
class ProgramFile {
public:
    // The DOS header at the start holds the offset of the real headers. Both signatures are
    // checked before anything else is used, and the 64-bit layout is assumed.
    explicit ProgramFile(const fs::path& path) : bytes_(must(platform::read_file(path))) {
        const auto dos = at<IMAGE_DOS_HEADER>(0);
        if (dos.e_magic != IMAGE_DOS_SIGNATURE) throw std::runtime_error("not a program");
        headers_offset_ = static_cast<std::size_t>(dos.e_lfanew);
        headers_ = at<IMAGE_NT_HEADERS64>(headers_offset_);
        if (headers_.Signature != IMAGE_NT_SIGNATURE) throw std::runtime_error("not a program");
    }

    [[nodiscard]] WORD subsystem() const { return headers_.OptionalHeader.Subsystem; }

    // The import directory points to an array of descriptors, one for each library, that ends with
    // an empty entry instead of a count. Addresses in it are those of the loaded image, so each
    // goes through file_offset first.
    [[nodiscard]] std::vector<std::string> imported_libraries() const {
        std::vector<std::string> names;
        const auto& directory = headers_.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        // The loop has no condition of its own: it ends at the empty entry, or by the exception
        // from at() when the file stops before one.
        for (std::size_t offset = file_offset(directory.VirtualAddress);;
             offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto entry = at<IMAGE_IMPORT_DESCRIPTOR>(offset);
            if (entry.Name == 0) break;
            names.emplace_back(bytes_.c_str() + file_offset(entry.Name));
        }
        return names;
    }

private:
    template <class Record>
    [[nodiscard]] Record at(std::size_t offset) const {
        // Subtracting after the first comparison avoids a sum that could overflow with a huge
        // offset.
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(Record))
            throw std::runtime_error("cut short");
        Record record;
        // Copying the bytes works at any offset, whereas a cast pointer would need the record to
        // be aligned.
        std::memcpy(&record, bytes_.data() + offset, sizeof(Record));
        return record;
    }

    // Sections lie at different places in the file and in memory. If one is loaded at 0x2000 and
    // stored at 0x600, the address 0x2010 is found at 0x610.
    [[nodiscard]] std::size_t file_offset(DWORD address) const {
        // The section table follows the optional header, whose size is taken from the file and not
        // from the struct.
        const std::size_t sections = headers_offset_ + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                     headers_.FileHeader.SizeOfOptionalHeader;
        for (WORD index = 0; index < headers_.FileHeader.NumberOfSections; ++index) {
            const auto section = at<IMAGE_SECTION_HEADER>(sections + index * sizeof(IMAGE_SECTION_HEADER));
            // Only the part of a section that is stored in the file counts, so an address in its
            // zero-filled rest is not found.
            if (address >= section.VirtualAddress &&
                address - section.VirtualAddress < section.SizeOfRawData) {
                return section.PointerToRawData + (address - section.VirtualAddress);
            }
        }
        throw std::runtime_error("an address outside every section");
    }

    std::string bytes_;
    std::size_t headers_offset_ = 0;
    IMAGE_NT_HEADERS64 headers_{};
};

fs::path system_folder() {
    std::wstring folder(MAX_PATH, L'\0');
    // The call returns the length without the terminator, so resizing cuts the buffer to the path
    // itself. A failure returns 0 and leaves an empty path.
    folder.resize(::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size())));
    return folder;
}

// Gives an empty text when the program has no version resource or the resource lacks that name, so
// a missing entry shows up as a failed comparison.
std::string version_text(const fs::path& program, const char* name) {
    DWORD ignored = 0;
    // The size is 0 when there is no version resource, which leaves the block empty.
    std::string block(::GetFileVersionInfoSizeW(program.c_str(), &ignored), '\0');
    if (block.empty() ||
        !::GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(block.size()), block.data())) {
        return "";
    }
    wchar_t* text = nullptr;
    UINT length = 0;
    const std::wstring path = platform::widen(fmt::format(R"(\StringFileInfo\040904B0\{})", name));
    // `text` is set to point into `block`, so it has to be converted before the function returns.
    if (!::VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length)) return "";
    return platform::narrow(text);
}

TEST(Programs, AreOfTheirKindAndNeedNothingButTheSystem) {
    const fs::path system = system_folder();
    // Windows opens a console for a CUI program started without one, but not for a GUI program.
    const std::pair<const char*, WORD> programs[] = {{"hl-desktop", IMAGE_SUBSYSTEM_WINDOWS_GUI},
                                                     {"hl-sync", IMAGE_SUBSYSTEM_WINDOWS_CUI},
                                                     {"hl-notify", IMAGE_SUBSYSTEM_WINDOWS_CUI}};
    for (const auto& [name, subsystem] : programs) {
        const ProgramFile program(program_path(name));
        EXPECT_EQ(program.subsystem(), subsystem) << name;
        const auto libraries = program.imported_libraries();
        // Without this check, an empty list would let the loop below pass without testing
        // anything.
        EXPECT_FALSE(libraries.empty()) << name;
        for (const std::string& library : libraries) {
            // A library that has to be shipped beside the program is not in the system folder and
            // fails here.
            EXPECT_TRUE(platform::is_file(system / library)) << name << " needs " << library;
        }
    }
}

TEST(Programs, TheDesktopShowsItsIconAndVersion) {
    const fs::path desktop = program_path("hl-desktop");
    // Loaded as a data file, the program gives access to its resources, but none of its code runs
    // and its imports are not resolved.
    const HMODULE resources = ::LoadLibraryExW(desktop.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(resources);
    // The icon group is looked up by the number 1, not by a name.
    EXPECT_TRUE(::FindResourceW(resources, MAKEINTRESOURCEW(1), RT_GROUP_ICON));
    ::FreeLibrary(resources);

    EXPECT_EQ(version_text(desktop, "ProductName"), "hl-desktop");
    EXPECT_EQ(version_text(desktop, "OriginalFilename"), "hl-desktop.exe");
    EXPECT_THAT(version_text(desktop, "FileVersion"), testing::MatchesRegex(R"(\d+\.\d+\.\d+)"));
}

}  // namespace
}  // namespace hl::test
