// SPDX-License-Identifier: GPL-3.0-or-later
// Decryption for the archive reader: everything it needs to open protected
// archives, in one include. The pieces:
//
//   KeyRing            the password of one open archive and the keys derived
//                      from it, cached per salt (CryptoKeyRing.h). One per open
//                      archive; destroying it (or Clear) wipes password and keys.
//   Rar5Keys           RAR 5 key, hash key and password check (CryptoRar5.h)
//   Rar3Keys           RAR 3.x/4.x key and IV (CryptoRar3.h)
//   AesCbcDecryptor    AES-128/256-CBC over pieces of any size (CryptoAes.h)
//   Rar20Decryptor, Rar15Decryptor, Rar13Decryptor
//                      the ciphers of archives before RAR 2.9 (CryptoLegacy.h)
//   DecryptingInput    a PackedInput that decrypts an entry's data (CryptoInput.h)
//   Blake2spHasher     BLAKE2sp of data in blocks (CryptoBlake2.h)
//
// Failures come back as null, false or -1; only a failed allocation throws
// (std::bad_alloc), to be caught at the C interface like any other. Nothing
// here logs. None of it is thread-safe: each open archive uses its own objects.
//
// RAR 5:
//   Encryption parameters (the archive encryption header, type 4, and the
//   file encryption extra record, type 0x01) are: version vint (0 = AES-256;
//   refuse others), flags vint, lg2Count byte, salt 16 bytes, then in the extra
//   record only an IV of 16 bytes, then, when flags & 0x0001, the 12-byte check
//   record.
//   1. keys = ring.Rar5(salt, lg2Count). Null: lg2Count above kRar5MaxLg2Count
//      (a bad archive), no password (ask for one), or out of memory.
//   2. With a check record: CheckRar5Password(*keys, record). Wrong means a
//      wrong password before anything is written; Unknown means the record is
//      damaged, so go on and let the checksums decide.
//   3. Encrypted headers: after the encryption header every header is a 16-byte
//      IV followed by the header encrypted and padded to 16 bytes. Start an
//      AesCbcDecryptor with (keys->key, iv); decrypt the first 16 bytes to read
//      CRC32 (4 bytes) and the header size vint; the header takes
//      4 + vint length + size bytes, which rounded up to 16 is what it occupies
//      (decrypt the rest of it with the same decryptor). A CRC mismatch of the
//      first header after a Correct or Unknown check means a damaged archive;
//      without a check record it is how a wrong password shows. The data
//      areas of entries are not part of the header encryption.
//   4. Entry data: DecryptingInput(rawData, plainSize, keys->key, recordIv).
//      rawData is the data area joined across volumes; its size is a multiple
//      of 16. plainSize is what the decoder is told the packed size is: for a
//      stored entry the unpacked size, otherwise the data area's size.
//   5. Checksums: with flags & 0x0002 the stored CRC32 and BLAKE2sp are
//      converted; compare ConvertRar5Crc32 / ConvertRar5Blake2sp of the
//      computed value with the stored one. Without the flag, compare directly.
//
// RAR 3.x/4.x:
//   Salt: an entry with the salt flag (0x0400) stores 8 bytes of salt at the end
//   of its header's fixed fields (after the name, before the extended time);
//   without it the key is derived with no salt. keys = ring.Rar3(salt).
//   1. Encrypted headers (main header flag 0x0080): every block after the main
//      header is an 8-byte salt followed by the header encrypted and padded to
//      16 bytes, started afresh with (keys->key, keys->iv) of that salt. Decrypt
//      16 bytes to read CRC16, type, flags and the header size; the header
//      occupies that size rounded up to 16, and a data area (ADD_SIZE) follows
//      it outside the header chain. A CRC mismatch is the usual sign of a wrong
//      password (the format has no check value).
//   2. Entry data: DecryptingInput(rawData, plainSize, keys->key, keys->iv), as
//      for RAR 5.
//
// Before RAR 2.9 (unpack version below 29):
//   An entry's data is encrypted with the password alone: no salt, no check
//   value, no encrypted headers. Versions 20-28 use the RAR 2.0 block cipher
//   (data padded to 16 bytes like AES), 15-19 the RAR 1.5 byte cipher, older
//   ones RAR 1.3's. DecryptingInput(rawData, plainSize,
//   MakeLegacyDecryptor(scheme, ring.Current())); a wrong password shows as a
//   CRC mismatch.
#pragma once

#include "CryptoAes.h"
#include "CryptoBlake2.h"
#include "CryptoInput.h"
#include "CryptoKeyRing.h"
#include "CryptoLegacy.h"
#include "CryptoPassword.h"
#include "CryptoRar3.h"
#include "CryptoRar5.h"
#include "CryptoSecret.h"
