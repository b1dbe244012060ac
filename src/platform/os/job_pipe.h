// The pipe between the window and the child it started for a job: the child's words (progress,
// then its result) come back over it, a line at a time. Each end makes sure of the other: the
// window's pipe has a name no one can guess and takes one client, which must be its child's
// process; the child speaks only to a pipe its own parent made.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class JobPipe {
public:
    // A new pipe of a random name, one instance, for clients on this machine.
    JobPipe();
    const std::wstring& Name() const { return name_; }

    // Until the child ends: each line it sends, to said. A client of another process is turned
    // away. The child's process handle tells when to stop waiting for it.
    void Hear(void* childProcess, unsigned long childId, const std::function<void(const std::string&)>& said);

private:
    std::wstring name_;
    std::shared_ptr<void> pipe_;
};

// The child's end: the pipe name, which must be its parent's.
class JobPipeClient {
public:
    // Fails, with ERROR_ACCESS_DENIED, when the pipe is another process's than the parent's.
    explicit JobPipeClient(const std::wstring& name);
    void Say(const std::string& line) const;

private:
    std::shared_ptr<void> pipe_;
};

}  // namespace platform
