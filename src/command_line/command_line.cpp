#include "command_line/command_line.h"

#include "apply/jobs/kinds.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "apply/jobs/crash_repair.h"
#include "apply/jobs/history.h"
#include "apply/rules/name_rules.h"
#include "apply/jobs/outcome.h"
#include "apply/records/journal.h"
#include "apply/rules/refusal.h"
#include "apply/rules/selection.h"
#include "apply/jobs/upgrade.h"
#include "command_line/json.h"
#include "platform/os/error_numbers.h"
#include "platform/os/failure.h"
#include "platform/os/files.h"
#include "platform/os/folder_entries.h"
#include "platform/os/held_folder.h"
#include "platform/os/job_pipe.h"
#include "platform/os/links.h"
#include "platform/os/on_failure.h"
#include "platform/os/paths.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"

namespace command_line {
namespace {

using namespace platform;

const unsigned long kLockWait = 30000;

struct Command {
    const apply::JobKind* kind = nullptr;
    std::vector<std::wstring> files;  // as the kind takes them: the program last
    std::wstring programPath;
    bool allowOlder = false;
    bool allowOtherPublisher = false;
    std::wstring log;
    std::string sha256;  // the build pinned (the upgrade, or what a downgrade puts back), in small hex digits
    // For a window that started this process: the version its user accepted, and its pipe.
    std::optional<platform::Version> acceptedVersion;
    std::wstring pipe;
    bool json = false;  // the result as one JSON object instead of the line
    bool whatIf = false;  // every check and the plan in words, no change
    bool msi = false;   // the Windows Installer's codes
};

bool Is(const std::wstring& word, const wchar_t* option) { return EqualsNoCase(word, option); }

// "1.2.0.3": four numbers of a version resource; nothing when word is none.
std::optional<platform::Version> VersionGiven(const std::wstring& word) {
    int parts[4] = {};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t end = i < 3 ? word.find(L'.', at) : word.size();
        if (end == std::wstring::npos || end == at || end - at > 5) return std::nullopt;
        for (size_t k = at; k < end; ++k) {
            if (word[k] < L'0' || word[k] > L'9') return std::nullopt;
            parts[i] = parts[i] * 10 + (word[k] - L'0');
        }
        if (parts[i] > 65535) return std::nullopt;
        at = end + 1;
    }
    return platform::Version{parts[0], parts[1], parts[2], parts[3]};
}

// 64 hexadecimal digits in either case, in small ones; empty when word is none.
std::string Sha256Given(const std::wstring& word) {
    std::string hex;
    for (const wchar_t c : word) {
        const wchar_t small = static_cast<wchar_t>(c >= L'A' && c <= L'F' ? c - L'A' + L'a' : c);
        if (!((small >= L'0' && small <= L'9') || (small >= L'a' && small <= L'f'))) return {};
        hex += static_cast<char>(small);
    }
    return hex.size() == 64 ? hex : std::string();
}

// A path in full, but a device's name as it was typed: its full path ("\\.\CON") is none the
// user wrote.
std::wstring AsTyped(const std::wstring& word) { return apply::IsDeviceName(NameOf(word)) ? word : FullPath(word); }

// Nothing when the words are not a command.
std::optional<Command> Parse(const std::vector<std::wstring>& args) {
    Command command;
    std::vector<std::wstring> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const apply::JobKind* kind = nullptr;
        for (const apply::JobKind* each : apply::Kinds())
            if (Is(args[i], each->option)) kind = each;
        if (i == 0 && kind) {
            command.kind = kind;
        } else if (Is(args[i], L"/allow-older")) {
            command.allowOlder = true;
        } else if (Is(args[i], L"/allow-other-publisher")) {
            command.allowOtherPublisher = true;
        } else if (Is(args[i], L"/json")) {
            command.json = true;
        } else if (Is(args[i], L"/whatif")) {
            command.whatIf = true;
        } else if (Is(args[i], L"/sha256") && i + 1 < args.size() && command.sha256.empty()) {
            command.sha256 = Sha256Given(args[++i]);
            if (command.sha256.empty()) return std::nullopt;
        } else if (Is(args[i], L"/allow-older-version") && i + 1 < args.size() && !command.acceptedVersion) {
            command.acceptedVersion = VersionGiven(args[++i]);
            if (!command.acceptedVersion) return std::nullopt;
        } else if (Is(args[i], L"/pipe") && i + 1 < args.size() && command.pipe.empty()) {
            command.pipe = args[++i];
        } else if (Is(args[i], L"/log") && i + 1 < args.size() && command.log.empty()) {
            command.log = AsTyped(args[++i]);
        } else if (!args[i].empty() && args[i][0] != L'/') {
            files.push_back(AsTyped(args[i]));
        } else {
            return std::nullopt;
        }
    }
    if (!command.kind || files.size() != command.kind->files ||
        (!command.kind->takesUpgradeOptions && (command.allowOlder || command.allowOtherPublisher || command.acceptedVersion)))
        return std::nullopt;
    command.files = files;
    command.programPath = files.back();
    return command;
}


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

