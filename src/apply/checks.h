// Checks of an upgrade file against the installed program, made before anything on disk changes.
// A check that fails throws Refusal with the words the user is shown; a file that cannot be read
// at all throws platform::Failure.
#pragma once

#include <optional>
#include <string>

#include "platform/os/application.h"

namespace apply {

// The processor a whole Windows program is built for (its COFF machine field: x86 0x14c, x64
// 0x8664, ARM64 0xaa64); nothing when the file is not a whole program: cut short, not a program
// at all, or with parts that point past its end.
std::optional<unsigned short> ProgramMachine(const std::wstring& path);

// The upgrade file is a whole Windows program.
void CheckUpgradeFile(const std::wstring& upgradeFile);
// The upgrade is built for the installed program's processor. Skipped when the installed program
// is not a whole program itself: the upgrade may be what repairs it.
void CheckProcessor(const std::wstring& upgradeFile, const std::wstring& program);
// A backup about to be put back is a whole Windows program, built for the installed program's
// processor when that is a whole program itself.
void CheckBackup(const std::wstring& backup, const std::wstring& program);
// The installed program is not already the upgrade, byte for byte.
void CheckNotSameFile(const std::wstring& upgradeFile, const std::wstring& program, const std::wstring& programFile);

// The publisher's rule: an upgrade of a signed program must be signed by the same publisher (the
// subject's organisation and common name; a renewed certificate is the same publisher). An
// unsigned program takes any upgrade. CheckSigners compares the signers only, reading neither
// file whole; CheckSignature also verifies the upgrade's whole signature, and refuses one that
// does not match the file, or cannot be checked, whatever otherPublisher says. otherPublisher:
// a valid signature of another publisher is accepted.
void CheckSigners(const std::wstring& upgradeFile, const std::wstring& program, const std::wstring& programFile,
                  bool otherPublisher);
void CheckSignature(const std::wstring& upgradeFile, const std::wstring& program, const std::wstring& programFile,
                    bool otherPublisher);

// When both files have a version resource and the upgrade's is lower: the question to ask
// before going on.
std::optional<std::wstring> OlderVersionQuestion(const std::wstring& upgradeFile, const std::wstring& program,
                                                 const std::wstring& programFile);

}  // namespace apply
