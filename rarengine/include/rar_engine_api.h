// SPDX-License-Identifier: GPL-3.0-or-later
/* The C interface of the RAR engine library (libunrar.so), as the program's
 * binding drives it. Record layouts follow this platform's natural alignment
 * (8-byte addresses, 4-byte wchar_t) with generous reserved space at the end,
 * so that any engine library built for this platform with the same interface
 * can be loaded in place of ours. */
#ifndef STAVEMERE_RAR_ENGINE_API_H
#define STAVEMERE_RAR_ENGINE_API_H

#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RAR_ENGINE_EXPORT __attribute__((visibility("default")))

/* Result codes. */
enum {
    RAR_SUCCESS = 0,
    RAR_END_ARCHIVE = 10,
    RAR_NO_MEMORY = 11,
    RAR_BAD_DATA = 12,
    RAR_BAD_ARCHIVE = 13,
    RAR_UNKNOWN_FORMAT = 14,
    RAR_EOPEN = 15,
    RAR_ECREATE = 16,
    RAR_ECLOSE = 17,
    RAR_EREAD = 18,
    RAR_EWRITE = 19,
    RAR_SMALL_BUF = 20,
    RAR_UNKNOWN = 21,
    RAR_MISSING_PASSWORD = 22,
    RAR_EREFERENCE = 23,
    RAR_BAD_PASSWORD = 24,
    RAR_LARGE_DICT = 25 /* the entry's window or model needs more memory than the engine allows itself */
};

/* Open modes. */
enum { RAR_OM_LIST = 0, RAR_OM_EXTRACT = 1, RAR_OM_LIST_INCSPLIT = 2 };

/* RARProcessFile operations. */
enum { RAR_SKIP = 0, RAR_TEST = 1, RAR_EXTRACT = 2 };

/* Callback messages. */
enum { UCM_CHANGEVOLUME = 0, UCM_PROCESSDATA = 1, UCM_NEEDPASSWORD = 2, UCM_CHANGEVOLUMEW = 3, UCM_NEEDPASSWORDW = 4 };

/* Second value of UCM_CHANGEVOLUME. */
enum { RAR_VOL_ASK = 0, RAR_VOL_NOTIFY = 1 };

/* Archive flags (RarOpenRequest.Flags after an open). */
enum { ROADF_VOLUME = 0x0001, ROADF_SOLID = 0x0008, ROADF_ENCHEADERS = 0x0080, ROADF_FIRSTVOLUME = 0x0100 };

/* Entry flags (RarEntryHeader.Flags). */
enum {
    RHDF_SPLITBEFORE = 0x01,
    RHDF_SPLITAFTER = 0x02,
    RHDF_ENCRYPTED = 0x04,
    RHDF_SOLID = 0x10,
    RHDF_DIRECTORY = 0x20
};

/* Link and copy kinds reported in RarEntryHeader.RedirType. */
enum {
    RAR_REDIR_NONE = 0,
    RAR_REDIR_UNIX_SYMLINK = 1,
    RAR_REDIR_WIN_SYMLINK = 2,
    RAR_REDIR_JUNCTION = 3,
    RAR_REDIR_HARDLINK = 4,
    RAR_REDIR_FILECOPY = 5
};

/* Host systems reported in RarEntryHeader.HostOS. */
enum { RAR_HOST_MSDOS = 0, RAR_HOST_OS2 = 1, RAR_HOST_WIN32 = 2, RAR_HOST_UNIX = 3 };

typedef int (*RarCallback)(unsigned int msg, ptrdiff_t userData, ptrdiff_t p1, ptrdiff_t p2);
typedef int (*RarChangeVolProc)(char* arcName, int mode);
typedef int (*RarProcessDataProc)(unsigned char* addr, int size);

/* Open request. */
typedef struct RarOpenRequest {
    char* ArcName;
    wchar_t* ArcNameW;
    unsigned int OpenMode;
    unsigned int OpenResult;
    char* CmtBuf;
    unsigned int CmtBufSize;
    unsigned int CmtSize;
    unsigned int CmtState;
    unsigned int Flags;
    RarCallback Callback;
    ptrdiff_t UserData;
    unsigned int Reserved[28];
} RarOpenRequest;

