#include "platform/os/copy.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/failure.h"
#include "platform/os/file_changes.h"
#include "platform/os/files.h"
#include "platform/os/handles.h"
#include "platform/os/paths.h"

namespace platform {
namespace {

// Measured under Wine against 1 and 8 MiB: 1 MiB is slower, 8 MiB no faster.
constexpr DWORD kBlock = 4 << 20;
// How far the reading and writing may run ahead of the blocks' listener.
constexpr LONG kBuffers = 4;
// The disk is given the copy as it goes, by a thread of its own, and the writing waits when it
// runs this far ahead of the disk: the disk writes while the copy goes on, the last flush is short,
// and the progress told is never far ahead of what is on the disk. Unless long work is to follow
// the writing: the disk then catches up meanwhile.
constexpr unsigned long long kAheadOfDisk = 128ull << 20;
// Each flush takes at least this much: fewer, larger writes for the disk.
constexpr unsigned long long kFlushStep = 32ull << 20;

WaitableHandle NewSemaphore(LONG count) {
    WaitableHandle semaphore(CreateSemaphoreW(nullptr, count, LONG_MAX, nullptr));
    if (!semaphore) ThrowLastError(L"Prepare the copy");
    return semaphore;
}

WaitableHandle NewEvent() {
    WaitableHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) ThrowLastError(L"Prepare the copy");
    return event;
}

// Flushes what is written of a file while the writing goes on. Through the writer's own handle:
// the copy is held without sharing writing, so no second handle could be opened for it.
class Flusher {
public:
    Flusher(HANDLE file, const std::wstring& path, unsigned long long ahead) : file_(file), path_(path), ahead_(ahead) {
        thread_ = std::thread([this] { Work(); });
    }

    ~Flusher() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    Flusher(const Flusher&) = delete;
    Flusher& operator=(const Flusher&) = delete;

    // Told after each write; waits while the writing is further ahead of the disk than it may be.
    void Written(unsigned long long written) {
        std::unique_lock<std::mutex> lock(mutex_);
        written_ = written;
        changed_.notify_all();
        changed_.wait(lock, [&] { return failed_ || written_ - flushed_ <= ahead_; });
        if (failed_) ThrowError(failed_, L"Flush copy", path_);
    }

private:
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || written_ - flushed_ >= kFlushStep; });
            if (stop_ || failed_) return;
            const unsigned long long written = written_;
            lock.unlock();
            const DWORD error = FlushFileBuffers(file_) ? 0 : GetLastError();
            lock.lock();
            flushed_ = written;
            failed_ = error;
            changed_.notify_all();
        }
    }

    const HANDLE file_;
    const std::wstring& path_;
    const unsigned long long ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned long long written_ = 0, flushed_ = 0;
    DWORD failed_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

// Blocks go round a few buffers: a thread of its own reads and writes each, a second hands it to
// the caller's blocks and gives it back. The caller's thread only hears how far the copy is, now
// and then, and answers its windows: a window slow to paint on a busy machine never holds the
// copy back.
class Copier {
public:
    Copier(const std::wstring& from, const std::wstring& to, HANDLE source, HANDLE target, unsigned long long total,
           const CopyBlocks& blocks, bool longWorkFollows)
        : from_(from), to_(to), source_(source), target_(target), total_(total), blocks_(blocks),
          ahead_(longWorkFollows ? ~0ull : kAheadOfDisk), memory_(static_cast<size_t>(kBuffers) * kBlock),
          free_(NewSemaphore(kBuffers)), filled_(NewSemaphore(0)), written_(NewEvent()), allSeen_(NewEvent()),
          over_(NewEvent()) {
        writer_ = std::thread([this] { Write(); });
        seer_ = std::thread([this] { See(); });
    }

    ~Copier() {
        Stop();
        writer_.join();
        seer_.join();
    }

    Copier(const Copier&) = delete;
    Copier& operator=(const Copier&) = delete;

