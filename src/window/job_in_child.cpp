// A job in a folder the window may not change: done by a child of the utility started with the
// rights it needs, for that job alone. The child is given the command line's words only and does
// every check again from the files; the window hears its progress and result over a pipe of its
// own, takes its exit code for the outcome, and confirms what the result says was installed.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "apply/jobs/job_frame.h"
#include "apply/rules/refusal.h"
#include "command_line/child_result.h"
#include "platform/os/elevation.h"
#include "platform/os/error_numbers.h"
#include "platform/os/files.h"
#include "platform/os/job_pipe.h"
#include "platform/os/on_failure.h"
#include "platform/os/shell.h"
#include "platform/os/paths.h"
#include "platform/os/sha256.h"
#include "platform/os/text.h"
#include "platform/os/waiting.h"
#include "platform/ui/message_box.h"
#include "platform/ui/progress.h"
#include "window/frmUpgrade.h"

namespace {

// The child's words, each path as an elevated process sees it.
std::vector<std::wstring> AsSeenElevated(const std::vector<std::wstring>& words) {
    std::vector<std::wstring> seen;
    for (const std::wstring& word : words) {
        if (!word.empty() && word[0] == L'/') {
            seen.push_back(word);
            continue;
        }
        const auto path = platform::AsSeenElevated(word);
        if (!path)
            throw apply::Refusal(word + L" is on a network drive that a program with administrator rights may not see, "
                                        L"and the system gives no share's path for it. Nothing was changed.");
        seen.push_back(*path);
    }
    return seen;
}

// What a child said: its exit code, and the last result it sent.
struct Said {
    unsigned long code = 0;
    std::string result;
};

// The child started with args and its pipe, owned by form, and heard until it ends, its progress
// on bar; nothing when the user declined the prompt.
std::optional<Said> RunChild(platform::Form& form, platform::ProgressBar& bar, std::vector<std::wstring> args) {
    platform::JobPipe pipe;
    args.insert(args.end(), {L"/pipe", pipe.Name()});
    platform::Child child;
    try {
        child = platform::StartElevated(form.Handle(), platform::QuotedArguments(args));
    } catch (const platform::Failure& failure) {
        if (failure.Number() != platform::kCancelled) throw;
        return std::nullopt;
    }
    Said said;
    {
        platform::LongJob copying(form, bar);
        platform::RunLong([&] {
            pipe.Hear(child.Process(), child.Id(), [&](const std::string& line) {
                unsigned long long done = 0, total = 0;
                if (std::sscanf(line.c_str(), "progress %llu %llu", &done, &total) == 2)
                    copying.Progress(done, total);
                else if (line.rfind("result ", 0) == 0)
                    said.result = line.substr(7);
            });
        });
    }
    said.code = child.Wait();
    return said;
}

}  // namespace

void frmUpgrade::RepairInChild(const std::wstring& program) {
    platform::WithRecovery(
        [&] {
            const auto said = RunChild(*this, prgCopy, AsSeenElevated({L"/repair", program}));
            if (!said) {
                platform::ShowMessage(L"Administrator rights were not given, so the interrupted upgrade or downgrade of " +
                                      program + L" was not repaired. It will be tried again at the next start.");
                return;
            }
            const auto result = command_line::ReadChildResult(said->result);
            if (result) platform::ShowMessage(result->reason);
            apply::ForgetPointerOnceDone(platform::UserDataFolder(), program);
        },
        [&](const platform::Failure& failure) { platform::ShowMessage(platform::RunTimeErrorText(failure)); });
}

apply::Outcome frmUpgrade::RunJobInChild(const apply::JobKind& kind, const apply::Request& request,
                                         apply::HistoryLine& history) {
    state.strProgramFile = kind.programFile(request);
    const std::wstring program = request.programFolder + state.strProgramFile;
    return apply::Judge([&](apply::Outcome& outcome) {
        const auto words = kind.childWords(request, platform::AskYesNo);
        if (!words) {
            outcome.kind = apply::Outcome::Kind::OlderDeclined;
            return;
        }
        std::vector<std::wstring> args = AsSeenElevated(*words);
        history.TakeBefore();
        const apply::PointerWhileAway pointer(kind, request, state.strProgramFile);
        const auto said = RunChild(*this, prgCopy, args);
        if (!said) throw apply::Refusal(L"Administrator rights were not given. Nothing was changed.");
        // The child's words are taken for its reasons, never for its outcome.
        const auto result = command_line::ReadChildResult(said->result);
        outcome = command_line::OutcomeOfChild(said->code, result.value_or(command_line::ChildResult{}));
        if (outcome.kind == apply::Outcome::Kind::NeedsRights)
            outcome.words = L"Changing " + platform::WithoutTrailingSlash(request.programFolder) +
                            L" was refused even with administrator rights. Nothing was changed.";
        if (outcome.kind != apply::Outcome::Kind::Done) return;
        // What is under the program's name now is read here, and must be what the child said it put there.
        platform::FileReader installed(program);
        const std::string sha256 = platform::Sha256OfFile(installed);
        if (!result || sha256 != result->sha256After) {
            outcome = {};
            outcome.kind = apply::Outcome::Kind::Refused;
            outcome.words = L"The " + std::wstring(kind.name) + L" of " + program +
                            L" could not be confirmed: the program there now is not the one the job reports it put there.";
        }
    });
}
