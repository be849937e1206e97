// SPDX-License-Identifier: GPL-3.0-or-later
// Result codes of the ZIP library, the last result of each side, and the
// user texts for them. The values are fixed: callers compare against them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

using ZipResult = std::uint32_t;

inline constexpr ZipResult ZIPRESULT_OK = 0x0;  // success; from Extract: the entry's final bytes are in the buffer
inline constexpr ZipResult ZIPRESULT_LAST = 0x1;  // never returned; asks DescribeZipResult for LastWriterResult
inline constexpr ZipResult ZIPRESULT_OPEN_FAILED =
    0x200;  // a file cannot be created or opened, or holds no usable end record (or a 64-bit one)
inline constexpr ZipResult ZIPRESULT_NO_MEMORY =
    0x300;  // an allocation failed (the library catches it rather than throw), or an entry's window would pass half the
            // physical memory
inline constexpr ZipResult ZIPRESULT_WRITE_FAILED =
    0x400;  // writing headers, data or the directory failed, or the entry would pass the 32-bit limits
inline constexpr ZipResult ZIPRESULT_MORE = 0x600;  // Extract filled the whole buffer and more of the entry follows
inline constexpr ZipResult ZIPRESULT_CORRUPT =
    0x700;  // local header disagrees with the directory, method or encryption not decodable, unreadable directory
            // record, CRC or AES code mismatch, wrong decoded length
inline constexpr ZipResult ZIPRESULT_READ_FAILED =
    0x800;  // an entry's local extra field cannot be read, or a source gave fewer bytes than its size
inline constexpr ZipResult ZIPRESULT_BAD_PASSWORD =
    0x1000;  // an encrypted entry's check byte or AES verifier (or, traditionally encrypted, its data or CRC) shows the
             // password is missing or wrong
inline constexpr ZipResult ZIPRESULT_BAD_ARGUMENT =
    0x10000;  // no handle, index out of range, empty name, unsupported source kind, missing source
inline constexpr ZipResult ZIPRESULT_AFTER_FAILURE =
    0x40000;  // Add refused: an earlier output failure left the archive unusable
inline constexpr ZipResult ZIPRESULT_WRONG_MODE = 0x80000;  // a reader operation got a writer handle or the reverse
inline constexpr ZipResult ZIPRESULT_SEEK_FAILED =
    0x2000000;  // the writer cannot take back a failed entry's bytes (recorded; later Adds refused)
inline constexpr ZipResult ZIPRESULT_CODEC_FAILED =
    0x5000000;  // Extract cannot produce the data: decoder error, data ending early, entry that failed to open

// Result of the last reader operation (Open, GetEntry, Extract, Close) and of the last writer one.
extern ZipResult LastReaderResult;
extern ZipResult LastWriterResult;

// The user texts of the ZIP jobs, each written once.
namespace ziptext {
inline constexpr const char* kSuccess = "Success";
inline constexpr const char* kOpenFailed = "Couldn't create/open file";
inline constexpr const char* kNoMemory = "Failed to allocate memory";
inline constexpr const char* kWriteFailed = "Error writing to file";
inline constexpr const char* kCorrupt = "Zipfile is corrupt or not a zipfile";
inline constexpr const char* kReadFailed = "Error reading file";
inline constexpr const char* kUnzipFailed = "Failed to unzip file";
inline constexpr const char* kCreateFailed = "Failed to create ZIP file";
inline constexpr const char* kUnknownCode = "Unknown zip result code";
inline constexpr const char* kUnsafePath = "Unsafe path in archive: ";  // followed by the entry's name
}  // namespace ziptext

// One row for each code: the unpacking job's line and DescribeZipResult's
// text (which the packing job shows), which differ for the same code.
struct ZipResultText {
    ZipResult code;
    const char* unpackLine;  // null: the unpacking job gives no line (success, more data)
    const char* description;
};
std::span<const ZipResultText> ZipResultTexts();

// The text a user is shown for a code; ZIPRESULT_LAST means LastWriterResult.
std::string DescribeZipResult(ZipResult code);
// The unpacking job's line for a code; null where it gives none. A code
// without a row is a failure to unzip.
const char* ZipUnpackLine(ZipResult code);

// What lies under the most recent failure of either side: the errno of the
// system call that failed, and the zlib status of a codec failure; 0 when the
// failure had no such cause. Each operation clears both when it starts.
int ZipLastErrno();
int ZipLastZlibStatus();
