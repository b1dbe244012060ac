// What both jobs do around their plans: take the program, write down what they start, turn a
// failure of a check into the job's, and finish.
#pragma once

#include <functional>
#include <string>

#include "apply/journal.h"
#include "apply/upgrade.h"
#include "platform/os/program_lock.h"

namespace apply {

// Removes a file if it can: a leftover of ours is not worth a failure.
void RemoveQuietly(const std::wstring& path);

// A name to set folder + name aside under, when it exists, until the job has succeeded; empty
// when there is nothing to set aside.
std::wstring AsideName(const std::wstring& folder, const std::wstring& name);

// Another instance's job on the same program must end first, waiting as long as the caller
// wants; then an earlier job on it that was cut off is repaired, or the job goes no further.
platform::ProgramLock TakeTheProgram(const Request& request, const std::wstring& programFile);

// Refuses the job, before its first change, while another program holds the program file (it
// runs, or has it open): it could be renamed, but never removed or replaced.
void RefuseWhileInUse(const std::wstring& program);

JournalRecord StartRecord(const wchar_t* operation, const std::wstring& folder, const std::wstring& program,
                          const std::wstring& backup);

// Says what a long check does, through the request's doing, for as long as it lives.
class Saying {
public:
    Saying(const Tell& doing, const std::wstring& words);
    ~Saying();
    Saying(const Saying&) = delete;
    Saying& operator=(const Saying&) = delete;

private:
    const Tell& doing_;
};

// Runs body; a failure in it is the job's, at step.
void AtStep(Step step, const std::function<void()>& body);

// Once the program is in place: the file set aside goes, and so does the journal.
void Finish(const JournalRecord& record, const Journal& journal);

}  // namespace apply
