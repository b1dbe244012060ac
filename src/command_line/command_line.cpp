#include "command_line/command_line.h"

#include "apply/history.h"
#include "apply/recovery.h"
#include "apply/refusal.h"
#include "apply/upgrade.h"
#include "platform/failure.h"
#include "platform/paths.h"
#include "platform/program_lock.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "probes/modNoCase.h"
#include "state/name_rules.h"
#include "window/texts.h"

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
        } else if (Is(args[i], L"/log") && i + 1 < args.size()) {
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

// The window's selection rules for the files named: the request, or a refusal.
apply::Request Select(const Command& command) {
    apply::Request request;
    request.programFolder = FolderOf(command.programPath);
    request.journalFolder = UserDataFolder();
    const std::wstring programFile = NameOf(command.programPath);
    const auto programName = modUpgrade::ProgramName(programFile);
    if (!programName || modUpgrade::IsBackupName(programFile)) throw apply::Refusal(texts::kWrongProgramFile);
    request.baseName = *programName;
    request.clickedName = programFile;
    if (command.operation == L"upgrade") {
        const auto baseName = modUpgrade::UpgradeBaseName(NameOf(command.upgradeFile));
        if (!baseName) throw apply::Refusal(texts::kWrongUpgradeFile);
        if (!EqualsNoCase(*programName, *baseName)) throw apply::Refusal(texts::NotThisProgram(*programName, *baseName));
        request.upgradeFile = command.upgradeFile;
    } else if (!modNoCase::FileExistsIn(request.programFolder, modUpgrade::BackupName(*programName))) {
        throw apply::Refusal(texts::kNoBackup);
    }
    return request;
}

std::wstring Reason(const Failure& failure) {
    return failure.Description() + L" (" + std::to_wstring(failure.Number()) + L")";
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
                  L"  21      an interrupted earlier job was found and could not be repaired"});
}

int Run(const std::vector<std::wstring>& args, const Writer& out, const Writer& error) {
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

    const std::wstring userFolder = UserDataFolder();
    try {
        // A job cut off earlier is finished or undone first; one that cannot be stops this one.
        bool failed = false;
        if (const auto recovered = apply::RecoverInterruptedJob(userFolder, &failed)) {
            error(*recovered);
            if (failed) return kRecoveryFailed;
        }
    } catch (const Failure& failure) {
        error(RunTimeErrorText(failure));
        return kRecoveryFailed;
    }

    apply::HistoryLine history(command->operation, command->programPath, userFolder, command->log);
    const auto finish = [&](int code) {
        if (!history.Problem().empty()) error(history.Problem());
        return code;
    };
    try {
        ProgramLock lock(command->programPath);
        if (!lock.Acquire(kLockWait)) {
            throw apply::Refusal(L"Another upgrade or downgrade of " + command->programPath +
                                 L" did not end within 30 seconds. Nothing was changed.");
        }
        const apply::Request request = Select(*command);
        if (command->operation == L"upgrade") {
            std::wstring declined;
            const auto done = apply::Upgrade(request, [&](const std::wstring& question) {
                declined = question;
                return command->allowOlder;
            });
            if (!done) throw apply::Refusal(declined + L" No: nothing was changed (/allow-older replaces it).");
            history.Done(done->sha256);
            out(L"upgraded " + command->programPath + L" (backup " + done->keptAs + L")");
        } else {
            const apply::Done done = apply::Downgrade(request);
            history.Done();
            out(L"downgraded " + command->programPath + L" (the newer one set aside as " + done.keptAs + L")");
        }
        return finish(kDone);
    } catch (const apply::Refusal& refusal) {
        history.Refused(refusal.Message());
        out(refusal.Message());
        return finish(refusal.GetKind() == apply::Refusal::Kind::AlreadyDone ? kAlreadyThisUpgrade : kRefused);
    } catch (const apply::JobFailure& failure) {
        const int step = static_cast<int>(failure.JobStep());
        history.Failed(failure);
        if (!failure.ProgramLeftAt().empty()) {
            out(L"failed at step " + std::to_wstring(step) + L": " + Reason(failure) +
                L"; the program could not be put back under its name: it is now " + failure.ProgramLeftAt());
            return finish(kNotPutBack);
        }
        out(L"failed at step " + std::to_wstring(step) + L": " + Reason(failure) + L"; " + command->programPath +
            L" is as it was");
        return finish(kFailedAtStep + step);
    } catch (const Failure& failure) {
        // Outside a job's steps (the program's folder cannot be listed): nothing was changed.
        history.Failed(failure);
        out(RunTimeErrorText(failure));
        return finish(kRefused);
    }
}

}  // namespace command_line
