// The publisher's rule, through the job: a signed program is only replaced by an upgrade with a
// valid signature of the same publisher. Programs are signed at test time.
#include <gtest/gtest.h>

#include "apply/jobs/outcome.h"
#include "platform/os/text.h"
#include "support/signing.h"
#include "support/temp_folder.h"

using testing_support::Program;
using testing_support::TempFolder;

TEST(PublisherRule, ThroughTheJob) {
    if (!testing_support::CanSign()) GTEST_SKIP() << "signing needs a Linux host with openssl and osslsigncode";
    for (const testing_support::PublisherCase& c : testing_support::PublisherCases()) {
        // Names the case in every failure below, as all cases share the same expectations.
        SCOPED_TRACE(c.what);
        TempFolder program, upgrades;
        testing_support::WriteSigned(program / L"Tool X.exe", Program("v1"), c.program);
        testing_support::WriteSigned(upgrades / L"Tool_X(2.0).zup", Program("v2"), c.upgrade, c.changedAfterSigning);
        // Both files are read back after signing, because a signature adds to the bytes: the
        // results cannot be compared with plain Program("v1") or Program("v2").
        const std::string before = testing_support::ReadContent(program / L"Tool X.exe");
        const std::string upgrade = testing_support::ReadContent(upgrades / L"Tool_X(2.0).zup");
        apply::Request request;
        request.programFolder = program.Path();
        request.baseName = L"Tool X";
        request.upgradeFile = upgrades / L"Tool_X(2.0).zup";
        request.otherPublisher = c.otherPublisher;
        const apply::Outcome outcome = apply::RunUpgrade(request);
        // An empty refusal marks a case in which the upgrade must go through. The installed file
        // must then equal the upgrade byte for byte, signature included.
        if (c.refusal.empty()) {
            EXPECT_EQ(outcome.kind, apply::Outcome::Kind::Done) << platform::ToUtf8(outcome.words + outcome.reason);
            EXPECT_EQ(testing_support::ReadContent(program / L"Tool X.exe"), upgrade);
        } else {
            EXPECT_EQ(outcome.kind, apply::Outcome::Kind::Refused);
            EXPECT_EQ(platform::ToUtf8(outcome.words), platform::ToUtf8(c.refusal));
            // A refusal must come before any change: a backup or a staged copy in the folder would
            // show up in this list.
            EXPECT_EQ(testing_support::ListNames(program.Path()), std::vector<std::wstring>{L"Tool X.exe"});
            EXPECT_EQ(testing_support::ReadContent(program / L"Tool X.exe"), before);
        }
    }
}
