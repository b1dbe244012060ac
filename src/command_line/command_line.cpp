#include "command_line/command_line.h"

#include <exception>
#include <optional>

#include "apply/history.h"
#include "apply/recovery.h"
#include "apply/refusal.h"
#include "apply/selection.h"
#include "apply/upgrade.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/recovery.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "state/name_rules.h"

namespace command_line {
namespace {

using namespace platform;

const unsigned long kLockWait = 30000;

struct Command {
    std::wstring operation;  // "upgrade" or "downgrade"
    std::wstring upgradeFile, programPath;
    bool allowOlder = false;
    std::wstring log;
};

bool Is(const std::wstring& word, const wchar_t* option) { return EqualsNoCase(word, option); }

// Nothing when the words are not a command.
std::optional<Command> Parse(const std::vector<std::wstring>& args) {
    Command command;
    std::vector<std::wstring> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i == 0 && (Is(args[i], L"/upgrade") || Is(args[i], L"/downgrade"))) {
            command.operation = Is(args[i], L"/upgrade") ? L"upgrade" : L"downgrade";
        } else if (Is(args[i], L"/allow-older")) {
            command.allowOlder = true;
        } else if (Is(args[i], L"/log") && i + 1 < args.size() && command.log.empty()) {
            command.log = FullPath(args[++i]);
        } else if (!args[i].empty() && args[i][0] != L'/') {
            files.push_back(FullPath(args[i]));
        } else {
            return std::nullopt;
        }
    }
    if (command.operation == L"upgrade" && files.size() == 2) {
        command.upgradeFile = files[0];
        command.programPath = files[1];
    } else if (command.operation == L"downgrade" && files.size() == 1 && !command.allowOlder) {
        command.programPath = files[0];
    } else {
        return std::nullopt;
    }
    return command;
}

std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\') + 1); }

// Whether two paths lead to one file or folder, whatever their spelling; paths that cannot be
// opened are compared as text.
bool Same(const std::wstring& a, const std::wstring& b) {
    try {
        return IdentityOf(a) == IdentityOf(b);
    } catch (const Failure&) {
        return EqualsNoCase(a, b);
    }
}

// The name a path's file has on disk, or as given when there is none.
std::wstring SpelledOnDisk(const std::wstring& path) {
    try {
        if (const auto entry = Lookup(path)) return entry->name;
    } catch (const Failure&) {
    }
    return NameOf(path);
}

// Whether the log would be one of the files the job changes or reads: the program, its backup, a
// dated copy, a file of ours beside it, or the upgrade file, by any name.
bool IsOneOfTheJobsFiles(const Command& command) {
    const std::wstring& log = command.log;
    const std::wstring logName = SpelledOnDisk(log);
    if (Same(FolderOf(log), FolderOf(command.programPath))) {
        const std::wstring programFile = SpelledOnDisk(command.programPath);
        const auto base = modUpgrade::ProgramName(programFile);
        if (EqualsNoCase(logName, programFile) || modUpgrade::IsOwnName(logName) ||
            (base && (EqualsNoCase(logName, apply::ProgramFileOf(*base)) ||
                      EqualsNoCase(logName, modUpgrade::BackupName(*base)) || modUpgrade::IsDatedName(*base, logName))))
            return true;
    }
    if (!command.upgradeFile.empty() && Same(FolderOf(log), FolderOf(command.upgradeFile)) &&
        EqualsNoCase(logName, SpelledOnDisk(command.upgradeFile)))
        return true;
    // Another name for one of them: a short name, a hard link.
    if (!PathExists(log)) return false;
    for (const std::wstring& file : {command.programPath, command.upgradeFile})
        if (!file.empty() && PathExists(file) && Same(log, file)) return true;
    return false;
}

std::wstring Reason(const Failure& failure) {
    return failure.Description() + L" (" + std::to_wstring(failure.Number()) + L")";
}

