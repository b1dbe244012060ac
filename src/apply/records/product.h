// The names the utility gives its own files, in one place.
#pragma once

namespace apply {

// Files of ours beside a program: staged copies and files set aside ("~bum0000abcd.tmp"), and
// journals ("~bum-journal-<key>.tmp").
inline constexpr wchar_t kOwnFilePrefix[] = L"~bum";
inline constexpr wchar_t kOwnFileSuffix[] = L".tmp";
inline constexpr wchar_t kJournalPrefix[] = L"~bum-journal-";
// A journal found damaged, kept for a person to look at ("~bum-damaged-0000abcd.tmp"): no job
// reads, removes or acts on it, nor on any leftover of ours in its folder.
inline constexpr wchar_t kDamagedPrefix[] = L"~bum-damaged-";
// The lock a job holds beside its program ("~bum-lock-<key>.tmp").
inline constexpr wchar_t kLockPrefix[] = L"~bum-lock-";
// In the user's folder of the utility: a pointer to each journal, and the history.
inline constexpr wchar_t kPointerPrefix[] = L"pending-";
inline constexpr wchar_t kHistoryLog[] = L"history.log";

}  // namespace apply