/* Entry header, filled on every header read. */
typedef struct RarEntryHeader {
    char ArcName[1024];
    wchar_t ArcNameW[1024];
    char FileName[1024];
    wchar_t FileNameW[1024];
    unsigned int Flags;
    unsigned int PackSize;
    unsigned int PackSizeHigh;
    unsigned int UnpSize;
    unsigned int UnpSizeHigh;
    unsigned int HostOS;
    unsigned int FileCRC;
    unsigned int FileTime; /* DOS date (high 16 bits) and time (low 16 bits), local time */
    unsigned int UnpVer;
    unsigned int Method;
    unsigned int FileAttr;
    char* CmtBuf;
    unsigned int CmtBufSize;
    unsigned int CmtSize;
    unsigned int CmtState;
    unsigned int DictSize; /* the declared dictionary, in KiB */
    unsigned int HashType;
    unsigned char Hash[32];
    unsigned int RedirType;
    wchar_t* RedirName; /* the caller's buffer for a link or copy target, RedirNameSize characters */
    unsigned int RedirNameSize;
    unsigned int DirTarget;
    unsigned int MtimeLow;
    unsigned int MtimeHigh;
    unsigned int Reserved[1000];
} RarEntryHeader;

/* Older, smaller records, kept for the two legacy entry points. */
typedef struct RarOpenRequestLegacy {
    char* ArcName;
    unsigned int OpenMode;
    unsigned int OpenResult;
    char* CmtBuf;
    unsigned int CmtBufSize;
    unsigned int CmtSize;
    unsigned int CmtState;
} RarOpenRequestLegacy;

typedef struct RarEntryHeaderLegacy {
    char ArcName[260];
    char FileName[260];
    unsigned int Flags;
    unsigned int PackSize;
    unsigned int UnpSize;
    unsigned int HostOS;
    unsigned int FileCRC;
    unsigned int FileTime;
    unsigned int UnpVer;
    unsigned int Method;
    unsigned int FileAttr;
    char* CmtBuf;
    unsigned int CmtBufSize;
    unsigned int CmtSize;
    unsigned int CmtState;
} RarEntryHeaderLegacy;

RAR_ENGINE_EXPORT void* RAROpenArchive(RarOpenRequestLegacy* request);
RAR_ENGINE_EXPORT void* RAROpenArchiveEx(RarOpenRequest* request);
RAR_ENGINE_EXPORT int RARCloseArchive(void* archive);
RAR_ENGINE_EXPORT int RARReadHeader(void* archive, RarEntryHeaderLegacy* header);
RAR_ENGINE_EXPORT int RARReadHeaderEx(void* archive, RarEntryHeader* header);
RAR_ENGINE_EXPORT int RARProcessFile(void* archive, int operation, char* destPath, char* destName);
RAR_ENGINE_EXPORT int RARProcessFileW(void* archive, int operation, wchar_t* destPath, wchar_t* destName);
RAR_ENGINE_EXPORT void RARSetCallback(void* archive, RarCallback callback, ptrdiff_t userData);
RAR_ENGINE_EXPORT void RARSetChangeVolProc(void* archive, RarChangeVolProc proc);
RAR_ENGINE_EXPORT void RARSetProcessDataProc(void* archive, RarProcessDataProc proc);
RAR_ENGINE_EXPORT void RARSetPassword(void* archive, char* password);
RAR_ENGINE_EXPORT int GetUnrarDllVersion(void);

/* Beside the classic calls, this library's own: the folder to extract into,
 * given as a descriptor the caller already holds open (the library keeps a
 * duplicate; the caller keeps its own). From then on RARProcessFile and
 * RARProcessFileW with RAR_EXTRACT and no destName write below that folder,
 * whatever destPath says, so a folder renamed or replaced by a link after it
 * was opened is never written through. RAR_SUCCESS, or RAR_ECREATE when
 * folderFd is not an open folder (the earlier setting then stays). */
RAR_ENGINE_EXPORT int RARSetDestinationFolder(void* archive, int folderFd);

/* Also the library's own: a top-level folder whose contents go straight into
 * the destination. From then on RARProcessFile and RARProcessFileW with
 * RAR_EXTRACT and no destName write an entry named FOLDER/x (after the name
 * rules) as x, and hard-link and file-copy targets lose FOLDER the same way;
 * an entry or target outside FOLDER is refused with RAR_ECREATE. FOLDER's own
 * entry makes nothing: its time and mode go to the destination folder when the
 * archive is closed, the mode never set-id or sticky and never giving the
 * folder a permission it lacks. folder is one name, compared exactly; NULL or
 * "" turns this off. RAR_SUCCESS, or RAR_ECREATE for a name with a separator,
 * "." or ".." (the earlier setting then stays). */
RAR_ENGINE_EXPORT int RARSetLiftedFolder(void* archive, const char* folder);

#ifdef __cplusplus
}
#endif

#endif
