// What a job is asked to do, and what it answers: the steps it reports, its failure, the words it
// has for the user before it ends, and what it did. Selection builds the request; the jobs
// (jobs/upgrade.h) carry it out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/application.h"
#include "platform/os/failure.h"

namespace apply {

// The steps of an upgrade, numbered as the failure report counts them. A downgrade is all one
// step, the first.
enum class Step : std::int16_t {
    OldBackup = 0,          // the previous backup is set aside
    ProgramAttributes = 1,  // the program is found and its attributes reset
    BackupRename = 2,       // the program becomes the backup
    UpgradeInPlace = 3,     // the upgrade is copied beside the program and takes its name
};

// A job that failed: the platform's failure, the step it was at, and, when the program could not
// be put back under its name, where it is now.
class JobFailure : public platform::Failure {
public:
    JobFailure(const platform::Failure& cause, Step step, std::wstring programLeftAt = {})
        : Failure(cause), step_(step), programLeftAt_(std::move(programLeftAt)) {}
    Step JobStep() const { return step_; }
    // Empty when the program is under its own name.
    const std::wstring& ProgramLeftAt() const { return programLeftAt_; }

private:
    Step step_;
    std::wstring programLeftAt_;
};

// Words for the user before the job ends: a repair of a job cut off earlier, a wait.
using Tell = std::function<void(const std::wstring& words)>;

struct Request {
    std::wstring programFolder;  // ending in "\"
    std::wstring baseName;       // the program's name without ".exe"
    std::wstring upgradeFile;    // full path; upgrade only
    std::wstring clickedName;    // the program file the user chose; downgrade only
    std::wstring userFolder;     // the user's folder of the utility: pointers and history; empty: none
    Tell told;                   // may be empty
    // Called once the job holds the program's lock and has repaired an earlier job cut off,
    // before it checks anything: the program is now what the job will replace.
    std::function<void()> ready;
    unsigned long lockWait = 0;  // how long to wait for another instance's job, in milliseconds
    // Upgrade: a valid signature of a publisher other than the program's is accepted.
    bool otherPublisher = false;
    // The SHA-256 the staged copy (downgrade: the backup put back) must have, in small hexadecimal
    // digits; empty: any.
    std::string expectedSha256;
    // Upgrade: the version the user accepted at the older build's question, in another process;
    // the upgrade must be that version, and no question is put.
    std::optional<platform::Version> acceptedVersion;
    // Words for what a long check is doing while it lasts, for a window to show; may be empty.
    Tell doing;
    // What if: every check, then the plan in words instead of the changes. Nothing changes but the
    // job's lock, made and removed at once, which also finds whether the folder may be changed; an
    // interrupted earlier job is said, not repaired.
    bool whatIf = false;
};

// What a job did, names in the program folder.
struct Done {
    std::wstring programFile;  // the program's name, now the other version
    std::wstring keptAs;       // where the version it replaced is kept
    std::string sha256;        // upgrade: the program's SHA-256 now, known from the copy
    std::wstring signer;       // upgrade: who signed the program now, "-" for no one, as checked
    std::vector<std::wstring> plan;  // what if: the operations the job would make, in words
};

// Asked, when the upgrade is an older build than the program, whether to go on; true for yes.
using Confirm = std::function<bool(const std::wstring& question)>;

}  // namespace apply
