#include "platform/os/held_folder.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/os/failure.h"
#include "platform/os/file_changes.h"
#include "platform/os/files.h"
#include "platform/os/handles.h"
#include "platform/os/links.h"
#include "platform/os/on_failure.h"
#include "platform/os/patience.h"
#include "platform/os/paths.h"
#include "platform/os/system_library.h"
#include "platform/os/text.h"

namespace platform {
namespace {

// The native calls that take a folder handle as the root of a name; Win32 has none.
const SystemLibrary& Ntdll() {
    static const SystemLibrary ntdll(L"ntdll.dll");
    return ntdll;
}

// Declared here, as the native headers of every compiler do not all have them.
constexpr ULONG kFileRenameInformation = 10;
constexpr ULONG kSynchronousIo = 0x20, kNonDirectory = 0x40, kSequentialOnly = 0x04, kDeleteOnClose = 0x1000;
constexpr ULONG kOpen = 1, kCreate = 2;
constexpr ULONG kDirectoryFile = 0x01, kOpenReparsePoint = 0x00200000;
constexpr ULONG kCaseInsensitive = 0x40;

unsigned long ErrorOfStatus(NTSTATUS status) {
    return Ntdll().Find<ULONG NTAPI(NTSTATUS)>("RtlNtStatusToDosError")(status);
}

// A plain name: nothing that leads out of the folder.
void RequirePlainName(const std::wstring& name, const std::wstring& folder, const wchar_t* operation) {
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/:") != std::wstring::npos)
        ThrowError(ERROR_INVALID_NAME, operation, folder + name);
}

struct Name {
    explicit Name(const std::wstring& text) {
        string.Buffer = const_cast<wchar_t*>(text.c_str());
        string.Length = string.MaximumLength = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    }
    UNICODE_STRING string{};
};

// NtCreateFile relative to root: null, with the system's error in error, when it fails.
HANDLE OpenRelative(HANDLE root, const std::wstring& name, ULONG access, ULONG share, ULONG disposition,
                    ULONG options, ULONG attributes, unsigned long& error) {
    Name unicode(name);
    OBJECT_ATTRIBUTES object{};
    object.Length = sizeof object;
    object.RootDirectory = root;
    object.ObjectName = &unicode.string;
    object.Attributes = kCaseInsensitive;
    IO_STATUS_BLOCK io{};
    HANDLE file = nullptr;
    using Create = NTSTATUS NTAPI(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG,
                                  ULONG, ULONG, ULONG, PVOID, ULONG);
    const NTSTATUS status = Ntdll().Find<Create>("NtCreateFile")(&file, access | SYNCHRONIZE, &object, &io, nullptr,
                                                                 attributes, share, disposition,
                                                                 options | kSynchronousIo, nullptr, 0);
    if (status < 0) {
        error = ErrorOfStatus(status);
        return nullptr;
    }
    error = 0;
    return file;
}

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsMissing(unsigned long error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Renames the file open as file to name in root; replace: over a file of that name.
void RenameRelative(HANDLE file, HANDLE root, const std::wstring& name, bool replace, const std::wstring& from,
                    const std::wstring& to) {
    // FILE_RENAME_INFORMATION: a flag, the root, the name's length in bytes, the name.
    struct Head {
        BOOLEAN replace;
        HANDLE root;
        ULONG length;
    };
    const size_t nameAt = offsetof(Head, length) + sizeof(ULONG);
    std::vector<unsigned char> buffer(nameAt + (name.size() + 1) * sizeof(wchar_t));
    Head head{static_cast<BOOLEAN>(replace), root, static_cast<ULONG>(name.size() * sizeof(wchar_t))};
    std::memcpy(buffer.data(), &head, sizeof head);
    std::memcpy(buffer.data() + nameAt, name.c_str(), name.size() * sizeof(wchar_t));
    IO_STATUS_BLOCK io{};
    using SetInformation = NTSTATUS NTAPI(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
    const NTSTATUS status = Ntdll().Find<SetInformation>("NtSetInformationFile")(
        file, &io, buffer.data(), static_cast<ULONG>(buffer.size()),
        static_cast<FILE_INFORMATION_CLASS>(kFileRenameInformation));
    if (status < 0) ThrowError(ErrorOfStatus(status), L"Rename", from, to);
}

// Whether path still leads to the folder open as folder.
bool LeadsTo(const std::wstring& path, HANDLE folder) {
    const FileHandle byPath = OwnFile(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return byPath && GetFileInformationByHandle(byPath.get(), &a) && GetFileInformationByHandle(folder, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

struct HeldFile::State {
    FileHandle file;
    std::wstring path;
};

HeldFile::HeldFile() = default;
HeldFile::HeldFile(void* handle, std::wstring path) : state_(std::make_unique<State>()) {
    state_->file.reset(handle);
    state_->path = std::move(path);
}
HeldFile::HeldFile(HeldFile&&) noexcept = default;
HeldFile& HeldFile::operator=(HeldFile&&) noexcept = default;
HeldFile::~HeldFile() = default;

const std::wstring& HeldFile::Path() const {
    static const std::wstring none;
    return state_ ? state_->path : none;
}
void* HeldFile::Handle() const { return state_ ? state_->file.get() : nullptr; }
FileReader HeldFile::Reader() const { return FileReader(Handle(), Path(), false); }

// Wine renames and removes a file by the path it was opened under, even one opened through a
// folder's handle: once the folder has moved and something else has its name, that path leads
// elsewhere. So a rename or a removal first makes sure the folder still has its name; Windows
// acts on the handles alone.
void HeldFolder::RequireInPlace() const {
    if (!LeadsTo(path_, handle_.get())) ThrowError(ERROR_FILE_INVALID, L"Change files in", path_);
}

HeldFolder::HeldFolder(std::wstring path, void* handle) : path_(std::move(path)) {
    handle_.reset(handle, CloseHandle);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) ThrowLastError(L"Open", path_);
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ThrowError(ERROR_DIRECTORY, L"Open", path_);
    final_ = WithTrailingSlash(FinalPathOf(handle, path_));
}

HeldFolder::HeldFolder(std::wstring path)
    : HeldFolder(path, [&] {
          const HANDLE folder =
              CreateFileW(path.c_str(), GENERIC_READ | FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE, kShareAll,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
          if (folder == INVALID_HANDLE_VALUE) ThrowLastError(L"Open", path);
          return folder;
      }()) {}

HeldFolder HeldFolder::Itself(const std::wstring& path) {
    // Each folder on the way is opened in the one before it and found to be itself, so that none
    // can be swapped for a link between the check and the use.
    const std::wstring root = RootOf(path);
    const HANDLE opened = CreateFileW(root.c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) ThrowLastError(L"Open", root);
    HeldFolder folder(root, opened);
    for (size_t at = root.size(); at < path.size();) {
        const size_t end = std::min(path.find(L'\\', at), path.size());
        if (end > at) folder = folder.Child(path.substr(at, end - at));
        at = end + 1;
    }
    folder.path_ = WithTrailingSlash(path);
    return folder;
}

std::wstring HeldFolder::LongName(const std::wstring& name) const {
    // Only a short name has a "~"; its long one is how the folder lists it.
    std::wstring listed = name;
    if (name.find(L'~') != std::wstring::npos)
        SkippingFailures([&] {
            if (const auto entry = Lookup(PathOf(name))) listed = entry->name;
        });
    return listed;
}

HeldFolder HeldFolder::Child(const std::wstring& name) const {
    RequirePlainName(name, path_, L"Open");
    const std::wstring path = PathOf(name);
    // The name as the folder lists it: a short name is another spelling, no link.
    const std::wstring listed = LongName(name);
    unsigned long error = 0;
    // Passing through asks no right to list it: a share may grant no more on the folders on the way.
    FileHandle child(OpenRelative(handle_.get(), name, FILE_TRAVERSE | FILE_READ_ATTRIBUTES, kShareAll, kOpen,
                                  kDirectoryFile, 0, error));
    if (!child) ThrowError(error, L"Open", path);
    const std::wstring final = WithTrailingSlash(FinalPathOf(child.get(), path));
    // Wine names a folder that is the root of one of its drives by that drive, whatever path led
    // to it; Windows only a mount point, which is listed as a link.
    const bool driveRoot = final.size() == 3 && final[1] == L':';
    if (!EqualsNoCase(final, final_ + listed + L"\\") && (!driveRoot || IsListedAsLink(path)))
        throw LinkFound(path, WithoutTrailingSlash(final));
    return HeldFolder(path + L"\\", child.release());
}

HeldFolder HeldFolder::MakeItself(const std::wstring& path) {
    const std::wstring folder = WithoutTrailingSlash(path);
    if (IsFolder(folder) || folder.size() <= 3) return Itself(WithTrailingSlash(folder));
    const HeldFolder parent = MakeItself(FolderOf(folder));
    const std::wstring name = NameOf(folder);
    unsigned long error = 0;
    FileHandle made;
    MakeChange({FileChange::Kind::MakeFolder, folder}, [&] {
        made.reset(parent.OpenItself(name, GENERIC_READ | FILE_LIST_DIRECTORY | FILE_TRAVERSE, kShareAll, kCreate,
                                     kDirectoryFile, FILE_ATTRIBUTE_NORMAL, error));
        // Made meanwhile by another: the one that is there, when it is itself.
        if (!made && error == ERROR_ALREADY_EXISTS)
            made.reset(parent.OpenItself(name, GENERIC_READ | FILE_LIST_DIRECTORY | FILE_TRAVERSE, kShareAll, kOpen,
                                         kDirectoryFile, 0, error));
        if (!made) ThrowError(error, L"Make folder", folder);
    });
    return HeldFolder(WithTrailingSlash(folder), made.release());
}

void* HeldFolder::OpenItself(const std::wstring& name, unsigned long access, unsigned long share,
                             unsigned long disposition, unsigned long options, unsigned long attributes,
                             unsigned long& error) const {
    FileHandle file(OpenRelative(handle_.get(), name, access, share, disposition, options, attributes, error));
    if (!file) return nullptr;
    try {
        RequireItself(file.get(), PathOf(name), final_ + LongName(name));
    } catch (const LinkFound&) {
        // Wine names paths anew once it learns of a drive mapped meanwhile: the folder's own path
        // is asked again, and the file must be in it all the same.
        const std::wstring now = WithTrailingSlash(FinalPathOf(handle_.get(), path_));
        if (EqualsNoCase(now, final_)) throw;
        RequireItself(file.get(), PathOf(name), now + LongName(name));
    }
    return file.release();
}

void* HeldFolder::MustOpen(const std::wstring& name, unsigned long access, unsigned long share,
                           unsigned long disposition, unsigned long options, unsigned long attributes,
                           const wchar_t* operation) const {
    RequirePlainName(name, path_, operation);
    unsigned long error = 0;
    void* file = OpenItself(name, access, share, disposition, options, attributes, error);
    if (!file) ThrowError(error, operation, PathOf(name));
    return file;
}

void* HeldFolder::OpenIfThere(const std::wstring& name, unsigned long access, const wchar_t* operation) const {
    RequirePlainName(name, path_, operation);
    unsigned long error = 0;
    void* file = OpenItself(name, access, kShareAll, kOpen, 0, 0, error);
    if (!file && !IsMissing(error)) ThrowError(error, operation, PathOf(name));
    return file;
}

std::optional<unsigned> HeldFolder::Attributes(const std::wstring& name) const {
    // Opened for its attributes alone, which no share mode stands in the way of. (Wine's
    // NtQueryAttributesFile does not take a root folder.)
    const FileHandle file(OpenIfThere(name, FILE_READ_ATTRIBUTES, L"Read attributes"));
    if (!file) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) ThrowLastError(L"Read attributes", PathOf(name));
    return information.dwFileAttributes;
}

unsigned HeldFolder::RequireAttributes(const std::wstring& name) const {
    if (const auto attributes = Attributes(name)) return *attributes;
    ThrowError(ERROR_FILE_NOT_FOUND, L"Read attributes", PathOf(name));
}

void HeldFolder::SetAttributes(const std::wstring& name, unsigned attributes) const {
    BeforeChange({FileChange::Kind::Attributes, PathOf(name)});
    const FileHandle file(MustOpen(name, FILE_WRITE_ATTRIBUTES, kShareAll, kOpen, 0, 0, L"Set attributes"));
    FILE_BASIC_INFO basic{};
    attributes &= kReadOnly | kHidden | kSystem | kArchive;
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic))
        ThrowLastError(L"Set attributes", PathOf(name));
}

void HeldFolder::Rename(const std::wstring& from, const std::wstring& to) const {
    RequirePlainName(to, path_, L"Rename");
    MakeChange({FileChange::Kind::Rename, PathOf(from), PathOf(to)}, [&] {
        RequireInPlace();
        const FileHandle file(MustOpen(from, DELETE, kShareAll, kOpen, kNonDirectory, 0, L"Rename"));
        RenameRelative(file.get(), handle_.get(), to, false, PathOf(from), PathOf(to));
    });
    FlushEntries();
}

void HeldFolder::FlushEntries() const {
    SkippingFailures([&] {
        MakeChange({FileChange::Kind::Flush, path_}, [&] {
            // The folder opened again with the right to change it, which a flush needs.
            unsigned long error = 0;
            const FileHandle folder(
                OpenRelative(handle_.get(), L"", FILE_ADD_FILE, kShareAll, kOpen, kDirectoryFile, 0, error));
            if (!folder) ThrowError(error, L"Flush", path_);
            if (!FlushFileBuffers(folder.get())) ThrowLastError(L"Flush", path_);
        });
    });
}

void HeldFolder::Delete(const std::wstring& name) const { DeleteEntry(name, kNonDirectory); }

void HeldFolder::DeleteFolder(const std::wstring& name) const { DeleteEntry(name, kDirectoryFile); }

void HeldFolder::DeleteEntry(const std::wstring& name, unsigned long options) const {
    MakeChange({FileChange::Kind::Delete, PathOf(name)}, [&] {
        RequireInPlace();
        const FileHandle entry(MustOpen(name, DELETE, kShareAll, kOpen, options, 0, L"Delete"));
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!SetFileInformationByHandle(entry.get(), FileDispositionInfo, &disposition, sizeof disposition))
            ThrowLastError(L"Delete", PathOf(name));
    });
}

void HeldFolder::RemoveLeftover(const std::wstring& name) const {
    if (!Has(name)) return;
    ResetAttributes(name);
    Delete(name);
}

HeldFile HeldFolder::MakeHeld(const std::wstring& name) const {
    FileHandle file;
    MakeChange({FileChange::Kind::Create, PathOf(name)}, [&] {
        RequireInPlace();
        file.reset(MustOpen(name, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, kCreate,
                            kNonDirectory | kSequentialOnly, FILE_ATTRIBUTE_NORMAL, L"Create"));
    });
    return HeldFile(file.release(), PathOf(name));
}

void HeldFolder::RenameHeld(const HeldFile& held, const std::wstring& to) const {
    RequirePlainName(to, path_, L"Rename");
    MakeChange({FileChange::Kind::Rename, held.Path(), PathOf(to)}, [&] {
        RequireInPlace();
        RenameRelative(held.Handle(), handle_.get(), to, false, held.Path(), PathOf(to));
    });
    FlushEntries();
}

void HeldFolder::DeleteHeld(HeldFile& held) const {
    MakeChange({FileChange::Kind::Delete, held.Path()}, [&] {
        RequireInPlace();
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!SetFileInformationByHandle(held.Handle(), FileDispositionInfo, &disposition, sizeof disposition))
            ThrowLastError(L"Delete", held.Path());
    });
    held = HeldFile();
}

FileReader HeldFolder::Read(const std::wstring& name) const {
    FileHandle file(MustOpen(name, GENERIC_READ, kShareAll, kOpen, kNonDirectory | kSequentialOnly, 0, L"Open"));
    return FileReader(file.release(), PathOf(name), true);
}

bool HeldFolder::IsHeldByOthers(const std::wstring& name, bool forWriting) const {
    const ULONG access = DELETE | (forWriting ? GENERIC_WRITE : 0);
    RequirePlainName(name, path_, L"Open");
    try {
        // A program that runs stays in use: only the claim of a file to rename is waited for.
        MakeChange({forWriting ? FileChange::Kind::Open : FileChange::Kind::Claim, PathOf(name)}, [&] {
            unsigned long error = 0;
            const FileHandle file(OpenRelative(handle_.get(), name, access, kShareAll, kOpen, kNonDirectory, 0, error));
            if (error) ThrowError(error, L"Open", PathOf(name));
        });
    } catch (const Failure& failure) {
        return failure.Number() == ERROR_SHARING_VIOLATION;
    }
    return false;
}

void HeldFolder::WriteSafely(const std::wstring& name, const std::wstring& written, const std::string& content,
                             bool hidden) const {
    RequirePlainName(name, path_, L"Write");
    // What it replaces is no link either; a copy that a cut left goes first.
    Attributes(name);
    RemoveLeftover(written);
    FileHandle file;
    MakeChange({FileChange::Kind::Create, PathOf(written)}, [&] {
        RequireInPlace();
        file.reset(MustOpen(written, GENERIC_WRITE | DELETE, 0, kCreate, kNonDirectory,
                            hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL, L"Write"));
    });
    BeforeChange({FileChange::Kind::Write, PathOf(written)});
    WriteAll(file.get(), content.data(), content.size(), L"Write", PathOf(written));
    BeforeChange({FileChange::Kind::Flush, PathOf(written)});
    if (!FlushFileBuffers(file.get())) ThrowLastError(L"Flush", PathOf(written));
    MakeChange({FileChange::Kind::Rename, PathOf(written), PathOf(name)}, [&] {
        RequireInPlace();
        RenameRelative(file.get(), handle_.get(), name, true, PathOf(written), PathOf(name));
    });
    FlushEntries();
}

std::optional<std::string> HeldFolder::ReadSmall(const std::wstring& name, unsigned long limit) const {
    // Shared every way: a job that replaces the file meanwhile must not fail.
    const FileHandle file(OpenIfThere(name, GENERIC_READ, L"Open"));
    if (!file) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        ThrowError(ERROR_BAD_FILE_TYPE, L"Open", PathOf(name));
    if (information.nFileSizeHigh || information.nFileSizeLow > limit)
        ThrowError(ERROR_FILE_TOO_LARGE, L"Open", PathOf(name));
    // Read no further than the limit, whatever the file grows to meanwhile.
    std::string content(limit + 1, '\0');
    size_t done = 0;
    for (DWORD read = 0; done < content.size(); done += read) {
        FileReadSeam()(PathOf(name));
        // A read that fails is a failure, never the end of the file: what was read is not all.
        if (!ReadFile(file.get(), &content[done], static_cast<DWORD>(content.size() - done), &read, nullptr))
            ThrowLastError(L"Read", PathOf(name));
        if (!read) break;
    }
    if (done > limit) ThrowError(ERROR_FILE_TOO_LARGE, L"Open", PathOf(name));
    content.resize(done);
    return content;
}

void HeldFolder::Append(const std::wstring& name, const std::string& line) const {
    RequirePlainName(name, path_, L"Open");
    unsigned long error = 0;
    FileHandle file(OpenItself(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, kOpen, kNonDirectory, 0,
                               error));
    if (!file && IsMissing(error)) {
        file.reset(OpenItself(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, kCreate, kNonDirectory,
                              FILE_ATTRIBUTE_NORMAL, error));
        // Made meanwhile by another writer: that one, which is itself; or a name that leads nowhere.
        if (!file && error == ERROR_ALREADY_EXISTS) {
            file.reset(OpenItself(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, kOpen, kNonDirectory,
                                  0, error));
            if (!file && IsMissing(error)) throw LinkFound(PathOf(name), {});
        }
    }
    if (!file) ThrowError(error, L"Open", PathOf(name));
    BeforeChange({FileChange::Kind::Write, PathOf(name)});
    WriteAll(file.get(), line.data(), line.size(), L"Write", PathOf(name));
}

bool HeldFolder::RemoveLink(const std::wstring& name) const {
    RequirePlainName(name, path_, L"Delete");
    unsigned long error = 0;
    const FileHandle file(OpenRelative(handle_.get(), name, DELETE, kShareAll, kOpen, kOpenReparsePoint, 0, error));
    if (!file) return IsMissing(error);
    // Only the link itself may go: a handle to what it leads to is closed untouched.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    MakeChange({FileChange::Kind::Delete, PathOf(name)}, [&] {
        RequireInPlace();
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition))
            ThrowLastError(L"Delete", PathOf(name));
    });
    return true;
}