// Whether name is one a job of any kind gives a file of the program base, or a file of ours.
bool IsJobsName(const std::optional<std::wstring>& base, const std::wstring& name) {
    bool named = apply::IsOwnName(name);
    for (const apply::JobKind* kind : apply::Kinds()) named = named || (base && kind->names(*base, name));
    return named;
}

// Whether the log would be one of the files the job changes or reads: the program, its backup, a
// dated copy, a file of ours beside it, or the upgrade file, by any name.
bool IsOneOfTheJobsFiles(const Command& command) {
    const std::wstring& log = command.log;
    const std::wstring logName = SpelledOnDisk(log);
    const std::wstring programFile = SpelledOnDisk(command.programPath);
    const auto base = apply::ProgramName(programFile);
    if (Same(FolderOf(log), FolderOf(command.programPath)) &&
        (EqualsNoCase(logName, programFile) || IsJobsName(base, logName)))
        return true;
    for (const std::wstring& file : command.files)
        if (Same(FolderOf(log), FolderOf(file)) && EqualsNoCase(logName, SpelledOnDisk(file))) return true;
    // Another name for one of them: a short name, a hard link, another path to the folder.
    if (!PathExists(log)) return false;
    std::vector<std::wstring> files = command.files;
    SkippingFailures([&] {
        FolderEntries walk(FolderOf(command.programPath) + L"*");
        for (FolderEntry entry; walk.Next(entry);)
            if (IsJobsName(base, entry.name)) files.push_back(FolderOf(command.programPath) + entry.name);
    });
    for (const std::wstring& file : files)
        if (!file.empty() && PathExists(file) && Same(log, file)) return true;
    return false;
}

// The words when the log, or a folder on its way, is a link; nothing when it is itself, or when it
// cannot be opened (the history then says that it could not be written). It is made when missing,
// so that a link that leads nowhere yet is found too.
// Whether the name of log is listed in its folder (Wine lists a link that leads nowhere as no more
// files to list).
bool Listed(const std::wstring& log) {
    try {
        return Lookup(log).has_value();
    } catch (const Failure& failure) {
        return failure.Number() == kNoMoreFiles;
    }
}

// make: the log made when it is not there, as a job makes it; a what-if only looks, and finds
// the same: a name listed yet not there is a link that leads nowhere.
std::optional<std::wstring> LogThroughLink(const std::wstring& log, bool make) {
    try {
        const HeldFolder folder = HeldFolder::Itself(FolderOf(log));
        if (make)
            folder.Append(NameOf(log), {});
        else if (!folder.Attributes(NameOf(log)) && Listed(log))
            throw LinkFound(log, {});
    } catch (const LinkFound& link) {
        const std::wstring target = EqualsNoCase(link.Path(), log) ? link.LeadsTo() : Join(link.LeadsTo(), NameOf(log));
        return L"The log file " + log + L" is a link to " + target + L". Nothing was changed.";
    } catch (const Failure&) {
    }
    return std::nullopt;
}

