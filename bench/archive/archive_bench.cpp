// Timing helper for bench/archive/run_bench.sh.
//   archive_bench open ARCHIVE [REPEAT]      best wall time of opening the archive (tables, names, tree)
//   archive_bench extract-all ARCHIVE DIR    wall time of opening plus ExtractAll into DIR
//   archive_bench make FILES FOLDERS SIZE OUT  writes an archive of FILES files of SIZE bytes in FOLDERS
//                                            folders straight from memory (for the very large counts)

#include "archive/BSAUnit.h"
#include "archive/BSAWriter.h"
#include "archive/FileError.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

int Open(const std::string& path, int repeat) {
    double best = 1e30;
    std::int32_t count = 0;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        TBSA bsa(path, nullptr);
        count = bsa.FilesCount;
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    std::printf("open %d files: best of %d %.2f ms\n", count, repeat, best * 1e3);
    return 0;
}

int ExtractAll(const std::string& path, std::string dir) {
    if (dir.back() != '/') {
        dir += '/';
    }
    const auto start = std::chrono::steady_clock::now();
    TBSA bsa(path, nullptr);
    bsa.ExtractAll(dir);
    std::printf("extract-all %d files: %.2f ms\n", bsa.FilesCount,
                Seconds(std::chrono::steady_clock::now() - start) * 1e3);
    return 0;
}

int Make(long files, long folders, long size, const std::string& out) {
    std::vector<BSAWriter::TEntry> entries;
    entries.reserve(static_cast<std::size_t>(files));
    for (long i = 0; i < files; ++i) {
        entries.push_back(
            {"data\\folder" + std::to_string(i % folders) + "\\file_" + std::to_string(i) + ".dds",
             std::vector<std::uint8_t>(static_cast<std::size_t>(size), static_cast<std::uint8_t>(i))});
    }
    BSAWriter::WriteFile(out, entries);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "open" && (argc == 3 || argc == 4)) {
            return Open(argv[2], argc == 4 ? std::atoi(argv[3]) : 5);
        }
        // An empty DIR would become "/", the root.
        if (command == "extract-all" && argc == 4 && argv[3][0] != '\0') {
            return ExtractAll(argv[2], argv[3]);
        }
        if (command == "make" && argc == 6) {
            return Make(std::atol(argv[2]), std::atol(argv[3]), std::atol(argv[4]), argv[5]);
        }
    } catch (const EFileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "usage: archive_bench open ARCHIVE [REPEAT] | extract-all ARCHIVE DIR | make FILES "
                         "FOLDERS SIZE OUT\n");
    return 1;
}
