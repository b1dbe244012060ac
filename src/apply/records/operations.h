// A job as data: the ordered file operations of an upgrade or a downgrade, on plain names in the
// program's folder, as the journal holds them (journal.h). The jobs build plans; one interpreter
// (jobs/plan.h) runs them, takes them back, and repairs them after a cut.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "apply/rules/request.h"

namespace apply {

struct Operation {
    enum class Kind {
        Make,    // name is made new, empty, and held by the job
        Copy,    // what the job installs is copied into name, made just before
        Check,   // name is there and passes the job's checks; nothing changes
        Reset,   // name's attributes are reset, so that it may be renamed and replaced
        Rename,  // name takes the name target, which is not there
        Remove,  // name, a file of ours set aside, goes once the job is finished
    };
    Kind kind;
    Step step;  // the progress step a failure of it reports
    std::wstring name;
    std::wstring target;  // Rename only

    bool operator==(const Operation& other) const {
        return kind == other.kind && step == other.step && name == other.name && target == other.target;
    }
};

struct Plan {
    std::vector<Operation> operations;
    // Once this many operations are done, the job is finished rather than undone after a cut,
    // given that what it installs is there whole.
    size_t finishedAfter = 0;

    bool operator==(const Plan& other) const {
        return operations == other.operations && finishedAfter == other.finishedAfter;
    }
};

}  // namespace apply