// The one line of result: program is the program's path as the job spells it.
std::wstring LineOf(const apply::Outcome& outcome, const apply::JobKind& kind, const std::wstring& program) {
    using Kind = apply::Outcome::Kind;
    const std::wstring failed = L"failed at step " + std::to_wstring(outcome.step) + L": " + outcome.reason + L"; ";
    switch (outcome.kind) {
    case Kind::Done:
        return kind.doneLine(program, outcome.done.keptAs);
    case Kind::OlderDeclined:
        return outcome.words;
    case Kind::Failed:
        return outcome.programLeftAt.empty()
                   ? failed + program + L" is as it was"
                   : failed + L"the program could not be put back under its name: it is now " + outcome.programLeftAt;
    case Kind::CouldNotLook:
        return outcome.failureText;
    case Kind::InternalError:
        return InternalErrorText(outcome.words);
    default:
        return outcome.words;
    }
}

// The codes Windows Installer gives, which deployment tools know without being told.
int MsiCodeOf(int code) {
    switch (code) {
    case kDone:
    case kAlreadyThisUpgrade:
        return 0;
    case kInUse:
        return 1618;  // ERROR_INSTALL_ALREADY_RUNNING: Intune and Configuration Manager try again
    case kWrongCommandLine:
        return 1639;  // ERROR_INVALID_COMMAND_LINE
    default:
        return 1603;  // ERROR_INSTALL_FAILURE
    }
}

int CodeFor(const Command& command, int code) { return command.msi ? MsiCodeOf(code) : code; }

// The outcome as the JSON object names it.
const wchar_t* OutcomeName(const apply::Outcome& outcome) {
    using Kind = apply::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::Done:
        return L"done";
    case Kind::AlreadyThisUpgrade:
        return L"already";
    case Kind::InUse:
        return L"in-use";
    case Kind::NeedsRights:
        return L"needs-rights";
    case Kind::NotRepaired:
        return L"not-repaired";
    case Kind::Failed:
        return outcome.programLeftAt.empty() ? L"failed" : L"not-put-back";
    case Kind::InternalError:
        return L"internal-error";
    default:
        return L"refused";
    }
}

// What a what-if says would happen: the job done, or the end it would meet.
std::wstring WhatIfOutcomeName(const apply::Outcome& outcome, const apply::JobKind& kind) {
    static const std::pair<const wchar_t*, const wchar_t*> kWould[] = {
        {L"already", L"would-be-already"}, {L"in-use", L"would-be-in-use"}, {L"needs-rights", L"would-need-rights"},
        {L"not-repaired", L"would-not-repair"}, {L"failed", L"would-fail"}, {L"not-put-back", L"would-fail"},
        {L"refused", L"would-refuse"}};
    const std::wstring name = OutcomeName(outcome);
    if (name == L"done") return L"would-" + std::wstring(kind.name);
    for (const auto& [end, would] : kWould)
        if (name == end) return would;
    return name;  // an internal error is one, dry run or not
}

// Every JSON object the command line writes, in one shape: each field there, null where it has
// nothing to say (docs/result.schema.json).
struct JsonResult {
    JsonResult(std::wstring operation, std::wstring program, std::wstring outcome, int code, std::wstring reason = {})
        : operation(std::move(operation)), program(std::move(program)), outcome(std::move(outcome)), code(code),
          reason(std::move(reason)) {}

    std::wstring operation, program, outcome;
    int code;
    std::wstring reason;
    std::optional<int> step;
    std::wstring leftAt, sha256Before, sha256After, signerBefore, signerAfter, sha256Expected, tries, repair;
    std::optional<std::vector<std::wstring>> plan;

