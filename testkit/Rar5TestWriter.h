// SPDX-License-Identifier: GPL-3.0-or-later
// Writes small RAR 5.0 archives with stored entries for tests: files,
// folders, symbolic links, hard links and file copies, optionally split into
// volumes. Header layout from the public RAR 5.0 format description:
//   signature 52 61 72 21 1A 07 01 00, then blocks of
//   CRC32 (of what follows) | header size vint | type vint | flags vint |
//   [extra size vint] | [data size vint] | fields | extra records | data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace testsupport {

class Rar5TestWriter {
public:
    enum HostOs : std::uint64_t { kWindows = 0, kUnix = 1 };
    enum Redirection : std::uint64_t {
        kNone = 0,
        kUnixSymlink = 1,
        kWindowsSymlink = 2,
        kJunction = 3,
        kHardLink = 4,
        kFileCopy = 5
    };

    struct Entry {
        std::string name;
        std::string data;
        bool folder = false;
        std::uint64_t attributes = 0100644;  // Unix mode or Windows attributes, by host
        std::uint64_t host = kUnix;
        std::uint32_t mtime = 1700000000;
        Redirection redirection = kNone;
        std::string target;  // link or copy target
        std::uint64_t compression = 0;  // compression information vint: 0 is stored, RAR 5.0, 128 KiB
        bool withCrc = true;
        bool badCrc = false;  // store a CRC that does not match the data
        std::uint64_t declaredSize = ~std::uint64_t{0};  // unpacked size to declare; default: the data's
        bool unknownSize = false;  // the header says the unpacked size is not known
        std::uint64_t version = 0;  // non-zero: an older version of the file, with its version record
        std::string record;  // one more extra record: type vint and fields (its size is added)
    };

    Rar5TestWriter& Add(Entry e)
    {
        m_entries.push_back(std::move(e));
        return *this;
    }
    Rar5TestWriter& AddFile(const std::string& name, const std::string& data, std::uint64_t mode = 0100644)
    {
        Entry e;
        e.name = name;
        e.data = data;
        e.attributes = mode;
        return Add(e);
    }
    Rar5TestWriter& AddFolder(const std::string& name)
    {
        Entry e;
        e.name = name;
        e.folder = true;
        e.attributes = 040755;
        return Add(e);
    }
    Rar5TestWriter& AddSymlink(const std::string& name, const std::string& target)
    {
        Entry e;
        e.name = name;
        e.attributes = 0120777;
        e.redirection = kUnixSymlink;
        e.target = target;
        e.declaredSize = target.size();
        return Add(e);
    }
    Rar5TestWriter& AddHardLink(const std::string& name, const std::string& target, std::uint64_t size)
    {
        Entry e;
        e.name = name;
        e.redirection = kHardLink;
        e.target = target;
        e.declaredSize = size;
        e.withCrc = false;
        return Add(e);
    }
    Rar5TestWriter& AddFileCopy(const std::string& name, const std::string& target, std::uint64_t size)
    {
        Entry e;
        e.name = name;
        e.redirection = kFileCopy;
        e.target = target;
        e.declaredSize = size;
        e.withCrc = false;
        return Add(e);
    }

    // Main header flags and numbering, for volume tests.
    Rar5TestWriter& Solid(bool solid = true)
    {
        m_solid = solid;
        return *this;
    }
    // Added to every volume number after the first: a forged set.
    Rar5TestWriter& VolumeNumberOffset(std::uint64_t offset)
    {
        m_volumeNumberOffset = offset;
        return *this;
    }

    // The archive as one volume.
    std::string Build() const { return BuildVolumes(0).front(); }

    // The archive split so that each volume holds at most dataPerVolume bytes
    // of entry data (0: no split); entries continue across volumes.
    std::vector<std::string> BuildVolumes(std::size_t dataPerVolume) const
    {
        std::vector<std::string> volumes;
        std::string current = StartVolume(0, dataPerVolume > 0);
        std::size_t room = dataPerVolume;
        for (const Entry& e : m_entries) {
            std::size_t done = 0;
            const std::string& data = e.data;
            do {
                if (dataPerVolume > 0 && room == 0 && data.size() > done) {
                    current += End(true);
                    volumes.push_back(current);
                    current = StartVolume(volumes.size(), true);
                    room = dataPerVolume;
                }
                const std::size_t left = data.size() - done;
                const std::size_t part = dataPerVolume > 0 ? std::min(left, room) : left;
                const bool last = part == left;
                const std::string chunk = data.substr(done, part);
                const std::uint32_t crc = last ? Crc32Of(data) : Crc32Of(chunk);
                current += FileHeader(e, chunk.size(), crc, done > 0, !last) + chunk;
                done += part;
                if (dataPerVolume > 0)
                    room -= part;
            } while (done < data.size());
        }
        current += End(false);
        volumes.push_back(current);
        return volumes;
    }