HeldFile HeldFolder::TryLock(const std::wstring& name) const {
    RequirePlainName(name, path_, L"Create lock");
    BeforeChange({FileChange::Kind::Create, PathOf(name)});
    unsigned long error = 0;
    // Made new: one that is there is another job's, or one a power cut left, which goes first
    // when it is itself and nobody holds it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FileHandle file(OpenItself(name, GENERIC_READ | DELETE, 0, kCreate, kNonDirectory | kDeleteOnClose,
                                   FILE_ATTRIBUTE_HIDDEN, error));
        if (file) {
            // The first file a job makes in the folder: from now on access denied there is a brief
            // lock, not a lack of rights.
            Patience::Ended({FileChange::Kind::Create, PathOf(name)}, 1, true);
            return HeldFile(file.release(), PathOf(name));
        }
        if (error != ERROR_ALREADY_EXISTS) break;
        const FileHandle stale(OpenItself(name, DELETE, 0, kOpen, kNonDirectory, 0, error));
        if (!stale) {
            if (IsMissing(error)) continue;  // its job ended meanwhile
            break;
        }
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!SetFileInformationByHandle(stale.get(), FileDispositionInfo, &disposition, sizeof disposition))
            ThrowLastError(L"Create lock", PathOf(name));
    }
    if (error == ERROR_SHARING_VIOLATION) return {};
    // There, and yet it cannot be opened: a link that leads nowhere.
    if (IsMissing(error)) throw LinkFound(PathOf(name), {});
    ThrowError(error, L"Create lock", PathOf(name));
}

}  // namespace platform