    std::wstring Line() const {
        JsonObject json;
        json.TextOrNull("operation", operation).TextOrNull("program", program).Text("outcome", outcome);
        json.Number("code", code).TextOrNull("reason", reason);
        if (step)
            json.Number("step", *step);
        else
            json.Null("step");
        json.TextOrNull("left_at", leftAt)
            .TextOrNull("sha256_before", sha256Before)
            .TextOrNull("sha256_after", sha256After)
            .TextOrNull("signer_before", signerBefore)
            .TextOrNull("signer_after", signerAfter)
            .TextOrNull("sha256_expected", sha256Expected)
            .TextOrNull("tries", tries)
            .TextOrNull("repair", repair);
        if (plan)
            json.List("plan", *plan);
        else
            json.Null("plan");
        return json.Line();
    }
};

// The JSON object of a job's end: the history line's fields, in its words.
std::wstring JsonOf(const Command& command, const apply::Outcome& outcome, const std::wstring& program,
                    const apply::HistoryFields& line, const std::wstring& repaired) {
    JsonResult json(command.kind->name, program, OutcomeName(outcome), CodeFor(command, ExitCodeOf(outcome)),
                    line.reason);
    if (outcome.kind == apply::Outcome::Kind::Failed) json.step = outcome.step;
    json.leftAt = outcome.programLeftAt;
    json.sha256Before = FromUtf8(line.before);
    json.sha256After = FromUtf8(line.after);
    json.signerBefore = line.signerBefore;
    json.signerAfter = line.signerAfter;
    json.sha256Expected = FromUtf8(command.sha256);
    json.tries = outcome.tries;
    json.repair = repaired;
    return json.Line();
}

// A refusal before the job, as the JSON object says it: what a what-if would meet too.
std::wstring JsonRefusal(const Command& command, const std::wstring& reason) {
    JsonResult json(command.kind->name, command.programPath, command.whatIf ? L"would-refuse" : L"refused",
                    CodeFor(command, kRefused), reason);
    json.sha256Expected = FromUtf8(command.sha256);
    return json.Line();
}

// The end of a what-if: the plan in words, one operation a line, then the line (or the object) of
// the job that would be done, or the refusal it would meet; no history line.
int WhatIfEnded(const Command& command, const apply::Outcome& outcome, const std::wstring& program,
                const std::wstring& repaired, const Writer& out, const Writer& error) {
    const bool done = outcome.kind == apply::Outcome::Kind::Done;
    if (done)
        for (const std::wstring& step : outcome.done.plan) error(step);
    if (!command.json) {
        out(done ? L"would " + std::wstring(command.kind->name) + L" " + program : LineOf(outcome, *command.kind, program));
        return ExitCodeOf(outcome);
    }
    JsonResult json(command.kind->name, program, WhatIfOutcomeName(outcome, *command.kind),
                    CodeFor(command, ExitCodeOf(outcome)), apply::HistoryReason(outcome));
    json.sha256Expected = FromUtf8(command.sha256);
    json.tries = outcome.tries;
    json.repair = repaired;
    if (done) json.plan = outcome.done.plan;
    out(json.Line());
    return ExitCodeOf(outcome);
}

// "/repair <program file> [/json] [/pipe <name>]": the interrupted job on the program finished or
// undone, as the next job on it would, and nothing else.
struct RepairCommand {
    std::wstring programPath, pipe;
    bool json = false;
};

std::optional<RepairCommand> ParseRepair(const std::vector<std::wstring>& args) {
    RepairCommand command;
    for (size_t i = 1; i < args.size(); ++i) {
        if (Is(args[i], L"/json")) {
            command.json = true;
        } else if (Is(args[i], L"/pipe") && i + 1 < args.size() && command.pipe.empty()) {
            command.pipe = args[++i];
        } else if (!args[i].empty() && args[i][0] != L'/' && command.programPath.empty()) {
            command.programPath = FullPath(args[i]);
        } else {
            return std::nullopt;
        }
    }
    if (command.programPath.empty()) return std::nullopt;
    return command;
}

