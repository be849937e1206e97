// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry for the ZIP reader: the input is an archive, read from open
// through every entry's description and data, with and without a password.
#include "ZipReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input lives in memory (a memfd) and is opened by path like any archive;
// a file on disk rewritten for every input would cost more than the reading.
class InputFile {
public:
    InputFile() : m_fd(::memfd_create("zip_fuzz_input", MFD_CLOEXEC)), m_path("/proc/self/fd/" + std::to_string(m_fd))
    {
    }
    ~InputFile() { ::close(m_fd); }
    bool Write(const std::uint8_t* data, std::size_t size)
    {
        if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0)
            return false;
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(m_fd, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    const std::string& Path() const { return m_path; }

private:
    int m_fd;
    std::string m_path;
};

InputFile& Input()
{
    static InputFile input;
    return input;
}

void ReadEverything(const std::string* password)
{
    ZipHandle* h = ZipReader::Open(Input().Path(), password);
    if (!h)
        return;
    ZipEntryInfo info;
    ZipReader::GetEntry(h, -1, &info);
    const std::int32_t count = info.index;
    std::vector<std::uint8_t> buffer(ZIP_CHUNK_SIZE);
    for (std::int32_t i = -1; i <= count; ++i) {
        ZipReader::GetEntry(h, i, &info);
        // Enough calls for any entry this size of input can describe honestly, and a bound for the rest.
        for (int calls = 0; calls < 1024; ++calls) {
            if (ZipReader::Extract(h, i, buffer.data()) != ZIPRESULT_MORE)
                break;
        }
    }
    ZipReader::Close(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!Input().Write(data, size))
        return 0;
    ReadEverything(nullptr);
    const std::string password = "stave-pw";
    ReadEverything(&password);
    return 0;
}
