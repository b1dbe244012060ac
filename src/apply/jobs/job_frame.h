// What both jobs do around their plans: take the program, write down what they start, and turn a
// failure of a check into the job's.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "apply/jobs/kinds.h"
#include "apply/records/journal.h"
#include "apply/jobs/upgrade.h"
#include "platform/os/held_folder.h"
#include "platform/os/program_lock.h"

namespace apply {

// A name to set name of folder aside under, when it exists, until the job has succeeded; empty
// when there is nothing to set aside.
std::wstring AsideName(const platform::HeldFolder& folder, const std::wstring& name);

// The user's folder of the utility must be no link. Another instance's job on the same program
// must end first, waiting as long as the caller wants; then the program, the job's other names
// and the journal's must be no links, and an earlier job on it that was cut off is repaired, or
// the job goes no further. The lock holds the program's folder, through which the job makes every
// change.
platform::ProgramLock TakeTheProgram(const Request& request, const std::wstring& programFile,
                                     std::initializer_list<std::wstring> names);
// The first half of that: the program's lock, in its folder as itself, its names of ours no
// other thing's, waited for as long as the caller wants.
platform::ProgramLock TakeTheProgramsLock(const Request& request, const std::wstring& programFile);

// Refuses the job, before its first change, while another program holds one of its files so that
// it could not be replaced, renamed or removed: the program (it runs, or has it open), and the
// others given, where they are there.
void RefuseWhileInUse(const platform::HeldFolder& folder, const std::wstring& program,
                      std::initializer_list<std::wstring> others);

// A file of the job's folder, opened for a check; another program's hold on it is in use.
platform::FileReader ReadForCheck(const platform::HeldFolder& folder, const std::wstring& name);

// The record of a job of kind on program, with backup: each name as the folder spells the file
// it names, when there is one, and the program's attributes, which its reset takes away.
JournalRecord StartRecord(const JobKind& kind, const platform::HeldFolder& folder, const std::wstring& program,
                          const std::wstring& backup);
// name as folder spells it, when there is such a file.
std::wstring Listed(const platform::HeldFolder& folder, const std::wstring& name);
// The attributes of name that a reset takes away; none when it is not there.
unsigned AttributesOf(const platform::HeldFolder& folder, const std::wstring& name);

// The pointer in userFolder to the journal of program (a full path), once that journal is gone.
void ForgetPointerOnceDone(const std::wstring& userFolder, const std::wstring& program);

// The user's record of a job of kind that another process does for this one: the pointer to its
// journal, written before that process starts and, once the journal is gone, removed.
class PointerWhileAway {
public:
    PointerWhileAway(const JobKind& kind, const Request& request, const std::wstring& programFile);
    ~PointerWhileAway();
    PointerWhileAway(const PointerWhileAway&) = delete;
    PointerWhileAway& operator=(const PointerWhileAway&) = delete;

private:
    std::wstring userFolder_, folder_, programFile_;
};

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

}  // namespace apply
