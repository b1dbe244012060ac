// The history log: one line for every upgrade and downgrade, done, refused or failed, from the
// window and the command line alike, in "history.log" of the user's folder of the utility.
#pragma once

#include <string>

#include "apply/jobs/outcome.h"

namespace apply {

// The fields of one line of the history.
struct HistoryFields {
    std::wstring operation, program, result, reason;
    std::string before, after;               // the program's SHA-256, or "-"
    std::wstring signerBefore, signerAfter;  // who signed it, or "-"
    std::string expected = "-";              // the SHA-256 an upgrade was pinned to, or "-"
};

// Begun before a job; TakeBefore reads the program's SHA-256 and signer once the job holds the
// program's lock, so that the line tells what the job replaced, also when it waited for another. One of
// Ended or Repaired writes the line. A log that cannot be written never stops
// the job: Problem says why.
class HistoryLine {
public:
    // extraLog: a second file that gets the same line (the command line's /log); may be empty.
    HistoryLine(std::wstring operation, std::wstring program, std::wstring userFolder, std::wstring extraLog = {});

    void TakeBefore();
    // The SHA-256 the upgrade was pinned to (the command line's /sha256).
    void Expect(const std::string& sha256) { expected_ = sha256; }

    // How the job ended; a job that did its work gives the program's SHA-256 after it, when it
    // knows it (an upgrade's copy).
    void Ended(const Outcome& outcome);
    // A repair of a job cut off: result "finished" or "undone".
    void Repaired(const std::wstring& result, const std::wstring& reason);

    // Empty when every log took its line.
    const std::wstring& Problem() const { return problem_; }
    // The line last written, field by field.
    const HistoryFields& Written() const { return written_; }

private:
    // after, signerAfter: what the job knows of the program now; empty: read from the file.
    void Write(const std::wstring& result, const std::wstring& reason, const std::string& after = {},
               const std::wstring& signerAfter = {});

    std::wstring operation_, program_, userFolder_, extraLog_;
    std::string before_, expected_ = "-";
    std::wstring signerBefore_;
    std::wstring problem_;
    HistoryFields written_;
};

}  // namespace apply