    // Until every block is seen and the copy is on the disk; the work meanwhile once every block is seen.
    void Run(const CopyProgress& progress, const std::function<void()>& meanwhile) {
        bool workDue = static_cast<bool>(meanwhile);
        unsigned long long told = 0;
        ULONGLONG tellAt = GetTickCount64() + kTellEvery;
        for (;;) {
            // The work's event first: when the copy is over too, the work still comes before the end.
            const HANDLE events[] = {allSeen_.get(), over_.get()};
            const DWORD count = workDue ? 2 : 1;
            const ULONGLONG now = GetTickCount64();
            const DWORD woken = MsgWaitForMultipleObjectsEx(count, events + 2 - count,
                                                            now < tellAt ? static_cast<DWORD>(tellAt - now) : 0,
                                                            QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
            if (woken == WAIT_FAILED) ThrowLastError(L"Copy", from_, to_);
            if (woken == WAIT_OBJECT_0 + count) AnswerSentMessages();
            const bool allSeen = workDue && woken == WAIT_OBJECT_0, ended = woken == WAIT_OBJECT_0 + count - 1;
            // Messages that keep coming never put off the next word.
            if (!ended && !allSeen && GetTickCount64() < tellAt) continue;
            const unsigned long long done = seen_;
            if (progress && done != told && (!ended || (!writeFailure_ && !seeFailure_))) progress(done, total_);
            told = done;
            tellAt = GetTickCount64() + kTellEvery;
            if (allSeen) {
                workDue = false;
                meanwhile();
            }
            if (ended) break;
        }
        if (seeFailure_) std::rethrow_exception(seeFailure_);
        if (writeFailure_) std::rethrow_exception(writeFailure_);
    }

private:
    static constexpr DWORD kTellEvery = 50;  // milliseconds

    // Messages sent by other threads and programs are answered: the window never looks hung.
    static void AnswerSentMessages() {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }

    void Stop() {
        stop_ = true;
        ReleaseSemaphore(free_.get(), kBuffers, nullptr);
    }

    unsigned char* Buffer(size_t slot) { return memory_.data() + slot * kBlock; }

    void Write() {
        try {
            unsigned long long done = 0;
            Flusher flusher(target_, to_, ahead_);
            for (size_t next = 0; done < total_; ++next) {
                WaitForSingleObject(free_.get(), INFINITE);
                if (stop_) break;
                const size_t slot = next % kBuffers;
                DWORD read = 0;
                if (!ReadFile(source_, Buffer(slot), kBlock, &read, nullptr)) ThrowLastError(L"Copy", from_, to_);
                if (read == 0) ThrowError(ERROR_HANDLE_EOF, L"Copy", from_, to_);  // the file shrank meanwhile
                BeforeChange({FileChange::Kind::Write, to_});
                WriteAll(target_, Buffer(slot), read, L"Copy", from_, to_);
                done += read;
                sizes_[slot] = read;
                ReleaseSemaphore(filled_.get(), 1, nullptr);
                flusher.Written(done);
            }
            if (!stop_) BeforeChange({FileChange::Kind::Flush, to_});
            if (!stop_ && !FlushFileBuffers(target_)) ThrowLastError(L"Flush copy", to_);
        } catch (...) {
            writeFailure_ = std::current_exception();
        }
        SetEvent(written_.get());
    }

    // Each block in turn, until the writing is over: a filled block comes first, as the writer
    // is over only after handing over its last.
    void See() {
        const HANDLE events[] = {filled_.get(), written_.get()};
        if (total_ == 0) SetEvent(allSeen_.get());
        for (size_t next = 0; WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0;) {
            const size_t slot = next++ % kBuffers;
            if (!stop_) {
                try {
                    if (blocks_) blocks_(Buffer(slot), sizes_[slot]);
                    // The last read may go past the size at the start, where the source grew meanwhile.
                    if ((seen_ += sizes_[slot]) >= total_) SetEvent(allSeen_.get());
                } catch (...) {
                    seeFailure_ = std::current_exception();
                    Stop();
                }
            }
            ReleaseSemaphore(free_.get(), 1, nullptr);
        }
        SetEvent(over_.get());
    }

    const std::wstring& from_;
    const std::wstring& to_;
    const HANDLE source_;
    const HANDLE target_;
    const unsigned long long total_;
    const CopyBlocks& blocks_;
    const unsigned long long ahead_;
    std::vector<unsigned char> memory_;
    std::array<DWORD, kBuffers> sizes_{};
    WaitableHandle free_, filled_, written_, allSeen_, over_;
    std::atomic<bool> stop_{false};
    std::atomic<unsigned long long> seen_{0};
    std::exception_ptr writeFailure_, seeFailure_;
    std::thread writer_, seer_;
};

// What a drive that cannot tell its free space is taken to have: room enough.
unsigned long long FreeSpace(const std::wstring& folder) {
    ULARGE_INTEGER free{};
    return GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr) ? free.QuadPart : ~0ull;
}

}  // namespace

void CheckRoomFor(const FileReader& from, const std::wstring& folder) {
    if (FreeSpace(folder) < from.Size()) ThrowError(ERROR_DISK_FULL, L"Copy", from.Path(), folder);
}

void CopyFileFlushed(const FileReader& from, const HeldFile& to, const CopyProgress& progress,
                     const CopyBlocks& blocks, const AfterWriting& after) {
    const HANDLE source = from.Handle(), target = to.Handle();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(source, &info)) ThrowLastError(L"Read the size of", from.Path());
    const unsigned long long total = static_cast<unsigned long long>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    // A drive without room fails at once, before gigabytes are written.
    CheckRoomFor(from, FolderOf(to.Path()));
    // The checks before read the source at offsets of their own.
    const LARGE_INTEGER start{};
    if (!SetFilePointerEx(source, start, nullptr, FILE_BEGIN)) ThrowLastError(L"Copy", from.Path(), to.Path());
    Copier(from.Path(), to.Path(), source, target, total, blocks, after.takesLong).Run(progress, after.work);
    // The copy keeps the source's time, as the system's copy does, and its attributes, read-only
    // aside: the staged copy must still be renamed.
    BeforeChange({FileChange::Kind::Attributes, to.Path()});
    if (!SetFileTime(target, nullptr, nullptr, &info.ftLastWriteTime)) ThrowLastError(L"Keep the time of", to.Path());
    const DWORD kept = info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = kept ? kept : FILE_ATTRIBUTE_NORMAL;
    BeforeChange({FileChange::Kind::Attributes, to.Path()});
    if (!SetFileInformationByHandle(target, FileBasicInfo, &basic, sizeof basic))
        ThrowLastError(L"Keep the attributes of", to.Path());
}

void CopyFileFlushed(const std::wstring& from, const std::wstring& to, const CopyProgress& progress,
                     const CopyBlocks& blocks, const AfterWriting& after) {
    const FileReader source(from);
    const HeldFolder folder(FolderOf(to));
    const std::wstring name = NameOf(to);
    if (folder.Has(name)) {
        folder.ResetAttributes(name);
        folder.Delete(name);
    }
    CopyFileFlushed(source, folder.MakeHeld(name), progress, blocks, after);
}

}  // namespace platform
