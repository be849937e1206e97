// SPDX-License-Identifier: GPL-3.0-or-later
// Replays every kept input of a fuzz target through its entry point, as a
// plain program: what once failed under the fuzzer runs in every test run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(argv[1], ec)) {
        std::fprintf(stderr, "no such folder: %s\n", argv[1]);
        return 2;
    }
    int replayed = 0;
    for (const auto& item : fs::directory_iterator(argv[1])) {
        if (!item.is_regular_file() || item.path().filename().string().front() == '.' ||
            item.path().extension() == ".md")
            continue;
        std::ifstream in(item.path(), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("replaying %s (%zu bytes)\n", item.path().filename().c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++replayed;
    }
    std::printf("%d inputs replayed\n", replayed);
    return 0;
}
