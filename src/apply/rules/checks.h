// Checks of an upgrade file against the installed program. A check that fails throws Refusal with
// the words the user is shown; a file that cannot be read at all throws platform::Failure, and one
// another program holds is Refusal::InUse.
//
// The window and the command line check the files by their paths as they are chosen; a job checks
// them again through the handles it holds, and once more on the staged copy it is about to put in
// place, so that what it installs is what was checked.
#pragma once

#include <optional>
#include <string>

#include "apply/rules/program_image.h"
#include "platform/os/files.h"
#include "platform/os/signature.h"

namespace apply {

// The processor a whole Windows program is built for; nothing when the file is not one.
std::optional<unsigned short> ProgramMachine(const std::wstring& path);

// The upgrade file is a whole Windows program.
void CheckUpgradeFile(const std::wstring& upgradeFile);
// The upgrade is built for the installed program's processor. Skipped when the installed program
// is not a whole program itself: the upgrade may be what repairs it.
void CheckProcessor(const std::wstring& upgradeFile, const std::wstring& program);
// A backup about to be put back is a whole Windows program, built for the installed program's
// processor when that is a whole program itself.
void CheckBackup(const std::wstring& backup, const std::wstring& program);
void CheckBackup(platform::FileReader& backup, platform::FileReader& program);

// The publisher's rule: an upgrade of a signed program must be signed by the same publisher (the
// subject's organisation and common name; a renewed certificate is the same publisher). An
// unsigned program takes any upgrade. otherPublisher: a signature of another publisher is
// accepted. Compares the signers only; the job verifies the whole signature of its staged copy.
void CheckSigners(const std::wstring& upgradeFile, const std::wstring& program, const std::wstring& programFile,
                  bool otherPublisher);

// What a job found of the upgrade and the installed program, as it read them.
struct Checked {
    ProgramImage upgrade;
    std::optional<platform::Publisher> upgradeSigner;
    std::optional<ProgramImage> installed;  // nothing when the program is no whole program
    std::optional<platform::Publisher> installedSigner;
};

// The job's checks, through readers it holds: a whole program, the processor, the publisher and
// that the program is not already the upgrade, byte for byte.
Checked CheckUpgrade(platform::FileReader& upgrade, platform::FileReader& program, const std::wstring& programFile,
                     bool otherPublisher);

// "1.2.0.3"
std::wstring VersionText(const platform::Version& version);

// The upgrade is the version a user accepted elsewhere, and nothing else.
void CheckAcceptedVersion(const Checked& checked, const platform::Version& accepted);

// When both files have a version resource and the upgrade's is lower: the question to ask
// before going on.
std::optional<std::wstring> OlderVersionQuestion(const Checked& checked, const std::wstring& programFile);

// The staged copy, once copied, against what was checked: the same processor, version and signer,
// not the program already, and, when the program is signed, the whole signature verified.
// upgradeFile names the upgrade in the words. Gives the signer of what will be installed.
std::optional<platform::Publisher> CheckStagedCopy(platform::FileReader& staged, platform::FileReader& program,
                                                   const Checked& checked, const std::wstring& upgradeFile);

// What a repair of an upgrade cut off is about to give programFile's name, against the program it
// replaces (now under the backup's name), as the job's checks would have found it: a whole
// program, for the replaced program's processor, and, when that one is signed, signed by its
// publisher with the whole signature verified. Throws Refusal with the words of the check.
void CheckRepairCopy(platform::FileReader& copy, platform::FileReader& replaced, const std::wstring& programFile);

}  // namespace apply