int RunRepair(const RepairCommand& command, bool msi, const Writer& out, const Writer& error) {
    std::optional<JobPipeClient> pipe;
    if (!command.pipe.empty()) {
        try {
            pipe.emplace(command.pipe);
        } catch (const Failure&) {
            error(L"The pipe " + command.pipe + L" is not the one of the window that started this job. Nothing was changed.");
            return kRefused;
        }
    }
    apply::Outcome outcome = apply::Judge([&](apply::Outcome& judged) {
        const apply::Repaired repaired = apply::RepairProgram(FolderOf(command.programPath), NameOf(command.programPath),
                                                              pipe ? std::wstring() : UserDataFolder(), kLockWait);
        judged.words = repaired.said.value_or(L"No interrupted upgrade or downgrade of " + command.programPath +
                                              L" was found. Nothing was changed.");
        if (repaired.failed) judged.kind = apply::Outcome::Kind::NotRepaired;
    });
    if (!outcome.unattended.empty()) outcome.words = outcome.unattended;
    const int code = ExitCodeOf(outcome);
    const std::wstring line = command.json || pipe
                                  ? JsonResult(L"repair", command.programPath, OutcomeName(outcome),
                                               msi ? MsiCodeOf(code) : code,
                                               outcome.kind == apply::Outcome::Kind::Done ? outcome.words
                                                                                          : apply::HistoryReason(outcome))
                                        .Line()
                              : outcome.words.empty() ? outcome.failureText : outcome.words;
    out(line);
    if (pipe) pipe->Say("result " + ToUtf8(line));
    return code;
}

int RunCommand(const Command& command, const Writer& out, const Writer& error, const JobPipeClient* pipe) {
    // A child of the window writes nothing of the user's: the window keeps the user's records.
    const std::wstring userFolder = pipe ? std::wstring() : UserDataFolder();
    // What was repaired first, for the JSON object: every word of a repair, none of a wait.
    std::wstring repaired;
    const Writer said = [&](const std::wstring& line) {
        error(line);
        if (line.rfind(L"Another upgrade or downgrade of ", 0) != 0) repaired += (repaired.empty() ? L"" : L"\r\n") + line;
    };
    // Jobs cut off earlier are finished or undone first. One on another program that cannot be
    // repaired is reported, and keeps this job back no more than the window would. A what-if
    // repairs nothing: the job says the interrupted job on its own program.
    if (!command.whatIf && !userFolder.empty())
        WithRecovery(
            [&] {
                if (const auto recovered = apply::RecoverInterruptedJobs(userFolder)) said(*recovered);
            },
            [&](const Failure& failure) { error(RunTimeErrorText(failure)); });
    // A job cut between its renames leaves no program under its name, and perhaps no pointer: its
    // journal beside it is found, its job repaired, and the program chosen again.
    if (!command.whatIf && !PathExists(command.programPath))
        WithRecovery(
            [&] {
                if (const auto found = apply::RepairWhereProgramsAreMissing(FolderOf(command.programPath), userFolder))
                    said(*found);
            },
            [&](const Failure& failure) { error(RunTimeErrorText(failure)); });

    apply::HistoryLine history(command.kind->name, command.programPath, userFolder, command.whatIf ? L"" : command.log);
    if (!command.sha256.empty()) history.Expect(command.sha256);
    std::wstring program = command.programPath;
    apply::Outcome outcome = apply::Judge([&](apply::Outcome& judged) {
        apply::Request request = command.kind->select(command.files, command.allowOtherPublisher, command.sha256);
        request.expectedSha256 = command.sha256;
        request.acceptedVersion = command.acceptedVersion;
        request.userFolder = userFolder;
        request.told = said;
        request.ready = [&] { history.TakeBefore(); };
        request.lockWait = kLockWait;
        request.whatIf = command.whatIf;
        program = request.programFolder + command.kind->programFile(request);
        // The window hears how far the copy is.
        CopyProgress copying;
        if (pipe)
            copying = [&](unsigned long long done, unsigned long long total) {
                pipe->Say("progress " + std::to_string(done) + " " + std::to_string(total));
            };
        judged = command.kind->run(request, [&](const std::wstring&) { return command.allowOlder; }, copying);
    });
    // Here it is the command that is tried again, not a button; and the older build's question,
    // answered no, names the option that says yes.
    if (outcome.kind == apply::Outcome::Kind::OlderDeclined)
        outcome.unattended = outcome.words + L" No: nothing was changed (/allow-older replaces it).";
    if (!outcome.unattended.empty()) outcome.words = outcome.unattended;
    if (command.whatIf) return WhatIfEnded(command, outcome, program, repaired, out, error);
    history.Ended(outcome);
    out(command.json ? JsonOf(command, outcome, program, history.Written(), repaired)
                     : LineOf(outcome, *command.kind, program));
    if (!history.Problem().empty()) error(history.Problem());
    return ExitCodeOf(outcome);
}

}  // namespace