    void Write(const std::filesystem::path& path) const { WriteBytes(path, Build()); }

    // Writes NAME.part1.rar, NAME.part2.rar, ... beside base (NAME.rar); returns their paths.
    std::vector<std::filesystem::path> WriteVolumes(const std::filesystem::path& base, std::size_t dataPerVolume) const
    {
        std::vector<std::filesystem::path> paths;
        const std::vector<std::string> volumes = BuildVolumes(dataPerVolume);
        const std::string stem = (base.parent_path() / base.stem()).string();
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            paths.emplace_back(stem + ".part" + std::to_string(i + 1) + ".rar");
            WriteBytes(paths.back(), volumes[i]);
        }
        return paths;
    }

    // Building blocks, for tests that craft damaged archives by hand.
    static std::string Signature() { return std::string("Rar!\x1a\x07\x01\x00", 8); }
    static std::string Vint(std::uint64_t n)
    {
        std::string out;
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            if (n)
                b |= 0x80;
            out += static_cast<char>(b);
        } while (n);
        return out;
    }
    static std::string U32(std::uint32_t v)
    {
        std::string out(4, '\0');
        for (std::size_t i = 0; i < 4; ++i)
            out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    }
    // A complete header: CRC32, size, type, flags, [extra size], [data size], fields, extra.
    static std::string Header(std::uint64_t type, std::uint64_t flags, const std::string& fields,
        std::uint64_t dataSize = 0, const std::string& extra = {})
    {
        if (!extra.empty())
            flags |= 0x0001;
        std::string body = Vint(type) + Vint(flags);
        if (flags & 0x0001)
            body += Vint(extra.size());
        if (flags & 0x0002)
            body += Vint(dataSize);
        body += fields + extra;
        const std::string sized = Vint(body.size()) + body;
        return U32(Crc32Of(sized)) + sized;
    }
    static std::string MainHeader(bool volume, std::uint64_t number, bool solid = false)
    {
        const std::uint64_t flags = (volume ? 0x1 : 0) | (number ? 0x2 : 0) | (solid ? 0x4 : 0);
        return Header(1, 0, Vint(flags) + (number ? Vint(number) : std::string()));
    }
    static std::string End(bool more) { return Header(5, 0, Vint(more ? 1 : 0)); }

private:
    static std::uint32_t Crc32Of(const std::string& data)
    {
        return static_cast<std::uint32_t>(
            ::crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    }
    static void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
    {
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string StartVolume(std::size_t index, bool volume) const
    {
        return Signature() + MainHeader(volume, index == 0 ? 0 : index + m_volumeNumberOffset, m_solid);
    }

    static std::string FileHeader(const Entry& e, std::uint64_t partSize, std::uint32_t crc, bool splitBefore,
        bool splitAfter)
    {
        const bool hasCrc = e.withCrc && !e.folder;
        const std::uint64_t fileFlags = (e.folder ? 0x1 : 0) | 0x2 | (hasCrc ? 0x4 : 0) | (e.unknownSize ? 0x8 : 0);
        const std::uint64_t size = e.declaredSize != ~std::uint64_t{0} ? e.declaredSize : e.data.size();
        std::string fields = Vint(fileFlags) + Vint(size) + Vint(e.attributes) + U32(e.mtime);
        if (hasCrc)
            fields += U32(e.badCrc ? ~crc : crc);
        fields += Vint(e.compression) + Vint(e.host) + Vint(e.name.size()) + e.name;
        std::string extra;
        if (e.redirection != kNone) {
            const std::string record = Vint(5) + Vint(e.redirection) + Vint(0) + Vint(e.target.size()) + e.target;
            extra = Vint(record.size()) + record;
        }
        if (e.version != 0) {
            const std::string record = Vint(4) + Vint(0) + Vint(e.version);
            extra += Vint(record.size()) + record;
        }
        if (!e.record.empty())
            extra += Vint(e.record.size()) + e.record;
        const std::uint64_t flags = 0x2 | (splitBefore ? 0x8 : 0) | (splitAfter ? 0x10 : 0);
        return Header(2, flags, fields, partSize, extra);
    }

    std::vector<Entry> m_entries;
    bool m_solid = false;
    std::uint64_t m_volumeNumberOffset = 0;
};

}  // namespace testsupport
