/*
 * Gathers the rows a test leaves out, to report them once when the collector goes, and picks which
 * rows are sampled on each platform.
 */
#include "support/rows.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace testing_support {

void RowsLeftOut::Add(const std::string& row, const std::string& why) {
    said_ += (said_.empty() ? "" : "; ") + row + " (" + why + ")";
}

RowsLeftOut::~RowsLeftOut() {
    if (said_.empty()) return;
    std::printf("Rows left out here: %s\n", said_.c_str());
    testing::Test::RecordProperty("rows_left_out", said_);
}

bool SampledHere(size_t row, size_t rows) {
#ifdef _WIN32
    // Of 10 rows, 0, 5 and 9 are taken. Adding to row avoids rows - 1, which would wrap at zero.
    return row == 0 || row == rows / 2 || row + 1 == rows;
#else
    (void)row;
    (void)rows;
    return true;
#endif
}

}  // namespace testing_support
