/*
 * Holds the steps that surround a job's plan, from taking the lock to removing the journal.
 * TakeTheProgram comes first, as it also repairs what an earlier job left, and hands the lock to
 * the caller, who keeps it for the whole job. StartRecord then gives the caller a record to
 * complete, and Finish uses its aside name to decide whether the journal can go.
 */
#include "apply/job_frame.h"

#include "apply/crash_repair.h"
#include "apply/product.h"
#include "apply/refusal.h"
#include "platform/os/clock.h"
#include "platform/os/file_holders.h"
#include "platform/os/files.h"
#include "platform/os/on_failure.h"
#include "platform/os/paths.h"
#include "probes/modNoCase.h"

namespace apply {

using namespace platform;

namespace {

void Say(const Request& request, const std::wstring& words) {
    if (request.told) request.told(words);
}

}  // namespace

void RemoveQuietly(const std::wstring& path) {
    // The attributes are reset first because Windows does not delete a read-only file.
    SkippingFailures([&] { ResetAttributes(path); }, [&] { DeleteOneFile(path); });
}

std::wstring AsideName(const std::wstring& folder, const std::wstring& name) {
    // Only picks a free name; the rename is left to the caller.
    return modNoCase::FileExistsIn(folder, name) ? FreeTemporaryName(folder, kOwnFilePrefix) : std::wstring();
}


ProgramLock TakeTheProgram(const Request& request, const std::wstring& programFile) {
    const std::wstring program = request.programFolder + programFile;
    ProgramLock lock(request.programFolder, programFile);
    // Tries without waiting first, so the user is told of a wait only when there is one.
    if (!lock.Acquire(0)) {
        if (request.lockWait == 0)
            throw Refusal(L"Another upgrade or downgrade of " + program + L" is running. Nothing was changed.");
        // Whole seconds, rounded down: 30000 gives 30, and 1500 gives 1.
        const std::wstring seconds = std::to_wstring(request.lockWait / 1000) + L" seconds";
        Say(request, L"Another upgrade or downgrade of " + program + L" is running; waiting up to " + seconds +
                         L" for it to end.");
        if (!lock.Acquire(request.lockWait))
            throw Refusal(L"Another upgrade or downgrade of " + program + L" did not end within " + seconds +
                          L". Nothing was changed.");
    }
    // Runs under the lock just taken; if it fails, the throw below releases the lock as the local
    // is destroyed. A failed repair must bring its words, as said is dereferenced without a test.
    const Repaired repaired = RepairBeforeJob(request.programFolder, programFile, request.userFolder);
    if (repaired.failed) throw Refusal(*repaired.said, Refusal::Kind::NotRepaired);
    if (repaired.said) Say(request, *repaired.said);
    if (request.ready) request.ready();
    return lock;
}

void RefuseWhileInUse(const std::wstring& program) {
    if (!IsInUse(program)) return;
    std::wstring holders;
    // Gives " by A (process 12), B (process 34)"; with no holder found it stays empty and the
    // sentence still reads well.
    for (const FileHolder& holder : HoldersOf(program))
        holders += (holders.empty() ? L" by " : L", ") + holder.name + L" (process " + std::to_wstring(holder.process) + L")";
    throw Refusal(program + L" is in use" + holders + L". Close it, then press OK again. Nothing was changed.",
                  Refusal::Kind::InUse);
}

JournalRecord StartRecord(const wchar_t* operation, const std::wstring& folder, const std::wstring& program,
                          const std::wstring& backup) {
    // One reading of the clock serves both fields, so date and time agree even at midnight. staged
    // and aside are left for the caller.
    const Date now = Now();
    JournalRecord record;
    record.operation = operation;
    record.date = FormatMmDdYy(now);
    record.time = FormatHhMm(now);
    record.folder = folder;
    record.program = program;
    record.backup = backup;
    return record;
}

// Keeps a reference, so the Tell passed in must outlive this object.
Saying::Saying(const Tell& doing, const std::wstring& words) : doing_(doing) {
    if (doing_) doing_(words);
}

// Empty words mark the end of the check, also when an exception ends it.
Saying::~Saying() {
    if (doing_) doing_({});
}

void AtStep(Step step, const std::function<void()>& body) {
    try {
        body();
    } catch (const Failure& failure) {
        // Adds the step to a Failure; an exception that is not one passes through unchanged.
        throw JobFailure(failure, step);
    }
}

void Finish(const JournalRecord& record, const Journal& journal) {
    // While the file set aside cannot go, the journal that names it stays, for the next start.
    if (!record.aside.empty()) {
        const std::wstring aside = record.folder + record.aside;
        // The removal reports no failure, so the path is looked up afterwards to learn whether the
        // file went.
        RemoveQuietly(aside);
        if (PathExists(aside)) return;
    }
    journal.Remove();
}

}  // namespace apply
