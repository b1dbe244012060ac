// The rows of a table that cannot be laid out on this system: each is left out alone, and the
// table names them at its end, so that the rest still runs and nothing is left out silently.
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

class RowsLeftOut {
public:
    RowsLeftOut() = default;
    RowsLeftOut(const RowsLeftOut&) = delete;
    RowsLeftOut& operator=(const RowsLeftOut&) = delete;
    // Says them on the test's output and in its report.
    ~RowsLeftOut();

    void Add(const std::string& row, const std::string& why);

private:
    std::string said_;
};

// Whether row (of rows) of a table that needs no real system runs in this suite: every one
// natively, where the in-memory disk makes them cheap, and under Wine or Windows the first, the
// middle and the last, on real files.
bool SampledHere(size_t row, size_t rows);

}  // namespace testing_support
