// SPDX-License-Identifier: GPL-3.0-or-later
// Shows a result in the desktop's file manager. Failures are ignored: the job
// has already succeeded and said so.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Opens the folder itself.
void OpenFolderInFileManager(const std::string& folder);
// Opens the item's folder with the item selected.
void ShowItemInFileManager(const std::string& path);

// Test and benchmark seam: when set, launches are reported here instead.
enum class FileManagerAction { OpenFolder, SelectItem };
using FileManagerHook = std::function<void(FileManagerAction action, const std::string& path)>;
void SetFileManagerHook(FileManagerHook hook);

}  // namespace platform
