// What the service-object tests share: a mailbox on this thread, message boxes that record what
// they were asked to show and answer Confirm as told, and a program file that records its start,
// with the final exit of a restart replaced by a journal entry.
#pragma once

#include "messages/MessageBoxes.h"
#include "messages/PlainMailbox.h"
#include "startup/Restart.h"
#include "support/RecordingBoxes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tradeshell::test {

class GuiServiceTest : public ::testing::Test {
protected:
    // In the constructor, so that the members of a derived fixture find the mailbox installed.
    GuiServiceTest()
    {
        SetMailbox(&m_mailbox);
        SetMessageBoxes(&m_boxes);
        m_dir.WriteBytes("bin/tradeshell",
                         "#!/bin/sh\n"
                         "out=\"$(dirname \"$0\")/../started.txt\"\n"
                         "echo \"$#\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
        chmod(m_dir.PathOf("bin/tradeshell").c_str(), 0755);
        SetProgramFile(m_dir.PathOf("bin/tradeshell"));
        m_previousExit = SetProcessExit([this](int code) {
            m_events.push_back("exit:" + std::to_string(code));
            m_restarted = true;
        });
    }
    ~GuiServiceTest() override
    {
        if (m_restarted) StartedWith(); // the started copy still needs its folder
        SetProcessExit(m_previousExit);
        SetProgramFile("");
        SetMessageBoxes(nullptr);
        SetMailbox(nullptr);
    }

    // The parameter count the restarted program was given; "" when it never started.
    std::string StartedWith()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!m_dir.Exists("started.txt") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return m_dir.ReadBytes("started.txt");
    }

    TTempDir m_dir;
    TPlainMailbox m_mailbox;
    std::vector<std::string> m_events;
    TRecordingBoxes m_boxes{m_events};
    TProcessExit m_previousExit;
    bool m_restarted = false;
};

} // namespace tradeshell::test
