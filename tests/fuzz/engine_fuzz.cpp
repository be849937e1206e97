// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry for the RAR engine through its C interface: the input is
// an archive (cut into volumes at every later signature), walked in the
// listing mode and then extracted into a scratch folder, as the program's
// two passes do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "rar_engine_api.h"

namespace {

namespace fs = std::filesystem;

// Output beyond this per input is refused through the data callback: a few
// bytes of input can describe terabytes of zeros.
constexpr long long kOutputLimit = 64ll * 1024 * 1024;

struct Scratch {
    fs::path root;
    Scratch()
    {
        // The volumes of every input, and what they unpack to, live in a memory
        // file system where there is one: no disk write per input.
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
            ? fs::path("/dev/shm")
            : fs::temp_directory_path();
        std::string tmpl = (base / "engine-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()))
            root = tmpl;
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Scratch& Work()
{
    static Scratch scratch;
    return scratch;
}

bool WriteFile(const fs::path& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == size;
}

// Splits at every signature after the first byte, so that spliced inputs make volume sets.
std::vector<std::pair<std::size_t, std::size_t>> Volumes(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kPrefix[6] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07};
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    std::size_t start = 0;
    for (std::size_t i = 1; i + sizeof kPrefix <= size; ++i) {
        if (std::memcmp(data + i, kPrefix, sizeof kPrefix) == 0 && parts.size() < 8) {
            parts.emplace_back(start, i - start);
            start = i;
        }
    }
    parts.emplace_back(start, size - start);
    return parts;
}

struct RunState {
    long long output = 0;
    const char* password = nullptr;
};

int Callback(unsigned int msg, ptrdiff_t user, ptrdiff_t p1, ptrdiff_t p2)
{
    auto* state = reinterpret_cast<RunState*>(user);
    switch (msg) {
    case UCM_CHANGEVOLUME:
        return p2 == RAR_VOL_NOTIFY ? 0 : -1;
    case UCM_PROCESSDATA:
        state->output += p2;
        return state->output > kOutputLimit ? -1 : 0;
    case UCM_NEEDPASSWORD:
        if (state->password && static_cast<std::size_t>(p2) > std::strlen(state->password))
            std::strcpy(reinterpret_cast<char*>(p1), state->password);
        return 0;
    default:
        return 0;
    }
}

void Pass(const std::string& path, unsigned mode, const char* password, const std::string& dest)
{
    RunState state;
    state.password = password;
    RarOpenRequest request{};
    std::string name = path;
    request.ArcName = name.data();
    request.OpenMode = mode;
    request.Callback = &Callback;
    request.UserData = reinterpret_cast<ptrdiff_t>(&state);
    void* handle = RAROpenArchiveEx(&request);
    if (!handle)
        return;
    auto header = std::make_unique<RarEntryHeader>();
    std::vector<char> destBuffer(dest.begin(), dest.end());
    destBuffer.push_back('\0');
    // Every header read moves the walk forward, so this bound is never the one that ends it.
    for (int i = 0; i < 100000 && RARReadHeaderEx(handle, header.get()) == 0; ++i) {
        const int op = mode == RAR_OM_EXTRACT ? RAR_EXTRACT : RAR_SKIP;
        RARProcessFile(handle, op, op == RAR_EXTRACT ? destBuffer.data() : nullptr, nullptr);
    }
    RARCloseArchive(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& root = Work().root;
    if (root.empty())
        return 0;
    std::error_code ec;
    const auto volumes = Volumes(data, size);
    std::vector<fs::path> written;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        // Both naming styles: NAME.partN.rar and NAME.part1.r00 onwards.
        const fs::path partName = root / ("set.part" + std::to_string(i + 1) + ".rar");
        WriteFile(partName, data + volumes[i].first, volumes[i].second);
        written.push_back(partName);
        if (i > 0) {
            char oldStyle[32];
            std::snprintf(oldStyle, sizeof oldStyle, "set.part1.r%02zu", i - 1);
            fs::copy_file(partName, root / oldStyle, fs::copy_options::overwrite_existing, ec);
            written.push_back(root / oldStyle);
        }
    }
    const std::string first = (root / "set.part1.rar").string();
    const std::string dest = (root / "out").string();
    Pass(first, RAR_OM_LIST_INCSPLIT, nullptr, dest);
    // The engine writes only into a folder its caller made, as the program does.
    fs::create_directory(root / "out", ec);
    Pass(first, RAR_OM_EXTRACT, "password", dest);
    fs::remove_all(root / "out", ec);
    for (const fs::path& p : written)
        fs::remove(p, ec);
    return 0;
}
