// Files of ours that a program of the user can reach: the user's folder of the utility, with the
// history and the pointers to journals, and the journals beside programs in folders the user may
// change. Each is read within bounds and never through a link.
#pragma once

#include <optional>
#include <string>

#include "platform/os/held_folder.h"
#include "platform/os/links.h"

namespace apply {

// No record of ours is larger.
inline constexpr unsigned long kLargestRecord = 64 * 1024;

enum class Found { Nothing, Damaged, Record };

// The user's folder of the utility, opened as itself; nothing when it is not there and make is
// false. Fails with LinkFound when it, or a folder on its way, is a link.
std::optional<platform::HeldFolder> OpenRecords(const std::wstring& userFolder, bool make);
// The words while it is a link: for the start and for a job, which is refused.
std::wstring RecordsThroughLink(const platform::LinkFound& link);
// Throws Refusal while userFolder, or a folder on its way, is a link; a folder that cannot be
// opened is no refusal.
void RefuseRecordsThroughLinks(const std::wstring& userFolder);

// name in folder, whole: Damaged when it is larger than a record can be, no plain file (one the
// system will not open as a file among them), or a link.
Found ReadRecord(const platform::HeldFolder& folder, const std::wstring& name, std::string& text);
// What lies at a name of ours in folder: nothing, a plain file, or anything else (a folder, a
// link, one that leads nowhere, a pipe, a device), which is no file of ours.
enum class AtName { Nothing, File, Other };
AtName WhatIsAt(const platform::HeldFolder& folder, const std::wstring& name);

// Removes a record (a folder in its place when empty), and of a link only the link itself; false
// when it stays.
bool RemoveRecord(const platform::HeldFolder& folder, const std::wstring& name);

}  // namespace apply
