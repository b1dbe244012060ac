#include "apply/jobs/history.h"

#include <utility>

#include "apply/records/product.h"
#include "apply/rules/program_image.h"
#include "apply/records/records.h"
#include "platform/os/sha256.h"
#include "platform/os/clock.h"
#include "platform/os/failure.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/signature.h"
#include "platform/os/text.h"

namespace apply {
namespace {

// The program's hash, or "-" when there is no program (or it cannot be read).
std::string HashOrDash(const std::wstring& program) {
    try {
        return platform::PathExists(program) ? platform::Sha256OfFile(program) : "-";
    } catch (const platform::Failure&) {
        return "-";
    }
}

// Who signed the program, or "-" when no one did (or it cannot be read).
std::wstring SignerOrDash(const std::wstring& program) {
    try {
        if (!platform::PathExists(program)) return L"-";
        platform::FileReader file(program);
        const auto image = ReadProgramImage(file);
        const auto signer = image ? platform::SignerOf(image->signature, program) : std::nullopt;
        return signer ? signer->Name() : L"-";
    } catch (const platform::Failure&) {
        return L"-";
    }
}

// One field of a tab-separated line: no tab or line break may split it.
std::wstring Field(std::wstring text) {
    for (wchar_t& c : text)
        if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
    return text.empty() ? L"-" : text;
}

}  // namespace

HistoryLine::HistoryLine(std::wstring operation, std::wstring program, std::wstring userFolder, std::wstring extraLog)
    : operation_(std::move(operation)),
      program_(std::move(program)),
      userFolder_(std::move(userFolder)),
      extraLog_(std::move(extraLog)) {}

void HistoryLine::TakeBefore() {
    before_ = HashOrDash(program_);
    signerBefore_ = SignerOrDash(program_);
}

void HistoryLine::Ended(const Outcome& outcome) {
    const bool done = outcome.kind == Outcome::Kind::Done;
    Write(HistoryResult(outcome), HistoryReason(outcome), done ? outcome.done.sha256 : "", done ? outcome.done.signer : L"");
}

void HistoryLine::Repaired(const std::wstring& result, const std::wstring& reason) { Write(result, reason); }

void HistoryLine::Write(const std::wstring& result, const std::wstring& reason, const std::string& after,
                        const std::wstring& signerAfter) {
    // A job that never came to take it changed nothing: the program is as it was.
    if (before_.empty()) TakeBefore();
    written_ = {operation_, Field(program_), result, Field(reason), before_, after.empty() ? HashOrDash(program_) : after,
                Field(signerBefore_), Field(signerAfter.empty() ? SignerOrDash(program_) : signerAfter), expected_};
    const HistoryFields& f = written_;
    const std::string line = platform::ToUtf8(platform::FormatIso(platform::Now()) + L"\t" + f.operation + L"\t" +
                                              f.program + L"\t" + f.result + L"\t" + f.reason) +
                             "\t" + f.before + "\t" + f.after + "\t" +
                             platform::ToUtf8(f.signerBefore + L"\t" + f.signerAfter) + "\t" + f.expected + "\r\n";
    // Each log is written in its folder as itself, never through a link.
    // No user's folder: a child that does a job for a window, which writes the line itself.
    for (const std::wstring& log : {userFolder_.empty() ? std::wstring() : platform::Join(userFolder_, kHistoryLog), extraLog_}) {
        if (log.empty()) continue;
        try {
            const platform::HeldFolder folder = log == extraLog_ ? platform::HeldFolder::Itself(platform::FolderOf(log))
                                                                 : *OpenRecords(userFolder_, true);
            folder.Append(platform::NameOf(log), line);
        } catch (const platform::Failure& failure) {
            if (problem_.empty()) problem_ = L"The history log " + log + L" could not be written: " + failure.Description();
        }
    }
}

}  // namespace apply
