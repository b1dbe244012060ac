// A folder held open for a job: every file in it is opened, made, renamed and removed by its plain
// name relative to the one handle, never through a path looked up again. A folder (or one above
// it) renamed meanwhile, with a link to another folder put in its place, changes nothing there:
// the job goes on in its own folder or fails. Each change passes the file-change layer under its
// full path, as every other change does.
//
// Nothing is done through a link: every name is opened, then found to be itself (links.h) before
// anything is read or changed through it; one that is not fails with LinkFound. Files are made
// new, never opened over a name that is there.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/os/files.h"

namespace platform {

// A file the job made and holds open: nobody else may write, rename or remove it meanwhile.
class HeldFile {
public:
    HeldFile();
    HeldFile(void* handle, std::wstring path);
    HeldFile(HeldFile&&) noexcept;
    HeldFile& operator=(HeldFile&&) noexcept;
    ~HeldFile();

    const std::wstring& Path() const;
    void* Handle() const;
    explicit operator bool() const { return Handle() != nullptr; }
    // Reads through the held handle.
    FileReader Reader() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

class HeldFolder {
public:
    // path ends in "\". Fails when it is no folder that can be opened.
    explicit HeldFolder(std::wstring path);
    // The same, failing with LinkFound when path or a folder on its way is a link: for folders
    // of ours outside the program's.
    static HeldFolder Itself(const std::wstring& path);
    // The same, with the folders that are missing made, each in the one before it.
    static HeldFolder MakeItself(const std::wstring& path);

    const std::wstring& Path() const { return path_; }
    std::wstring PathOf(const std::wstring& name) const { return path_ + name; }

    // The attributes of name; nothing when there is no such entry.
    std::optional<unsigned> Attributes(const std::wstring& name) const;
    bool Has(const std::wstring& name) const { return Attributes(name).has_value(); }
    // The same; fails when there is no such entry.
    unsigned RequireAttributes(const std::wstring& name) const;
    // Clears read-only, hidden, system and archive.
    void ResetAttributes(const std::wstring& name) const { SetAttributes(name, 0); }
    // Gives name these attributes of read-only, hidden, system and archive, and clears the others.
    void SetAttributes(const std::wstring& name, unsigned attributes) const;
    // Fails when from is missing or to exists. Each rename is then made durable (FlushEntries).
    void Rename(const std::wstring& from, const std::wstring& to) const;
    void Delete(const std::wstring& name) const;
    // An empty folder in this one; fails when it is not empty.
    void DeleteFolder(const std::wstring& name) const;
    // Makes a file new, read and written through the handle it gives, shared for reading only.
    HeldFile MakeHeld(const std::wstring& name) const;
    // held, a file of this folder, takes the name to.
    void RenameHeld(const HeldFile& held, const std::wstring& to) const;
    // held, a file of this folder, is removed, and no longer held.
    void DeleteHeld(HeldFile& held) const;
    // name, opened for reading, shared every way: reading it keeps no change of the job back.
    FileReader Read(const std::wstring& name) const;
    // Whether another program holds name so that it could not be renamed or removed, or, with
    // forWriting, written: a sharing violation. A missing file or a lack of rights is no hold.
    bool IsHeldByOthers(const std::wstring& name, bool forWriting) const;
    // Replaces name with content so that a cut at any moment leaves the old file or the new one:
    // written, made new beside it (a copy a cut left goes first), flushed, then renamed over it.
    // hidden: both are hidden files.
    void WriteSafely(const std::wstring& name, const std::wstring& written, const std::string& content,
                     bool hidden = false) const;
    // The whole content of a file of at most limit bytes; nothing when there is none. Fails with
    // ERROR_FILE_TOO_LARGE, before reading, when it is larger, and with ERROR_BAD_FILE_TYPE when it
    // is no plain file (a device, a pipe, a folder).
    std::optional<std::string> ReadSmall(const std::wstring& name, unsigned long limit) const;
    // Appends one line in one write, the file made when missing: lines of two writers never mix.
    void Append(const std::wstring& name, const std::string& line) const;
    // Removes name when it is a link, and only the link: false when this system opens only what it
    // leads to (Wine), which is then left alone.
    bool RemoveLink(const std::wstring& name) const;

    // The lock of a job: name made (or a stale one from a cut taken over), hidden, held without
    // sharing, and removed when closed, also when the process dies. Null when another holds it;
    // fails, as the system says, when it cannot be made.
    HeldFile TryLock(const std::wstring& name) const;

private:
    HeldFolder(std::wstring path, void* handle);
    // name, or the long name it is short for.
    std::wstring LongName(const std::wstring& name) const;
    // The folder name in this one, opened in it; fails with LinkFound when it is not itself.
    HeldFolder Child(const std::wstring& name) const;
    // Fails, with ERROR_FILE_INVALID, when the folder's path no longer leads to it.
    void RequireInPlace() const;
    // name opened relative to the folder and found to be itself; null, with the system's error,
    // when it cannot be opened.
    void* OpenItself(const std::wstring& name, unsigned long access, unsigned long share, unsigned long disposition,
                     unsigned long options, unsigned long attributes, unsigned long& error) const;
    // The same; fails when it cannot be opened.
    void* MustOpen(const std::wstring& name, unsigned long access, unsigned long share, unsigned long disposition,
                   unsigned long options, unsigned long attributes, const wchar_t* operation) const;
    // name opened, shared every way, and found to be itself; null when there is no such entry.
    void* OpenIfThere(const std::wstring& name, unsigned long access, const wchar_t* operation) const;
    // Removes the file or (options: a folder) the empty folder name.
    void DeleteEntry(const std::wstring& name, unsigned long options) const;
    // Removes name, a leftover of ours, when it is there, so that it can be made new.
    void RemoveLeftover(const std::wstring& name) const;
    // The folder's entries onto the disk, as after each rename: a rename asks the system for no
    // write-through of itself, and a power cut would otherwise undo it, or lose a file made in the
    // folder. A file system that cannot flush a folder (some shares) keeps them as it does.
    void FlushEntries() const;

    std::wstring path_;
    std::wstring final_;  // where the system has the folder, ending in "\"
    std::shared_ptr<void> handle_;
};

}  // namespace platform
