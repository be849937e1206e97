// SPDX-License-Identifier: GPL-3.0-or-later
// Where the library notes the cause under a failing result (see ZipLastErrno).
#pragma once

namespace zipdetail {

void ClearFailureCause();
void NoteOsError(int error);
void NoteZlibStatus(int status);

}  // namespace zipdetail