int ExitCodeOf(const apply::Outcome& outcome) {
    using Kind = apply::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::Done:
        return kDone;
    case Kind::AlreadyThisUpgrade:
        return kAlreadyThisUpgrade;
    case Kind::NotRepaired:
        return kRecoveryFailed;
    case Kind::InUse:
        return kInUse;
    case Kind::NeedsRights:
        return kNeedsRights;
    case Kind::Failed:
        return outcome.programLeftAt.empty() ? kFailedAtStep + outcome.step : kNotPutBack;
    case Kind::InternalError:
        return kInternalError;
    default:
        return kRefused;
    }
}

std::wstring Usage() {
    return Lines({L"Usage:",
                  L"  \"Brevlo Upgrade Manager.exe\" /upgrade <upgrade file> <program file> [/allow-older]",
                  L"      [/allow-other-publisher] [/sha256 <hex>] [/log <file>] [/json] [/whatif]",
                  L"      [/exit-codes msi]",
                  L"  \"Brevlo Upgrade Manager.exe\" /downgrade <program file> [/sha256 <hex>] [/log <file>] [/json]",
                  L"      [/whatif] [/exit-codes msi]",
                  L"  \"Brevlo Upgrade Manager.exe\" /repair <program file> [/json]",
                  L"  \"Brevlo Upgrade Manager.exe\" /?",
                  L"A signed program is only replaced by an upgrade with a valid signature of the same publisher",
                  L"(the signer's organisation and name); /allow-other-publisher accepts a valid signature of",
                  L"another publisher, never a broken one. An unsigned program takes any upgrade.",
                  L"/sha256 installs the upgrade only when the copy made of it has that SHA-256. With /downgrade it",
                  L"names the build to go back to: only a backup with that SHA-256 is put back, and a program that",
                  L"has it already is left as it is (exit 3).",
                  L"/repair finishes or undoes an interrupted upgrade or downgrade of the program, and nothing else.",
                  L"/json writes the result as one JSON object on one line instead of the line of text.",
                  L"/whatif makes every check the job would make and lists the job's plan, but changes nothing;",
                  L"it ends with the code the job would end with.",
                  L"Exit codes:",
                  L"  0       done",
                  L"  1       the command line is wrong (this text is printed)",
                  L"  2       refused by a rule or a check; nothing was changed",
                  L"  3       the program is already this upgrade (or the build /sha256 names); nothing was changed",
                  L"  4       in use: try again later (another program holds the program or its backup, or another",
                  L"          job on it runs); nothing was changed",
                  L"  5       needs administrator rights (to change the program's folder); nothing was changed",
                  L"  10 + N  failed at progress step N; the program is in place under its name",
                  L"  20      failed, and the program could not be put back under its name (the output says where)",
                  L"  21      an interrupted earlier job on the program was not repaired (or its journal was damaged)",
                  L"  30      an internal error (the output names it)",
                  L"With /exit-codes msi, the codes Windows Installer gives, which deployment tools know:",
                  L"  0       done, or the program is already this upgrade",
                  L"  1618    in use: try again later",
                  L"  1639    the command line is wrong",
                  L"  1603    any other failure or refusal"});
}