int RunCommand(const Command& command, const Writer& out, const Writer& error) {
    const std::wstring userFolder = UserDataFolder();
    // Jobs cut off earlier are finished or undone first. One on another program that cannot be
    // repaired is reported, and keeps this job back no more than the window would.
    WithRecovery(
        [&] {
            if (const auto recovered = apply::RecoverInterruptedJobs(userFolder)) error(*recovered);
        },
        [&](const Failure& failure) { error(RunTimeErrorText(failure)); });

    apply::HistoryLine history(command.operation, command.programPath, userFolder, command.log);
    const auto finish = [&](int code) {
        if (!history.Problem().empty()) error(history.Problem());
        return code;
    };
    try {
        apply::Request request = command.operation == L"upgrade"
                                     ? apply::SelectUpgrade(command.upgradeFile, command.programPath)
                                     : apply::SelectDowngrade(command.programPath);
        request.userFolder = userFolder;
        request.told = error;
        request.ready = [&] { history.TakeBefore(); };
        request.lockWait = kLockWait;
        if (command.operation == L"upgrade") {
            std::wstring declined;
            const auto done = apply::Upgrade(request, [&](const std::wstring& question) {
                declined = question;
                return command.allowOlder;
            });
            if (!done) throw apply::Refusal(declined + L" No: nothing was changed (/allow-older replaces it).");
            history.Done(done->sha256);
            out(L"upgraded " + request.programFolder + done->programFile + L" (backup " + done->keptAs + L")");
        } else {
            const apply::Done done = apply::Downgrade(request);
            history.Done();
            out(L"downgraded " + request.programFolder + done.programFile + L" (the newer one set aside as " +
                done.keptAs + L")");
        }
        return finish(kDone);
    } catch (const apply::Refusal& refusal) {
        history.Refused(refusal.Message());
        out(refusal.Message());
        switch (refusal.GetKind()) {
        case apply::Refusal::Kind::AlreadyDone:
            return finish(kAlreadyThisUpgrade);
        case apply::Refusal::Kind::NotRepaired:
            return finish(kRecoveryFailed);
        default:
            return finish(kRefused);
        }
    } catch (const apply::JobFailure& failure) {
        const int step = static_cast<int>(failure.JobStep());
        history.Failed(failure);
        if (!failure.ProgramLeftAt().empty()) {
            out(L"failed at step " + std::to_wstring(step) + L": " + Reason(failure) +
                L"; the program could not be put back under its name: it is now " + failure.ProgramLeftAt());
            return finish(kNotPutBack);
        }
        out(L"failed at step " + std::to_wstring(step) + L": " + Reason(failure) + L"; " + command.programPath +
            L" is as it was");
        return finish(kFailedAtStep + step);
    } catch (const Failure& failure) {
        // Outside a job's steps (the program's folder cannot be listed): nothing was changed.
        history.Failed(failure);
        out(RunTimeErrorText(failure));
        return finish(kRefused);
    }
}

}  // namespace

std::wstring Usage() {
    return Lines({L"Usage:",
                  L"  \"Brevlo Upgrade Manager.exe\" /upgrade <upgrade file> <program file> [/allow-older] [/log <file>]",
                  L"  \"Brevlo Upgrade Manager.exe\" /downgrade <program file> [/log <file>]",
                  L"  \"Brevlo Upgrade Manager.exe\" /?",
                  L"Exit codes:",
                  L"  0       done",
                  L"  1       the command line is wrong (this text is printed)",
                  L"  2       refused by a rule or a check; nothing was changed",
                  L"  3       the program is already this upgrade; nothing was changed",
                  L"  10 + N  failed at progress step N; the program is in place under its name",
                  L"  20      failed, and the program could not be put back under its name (the output says where)",
                  L"  21      an interrupted earlier job on the program was not repaired (or its journal was damaged)",
                  L"  30      an internal error (the output names it)"});
}

int Run(const std::vector<std::wstring>& args, const Writer& out, const Writer& error) {
    try {
        if (args.size() == 1 && args[0] == L"/?") {
            out(Usage());
            return kDone;
        }
        std::optional<Command> command;
        try {
            command = Parse(args);
        } catch (const Failure&) {
        }
        if (!command) {
            error(Usage());
            return kWrongCommandLine;
        }
        // Before anything is written anywhere: the log must not become one of the job's files.
        if (!command->log.empty() && IsOneOfTheJobsFiles(*command)) {
            error(L"The log file cannot be one of the files the job changes.");
            error(Usage());
            return kWrongCommandLine;
        }
        return RunCommand(*command, out, error);
    } catch (const std::exception& unexpected) {
        return InternalError(FromUtf8(unexpected.what()), error);
    } catch (...) {
        return InternalError(L"an unknown error", error);
    }
}

int InternalError(const std::wstring& what, const Writer& error) {
    // Even the words may fail (no memory left): the code tells all the same.
    try {
        error(InternalErrorText(what));
    } catch (...) {
    }
    return kInternalError;
}

}  // namespace command_line
