// A folder of the test's own under the Wine prefix's temporary folder, removed afterwards.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class TempFolder {
public:
    TempFolder();
    // A folder at an exact place (such as one under C:\Program Files), made now and removed afterwards.
    explicit TempFolder(const std::wstring& exactPath);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Ends in "\".
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + name; }

    // Names are relative to the folder; folders on the way are made.
    void Write(const std::wstring& name, const std::string& content = "content") const;
    std::wstring MakeFolder(const std::wstring& name) const;

private:
    std::wstring path_;
};

void WriteContent(const std::wstring& path, const std::string& content);
// Makes the folder at path (no "\" at its end) and those on its way.
void MakeFolders(const std::wstring& path);
// Whether the 1 MiB test drive T: is there to fill (scripts/test mounts it when run as root).
bool HasSmallTestDrive();

// The host's path for a Windows path, under Wine; nothing elsewhere.
std::optional<std::string> UnixName(const std::wstring& path);
// Runs a shell script on the host under Wine, with args as $1, $2...; false when it fails or
// there is no host to run it (Windows).
bool RunOnHost(const std::string& script, std::vector<std::string> args);
// Another path to the same folder (ending in "\"), through no link: under Wine its Z: path of the
// host's own, elsewhere the same path in upper case.
std::wstring OtherSpelling(const std::wstring& folder);

// A path of the build tree as this program sees it: a host path through Wine's Z: drive.
std::wstring BuildPath(const std::string& path);
// One of the small programs the build makes for the tests (tests/programs); empty when this
// build could not make it (no x86 compiler).
std::wstring TestProgram(const std::wstring& name);

// The short name the file system gives a file of this name, made in a folder of its own; empty
// where it gives none (or only the same name).
std::wstring ShortNameOf(const std::wstring& name);

// A whole Windows program, the Wine prefix's own notepad (Windows has one too), told apart from
// others by tag, which it carries after its end as installers' data does.
std::string Program(const std::string& tag);
// Writes a new file whose name differs only in letter case from one already there, as a
// case-sensitive folder (or Wine on Linux) allows; false where the file system does not.
bool WriteCaseTwin(const std::wstring& path, const std::string& content);
// The names in a folder (ending in "\"), sorted by code unit; "." and ".." left out.
std::vector<std::wstring> ListNames(const std::wstring& folder);
std::string ReadContent(const std::wstring& path);
// Every file of a folder with its content: what a job left there, to compare with what it should.
using Files = std::map<std::wstring, std::string>;
Files Contents(const TempFolder& folder);
bool Exists(const std::wstring& path);
void SetAttributes(const std::wstring& path, unsigned attributes);
// The file's attributes; 0 when it is not there.
unsigned AttributesOf(const std::wstring& path);
// Removes a folder and everything in it, read-only and hidden files included.
void RemoveTree(const std::wstring& path);
// Removes a file, quietly when it is not there.
void RemoveFile(const std::wstring& path);

// A folder made unchangeable from the host (chattr +i), as a lack of rights makes it on Windows,
// for as long as this lives. Nothing is made where the host cannot: not Linux, not root, or a file
// system without the flag.
class UnchangeableFolder {
public:
    explicit UnchangeableFolder(const std::wstring& folder);
    ~UnchangeableFolder();
    UnchangeableFolder(const UnchangeableFolder&) = delete;
    UnchangeableFolder& operator=(const UnchangeableFolder&) = delete;

    bool Made() const { return made_; }
    static constexpr const char* kWhyNot = "chattr +i needs a Linux host, root and a file system that has the flag";

private:
    std::string host_;
    bool made_ = false;
};

}  // namespace testing_support