namespace {

int RunWords(const std::vector<std::wstring>& args, bool msi, const Writer& out, const Writer& error);

}  // namespace

int Run(const std::vector<std::wstring>& args, const Writer& out, const Writer& error) {
    // "/exit-codes msi" anywhere chooses the codes; "/exit-codes" again, or with another word, is a
    // wrong command line, in the codes chosen so far.
    std::vector<std::wstring> words;
    bool msi = false, wrong = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (!Is(args[i], L"/exit-codes")) {
            words.push_back(args[i]);
            continue;
        }
        const bool chosen = i + 1 < args.size() && Is(args[i + 1], L"msi");
        wrong = wrong || msi || !chosen;
        msi = msi || chosen;
        ++i;
    }
    if (wrong) words = {};
    const int code = RunWords(words, msi, out, error);
    return msi ? MsiCodeOf(code) : code;
}

namespace {

int RunWords(const std::vector<std::wstring>& args, bool msi, const Writer& out, const Writer& error) {
    // With /json the object says even a wrong command line, in the codes chosen.
    bool json = false;
    for (const std::wstring& word : args) json = json || Is(word, L"/json");
    const auto wrong = [&] {
        error(Usage());
        const int code = msi ? MsiCodeOf(kWrongCommandLine) : kWrongCommandLine;
        if (json) out(JsonResult(L"", L"", L"usage", code).Line());
        return kWrongCommandLine;
    };
    try {
        if (args.size() == 1 && args[0] == L"/?") {
            out(Usage());
            return kDone;
        }
        if (!args.empty() && Is(args[0], L"/repair")) {
            const auto repair = ParseRepair(args);
            return repair ? RunRepair(*repair, msi, out, error) : wrong();
        }
        std::optional<Command> command;
        try {
            command = Parse(args);
        } catch (const Failure&) {
        }
        if (!command) return wrong();
        command->msi = msi;
        // A refusal before the job: its words, as the line or the object.
        // Its one line of result too, as every end of a command has.
        const auto refuse = [&](const std::wstring& words) {
            error(words);
            out(command->json ? JsonRefusal(*command, words) : words);
            return kRefused;
        };
        // Before anything is written anywhere: the log must be a file, none of the job's files,
        // and written as itself.
        if (!command->log.empty() && apply::IsDeviceName(NameOf(command->log)))
            return refuse(L"The log file " + command->log + L" has the name of a device, not of a file. Nothing was changed.");
        if (!command->log.empty() && IsOneOfTheJobsFiles(*command)) {
            error(L"The log file cannot be one of the files the job changes.");
            return wrong();
        }
        // A what-if writes no log, yet meets the refusal the job would.
        if (const auto link = command->log.empty() ? std::nullopt : LogThroughLink(command->log, !command->whatIf))
            return refuse(*link);
        // A child of a window speaks to its window's pipe alone, in the JSON object.
        std::optional<JobPipeClient> pipe;
        if (!command->pipe.empty()) {
            try {
                pipe.emplace(command->pipe);
            } catch (const Failure&) {
                return refuse(L"The pipe " + command->pipe +
                              L" is not the one of the window that started this job. Nothing was changed.");
            }
            command->json = true;
        }
        const Writer result = [&](const std::wstring& line) {
            out(line);
            if (pipe) pipe->Say("result " + ToUtf8(line));
        };
        return RunCommand(*command, pipe ? result : out, error, pipe ? &*pipe : nullptr);
    } catch (const std::exception& unexpected) {
        return InternalError(FromUtf8(unexpected.what()), error);
    } catch (...) {
        return InternalError(L"an unknown error", error);
    }
}

}  // namespace

int InternalError(const std::wstring& what, const Writer& error) {
    // Even the words may fail (no memory left): the code tells all the same.
    try {
        error(InternalErrorText(what));
    } catch (...) {
    }
    return kInternalError;
}

}  // namespace command_line
