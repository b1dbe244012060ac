// Journals of jobs cut off, laid out for the tests as a job or an outsider would leave them.
#pragma once

#include <string>
#include <vector>

#include "apply/records/journal.h"

namespace testing_support {

// The journal beside the program (record.folder), and its pointer in userFolder, as the job
// writes them; with the plan its job builds when record has none, noted as far as the copy when
// record has the copy's hash.
void WriteJournal(const apply::JournalRecord& record, const std::wstring& userFolder);
// The same, as the job of an earlier version wrote it: version 3 with that version's plan (or
// record's own, noted as far as record says, when it has one), version 2 with the names only.
void WriteEarlierJournal(const apply::JournalRecord& record, int version, const std::wstring& userFolder);
// What an outsider could write: a header line and these "key=value" lines, closed by the check
// line that proves them whole, as anyone can compute it.
std::string Forged(const std::string& header, const std::string& lines);
// An earlier version's journal, which held the names only.
inline std::string ForgedJournal(const std::string& lines) { return Forged("brevlo-journal 2", lines); }
// A journal with its plan.
inline std::string ForgedPlannedJournal(const std::string& lines) { return Forged("brevlo-journal 3", lines); }
// A journal of an upgrade of "Tool X.exe" cut after its program became the backup, whose staged
// size is this text: one that does not parse makes it damaged.
std::string ForgedUpgradeJournal(const std::string& stagedSize);
// The damaged journal kept aside in folder (ending in "\"), full path; empty unless there is
// exactly one.
std::wstring KeptJournal(const std::wstring& folder);
// Every pointer in userFolder, full paths.
std::vector<std::wstring> PointerFiles(const std::wstring& userFolder);
// Whether the journal of programFile is still in folder, or any pointer in userFolder.
bool JournalLeft(const std::wstring& folder, const std::wstring& programFile, const std::wstring& userFolder);

}  // namespace testing_support
